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
// goes on. An interruption (interrupt()) is meant for the action running
// when it is asked: it ends that action at its next interruption point, or
// is consumed right after it, without an event. Asked while no action runs
// (the worker waits for one, or is between two), it does nothing, so it can
// never end an action that had not started. Only finish() ends the worker.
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
#include <exception>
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
    // Interrupts the action the worker is running; nothing while no action
    // runs or without a worker.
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
    void reportFailure(const std::exception_ptr& failure) noexcept;
    void setRunning(bool running);

    std::shared_ptr<qx::events::EventQueue> m_eventQueue;
    std::shared_ptr<ActionQueue> m_actionQueue;
    boost::mutex m_threadMutex; // guards m_thread and m_running
    std::shared_ptr<boost::thread> m_thread;
    bool m_running = false; // the worker is executing an action
};

} // namespace actions
} // namespace qx
