#pragma once
// The worker of one action queue: a boost::thread that runs the queued
// actions one at a time, in queue order.
//
// No exception ever leaves the worker thread. An exception escaping an
// action ends that action only: an engine exception is reported as an
// "exception" event with its code and text, any other one (standard or not)
// with code 0 and its text ("Unknown fatal exception" when it has none), and
// the worker goes on with the next action. A failure while pushing that
// report (a failing host callback or observer) is dropped, and the worker
// goes on. An interruption (interrupt()) ends the running action at its next
// interruption point, or is consumed right after it, without an event; one
// that arrives while the worker waits for an action is consumed and the
// worker waits again. Only finish() ends the worker.
//
// Thread: run, join, finish and the destructor are called by the owner,
// never from the worker thread itself (join would wait for itself);
// interrupt may be called from any thread. The worker holds the action
// queue's mutex only inside the queue's own operations, never while it runs
// an action or pushes into the event queue. The object must outlive its
// thread: the destructor waits for it.

#include "actions/ActionQueue.h"
#include "events/EventQueue.h"

#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>
#include <memory>

namespace qx {
namespace actions {

class ActionThread {
  public:
    // Throws std::invalid_argument for an empty queue.
    ActionThread(std::shared_ptr<qx::events::EventQueue> eventQueue,
                 std::shared_ptr<ActionQueue> actionQueue);
    ActionThread(const ActionThread&) = delete;
    ActionThread& operator=(const ActionThread&) = delete;
    // Drops the queued actions, lets the running one complete (it is not
    // interrupted) and waits until the worker has ended.
    ~ActionThread();

    // Starts the worker unless one exists.
    void run();
    // Asks the worker to interrupt what it is doing; nothing without a worker.
    void interrupt();
    // Waits until the worker has ended, then forgets it, so that run may
    // start a new one; nothing without a worker.
    void join();
    // Queues the end of the worker behind the actions already queued.
    void finish();

    // The worker loop, run by the worker thread.
    void operator()();

  private:
    template <class MakeEvent> void report(const MakeEvent& makeEvent) noexcept;

    std::shared_ptr<qx::events::EventQueue> m_eventQueue;
    std::shared_ptr<ActionQueue> m_actionQueue;
    boost::mutex m_threadMutex; // guards m_thread
    std::shared_ptr<boost::thread> m_thread;
};

} // namespace actions
} // namespace qx
