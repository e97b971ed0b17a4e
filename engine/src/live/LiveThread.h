#pragma once
// The worker of live backup: a thread that takes the disk events that its
// disk monitor declares due, turns each into actions (createActions) and
// pushes them on the main action queue, whose worker runs them like the
// actions of any backup run. Subclasses say what each kind of event becomes
// (LiveBackupThread for backup).
//
// Watching and working are two steps, so that nothing that changes while
// the first complete run goes on is lost: watch() makes the disk monitor
// over the watched paths and runs it (changes gather in its queue from then
// on), run() starts the worker thread, which takes them (watching first
// when watch() was not called). stop() ends both.
//
// Restart: when an item's parent is missing even after its DAO's whole tree
// was read again (RestartException), the worker pushes one
// RestartLiveBackupAction with the restart callback, stops its monitor and
// ends; the callback (on the action queue's worker) is the owner's stop and
// start again from a complete run.
//
// Any other exception out of an event's computation is traced and pushed
// on the event queue as an "exception" event; the worker goes on with the
// next event. An interruption of the worker thread ends it quietly.
//
// Threads and locks:
//   - watch, run, stop: any thread except the worker's own (the owner's
//     thread or the action queue's worker); they take the worker's mutex,
//     which the worker thread never takes. stop joins the worker thread
//     while holding it.
//   - createActions and the compute operations run on the worker thread
//     (tests call them directly); they read and adjust the DAOs' caches
//     under each DAO's own lock.
//   - The stop flag is atomic: set by the stopping thread, read by the worker
//     after every event; the finish event of the monitor's stop wakes a
//     worker waiting for an event.
// The destructor stops.

#include "actions/ActionQueue.h"
#include "actions/IAction.h"
#include "engine/ISyncActionFactory.h"
#include "engine/ISyncEventFactory.h"
#include "engine/SyncItem.h"
#include "events/EventQueue.h"
#include "filedao/IFileDao.h"
#include "live/DiskEventTimer.h"
#include "live/DiskMonitor.h"
#include "live/IDiskEvent.h"
#include "live/IWatcherFactory.h"
#include "options/TargetCollection.h"

#include <boost/filesystem/path.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <string>

namespace qx {
namespace live {

class DiskEventNew;
class DiskEventRemove;
class DiskEventModify;
class DiskEventRename;
class DiskEventFolder;

class LiveThread {
  public:
    typedef boost::filesystem::path path;
    typedef std::list<std::shared_ptr<qx::actions::IAction>> Actions;
    typedef std::function<void()> Callback;

    // The restart signal of the item computations.
    class RestartException : public std::exception {
      public:
        const char* what() const noexcept override { return "qx::live::LiveThread::RestartException"; }
    };

    // Calls the restart callback on the action queue's worker.
    class RestartLiveBackupAction : public qx::actions::IAction {
      public:
        explicit RestartLiveBackupAction(Callback callback);
        ~RestartLiveBackupAction() override;
        void execute() override;

      private:
        Callback m_callback;
    };

    // How the monitor watches: its watcher factory (empty: the file-system
    // watcher) and its tick source (empty: 250 ms). For tests and
    // measurements; set before watch() or run().
    struct Monitoring {
        std::shared_ptr<IWatcherFactory> factory;
        DiskEventTimer::TickSource ticks;
    };

    // The watched paths are the URIs of the collection's included targets,
    // in its order, followed by the extra path when it is not empty. No
    // thread starts.
    LiveThread(std::shared_ptr<qx::options::TargetCollection> targets,
               std::shared_ptr<qx::events::EventQueue> eventQueue,
               std::shared_ptr<qx::engine::ISyncEventFactory> eventFactory,
               std::shared_ptr<qx::actions::ActionQueue> actionQueue, const qx::engine::FileDaoTriple& daos,
               const path& extraPath, Callback restart, bool fileVerification, std::int32_t retries);
    virtual ~LiveThread();
    LiveThread(const LiveThread&) = delete;
    LiveThread& operator=(const LiveThread&) = delete;

    virtual std::shared_ptr<qx::engine::ISyncActionFactory> createActionFactory() const = 0;
    virtual Actions computeDiskEventNew(std::shared_ptr<DiskEventNew> event) const = 0;
    virtual Actions computeDiskEventRemove(std::shared_ptr<DiskEventRemove> event) const = 0;
    virtual Actions computeDiskEventModify(std::shared_ptr<DiskEventModify> event) const = 0;
    virtual Actions computeDiskEventRename(std::shared_ptr<DiskEventRename> event) const = 0;
    virtual Actions computeDiskEventFolder(std::shared_ptr<DiskEventFolder> event) const = 0;
    // Reads every level below the item into the DAO's item cache (from the
    // empty id: the DAO's whole tree).
    virtual void updateFullHierarchy(std::shared_ptr<qx::filedao::IFileDao> dao, const std::string& id) const;

    void setMonitoring(const Monitoring& monitoring);

    // Makes and runs the disk monitor (and the action factory) unless they
    // exist; changes gather from now on. No worker thread yet.
    void watch();
    // Starts the worker thread (watching first when needed); nothing when a
    // worker thread exists.
    void run();
    // Ends watching and joins the worker; nothing when neither exists.
    void stop();
    bool isRunning() const;
    bool isWatching() const;
    bool wantToBeStopped() const { return m_stopRequested; }

    // What the event becomes, by its kind; empty for the finish and no-op
    // events and for an empty pointer. Entries may be empty.
    Actions createActions(std::shared_ptr<IDiskEvent> event) const;

    const std::list<path>& getWatchedPaths() const { return m_watchedPaths; }

  protected:
    void loop();
    // The monitor while watching (empty otherwise).
    std::shared_ptr<DiskMonitor> getMonitor() const { return m_monitor; }
    std::shared_ptr<qx::engine::ISyncActionFactory> getActionFactory() const;
    bool isIncluded(const path& p) const;

    std::shared_ptr<qx::events::EventQueue> eventQueue;
    std::shared_ptr<qx::engine::ISyncEventFactory> eventFactory;
    std::shared_ptr<qx::actions::ActionQueue> actionQueue;
    qx::engine::FileDaoTriple daos;
    std::shared_ptr<qx::options::TargetCollection> targets;
    Callback restart;
    bool fileVerification;
    std::int32_t retries;

  private:
    void watchLocked();
    void reportFailure(std::exception_ptr failure) const;

    std::list<path> m_watchedPaths;
    mutable boost::mutex m_mutex;
    Monitoring m_monitoring;
    std::shared_ptr<qx::engine::ISyncActionFactory> m_actionFactory;
    std::shared_ptr<DiskMonitor> m_monitor;
    std::shared_ptr<boost::thread> m_thread;
    std::atomic<bool> m_stopRequested{false};
};

} // namespace live
} // namespace qx
