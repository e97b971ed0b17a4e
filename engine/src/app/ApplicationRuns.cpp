// What the profile operations need of the backup runs: the manual backup's
// engine, and stopping the running work of each kind.

#include "app/Application.h"

#include "actions/ActionIs.h"
#include "actions/ActionQueue.h"
#include "app/ReadChildrenAction.h"
#include "dao/IDao.h"

#include <stdexcept>

namespace qx {
namespace app {

std::shared_ptr<engine::IEngine> Application::buildSyncEngine(const DaoMap& daos, const options::Options&)
{
    for (const dao::DaoId& id :
         {getHostFileSystemDaoRoot(), getSnapshotFileSystemDaoRoot(), getDeviceFileSystemDaoRoot()}) {
        const auto found = daos.find(id);
        if (found == daos.end() || !found->second)
            throw std::logic_error("No profile is open");
    }
    // The backup run's engine joins here when the engine exists.
    return std::shared_ptr<engine::IEngine>();
}

void Application::createSyncEngine()
{
    const std::shared_ptr<options::Options> options = getOptions();
    std::shared_ptr<engine::IEngine> engine = buildSyncEngine(getDaos(), *options);
    boost::mutex::scoped_lock lock(mutex_);
    syncEngine_ = std::move(engine);
}

void Application::stopManualSync()
{
    if (isLiveSyncRunning())
        stopLiveSync();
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
