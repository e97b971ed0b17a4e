/*
 * Decorates another action factory so that the choice for an item missing from the snapshot is
 * checked again when it runs. createAction() wraps such an action in a CopyOnceAction and returns
 * the others unchanged. On execution the wrapper asks the snapshot DAO again, then runs either the
 * original action or a newly chosen one.
 */
#include "live/LiveBackupActionFactory.h"

#include <stdexcept>

namespace qx {
namespace live {

LiveBackupActionFactory::CopyOnceAction::CopyOnceAction(
    std::shared_ptr<qx::actions::IAction> copy, std::shared_ptr<const qx::engine::ISyncActionFactory> factory,
    std::shared_ptr<qx::events::EventQueue> eventQueue_, std::shared_ptr<qx::engine::ISyncEventFactory> eventFactory_,
    const qx::engine::ItemTriple& items_, const qx::engine::DaoTriple& daos_)
    : AbstractSyncAction(std::move(eventQueue_), std::move(eventFactory_), items_, daos_, false, 0),
      m_copy(std::move(copy)), m_factory(std::move(factory))
{
}

LiveBackupActionFactory::CopyOnceAction::~CopyOnceAction() = default;

void LiveBackupActionFactory::CopyOnceAction::execute()
{
    // If two such actions wait for one host item and the first stores the copy under the same id,
    // the second finds it here and lets the factory decide on the full triple.
    if (const auto copied = daos.snapshot->getItem(items.host->getId())) {
        const auto action =
            m_factory->createAction(qx::engine::ItemTriple(items.host, copied, items.device), eventQueue, daos);
        // An empty answer means there is nothing left to do; the original copy is not run either.
        if (action)
            action->execute();
        return;
    }
    m_copy->execute();
}

LiveBackupActionFactory::LiveBackupActionFactory(std::shared_ptr<const qx::engine::ISyncActionFactory> factory,
                                                 std::shared_ptr<qx::engine::ISyncEventFactory> eventFactory)
    : m_factory(std::move(factory)), m_eventFactory(std::move(eventFactory))
{
    if (!m_factory)
        throw std::invalid_argument("LiveBackupActionFactory: no factory");
}

LiveBackupActionFactory::~LiveBackupActionFactory() = default;

std::shared_ptr<qx::actions::IAction> LiveBackupActionFactory::createAction(
    const qx::engine::ItemTriple& items, std::shared_ptr<qx::events::EventQueue> eventQueue,
    const qx::engine::DaoTriple& daos) const
{
    auto action = m_factory->createAction(items, eventQueue, daos);
    // An empty action is returned as it is, because CopyOnceAction calls m_copy without testing
    // it.
    if (action && items.host && !items.snapshot)
        return std::make_shared<CopyOnceAction>(action, m_factory, eventQueue, m_eventFactory, items, daos);
    return action;
}

} // namespace live
} // namespace qx
