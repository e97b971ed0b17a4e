#pragma once
// A backup of the computer (or of a vault) to an online provider, run once
// by the online queue's worker. The queue removes queued online backups by
// this type (actions::ActionIs<IOnlineBackupAction>).
//
// Threads: execute runs on the worker; stop and isRunning may be called
// from any thread while it runs; addSyncEndListener is called by whoever
// built the action, before it is queued.

#include "actions/IAction.h"

#include <functional>

namespace qx {
namespace online {

class IOnlineBackupAction : public actions::IAction {
  public:
    typedef std::function<void()> Listener;

    ~IOnlineBackupAction() override = default;
    void execute() override = 0;
    // Asks the run to stop: its end is reported as interrupted, and the
    // transfer in progress ends. Returns at once.
    virtual void stop() = 0;
    // The listener runs on the worker when the run's end is reported.
    virtual void addSyncEndListener(Listener listener) = 0;
    // From the run's start until its end is reported or it is stopped.
    virtual bool isRunning() const = 0;
};

} // namespace online
} // namespace qx
