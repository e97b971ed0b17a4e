/*
 * Connects the folder watchers to the event queue and controls their start and stop. Reports go
 * from the watchers into the queue, and the taker draws them from there through the monitor. The
 * queue is created once in construction and not replaced, so taking and suspending reach it
 * without the monitor's mutex.
 */
#include "live/DiskMonitor.h"

#include "live/DiskWatcherFactory.h"

#include <boost/thread/lock_guard.hpp>

namespace qx {
namespace live {

DiskMonitor::DiskMonitor(const std::list<path>& paths)
{
    DiskWatcherFactory factory;
    make(paths, factory, DiskEventTimer::TickSource());
}

DiskMonitor::DiskMonitor(const path& p) : DiskMonitor(std::list<path>(1, p)) {}

DiskMonitor::DiskMonitor(const std::list<path>& paths, std::shared_ptr<IWatcherFactory> factory,
                         DiskEventTimer::TickSource ticks)
{
    DiskWatcherFactory ours;
    make(paths, factory ? *factory : ours, std::move(ticks));
}

void DiskMonitor::make(const std::list<path>& paths, IWatcherFactory& factory, DiskEventTimer::TickSource ticks)
{
    // Made even for an empty list of folders, as popEvent() and stop() use the queue regardless.
    m_observer = std::make_shared<DiskEventsObserver>(std::move(ticks));
    if (paths.empty())
        return;
    m_watchers = factory.create(paths);
    // Registered before run(), so that the first reports already have a receiver.
    for (const std::shared_ptr<IDiskWatcher>& watcher : m_watchers)
        watcher->addObserver(m_observer);
}

DiskMonitor::~DiskMonitor()
{
    stop();
}

DiskMonitor& DiskMonitor::run()
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    if (!m_running) {
        for (const std::shared_ptr<IDiskWatcher>& watcher : m_watchers)
            watcher->run();
        m_running = true;
    }
    return *this;
}

DiskMonitor& DiskMonitor::stop()
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    if (m_running) {
        m_running = false;
        // Stopping them all before joining the first lets them wind down side by side instead of
        // one after another.
        for (const std::shared_ptr<IDiskWatcher>& watcher : m_watchers)
            watcher->stop();
        for (const std::shared_ptr<IDiskWatcher>& watcher : m_watchers)
            watcher->join();
        // Queued after the joins, when no watcher thread is left to report behind it.
        m_observer->finish();
    }
    return *this;
}

bool DiskMonitor::isRunning() const
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    return m_running;
}

std::shared_ptr<IDiskEvent> DiskMonitor::popEvent()
{
    // Taking the monitor's mutex here would block stop(), and with it the finish event that the
    // taker may be waiting for.
    return m_observer->popEvent();
}

void DiskMonitor::suspend(const path& p, DiskEventsObserver::Action action)
{
    // Without the monitor's mutex, an action does not have to wait for a stop() that is joining
    // watchers.
    m_observer->suspend(p, action);
}

void DiskMonitor::resume(const path& p, DiskEventsObserver::Action action)
{
    m_observer->resume(p, action);
}

} // namespace live
} // namespace qx
