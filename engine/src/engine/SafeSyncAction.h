#pragma once
// The wrapper in which a backup run queues each action, so that no item
// fails without an event and a failing disk ends the run:
// - a qx::tools::SerializableException: the item's event ("INTERRUPTED"
//   for code 4, a copy stopped on request; "ERROR_DISK_FULL" for 28;
//   "ERROR" otherwise) is appended. With code 28 or 30 (read-only), or when
//   the backup's device has vanished, every queued sync action is removed,
//   the run is marked interrupted (through the weak handle to its engine)
//   and the exception goes on to the worker ("exception" event): the first
//   full disk of a run ends it, whatever action met it, and the items not
//   tried get no event. Any other code ends here and the run goes on. The
//   wrapped action gets the same way to end the run (setRunCanceller) for
//   an outcome it gives after execute.
// - a thread interruption: "INTERRUPTED", then it goes on.
// - any other standard exception: "ERROR", then it goes on.
// Before the action runs, a mirror whose device has vanished (the profile
// folder is gone, or lies on another volume than when the run's DAOs were
// made: AbstractSyncAction::isDeviceGone) fails the item with FileException
// code 6 and ends the run as above, so nothing is written below the device's
// empty mount point.
// The item named is the computer's item of the entry, else the mirror's,
// else the device's. Within a run that reads its copies back behind them,
// the action and its item event go through the run's VerifyBehind, which is
// drained before an error goes on to the worker (so the error's event comes
// after every item's). Runs on the worker.

#include "actions/ActionQueue.h"
#include "engine/ISyncAction.h"
#include "engine/ISyncEventFactory.h"
#include "events/EventQueue.h"

#include <memory>

namespace qx {
namespace engine {

class BasicSyncEngine;
class VerifyBehind;

class SafeSyncAction : public ISyncAction {
  public:
    SafeSyncAction(std::shared_ptr<qx::events::EventQueue> eventQueue,
                   std::shared_ptr<ISyncEventFactory> eventFactory,
                   std::shared_ptr<qx::actions::ActionQueue> actionQueue,
                   std::shared_ptr<qx::actions::IAction> action,
                   std::weak_ptr<BasicSyncEngine> engine = std::weak_ptr<BasicSyncEngine>());
    ~SafeSyncAction() override;

    void execute() override;
    std::shared_ptr<qx::actions::IAction> getAction() const { return action; }

  private:
    void reportItem(AbstractSyncItemEvent::Status status) const;
    void cancelRun() const;
    void drain() const;

    std::shared_ptr<qx::events::EventQueue> eventQueue;
    std::shared_ptr<ISyncEventFactory> eventFactory;
    std::shared_ptr<qx::actions::ActionQueue> actionQueue;
    std::shared_ptr<qx::actions::IAction> action;
    std::weak_ptr<BasicSyncEngine> engine;
    std::shared_ptr<VerifyBehind> verifyBehind;
};

} // namespace engine
} // namespace qx
