/*
 * Turns volume notifications into events about single drives by comparing two drive lists. Both
 * kinds of notification lead to systemMessageLogicalEvent, which reads the current list, has
 * driveListDiff compare it with m_drives, pushes the differences and remembers the new list. The
 * constructor fills m_drives before it listens, so drives present from the start are not reported
 * as new.
 */
#include "application/SystemEventsHandler.h"

#include "app/LogicalVolumeEvent.h"
#include "dbg/Log.h"
#include "events/EventQueue.h"
#include "tools/FileSystemTools.h"

#include <mutex>

namespace qx {
namespace application {

namespace {

std::mutex& notificationLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

SystemEventsHandler::SystemEventsHandler(std::shared_ptr<system::SystemEventsListener> listener,
                                         std::shared_ptr<events::EventQueue> queue)
    : AbstractSystemEventsHandler(std::move(listener), std::move(queue))
{
    {
        std::lock_guard<std::mutex> lock(notificationLock());
        m_drives = tools::FileSystemTools::getDriveNodes();
    }
    listen();
}

SystemEventsHandler::~SystemEventsHandler()
{
    // Here and not only in the base destructor, because m_drives is destroyed before that one
    // runs.
    unlisten();
}

void SystemEventsHandler::systemMessageLogicalVolumeAdded()
{
    systemMessageLogicalEvent();
}

void SystemEventsHandler::systemMessageLogicalVolumeRemoved()
{
    systemMessageLogicalEvent();
}

SystemEventsHandler::Difference SystemEventsHandler::driveListDiff(const std::vector<tools::LogicalDrive>& remembered,
                                                                   const std::vector<tools::LogicalDrive>& current)
{
    // With /a and /b remembered and /b and /c current, vanished holds /a and appeared holds /c; /b
    // is in both lists and is left out.
    Difference difference;
    for (const tools::LogicalDrive& drive : remembered)
        if (!holds(current, drive.path))
            difference.vanished.push_back(drive);
    for (const tools::LogicalDrive& drive : current)
        if (!holds(remembered, drive.path))
            difference.appeared.push_back(drive);
    return difference;
}

void SystemEventsHandler::systemMessageLogicalEvent()
{
    QX_LOG_FUNCTION(log);
    std::lock_guard<std::mutex> lock(notificationLock());
    tools::FileSystemTools::refreshLogicalDrives();
    const std::vector<tools::LogicalDrive> current = tools::FileSystemTools::getDriveNodes();
    const Difference difference = driveListDiff(m_drives, current);
    for (const tools::LogicalDrive& drive : difference.vanished)
        getEventQueue()->push(std::make_shared<app::LogicalVolumeEventRemoved>(drive.path));
    for (const tools::LogicalDrive& drive : difference.appeared)
        getEventQueue()->push(std::make_shared<app::LogicalVolumeEventAdded>(drive.path));
    // Set only after all the pushes. If one throws, the old list stays and the next notification
    // reports the whole difference again.
    m_drives = current;
}

} // namespace application
} // namespace qx
