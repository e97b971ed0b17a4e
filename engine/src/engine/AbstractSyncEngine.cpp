/*
 * Keeps a run's action factory and DAO triple, and answers each merged entry by handing the
 * factory that entry together with the event queue inherited from the base and the stored DAOs.
 */
#include "engine/AbstractSyncEngine.h"

namespace qx {
namespace engine {

AbstractSyncEngine::AbstractSyncEngine(std::shared_ptr<ISyncActionFactory> factory,
                                       std::shared_ptr<qx::events::EventQueue> events,
                                       std::shared_ptr<qx::actions::ActionQueue> actions, const DaoTriple& triple)
    : AbstractEventsGeneratorEngine(std::move(events), std::move(actions)), actionFactory(std::move(factory)),
      daos(triple)
{
}

AbstractSyncEngine::~AbstractSyncEngine() = default;

std::shared_ptr<qx::actions::IAction> AbstractSyncEngine::createAction(const ItemTriple& items) const
{
    return actionFactory->createAction(items, eventQueue, daos);
}

} // namespace engine
} // namespace qx
