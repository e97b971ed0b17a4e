// The backup runs of the application: the manual backup's engine and its
// start, live backup, the size estimate, the restore and deletion of one
// item, and the report of the last backup's date and summary.

#include "app/Application.h"

#include "actions/ActionIs.h"
#include "actions/ActionQueue.h"
#include "app/BackupObserver.h"
#include "app/BackupSizingThread.h"
#include "app/IProfileDao.h"
#include "app/ReadChildrenAction.h"
#include "app/UpdateProfileBackupDateEvent.h"
#include "app/UpdateProfileBackupSummary.h"
#include "backup/BackupActionFactory.h"
#include "dao/IDao.h"
#include "dbg/Log.h"
#include "diskfiledao/HostFileDao.h"
#include "engine/CompositeSyncEngine.h"
#include "engine/ISyncAction.h"
#include "engine/SizeEstimatorAction.h"
#include "engine/TransactedSyncEngine.h"
#include "events/EventQueue.h"
#include "filedao/IFileDao.h"
#include "live/LiveSyncStarter.h"
#include "options/Engine.h"
#include "options/Options.h"
#include "options/SyncRule.h"
#include "restore/AbstractCopyAction.h"
#include "restore/basicfs/BasicFsCopyEngine.h"
#include "restore/basicfs/BasicFsDeleteEngine.h"
#include "restore/basicfs/FileSystemDeleteActionFactory.h"
#include "sync/SyncEventFactory.h"
#include "tools/DriveList.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cstdint>
#include <stdexcept>

