#pragma once
// Live backup of one sync rule: one complete backup run first, then the live
// worker backs up what changes until stop().
//
// start() makes the live worker and starts watching at once, so that the
// changes made while the first run goes on wait in the disk event queue;
// then it queues the first run (a transacted run of 1000, the backup action
// factory) with the launcher observer as its sync-end listener. When the
// run's sync end is delivered, the observer starts the worker thread, which
// takes the gathered changes first, unless the run was asked to stop (an
// interrupted or cancelled first run leads to no live mode) or the worker
// runs already (a second sync end starts no second worker).
//
// stop(): removes the listener (a first run still queued can no longer start
// live mode), asks the first run to stop and stops the worker (monitor and
// thread ended and joined). A stopped starter is not started again; a
// restart makes a new starter. stop() before start() does nothing. The
// destructor stops nothing: the owner calls stop() first.
// stop(true) also tells the host that live backup ended, with one
// "sync_end" "INTERRUPTED": a first run still going says it itself once
// stopped; after its end (live mode), the live runs still queued are
// dropped and one such end is queued behind what is left (so it comes
// last). Once per starter.

//
// Threads: start and stop on the owner's thread or on the action queue's
// worker (a restart runs there), not concurrently with each other. notify
// runs on the action queue's worker when the sync-end emitter executes; the
// observer's notify and stop exclude each other through the observer's
// mutex, and removing the listener waits for a delivery in progress.

#include "actions/ActionQueue.h"
#include "engine/BasicSyncEngine.h"
#include "engine/SyncItem.h"
#include "events/EventQueue.h"
#include "events/IObserver.h"
#include "live/LiveThread.h"
#include "options/SyncRule.h"

#include <boost/thread/mutex.hpp>

#include <cstdint>
#include <functional>
#include <memory>

namespace qx {
namespace live {

class LiveSyncStarter {
  public:
    typedef std::function<void()> Callback;

    // Starts the worker after the first run's sync end (see above).
    class LiveSyncLauncherObserver : public qx::events::IObserver<qx::events::IEvent> {
      public:
        LiveSyncLauncherObserver(std::shared_ptr<qx::engine::BasicSyncEngine> engine,
                                 std::shared_ptr<qx::options::TargetCollection> targets,
                                 const qx::engine::FileDaoTriple& daos,
                                 std::shared_ptr<qx::events::EventQueue> eventQueue,
                                 std::shared_ptr<qx::actions::ActionQueue> actionQueue, Callback restart,
                                 bool fileVerification, std::int32_t retries,
                                 const LiveThread::Monitoring& monitoring = LiveThread::Monitoring());
        ~LiveSyncLauncherObserver() override;

        // Starts watching (the worker exists from construction).
        void watch();
        void notify(std::shared_ptr<qx::events::IEvent> event) override;
        // Stops the worker and drops it; later notifications start nothing.
        void stop();

        // The live worker, empty after stop (for tests).
        std::shared_ptr<LiveThread> getLiveThread() const;

      private:
        mutable boost::mutex m_mutex;
        std::shared_ptr<LiveThread> m_liveThread;
        std::weak_ptr<qx::engine::BasicSyncEngine> m_engine;
        bool m_stopped = false;
    };

    LiveSyncStarter(std::shared_ptr<qx::options::SyncRule> rule, const qx::engine::FileDaoTriple& daos,
                    std::shared_ptr<qx::events::EventQueue> eventQueue,
                    std::shared_ptr<qx::actions::ActionQueue> actionQueue, Callback restart, bool fileVerification,
                    std::int32_t retries);
    ~LiveSyncStarter();
    LiveSyncStarter(const LiveSyncStarter&) = delete;
    LiveSyncStarter& operator=(const LiveSyncStarter&) = delete;

    // How the worker's monitor watches (tests, measurements); before start.
    void setMonitoring(const LiveThread::Monitoring& monitoring) { m_monitoring = monitoring; }

    void start();
    void stop(bool tellEnd = false);

    std::shared_ptr<qx::engine::BasicSyncEngine> getEngine() const { return m_engine; }
    std::shared_ptr<LiveSyncLauncherObserver> getObserver() const { return m_observer; }

  private:
    qx::engine::FileDaoTriple m_daos;
    std::shared_ptr<qx::options::SyncRule> m_rule;
    std::shared_ptr<qx::events::EventQueue> m_eventQueue;
    std::shared_ptr<qx::actions::ActionQueue> m_actionQueue;
    std::shared_ptr<LiveSyncLauncherObserver> m_observer;
    std::shared_ptr<qx::engine::BasicSyncEngine> m_engine;
    Callback m_restart;
    bool m_fileVerification;
    std::int32_t m_retries;
    LiveThread::Monitoring m_monitoring;
    bool m_endTold = false;
};

} // namespace live
} // namespace qx
