#pragma once
// One piece of the engine's long work, run later by the worker of the action
// queue it was pushed on. An action reports through events and exceptions,
// never through a result; it is held through shared pointers, possibly also
// by whoever made it. execute runs on the worker thread; an interruption of
// that thread is how a running action is cancelled.

namespace qx {
namespace actions {

class IAction {
  public:
    virtual ~IAction() = default;
    virtual void execute() = 0;
};

} // namespace actions
} // namespace qx
