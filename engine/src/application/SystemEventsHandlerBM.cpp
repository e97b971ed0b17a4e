/*
 * Watches the drives for backup installations and reports each one found or unplugged. Volume
 * notifications and direct calls both end in scanDevice, which compares the drives that hold an
 * installation with m_installations. In button mode a newly found device also gets a button
 * listener. Scans run one at a time under a lock shared by all instances, while the stop flag has
 * a lock of its own so that stop can interrupt a scan.
 */
#include "application/SystemEventsHandlerBM.h"

#include "app/BackupInstallationEvent.h"
#include "coreres/CoreRes.h"
#include "dbg/Log.h"
#include "events/EventQueue.h"
#include "system/BrellonButtonListener.h"
#include "tools/FileSystemTools.h"

#include <boost/algorithm/string/case_conv.hpp>

namespace qx {
namespace application {

namespace {

std::mutex& scanLock()
{
    static std::mutex lock;
    return lock;
}

// Separate from scanLock: with that one, stop would wait for the very scan it wants to end.
std::mutex& stopLock()
{
    static std::mutex lock;
    return lock;
}

// The key's text for the alias BACKUP; a key without value counts as empty.
std::wstring backupKey(const wchar_t* key)
{
    const std::wstring text = coreres::CoreRes::translate(key, L"APPALIAS", L"BACKUP");
    return text == coreres::CoreRes::getUnknownValue() ? std::wstring() : text;
}

void append(std::wstring& path, const std::wstring& part)
{
    // An empty part adds nothing, not even a slash. Otherwise one slash joins the two: /media/k/
    // with /Apps and /media/k with Apps both give /media/k/Apps.
    if (part.empty())
        return;
    if (path.empty() || path.back() != L'/')
        path += L'/';
    path += part[0] == L'/' ? part.substr(1) : part;
}

} // namespace

SystemEventsHandlerBM::SystemEventsHandlerBM(std::shared_ptr<system::SystemEventsListener> listener,
                                             std::shared_ptr<events::EventQueue> queue)
    : AbstractSystemEventsHandler(std::move(listener), std::move(queue))
{
    listen();
}

SystemEventsHandlerBM::~SystemEventsHandlerBM()
{
    // Before this class's members are destroyed, since a scan uses them.
    unlisten();
}

void SystemEventsHandlerBM::systemMessageLogicalVolumeAdded()
{
    scanDevice(false);
}

void SystemEventsHandlerBM::systemMessageLogicalVolumeRemoved()
{
    scanDevice(false);
}

void SystemEventsHandlerBM::stop()
{
    // First, so that a scan running in a notification ends at its next drive
    // instead of the gate waiting for all of it.
    {
        std::lock_guard<std::mutex> lock(stopLock());
        m_stopped = true;
    }
    AbstractSystemEventsHandler::stop();
}

bool SystemEventsHandlerBM::isStopped() const
{
    std::lock_guard<std::mutex> lock(stopLock());
    return m_stopped;
}

// Built from text alone, so it also gives the path of a device that is already unplugged.
std::wstring SystemEventsHandlerBM::installationPath(const std::wstring& root)
{
    std::wstring path = root;
    append(path, backupKey(L"APPLICATION_PATH"));
    append(path, backupKey(L"APPLICATION_NAME"));
    return path;
}

void SystemEventsHandlerBM::scanDevice(bool reset)
{
    QX_LOG_FUNCTION(log);
    std::lock_guard<std::mutex> lock(scanLock());
    // Forgetting the list makes the scan announce each installation still present again, and
    // report none as unplugged.
    if (reset)
        m_installations.clear();
    tools::FileSystemTools::refreshLogicalDrives();
    std::vector<tools::LogicalDrive> found;
    for (const tools::LogicalDrive& drive : tools::FileSystemTools::getDriveNodes()) {
        // Leaves without the unplugged events; m_installations keeps its former entries and those
        // added so far.
        if (isStopped())
            return;
        if (!tools::FileSystemTools::isBackupInstalled(drive.path))
            continue;
        found.push_back(drive);
        if (holds(m_installations, drive.path))
            continue;
        const std::wstring serial = boost::algorithm::to_lower_copy(drive.serial);
        // Remembered before the push, so a drive path listed twice in one scan is announced once.
        m_installations.push_back(drive);
        getEventQueue()->push(std::make_shared<app::BackupInstallationFoundOnDevice>(installationPath(drive.path)));
        if (coreres::CoreRes::translate(L"BUTTON_MODE") == L"true")
            startButtonListener(serial);
    }
    // With A and B remembered and B and C found, the loop above has announced C and added it, so
    // only A is reported here. The list then becomes B and C, and A is announced anew when it
    // returns.
    for (const tools::LogicalDrive& drive : m_installations)
        if (!holds(found, drive.path))
            getEventQueue()->push(
                std::make_shared<app::BackupInstallationDeviceUnplugged>(installationPath(drive.path)));
    m_installations = found;
}

void SystemEventsHandlerBM::startButtonListener(const std::wstring& serial)
{
    // One listener is held at a time: when a scan finds two new devices, the second one's listener
    // replaces the first one's.
    auto listener = std::make_shared<system::BrellonButtonListener>(serial, getEventQueue());
    std::shared_ptr<system::BrellonButtonListener> former;
    {
        std::lock_guard<std::mutex> lock(m_listenerMutex);
        former = m_buttonListener;
        m_buttonListener = listener;
    }
    // The former one goes here, outside the lock (its detector is joined).
}

} // namespace application
} // namespace qx