namespace qx {
namespace app {

namespace {

// The actions of one manual backup are committed in groups of this many.
const std::uint32_t kTransactionSize = 1000;

// Whether the listed drive holding the path is one the user may pull out
// once a run said it ended: neither the system's disk nor a fixed one
// (a removable, external or network drive, or one of unknown kind).
bool mayBePulledOut(const std::wstring& path)
{
    const std::vector<tools::LogicalDrive> drives = tools::FileSystemTools::getDriveNodes();
    const tools::LogicalDrive* holder = tools::DriveList::findHoldingDrive(drives, path);
    return holder && !holder->isSystemDisk && holder->driveType != tools::Drive::FIXED &&
           holder->driveType != tools::Drive::CDROM;
}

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
    // The run's DAOs are only browsed once it is over (live backup makes its
    // own): nothing of an entry need stay once it is decided or done.
    run->setCompactRun(true);
    if (mayBePulledOut(getDataPath()))
        run->setFlushBeforeEnd(tools::narrowPath(getDataPath()));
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

void Application::startManualSync()
{
    QX_LOG_FUNCTION(log);
    stopManualSync();
    stopReadChildren();
    createDaos();
    createSyncEngine();
    const std::shared_ptr<engine::IEngine> engine = getSyncEngine();
    if (engine)
        getActionQueue()->push(engine);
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

// --- Live backup.

void Application::replaceLiveStarter(std::shared_ptr<live::LiveSyncStarter> starter, bool tellEnd)
{
    {
        boost::mutex::scoped_lock lock(mutex_);
        starter.swap(liveSyncStarter_);
    }
    // Stopping joins the live worker, which may push events whose observers
    // take the mutex: never under it.
    if (starter)
        starter->stop(tellEnd);
}

void Application::startLiveSync()
{
    QX_LOG_FUNCTION(log);
    if (isLiveSyncRunning())
        stopLiveSync();
    stopManualSync();
    stopReadChildren();
    createDaos();
    createSyncEngine();

    const std::shared_ptr<options::Options> options = getOptions();
    const std::shared_ptr<options::SyncRule> held = options->getSyncRule(options::FILE, options::LOCAL);
    if (!held)
        throw std::logic_error("No sync rule defined");
    auto rule = std::make_shared<options::SyncRule>(*held);
    const auto fileDao = [this](const dao::DaoId& id) {
        const auto dao = std::dynamic_pointer_cast<filedao::IFileDao>(getDao(id));
        if (!dao)
            throw std::logic_error("No profile is open");
        return dao;
    };
    const engine::FileDaoTriple daos(fileDao(getHostFileSystemDaoRoot()), fileDao(getSnapshotFileSystemDaoRoot()),
                                     fileDao(getDeviceFileSystemDaoRoot()));
    const std::shared_ptr<const options::Engine> settings = options->getEngine();
    auto starter = std::make_shared<live::LiveSyncStarter>(
        rule, daos, getEventQueue(), getActionQueue(), [this] { stopAndRestartLiveSync(); },
        settings->getFileVerification(), static_cast<std::int32_t>(settings->getFileVerificationRetries()));
    // Started before it is held: whoever takes it out of the member (a stop
    // on another thread) finds it whole.
    starter->start();
    replaceLiveStarter(starter, false);
}

void Application::stopLiveSync()
{
    replaceLiveStarter(nullptr, false);
}

void Application::endLiveSync()
{
    replaceLiveStarter(nullptr, true);
}

void Application::stopAndRestartLiveSync()
{
    QX_LOG_FUNCTION(log);
    getActionQueue()->remove_if(actions::ActionIs<engine::ISyncAction>());
    stopLiveSync();
    startLiveSync();
}

bool Application::isLiveSyncRunning() const
{
    boost::mutex::scoped_lock lock(mutex_);
    return liveSyncStarter_ != nullptr;
}

// --- The size estimate.

void Application::startSizeEstimator(std::shared_ptr<const options::SyncRule> rule)
{
    if (!rule)
        throw std::invalid_argument("Application::startSizeEstimator: no sync rule");
    stopSizeEstimator();
    auto dao = std::make_shared<diskfiledao::HostFileDao>(dao::DaoId(L"SIZE"), rule, false, false);
    std::list<boost::filesystem::path> excluded;
    for (const std::wstring& p : getExcludedPaths())
        excluded.push_back(tools::narrowPath(p));
    dao->setNonTargetablePaths(excluded);
    auto action = std::make_shared<engine::SizeEstimatorAction>(getEventQueue(), dao);
    {
        boost::mutex::scoped_lock lock(mutex_);
        sizeEstimatorAction_ = action;
    }
    netActionQueue_->push(action);
}

void Application::stopSizeEstimator()
{
    std::shared_ptr<engine::SizeEstimatorAction> estimate;
    {
        boost::mutex::scoped_lock lock(mutex_);
        estimate.swap(sizeEstimatorAction_);
    }
    if (!estimate)
        return;
    netActionQueue_->remove_if(actions::ActionIs<engine::SizeEstimatorAction>());
    estimate->stop();
}

// --- Restore and deletion of one item.

std::shared_ptr<dao::IDao> Application::requireSnapshot() const
{
    const std::shared_ptr<dao::IDao> snapshot = getDao(getSnapshotFileSystemDaoRoot());
    if (!snapshot)
        throw std::logic_error("No backup is open");
    return snapshot;
}

void Application::startRestore(const std::string& fullId, const std::wstring& outPath)
{
    QX_LOG_FUNCTION(log);
    const std::string::size_type colon = fullId.find(':');
    const std::string daoId = fullId.substr(0, colon);
    const std::string itemId = colon == std::string::npos ? std::string() : fullId.substr(colon + 1);
    if (tools::widen(daoId) != getSnapshotFileSystemDaoRoot().getId()) {
        log << "idPair.first != outPath";
        throw std::invalid_argument("bad dao id ");
    }
    copyIdToUri(itemId, outPath);
}

void Application::stopRestore()
{
    std::shared_ptr<restore::basicfs::BasicFsCopyEngine> engine;
    {
        boost::mutex::scoped_lock lock(mutex_);
        engine = copyEngine_;
    }
    if (!engine)
        return;
    // The end is marked INTERRUPTED before the copies still queued go: in
    // the other order the end's action, next in the queue, could run in
    // between and report a stopped restore as COMPLETE.
    engine->stop();
    getActionQueue()->remove_if(actions::ActionIs<restore::AbstractCopyAction>());
}

void Application::deleteItemFromApplication(const std::string& itemId)
{
    QX_LOG_FUNCTION(log);
    const std::shared_ptr<dao::IDao> snapshot = requireSnapshot();
    const std::shared_ptr<dao::IBusinessObject> item = snapshot->findItem(itemId);
    if (!item)
        throw std::invalid_argument("Application::deleteItemFromApplication bad BO id : " + itemId);
    std::list<std::shared_ptr<dao::IDao>> daos{snapshot};
    if (const std::shared_ptr<dao::IDao> device = getDao(getDeviceFileSystemDaoRoot()))
        daos.push_back(device);
    getActionQueue()->push(std::make_shared<restore::basicfs::BasicFsDeleteEngine>(
        std::make_shared<restore::basicfs::FileSystemDeleteActionFactory>(), getEventQueue(), getActionQueue(),
        item, daos));
}

// --- The last backup's date and summary.

void Application::updateProfileBackupDate()
{
    const std::wstring name = getCurrentProfileName();
    const std::shared_ptr<IProfileDao> store = getProfileDao();
    if (name.empty() || !store)
        return;
    const std::wstring date =
        tools::widen(boost::posix_time::to_iso_string(boost::posix_time::second_clock::local_time()));
    getEventQueue()->push(std::make_shared<UpdateProfileBackupDateEvent>(name, date));

    const std::wstring folder = store->getBackupPath(name);
    // The name is taken now: the count must not ask the object for it (its
    // replacement waits for it under the mutex).
    const std::shared_ptr<events::EventQueue> queue = getEventQueue();
    boost::mutex::scoped_lock lock(mutex_);
    if (sizingClosed_)
        return;
    if (sizingThread_)
        sizingThread_->stop();
    sizingThread_ = std::make_shared<BackupSizingThread>(
        std::list<std::wstring>{folder},
        [queue, name](std::uint64_t fileCount, std::uint64_t dataSize) {
            queue->push(std::make_shared<UpdateProfileBackupSummary>(name, fileCount, dataSize));
        },
        sizingAfterEntry_);
    sizingThread_->run();
}

void Application::updateProfileBackupSummary(std::uint64_t fileCount, std::uint64_t dataSize)
{
    getEventQueue()->push(
        std::make_shared<UpdateProfileBackupSummary>(getCurrentProfileName(), fileCount, dataSize));
}

void Application::setSizingAfterEntry(std::function<void()> afterEntry)
{
    boost::mutex::scoped_lock lock(mutex_);
    sizingAfterEntry_ = std::move(afterEntry);
}

void Application::stopSizing(bool forGood)
{
    std::shared_ptr<BackupSizingThread> gone;
    boost::mutex::scoped_lock lock(mutex_);
    if (forGood)
        sizingClosed_ = true;
    if (sizingThread_)
        sizingThread_->stop();
    gone.swap(sizingThread_);
}

void Application::stopReadChildren()
{
    getActionQueue()->remove_if(actions::ActionIs<ReadChildrenAction>());
}

} // namespace app
} // namespace qx
