// unity-build: off
#include "engine/UnchangedItemsAction.h"

#include "app/DaoRegistry.h"
#include "dao/ILazyBusinessObject.h"
#include "engine/AbstractSyncItemEvent.h"
#include "engine/BasicSyncEngine.h"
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
    m_items.reserve(kCapacity);
}

UnchangedItemsAction::~UnchangedItemsAction() = default;

void UnchangedItemsAction::execute()
{
    const std::shared_ptr<BasicSyncEngine> run = m_engine.lock();
    const std::shared_ptr<VerifyBehind> verifyBehind = run ? run->getVerifyBehind() : nullptr;
    // The size an event would look up is the cached item's of the DAO
    // registered under the computer's identifier: when that DAO is this
    // run's, it is the size of the item the merge holds.
    const bool sized = qx::app::DaoRegistry::getInstance().getDao(m_host->getRootId()) == m_host;
    for (const std::shared_ptr<qx::dao::IBusinessObject>& item : m_items) {
        if (run && run->isRunCut())
            break;
        // The item names itself (its DAO's id and its own): no look-up in
        // the DAO's cache.
        const auto* lazy = dynamic_cast<const qx::dao::ILazyBusinessObject<qx::filedao::IFileDao>*>(item.get());
        const std::string id = lazy ? lazy->getFullId() : m_host->getFullId(item->getId());
        AbstractSyncItemEvent::KnownSize size{false, 0};
        if (sized)
            if (const auto* file = dynamic_cast<const qx::filedao::File*>(item.get())) {
                try {
                    size = {true, file->getSize()};
                } catch (const std::exception&) {
                    // A file that cannot be loaded: no size, as a look-up gives.
                }
            }
        const auto event = m_eventFactory->syncItemEventOfSize(id, AbstractSyncItemEvent::NOP, item->getUri(), size);
        if (verifyBehind)
            verifyBehind->push(event, false);
        else
            m_eventQueue->push(event, false);
    }
    // Nothing of the entries is needed any more.
    m_items.clear();
    m_items.shrink_to_fit();
}

} // namespace engine
} // namespace qx
