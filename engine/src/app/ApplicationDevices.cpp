// The backup device of the application: the watcher of the data path, the
// two volume messages, the rescan on request, the force-backup message, and
// the move of the current desktop profile to another destination, and the
// scan of drives for the profiles of backup installations.
#include "app/Application.h"

#include "app/IProfileDao.h"
#include "app/PathProvider.h"
#include "app/PlugDeviceEvent.h"
#include "app/UnplugDeviceEvent.h"
#include "app/UnplugThread.h"
#include "actions/ActionQueue.h"
#include "app/actions/ScanDriveAction.h"
#include "coreres/CoreRes.h"
#include "dbg/Log.h"
#include "desktop/profile/DesktopProfileProxyDao.h"
#include "engine/IEngine.h"
#include "events/EventQueue.h"
#include "system/SystemEvent.h"
#include "system/SystemEventsListener.h"
#include "tools/DriveList.h"
#include "tools/FileSystemTools.h"
#include "tools/PathTools.h"
#include "tools/Strings.h"

namespace qx {
namespace app {

namespace {

const wchar_t* const kForceBackup = L"--force-backup";

// The candidate that lies on the drive found at `root` (whole components).
std::wstring onDrive(const std::vector<std::wstring>& candidates, const std::wstring& root)
{
    const std::wstring prefix = root == L"/" ? root : root + L"/";
    for (const std::wstring& candidate : candidates) {
        if (candidate == root || candidate.compare(0, prefix.size(), prefix) == 0)
            return candidate;
    }
    return std::wstring();
}

} // namespace

void Application::registerForceBackupMessage()
{
    if (systemEventsListener_)
        systemEventsListener_->add(kForceBackup, [this] { systemMessageForceBackup(); });
}

void Application::startDeviceWatch(const std::wstring& dataPath)
{
    std::shared_ptr<UnplugThread> previous;
    const auto watcher = std::make_shared<UnplugThread>(dataPath, getEventQueue(), [this] { stopRunsOfGoneDevice(); });
    {
        boost::mutex::scoped_lock lock(volumeMutex_);
        previous.swap(unplugThread_);
        unplugThread_ = watcher;
    }
    previous.reset(); // interrupts and joins, outside the lock
    watcher->run();
    if (systemEventsListener_) {
        systemEventsListener_->add(system::LogicalVolumeAdded, [this] { systemMessageNewLogicalVolume(); });
        systemEventsListener_->add(system::LogicalVolumeRemoved, [this] { systemMessageLogicalVolumeRemoved(); });
    }
}

void Application::stopDeviceWatch()
{
    if (systemEventsListener_) {
        systemEventsListener_->remove(system::LogicalVolumeAdded);
        systemEventsListener_->remove(system::LogicalVolumeRemoved);
    }
}

void Application::endDeviceWatch()
{
    stopDeviceWatch();
    std::shared_ptr<UnplugThread> watcher;
    {
        boost::mutex::scoped_lock lock(volumeMutex_);
        watcher.swap(unplugThread_);
    }
    watcher.reset();
}

std::shared_ptr<tools::LogicalDrive> Application::findDataPathDrive()
{
    boost::mutex::scoped_lock lock(volumeMutex_);
    std::shared_ptr<tools::LogicalDrive> drive = getNewLogicalDrive();
    if (!drive->path.empty()) {
        deviceSerial_ = drive->serial;
        return drive;
    }
    // A data folder inside a volume rather than at its root: the volume
    // holding it is the device.
    const std::vector<tools::LogicalDrive> drives = tools::FileSystemTools::getDriveNodes();
    const tools::LogicalDrive* holder = tools::DriveList::findHoldingDrive(drives, getDataPath());
    if (holder) {
        deviceSerial_ = holder->serial;
        setLogicalDriveFound(true);
        *drive = *holder;
    }
    return drive;
}

std::wstring Application::getDeviceSerial() const
{
    boost::mutex::scoped_lock lock(volumeMutex_);
    return deviceSerial_;
}

bool Application::checkIfDeviceIsConnected() const
{
    return isDeviceListed(getDeviceSerial());
}

bool Application::isDeviceListed(const std::wstring& serial) const
{
    QX_LOG_FUNCTION(log);
    for (const tools::LogicalDrive& drive : tools::FileSystemTools::getDriveNodes()) {
        log << "Drive " << tools::narrow(drive.path) << " , SN= " << tools::narrow(drive.serial);
        if (drive.driveType == tools::Drive::CDROM)
            continue;
        if (!serial.empty() && drive.serial == serial) {
            {
                boost::mutex::scoped_lock lock(mutex_);
                repluggedPath_ = drive.path;
            }
            log << "repluggedPath_ = " << tools::narrow(drive.path);
            return true;
        }
    }
    return false;
}

std::wstring Application::getRepluggedPath() const
{
    boost::mutex::scoped_lock lock(mutex_);
    return repluggedPath_;
}

void Application::systemMessageNewLogicalVolume()
{
    QX_LOG_FUNCTION(log);
    boost::mutex::scoped_lock lock(volumeMutex_);
    const std::wstring serial = deviceSerial_;
    if (serial.empty())
        return;
    tools::FileSystemTools::refreshLogicalDrives();
    if (isLogicalDriveFound() || !isDeviceListed(serial))
        return;
    log << "Replugged device detected";
    // The data folder keeps its place inside the volume: the new mount path
    // joined with the data path's part inside the old one.
    const std::wstring root = getRepluggedPath();
    const std::wstring dataPath =
        onDrive(tools::PathTools::GetPotentialPathsWithDiskSerial(serial, getDataPath()), root);
    getPathProvider()->reInitDataPath(dataPath.empty() ? root : dataPath);
    setLogicalDriveFound(true);
    getEventQueue()->push(std::make_shared<PlugDeviceEvent>(), true);
}

void Application::systemMessageLogicalVolumeRemoved()
{
    QX_LOG_FUNCTION(log);
    boost::mutex::scoped_lock lock(volumeMutex_);
    const std::wstring serial = deviceSerial_;
    if (serial.empty())
        return;
    tools::FileSystemTools::refreshLogicalDrives();
    if (!isLogicalDriveFound() || isDeviceListed(serial))
        return;
    log << "Unplugged device detected";
    setLogicalDriveFound(false);
    stopRunsOfGoneDevice();
    getEventQueue()->push(std::make_shared<UnplugDeviceEvent>(), true);
}

void Application::stopRunsOfGoneDevice()
{
    const std::shared_ptr<engine::IEngine> engine = getSyncEngine();
    if ((isBackupRunning() || isLiveSyncRunning()) && engine)
        engine->stop();
}

void Application::systemMessageForceBackup()
{
    getEventQueue()->push(std::make_shared<system::SystemEvent>(kForceBackup));
}

void Application::rescanPluggedDevices()
{
    tools::FileSystemTools::refreshLogicalDrives();
    if (isLogicalDriveFound()) {
        if (!checkIfDeviceIsConnected())
            systemMessageLogicalVolumeRemoved();
    } else if (checkIfDeviceIsConnected()) {
        systemMessageNewLogicalVolume();
    }
}

void Application::releaseProfileFiles()
{
    stopManualSync();
    stopSizeEstimator();
    stopLiveSync();
    stopRestore();
    stopReadChildren();
    stopReadItems();
    // The sizing thread walks the folder that is about to move.
    stopSizing(false);
    DaoMap released;
    std::vector<std::shared_ptr<dao::IDao>> unregistered;
    std::shared_ptr<engine::IEngine> engine;
    {
        boost::mutex::scoped_lock lock(mutex_);
        for (auto& entry : daos_) {
            publishDao(entry.second, nullptr, unregistered);
            released[entry.first].swap(entry.second);
        }
        engine.swap(syncEngine_);
    }
    // Released outside the lock: closing a catalogue may take a while.
}

void Application::rebuildProfileFiles()
{
    createDaos();
    createSyncEngine();
    createLocalDao(getLocalHostFileSystemDaoRoot());
    createLocalDao(getOnlineLocalHostFileSystemDaoRoot());
}

void Application::moveCurrentDesktopProfile(const std::wstring& destination)
{
    QX_LOG_FUNCTION(log);
    const std::wstring name = getCurrentProfileName();
    if (name.empty())
        throw std::invalid_argument("Can't move empty profile name");
    const auto store = std::dynamic_pointer_cast<desktop::profile::DesktopProfileProxyDao>(getProfileDao());
    if (!store)
        throw std::logic_error("Dao is not desktop dao");
    // Nothing of the profile may stay open while its folder is copied and
    // removed: the runs are stopped and the DAO set is released.
    releaseProfileFiles();
    const std::wstring target =
        destination + L"/" + tools::widenPath(coreres::CoreRes::getLocalizedPath(L"APP_MYBACKUP_PATH").string());
    std::exception_ptr failure;
    try {
        store->moveProfileToDestination(name, target);
        setDataPath(destination);
    } catch (...) {
        failure = std::current_exception();
    }
    // Successful or not, the profile's DAOs are made again from wherever
    // the profile now lies.
    try {
        rebuildProfileFiles();
    } catch (const std::exception& e) {
        log << "rebuilding the profile's DAOs: " << e.what();
        if (!failure)
            throw;
    }
    if (failure)
        std::rethrow_exception(failure);
}

void Application::scanDevices(const std::list<std::wstring>& paths, bool pathGiven)
{
    const auto store = std::dynamic_pointer_cast<desktop::profile::DesktopProfileProxyDao>(getProfileDao());
    if (!store)
        throw std::logic_error("Dao is not desktop dao");
    getActionQueue()->push(std::make_shared<actions::ScanDriveAction>(paths, store, getEventQueue(), pathGiven));
}

} // namespace app
} // namespace qx
