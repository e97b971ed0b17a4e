#pragma once
// An engine is an action that does a run of work (a backup, a restore, a
// size estimate): pushed on an action queue, its execute runs on that
// queue's worker. stop and isStopRequested may be called from any thread
// while it runs.

#include "actions/IAction.h"

namespace qx {
namespace engine {

class IEngine : public qx::actions::IAction {
  public:
    ~IEngine() override = default;
    void execute() override = 0;
    virtual void stop() = 0;
    virtual bool isStopRequested() const = 0;
};

} // namespace engine
} // namespace qx
