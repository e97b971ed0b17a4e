/*
 * Turns disk changes into actions on a worker thread. Watching makes and runs the monitor, and run
 * adds the thread, whose loop pops one event at a time, lets createActions pass it to the subclass
 * operation for its kind and pushes the results on the action queue. The worker reads the monitor
 * and the action factory without the mutex, which works because both are set before the thread
 * starts and dropped after it is joined. A failed event is reported and the loop goes on, while a
 * RestartException ends it.
 */
#include "live/LiveThread.h"

#include "dbg/Log.h"
#include "events/ExceptionEvent.h"
#include "live/DiskEventFolder.h"
#include "live/DiskEventModify.h"
#include "live/DiskEventNew.h"
#include "live/DiskEventRemove.h"
#include "live/DiskEventRename.h"
#include "tools/SerializableException.h"
#include "tools/Strings.h"

#include <boost/thread/lock_guard.hpp>

#include <stdexcept>

namespace qx {
namespace live {

LiveThread::RestartLiveBackupAction::RestartLiveBackupAction(Callback callback) : m_callback(std::move(callback)) {}

LiveThread::RestartLiveBackupAction::~RestartLiveBackupAction() = default;

void LiveThread::RestartLiveBackupAction::execute()
{
    // An empty callback makes the action do nothing; calling an empty std::function would throw
    // std::bad_function_call.
    if (m_callback)
        m_callback();
}

LiveThread::LiveThread(std::shared_ptr<qx::options::TargetCollection> targets_,
                       std::shared_ptr<qx::events::EventQueue> eventQueue_,
                       std::shared_ptr<qx::engine::ISyncEventFactory> eventFactory_,
                       std::shared_ptr<qx::actions::ActionQueue> actionQueue_, const qx::engine::FileDaoTriple& daos_,
                       const path& extraPath, Callback restart_, bool fileVerification_, std::int32_t retries_)
    : eventQueue(std::move(eventQueue_)), eventFactory(std::move(eventFactory_)),
      actionQueue(std::move(actionQueue_)), daos(daos_), targets(std::move(targets_)), restart(std::move(restart_)),
      fileVerification(fileVerification_), retries(retries_)
{
    // Tests the members, because the parameters have been moved from by now. The event factory and
    // the restart callback are not required here.
    if (!eventQueue || !actionQueue || !daos.host || !daos.snapshot || !daos.device || !targets)
        throw std::invalid_argument("LiveThread: a queue, a DAO or the targets are missing");
    for (const auto& target : targets->getIncludedTargets())
        m_watchedPaths.push_back(path(qx::tools::narrowPath(target->getUri())));
    if (!extraPath.empty())
        m_watchedPaths.push_back(extraPath);
}

LiveThread::~LiveThread()
{
    try {
        stop();
    } catch (...) {
        // A destructor lets nothing out; stop only joins and drops.
    }
}

void LiveThread::updateFullHierarchy(std::shared_ptr<qx::filedao::IFileDao> dao, const std::string& id) const
{
    // The call matters for filling the DAO's cache; the returned children serve just to go one
    // level deeper. An item without children ends the recursion.
    for (const auto& child : dao->getChildren(id))
        updateFullHierarchy(dao, child->getId());
}

void LiveThread::setMonitoring(const Monitoring& monitoring)
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    // Read when a monitor is made, so a change while one exists waits for the next watch after a
    // stop.
    m_monitoring = monitoring;
}

// The caller holds m_mutex. boost::mutex is not recursive, so run comes here instead of calling
// watch, which would lock a second time.
void LiveThread::watchLocked()
{
    if (m_monitor)
        return;
    // A former stop left the flag set; without this a new worker would leave its loop before
    // taking an event.
    m_stopRequested = false;
    m_monitor = std::make_shared<DiskMonitor>(m_watchedPaths, m_monitoring.factory, m_monitoring.ticks);
    m_actionFactory = createActionFactory();
    m_monitor->run();
}

void LiveThread::watch()
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    watchLocked();
}

void LiveThread::run()
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    // A worker that ended by itself, after a restart request for example, still has its thread
    // object, so run does nothing until stop has cleared it.
    if (m_thread)
        return;
    watchLocked();
    m_thread = std::make_shared<boost::thread>([this] { loop(); });
}

void LiveThread::stop()
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    if (!m_thread && !m_monitor)
        return;
    // Set before the monitor stops: the finish event wakes the worker, which must then find the
    // flag set, or it would go back to waiting and the join below would not return.
    m_stopRequested = true;
    if (m_monitor)
        m_monitor->stop(); // its finish event wakes a waiting worker
    if (m_thread)
        m_thread->join();
    m_thread.reset();
    m_monitor.reset();
    m_actionFactory.reset();
}

