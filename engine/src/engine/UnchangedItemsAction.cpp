// unity-build: off
#include "engine/UnchangedItemsAction.h"

#include "app/DaoRegistry.h"
#include "dao/ILazyBusinessObject.h"
#include "engine/AbstractSyncItemEvent.h"
#include "engine/BasicSyncEngine.h"
#include "engine/CompactId.h"
#include "engine/VerifyBehind.h"
#include "filedao/File.h"
#include "filedao/IFileDao.h"

namespace qx {
namespace engine {

UnchangedItemsAction::UnchangedItemsAction(std::shared_ptr<qx::events::EventQueue> eventQueue,
                                           std::shared_ptr<ISyncEventFactory> eventFactory,
                                           std::shared_ptr<qx::dao::IDao> host, std::weak_ptr<BasicSyncEngine> engine)
    : m_eventQueue(std::move(eventQueue)), m_eventFactory(std::move(eventFactory)), m_host(std::move(host)),
      m_engine(std::move(engine))
{
    m_entries.reserve(kCapacity);
}

UnchangedItemsAction::~UnchangedItemsAction() = default;

void UnchangedItemsAction::add(const qx::dao::IBusinessObject& item)
{
    // The item names itself (its DAO's id and its own): no look-up in the
    // DAO's cache.
    // Mostly a file: one cast tells both what it is and how it names itself.
    const auto* file = dynamic_cast<const qx::filedao::File*>(&item);
    const qx::dao::ILazyBusinessObject<qx::filedao::IFileDao>* lazy = file;
    if (!file)
        lazy = dynamic_cast<const qx::dao::ILazyBusinessObject<qx::filedao::IFileDao>*>(&item);
    const std::string id = lazy ? lazy->getFullId() : m_host->getFullId(item.getId());
    bool sized = false;
    std::uint64_t size = 0;
    if (file) {
        try {
            size = file->getSize();
            sized = true;
        } catch (const std::exception&) {
            // A file that cannot be loaded: no size, as a look-up gives.
        }
    }
    add(id, item.getUri(), sized, size);
}

void UnchangedItemsAction::add(const std::string& id, const std::string& uri, bool sized, std::uint64_t size)
{
    Entry entry{0, 0, false, sized, size, std::string()};
    // The uri shares the id's own part when it ends with the name.
    const CompactId parts(id);
    const std::string::size_type cut = parts.cut, idLength = parts.ownLength, nameLength = parts.nameLength;
    entry.uriFromId =
        uri.size() >= nameLength && uri.compare(uri.size() - nameLength, nameLength, id, cut, nameLength) == 0;
    const std::string::size_type uriCut = entry.uriFromId ? uri.size() - nameLength : 0;
    if (m_folders.empty() || m_folders.back().id.compare(0, std::string::npos, id, 0, cut) != 0 ||
        m_folders.back().uri.compare(0, std::string::npos, uri, 0, uriCut) != 0)
        m_folders.push_back(Folder{id.substr(0, cut), uri.substr(0, uriCut)});
    entry.folder = static_cast<std::uint32_t>(m_folders.size() - 1);
    entry.idLength = static_cast<std::uint32_t>(idLength);
    entry.tail.assign(id, cut, idLength);
    if (!entry.uriFromId)
        entry.tail.append(uri);
    m_entries.push_back(std::move(entry));
}

void UnchangedItemsAction::execute()
{
    const std::shared_ptr<BasicSyncEngine> run = m_engine.lock();
    const std::shared_ptr<VerifyBehind> verifyBehind = run ? run->getVerifyBehind() : nullptr;
    // The size an event would look up is the cached item's of the DAO
    // registered under the computer's identifier: when that DAO is this
    // run's, it is the size the merge read.
    const bool sized = qx::app::DaoRegistry::getInstance().getDao(m_host->getRootId()) == m_host;
    std::string id, uri;
    std::size_t made = 0;
    for (const Entry& entry : m_entries) {
        // Reports are made far faster than a host takes them: past a few
        // thousand held, wait for it, or the queue holds one per file.
        if (made++ % kRoomCheckEvery == 0)
            m_eventQueue->waitForRoom(kMostHeld, boost::chrono::milliseconds(kHostPatienceMs));
        if (run && run->isRunCut())
            break;
        const Folder& folder = m_folders[entry.folder];
        id.assign(folder.id).append(entry.tail, 0, entry.idLength);
        uri.assign(folder.uri);
        if (!entry.uriFromId)
            uri.append(entry.tail, entry.idLength, std::string::npos);
        else
            uri.append(entry.tail, 0, CompactId::nameLengthOf(entry.tail, entry.idLength));
        const AbstractSyncItemEvent::KnownSize size{sized && entry.sized, sized && entry.sized ? entry.size : 0};
        const auto event = m_eventFactory->syncItemEventOfSize(id, AbstractSyncItemEvent::NOP, uri, size);
        if (verifyBehind)
            verifyBehind->push(event, false);
        else
            m_eventQueue->push(event, false);
    }
    // Nothing of the entries is needed any more.
    std::vector<Entry>().swap(m_entries);
    std::vector<Folder>().swap(m_folders);
}

} // namespace engine
} // namespace qx
