#pragma once
// The disk events of live backup over a list of folders: the watchers that
// report changed folders and the queue (DiskEventsObserver) that merges them
// and hands them out, one at a time, once they are due. The live worker makes
// one, runs it, loops on popEvent() and stops it.
//
// Lifecycle: made (the queue and its timer thread exist; the watchers are
// made and the queue registered with them, but nothing is watched) -> run()
// (the watchers start) -> stop() (every watcher stopped, then every watcher
// joined, then a FinishEvent queued, which popEvent hands out at the next
// tick after the events already due) -> destroyed (stop() when still
// running; the queue's destructor ends its timer).
//
// Threads and locks:
//   - run, stop and isRunning may come from any thread; they take the
//     monitor's mutex, under which the running state is tested and changed
//     and the watchers are started or stopped and joined. Stops from two
//     threads at once act once: the later caller waits for the first to end
//     and then finds the monitor stopped.
//   - popEvent blocks the taking thread (the live worker) until an event is
//     due; it takes no lock of the monitor, only the queue's, and it is an
//     interruption point. stop() never waits for the taker.
//   - suspend and resume: any thread (the actions of live backup on the
//     action-queue worker); only the queue's suspensions mutex.
//   - The watchers' threads call into the queue only; the monitor's mutex is
//     never taken under a lock of the queue or of a watcher.
// The monitor must outlive every call into it: the taker is stopped (stop,
// then join its thread) before the monitor is destroyed.

#include "live/DiskEventTimer.h"
#include "live/DiskEventsObserver.h"
#include "live/IDiskWatcher.h"
#include "live/IWatcherFactory.h"

#include <boost/filesystem/path.hpp>
#include <boost/thread/mutex.hpp>

#include <list>
#include <memory>

namespace qx {
namespace live {

class DiskMonitor {
  public:
    typedef boost::filesystem::path path;

    // Watchers from a DiskWatcherFactory, ticks of 250 ms. An empty list gives
    // a monitor without watchers (popEvent then only ever sees the finish).
    explicit DiskMonitor(const std::list<path>& paths);
    explicit DiskMonitor(const path& p);
    // The same with the watchers of the given factory and the ticks of the
    // given source (empty: 250 ms).
    DiskMonitor(const std::list<path>& paths, std::shared_ptr<IWatcherFactory> factory,
                DiskEventTimer::TickSource ticks);
    ~DiskMonitor();
    DiskMonitor(const DiskMonitor&) = delete;
    DiskMonitor& operator=(const DiskMonitor&) = delete;

    // When not running: runs every watcher in order and becomes running.
    DiskMonitor& run();
    // When running: stops every watcher, joins every watcher, then queues a
    // FinishEvent; no longer running.
    DiskMonitor& stop();
    bool isRunning() const;

    std::shared_ptr<IDiskEvent> popEvent();
    void suspend(const path& p, DiskEventsObserver::Action action);
    void resume(const path& p, DiskEventsObserver::Action action);

  private:
    void make(const std::list<path>& paths, IWatcherFactory& factory, DiskEventTimer::TickSource ticks);

    mutable boost::mutex m_mutex;
    bool m_running = false;
    std::shared_ptr<DiskEventsObserver> m_observer;
    std::list<std::shared_ptr<IDiskWatcher>> m_watchers;
};

} // namespace live
} // namespace qx
