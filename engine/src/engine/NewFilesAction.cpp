// unity-build: off
#include "engine/NewFilesAction.h"

#include "engine/BasicSyncEngine.h"
#include "engine/CompactId.h"
#include "engine/SafeSyncAction.h"
#include "filedao/AbstractFileDao.h"

#include <typeinfo>

namespace qx {
namespace engine {

NewFilesAction::NewFilesAction(std::shared_ptr<qx::events::EventQueue> eventQueue,
                               std::shared_ptr<ISyncEventFactory> eventFactory,
                               std::shared_ptr<qx::actions::ActionQueue> actionQueue,
                               std::shared_ptr<ISyncActionFactory> actionFactory, const DaoTriple& daos,
                               std::weak_ptr<BasicSyncEngine> engine)
    : m_eventQueue(std::move(eventQueue)), m_eventFactory(std::move(eventFactory)),
      m_actionQueue(std::move(actionQueue)), m_actionFactory(std::move(actionFactory)), m_daos(daos),
      m_engine(std::move(engine))
{
}

NewFilesAction::~NewFilesAction() = default;

// Tests only what the triple and the DAO's type show; add makes the further checks that need the
// listing and the path.
bool NewFilesAction::mayKeep(const ItemTriple& triple, const DaoTriple& daos)
{
    if (!triple.host || triple.snapshot || triple.device)
        return false;
    // A subclass may carry more than a listing gives (revisions).
    const qx::dao::IBusinessObject& item = *triple.host;
    return typeid(item) == typeid(qx::filedao::File) &&
           dynamic_cast<const qx::filedao::AbstractFileDao*>(daos.host.get()) != nullptr;
}

bool NewFilesAction::add(const ItemTriple& triple)
{
    // Past this check the static_cast below and the one in execute hold: the item is exactly a
    // File and the computer's DAO an AbstractFileDao. Each return of false comes before m_folders
    // or m_entries is touched, so a refused entry leaves nothing behind.
    if (!mayKeep(triple, m_daos))
        return false;
    const auto& file = static_cast<const qx::filedao::File&>(*triple.host);
    Entry entry{0, 0, false, qx::filedao::File::Listed(), std::string()};
    if (!file.getListed(entry.listed))
        return false;
    const std::string& id = file.getId();
    const qx::filedao::File::path& fullPath = file.getFullPath();
    // Cut at its last separator (every new file of a first run comes here);
    // made again from its parts, the path must be the very one listed, so a
    // path the cut does not give back goes the ordinary way.
    const std::string& whole = fullPath.native();
    const std::string::size_type slash = whole.rfind('/');
    if (slash == std::string::npos)
        return false;
    const std::string name = whole.substr(slash + 1);
    // "/home/a/x.txt" is cut at 7 into "/home/a" and "x.txt". A file right under the root has its
    // separator at 0, where the cut would leave an empty folder, so "/" is put in its place.
    const qx::filedao::File::path folderPath(slash == 0 ? std::string(1, '/') : whole.substr(0, slash));
    // "/a//b" is refused here: its parts "/a/" and "b" join to "/a/b", which is not the path
    // listed.
    if (name.empty() || (folderPath / name).native() != whole)
        return false;
    const CompactId parts(id);
    const std::string::size_type cut = parts.cut, idLength = parts.ownLength, nameLength = parts.nameLength;
    // Where the id's own part starts with the very name of the file, the name is not stored a
    // second time.
    entry.nameFromId = name.size() == nameLength && id.compare(cut, nameLength, name) == 0;
    const std::string parentId = m_daos.host->getParentId(id);
    // Only the last folder is compared, so coming back to an earlier one adds a second record of
    // it. Folder indexes therefore never decrease along m_entries, which splitAfter relies on.
    if (m_folders.empty() || m_folders.back().parentId != parentId ||
        m_folders.back().idHead.compare(0, std::string::npos, id, 0, cut) != 0 ||
        m_folders.back().path.native() != folderPath.native())
        m_folders.push_back(Folder{parentId, id.substr(0, cut), folderPath});
    entry.folder = static_cast<std::uint32_t>(m_folders.size() - 1);
    entry.idLength = static_cast<std::uint32_t>(idLength);
    // With an own part "k.txt/" (idLength 6) and nameFromId, tail is just that; with another name
    // "n.txt" it becomes "k.txt/n.txt", and execute splits it at 6 again.
    entry.tail.assign(id, cut, idLength);
    if (!entry.nameFromId)
        entry.tail.append(name);
    m_entries.push_back(std::move(entry));
    return true;
}

std::shared_ptr<NewFilesAction> NewFilesAction::splitAfter(std::size_t count)
{
    if (count >= m_entries.size())
        return nullptr;
    auto rest = std::make_shared<NewFilesAction>(m_eventQueue, m_eventFactory, m_actionQueue, m_actionFactory,
                                                 m_daos, m_engine);
    // Entries in folders 0, 0, 1, 1, 2 split after 3: firstFolder is 1, the new action gets
    // folders 1 and 2, and its entries are renumbered 0 and 1. Folder 1 is needed on both sides,
    // so folders are copied while entries are moved.
    const std::uint32_t firstFolder = m_entries[count].folder;
    rest->m_folders.assign(m_folders.begin() + firstFolder, m_folders.end());
    rest->m_entries.assign(std::make_move_iterator(m_entries.begin() + static_cast<std::ptrdiff_t>(count)),
                           std::make_move_iterator(m_entries.end()));
    for (Entry& entry : rest->m_entries)
        entry.folder -= firstFolder;
    m_entries.resize(count);
    // Drops the folders that only the moved entries used; the last entry left has the highest
    // index. With a count of 0 both lists end up empty.
    m_folders.resize(m_entries.empty() ? 0 : m_entries.back().folder + 1);
    return rest;
}

void NewFilesAction::execute()
{
    const std::shared_ptr<BasicSyncEngine> run = m_engine.lock();
    const auto* dao = static_cast<const qx::filedao::AbstractFileDao*>(m_daos.host.get());
    std::string id;
    // Declared outside the try so that the handler knows which entry failed.
    std::size_t at = 0;
    try {
        for (; at < m_entries.size(); ++at) {
            // The queued actions these entries stand for would be gone.
            if (run && run->haveQueuedActionsGone())
                break;
            const Entry& entry = m_entries[at];
            const Folder& folder = m_folders[entry.folder];
            id.assign(folder.idHead).append(entry.tail, 0, entry.idLength);
            const std::string name =
                entry.nameFromId
                    ? entry.tail.substr(0, CompactId::nameLengthOf(entry.tail, entry.idLength))
                    : entry.tail.substr(entry.idLength);
            // The joined path is the one listed, character for character, since add refused any
            // other.
            const ItemTriple triple(
                dao->cacheListedFile(folder.path / name, id, folder.parentId, entry.listed), nullptr,
                nullptr);
            // An entry for which the factory makes no action is passed over without an event.
            if (const std::shared_ptr<qx::actions::IAction> action =
                    m_actionFactory->createAction(triple, m_eventQueue, m_daos))
                SafeSyncAction(m_eventQueue, m_eventFactory, m_actionQueue, action, m_engine).execute();
        }
    } catch (...) {
        // The failing entry is not tried again: if entry 10 of 256 throws, entries 11 to 255 go
        // back. splitAfter answers null when it was the last one, and when the run's queued
        // actions are gone the rest is dropped instead of queued.
        if (std::shared_ptr<NewFilesAction> rest = splitAfter(at + 1))
            if (!run || !run->haveQueuedActionsGone())
                m_actionQueue->pushFront(std::move(rest));
        throw;
    }
    // Nothing of the entries is needed any more.
    std::vector<Entry>().swap(m_entries);
    std::vector<Folder>().swap(m_folders);
}

} // namespace engine
} // namespace qx
