// What the profile operations need of the backup runs: the manual backup's
// engine, and stopping the running work of each kind.

#include "app/Application.h"

#include "actions/ActionIs.h"
#include "actions/ActionQueue.h"
#include "app/BackupObserver.h"
#include "app/ReadChildrenAction.h"
#include "backup/BackupActionFactory.h"
#include "dao/IDao.h"
#include "engine/CompositeSyncEngine.h"
#include "engine/TransactedSyncEngine.h"
#include "options/Engine.h"
#include "options/Options.h"
#include "sync/SyncEventFactory.h"

#include <cstdint>
#include <stdexcept>

namespace qx {
namespace app {

namespace {

// The actions of one manual backup are committed in groups of this many.
const std::uint32_t kTransactionSize = 1000;

} // namespace

std::shared_ptr<engine::IEngine> Application::buildSyncEngine(const DaoMap& daos, const options::Options& options)
{
    const auto held = [&daos](const dao::DaoId& id) {
        const auto found = daos.find(id);
        if (found == daos.end() || !found->second)
            throw std::logic_error("No profile is open");
        return found->second;
    };
    const engine::DaoTriple triple(held(getHostFileSystemDaoRoot()), held(getSnapshotFileSystemDaoRoot()),
                                   held(getDeviceFileSystemDaoRoot()));
    const std::shared_ptr<const options::Engine> settings = options.getEngine();
    auto events = std::make_shared<sync::SyncEventFactory>();
    auto actions = std::make_shared<backup::BackupActionFactory>(
        events, settings->getFileVerification(), static_cast<std::int32_t>(settings->getFileVerificationRetries()));
    auto run = std::make_shared<engine::TransactedSyncEngine>(getEventQueue(), getActionQueue(), triple, actions,
                                                              events, kTransactionSize);
    // Running from before "presync_begin" reaches the queue, so that whoever
    // sees that event also sees the flag.
    run->preSyncBeginObservers.push_front(std::make_shared<BackupObserver>([this] { setBackupRunning(true); }));
    run->addSyncEndListener(std::make_shared<BackupObserver>([this] { setBackupRunning(false); }));
    auto composite = std::make_shared<engine::CompositeSyncEngine>();
    composite->add(run);
    return composite;
}

void Application::createSyncEngine()
{
    const std::shared_ptr<options::Options> options = getOptions();
    std::shared_ptr<engine::IEngine> engine = buildSyncEngine(getDaos(), *options);
    {
        boost::mutex::scoped_lock lock(mutex_);
        syncEngine_.swap(engine);
    }
    // The previous engine (released, not stopped) goes here, outside the lock.
}

void Application::stopManualSync()
{
    if (isLiveSyncRunning())
        stopLiveSync();
    const std::shared_ptr<engine::IEngine> engine = getSyncEngine();
    if (engine)
        engine->stop();
}

std::shared_ptr<engine::IEngine> Application::getSyncEngine() const
{
    boost::mutex::scoped_lock lock(mutex_);
    return syncEngine_;
}

void Application::stopLiveSync()
{
    std::shared_ptr<live::LiveSyncStarter> starter;
    {
        boost::mutex::scoped_lock lock(mutex_);
        starter.swap(liveSyncStarter_);
    }
}

bool Application::isLiveSyncRunning() const
{
    boost::mutex::scoped_lock lock(mutex_);
    return liveSyncStarter_ != nullptr;
}

void Application::stopSizeEstimator()
{
    std::shared_ptr<engine::SizeEstimatorAction> estimate;
    {
        boost::mutex::scoped_lock lock(mutex_);
        estimate.swap(sizeEstimatorAction_);
    }
}

void Application::stopRestore() {}

void Application::stopReadChildren()
{
    getActionQueue()->remove_if(actions::ActionIs<ReadChildrenAction>());
}

} // namespace app
} // namespace qx
