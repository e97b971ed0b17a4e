#pragma once
// A queue of actions without bound, served by one worker (ActionThread).
// push never waits, so an action may push further actions onto the queue it
// runs from; pop waits until an action is queued.
//
// Thread: push, clear and remove_if may be called from any thread; only the
// worker calls pop. The queue's mutex (plain) is held only inside these
// operations, and for remove_if also while its predicate runs; it is never
// held while an action executes.

#include "actions/IAction.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <deque>
#include <functional>
#include <memory>

namespace qx {
namespace actions {

class ActionQueue {
  public:
    using ActionPtr = std::shared_ptr<IAction>;
    using Predicate = std::function<bool(const ActionPtr&)>;

    ActionQueue();
    ActionQueue(const ActionQueue&) = delete;
    ActionQueue& operator=(const ActionQueue&) = delete;
    ~ActionQueue();

    // Appends at the back. Throws std::invalid_argument for an empty action.
    void push(ActionPtr action);
    // Puts it before every queued action (the rest of an action that left
    // by an exception goes on first, as if never taken out).
    void pushFront(ActionPtr action);
    // Takes the front action, waiting while none is queued. The wait is an
    // interruption point: an interrupted caller leaves by
    // boost::thread_interrupted with nothing removed.
    ActionPtr pop();
    // Drops every queued action; they neither run nor report.
    void clear();
    // Removes the queued actions the predicate accepts (the others keep their
    // order) and answers how many were removed. The predicate runs under the
    // queue's mutex and must not call this queue. The action being executed
    // is no longer queued and is not affected. Throws std::invalid_argument
    // for an empty predicate.
    int remove_if(const Predicate& predicate);

    bool canBePushed() const; // always true: the queue has no bound
    bool canBePopped() const; // at least one action is queued

  private:
    mutable boost::mutex m_mutex;
    boost::condition_variable m_notEmpty;
    boost::condition_variable m_mayPush;
    std::deque<ActionPtr> m_actions;
};

} // namespace actions
} // namespace qx