bool LiveThread::isRunning() const
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    // Tells whether a thread object exists, not whether the loop still turns: it stays true after
    // the loop has ended until stop resets it.
    return m_thread != nullptr;
}

bool LiveThread::isWatching() const
{
    // stop keeps this mutex during its join, so a query made meanwhile waits for the worker to
    // finish.
    boost::lock_guard<boost::mutex> lock(m_mutex);
    return m_monitor && m_monitor->isRunning();
}

std::shared_ptr<qx::engine::ISyncActionFactory> LiveThread::getActionFactory() const
{
    // Set before the worker starts and dropped after it ended; a direct
    // caller without a monitor gets a factory of its own.
    return m_actionFactory ? m_actionFactory : createActionFactory();
}

bool LiveThread::isIncluded(const path& p) const
{
    return targets->isUriIncluded(qx::tools::widenPath(p.native()));
}

LiveThread::Actions LiveThread::createActions(std::shared_ptr<IDiskEvent> event) const
{
    if (auto e = std::dynamic_pointer_cast<DiskEventNew>(event))
        return computeDiskEventNew(e);
    if (auto e = std::dynamic_pointer_cast<DiskEventRemove>(event))
        return computeDiskEventRemove(e);
    if (auto e = std::dynamic_pointer_cast<DiskEventModify>(event))
        return computeDiskEventModify(e);
    if (auto e = std::dynamic_pointer_cast<DiskEventRename>(event))
        return computeDiskEventRename(e);
    if (auto e = std::dynamic_pointer_cast<DiskEventFolder>(event))
        return computeDiskEventFolder(e);
    // Reached by the kinds without a compute operation and by an empty pointer, since casting an
    // empty pointer gives an empty one each time.
    return Actions();
}

void LiveThread::reportFailure(std::exception_ptr failure) const
{
    std::shared_ptr<qx::events::IEvent> event;
    // Rethrowing gives the stored exception its type back, so that each handler can build the
    // event from what it caught.
    try {
        std::rethrow_exception(failure);
    } catch (const qx::tools::SerializableException& e) {
        dbg::Log log("loop");
        log << "event failed: " << e.what();
        event = std::make_shared<qx::events::ExceptionEvent>(e);
    } catch (const std::exception& e) {
        dbg::Log log("loop");
        log << "event failed: " << e.what();
        event = std::make_shared<qx::events::ExceptionEvent>(e);
    } catch (...) {
        dbg::Log log("loop");
        log << "event failed: unknown exception";
        event = std::make_shared<qx::events::ExceptionEvent>(std::runtime_error("Unknown fatal exception"));
    }
    try {
        eventQueue->push(event);
    } catch (...) {
        // Nothing may end the worker; the trace has it.
    }
}

void LiveThread::loop()
{
    const std::shared_ptr<DiskMonitor> monitor = m_monitor; // stays until this thread is joined
    try {
        bool restarting = false;
        // Both conditions are looked at between events, so an event already taken is finished
        // first. Events still queued when the loop ends are not turned into actions.
        while (!m_stopRequested && !restarting) {
            const std::shared_ptr<IDiskEvent> event = monitor->popEvent();
            try {
                // The whole list is computed before the first push, so a computation that throws
                // queues nothing of its event. If a push throws, the actions pushed before it stay
                // queued.
                for (const auto& action : createActions(event))
                    if (action)
                        actionQueue->push(action);
            } catch (const RestartException&) {
                dbg::Log log("loop");
                log << "restart requested by " << (event ? event->toString() : std::string("?"));
                // A push that fails here is not caught by the neighbouring handlers; it goes to
                // the outer one and ends the worker.
                actionQueue->push(std::make_shared<RestartLiveBackupAction>(restart));
                restarting = true;
            } catch (const boost::thread_interrupted&) {
                // Passed on by its own handler, because the general one below would report the
                // interruption as a failed event and keep the loop going.
                throw;
            } catch (...) {
                reportFailure(std::current_exception());
            }
        }
        // After a restart this is what ends the watching. After stop() the monitor has already
        // been told to stop, so its stop must bear a repeated call.
        monitor->stop();
    } catch (const boost::thread_interrupted&) {
        // Cancelled: ends quietly.
    } catch (...) {
        // Nothing escapes a worker thread (a push or the monitor's stop
        // failing); the trace has the reason where there is one.
    }
}

} // namespace live
} // namespace qx
