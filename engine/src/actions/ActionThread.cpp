#include "actions/ActionThread.h"

#include "dbg/Log.h"
#include "events/ExceptionEvent.h"
#include "tools/SerializableException.h"

#include <boost/thread/lock_guard.hpp>
#include <exception>
#include <stdexcept>

namespace {

// The signal that ends a worker's loop; never reported.
class FinishException : public std::exception {};

// Queued by finish(): everything queued before it runs first.
class ActionFinish : public qx::actions::IAction {
  public:
    void execute() override { throw FinishException(); }
};

} // namespace

namespace qx {
namespace actions {

ActionThread::ActionThread(std::shared_ptr<qx::events::EventQueue> eventQueue,
                           std::shared_ptr<ActionQueue> actionQueue)
    : m_eventQueue(std::move(eventQueue)), m_actionQueue(std::move(actionQueue))
{
    if (!m_eventQueue || !m_actionQueue)
        throw std::invalid_argument("action thread: an event queue and an action queue are needed");
}

ActionThread::~ActionThread()
{
    m_actionQueue->clear();
    finish();
    join();
}

void ActionThread::run()
{
    boost::lock_guard<boost::mutex> lock(m_threadMutex);
    if (!m_thread)
        m_thread = std::make_shared<boost::thread>([this] { (*this)(); });
}

void ActionThread::interrupt()
{
    boost::lock_guard<boost::mutex> lock(m_threadMutex);
    // Only a running action can be meant: between two actions there is
    // nothing to interrupt, and a request left pending would end the next
    // action instead.
    if (m_thread && m_running)
        m_thread->interrupt();
}

void ActionThread::join()
{
    std::shared_ptr<boost::thread> thread;
    {
        boost::lock_guard<boost::mutex> lock(m_threadMutex);
        thread = m_thread;
    }
    if (!thread)
        return;
    // Joined outside the lock so that interrupt stays possible meanwhile.
    if (thread->joinable())
        thread->join();
    boost::lock_guard<boost::mutex> lock(m_threadMutex);
    if (m_thread == thread)
        m_thread.reset();
}

void ActionThread::finish()
{
    m_actionQueue->push(std::make_shared<ActionFinish>());
}

void ActionThread::setRunning(bool running)
{
    boost::lock_guard<boost::mutex> lock(m_threadMutex);
    m_running = running;
}

void ActionThread::operator()()
{
    // Open for the worker's whole life: its actions nest inside it.
    QX_LOG_FUNCTION(log);
    for (;;) {
        std::shared_ptr<IAction> action;
        try {
            action = m_actionQueue->pop();
        } catch (const boost::thread_interrupted&) {
            // Not requested by interrupt() (it asks only while an action
            // runs); nothing was taken, so the worker waits again.
            continue;
        }
        std::exception_ptr failure;
        bool finished = false;
        setRunning(true);
        try {
            action->execute();
        } catch (const boost::thread_interrupted&) {
            // Cancelled work ends silently; the worker serves on.
        } catch (const FinishException&) {
            finished = true;
        } catch (...) {
            failure = std::current_exception();
        }
        setRunning(false);
        // From here on interrupt() asks nothing; a request made while the
        // action ran and not consumed by it is consumed now, so it cannot
        // reach the next action.
        try {
            boost::this_thread::interruption_point();
        } catch (const boost::thread_interrupted&) {
        }
        action.reset();
        if (finished)
            return;
        if (failure)
            reportFailure(failure);
    }
}

void ActionThread::reportFailure(const std::exception_ptr& failure) noexcept
{
    try {
        std::rethrow_exception(failure);
    } catch (const qx::tools::SerializableException& e) {
        report([&e] { return std::make_shared<qx::events::ExceptionEvent>(e); });
    } catch (const std::exception& e) {
        report([&e] { return std::make_shared<qx::events::ExceptionEvent>(e); });
    } catch (...) {
        report([] {
            return std::make_shared<qx::events::ExceptionEvent>(
                std::runtime_error("Unknown fatal exception"));
        });
    }
}

template <class MakeEvent> void ActionThread::report(const MakeEvent& makeEvent) noexcept
{
    try {
        m_eventQueue->push(makeEvent(), false);
    } catch (...) {
        // Building the report failed, or the event queue's host or one of its
        // observers did: there is no one left to tell, and the worker must go
        // on serving.
    }
}

} // namespace actions
} // namespace qx
