#pragma once
// An engine that queues actions of its own kind behind itself on an action
// queue. Its stop sets the stop flag and removes every queued action that
// actionsIsSameType accepts (the most derived engine decides); the action
// the worker runs at that moment finishes. An engine queues its actions with
// queueUnlessStopped, so that none is queued once the stop has emptied the
// queue (lock order: the engine's stop mutex, then the queue's).

#include "actions/ActionQueue.h"
#include "engine/AbstractEngine.h"

#include <memory>

namespace qx {
namespace engine {

class AbstractEventsGeneratorEngine : public AbstractEngine {
  public:
    AbstractEventsGeneratorEngine(std::shared_ptr<qx::events::EventQueue> eventQueue,
                                  std::shared_ptr<qx::actions::ActionQueue> actionQueue);
    ~AbstractEventsGeneratorEngine() override;

    void stop() override;
    virtual bool actionsIsSameType(const std::shared_ptr<qx::actions::IAction>& action) const = 0;

  protected:
    // Pushes the action unless a stop was requested, checked and pushed under
    // the lock the stop sets its flag under; answers whether it was pushed.
    bool queueUnlessStopped(const std::shared_ptr<qx::actions::IAction>& action);

    std::shared_ptr<qx::actions::ActionQueue> actionQueue;
};

} // namespace engine
} // namespace qx
