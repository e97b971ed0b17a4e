#include "live/LiveSyncStarter.h"

#include "actions/ActionIs.h"
#include "backup/BackupActionFactory.h"
#include "engine/ISyncAction.h"
#include "engine/TransactedSyncEngine.h"
#include "events/DefaultEventsObserver.h"
#include "live/LiveBackupEngine.h"
#include "live/LiveBackupThread.h"
#include "sync/SyncEventFactory.h"

#include <boost/thread/lock_guard.hpp>

#include <stdexcept>

namespace qx {
namespace live {

LiveSyncStarter::LiveSyncLauncherObserver::LiveSyncLauncherObserver(
    std::shared_ptr<qx::engine::BasicSyncEngine> engine, std::shared_ptr<qx::options::TargetCollection> targets,
    const qx::engine::FileDaoTriple& daos, std::shared_ptr<qx::events::EventQueue> eventQueue,
    std::shared_ptr<qx::actions::ActionQueue> actionQueue, Callback restart, bool fileVerification,
    std::int32_t retries, const LiveThread::Monitoring& monitoring)
    : m_liveThread(std::make_shared<LiveBackupThread>(std::move(targets), eventQueue,
                                                      std::make_shared<qx::sync::SyncEventFactory>(), actionQueue,
                                                      daos, std::move(restart), fileVerification, retries)),
      m_engine(engine)
{
    m_liveThread->setMonitoring(monitoring);
}

LiveSyncStarter::LiveSyncLauncherObserver::~LiveSyncLauncherObserver() = default;

void LiveSyncStarter::LiveSyncLauncherObserver::watch()
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    if (!m_stopped)
        m_liveThread->watch();
}

void LiveSyncStarter::LiveSyncLauncherObserver::notify(std::shared_ptr<qx::events::IEvent>)
{
    const auto engine = m_engine.lock();
    boost::lock_guard<boost::mutex> lock(m_mutex);
    if (m_stopped || m_liveThread->isRunning())
        return;
    if (engine && engine->isStopRequested())
        return; // an interrupted or cancelled first run leads to no live mode
    m_liveThread->run();
}

void LiveSyncStarter::LiveSyncLauncherObserver::stop()
{
    std::shared_ptr<LiveThread> liveThread;
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        m_stopped = true;
        liveThread.swap(m_liveThread);
    }
    // Outside the mutex: a notify waiting for it finds the observer stopped.
    if (liveThread)
        liveThread->stop();
}

std::shared_ptr<LiveThread> LiveSyncStarter::LiveSyncLauncherObserver::getLiveThread() const
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    return m_liveThread;
}

LiveSyncStarter::LiveSyncStarter(std::shared_ptr<qx::options::SyncRule> rule, const qx::engine::FileDaoTriple& daos,
                                 std::shared_ptr<qx::events::EventQueue> eventQueue,
                                 std::shared_ptr<qx::actions::ActionQueue> actionQueue, Callback restart,
                                 bool fileVerification, std::int32_t retries)
    : m_daos(daos), m_rule(std::move(rule)), m_eventQueue(std::move(eventQueue)),
      m_actionQueue(std::move(actionQueue)), m_restart(std::move(restart)), m_fileVerification(fileVerification),
      m_retries(retries)
{
    if (!m_rule)
        throw std::invalid_argument("LiveSyncStarter: no sync rule");
}

LiveSyncStarter::~LiveSyncStarter() = default;

void LiveSyncStarter::start()
{
    if (m_engine)
        return; // a starter serves once
    const auto eventFactory = std::make_shared<qx::sync::SyncEventFactory>();
    m_engine = std::make_shared<qx::engine::TransactedSyncEngine>(
        m_eventQueue, m_actionQueue, qx::engine::DaoTriple(m_daos),
        std::make_shared<qx::backup::BackupActionFactory>(eventFactory, m_fileVerification, m_retries), eventFactory,
        1000);
    m_observer = std::make_shared<LiveSyncLauncherObserver>(m_engine, m_rule->getTargetCollection(), m_daos,
                                                            m_eventQueue, m_actionQueue, m_restart,
                                                            m_fileVerification, m_retries, m_monitoring);
    m_engine->addSyncEndListener(m_observer);
    // Watching begins before the run: what changes while it goes on waits
    // in the disk event queue for the worker.
    m_observer->watch();
    m_actionQueue->push(m_engine);
}

void LiveSyncStarter::stop(bool tellEnd)
{
    if (!m_engine)
        return;
    // Removing the listener waits for a delivery of the first run's end in
    // progress: whether that end was told is then settled. Told before this
    // stop, live mode is what the host sees running; else the first run
    // tells its own end, now "INTERRUPTED".
    m_engine->removeSyncEndListener(m_observer);
    const bool liveMode = m_engine->hasRunEnded();
    m_engine->stop();
    m_observer->stop();
    if (!tellEnd || m_endTold || !liveMode)
        return;
    m_endTold = true;
    // Live mode: its runs not begun yet are dropped, and the end comes after
    // what is left of the one under way.
    m_actionQueue->remove_if(qx::actions::ActionIs<LiveBackupEngine>());
    m_actionQueue->remove_if(qx::actions::ActionIs<qx::engine::ISyncAction>());
    auto ended = std::make_shared<qx::sync::SyncEventFactory>();
    ended->setInterrupted();
    m_actionQueue->push(ended->syncEndEventEmitter({std::make_shared<qx::events::DefaultEventsObserver>(m_eventQueue)}));
}

} // namespace live
} // namespace qx
