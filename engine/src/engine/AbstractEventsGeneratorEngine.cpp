/*
 * Ties the stop flag to the action queue: pushes go through unlessStopped, and a stop raises the
 * flag before it purges.
 */
#include "engine/AbstractEventsGeneratorEngine.h"

namespace qx {
namespace engine {

AbstractEventsGeneratorEngine::AbstractEventsGeneratorEngine(std::shared_ptr<qx::events::EventQueue> events,
                                                             std::shared_ptr<qx::actions::ActionQueue> actions)
    : AbstractEngine(std::move(events)), actionQueue(std::move(actions))
{
}

AbstractEventsGeneratorEngine::~AbstractEventsGeneratorEngine() = default;

bool AbstractEventsGeneratorEngine::queueUnlessStopped(const std::shared_ptr<qx::actions::IAction>& action)
{
    return unlessStopped([&] { actionQueue->push(action); });
}

void AbstractEventsGeneratorEngine::stop()
{
    setStopRequested(true);
    // An action pushed before the flag was set is found here, and a later one is refused; purging
    // first would let one slip in between.
    actionQueue->remove_if(
        [this](const std::shared_ptr<qx::actions::IAction>& action) { return actionsIsSameType(action); });
}

} // namespace engine
} // namespace qx
