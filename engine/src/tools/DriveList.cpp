/*
 * Keeps one process-wide list of mounted drives and answers from it which drive holds a path,
 * which serial stands for that drive, and which mount paths a serial leads back to. The list is
 * read on first use and again after refreshLogicalDrives, which only lowers a flag. A mutex guards
 * the list, and callers work on their own copy of it.
 */
#include "tools/DriveList.h"

#include "dbg/Log.h"
#include "platform/VolumesEnv.h"
#include "tools/DriveEnumerator.h"
#include "tools/PathTools.h"
#include "tools/Strings.h"

#include <tinyxml.h>

#include <cstdint>

namespace qx {
namespace tools {

std::mutex DriveList::s_drivesNodeMutex;
std::atomic<bool> DriveList::s_letterNodesLoaded(false);

namespace {

// Indexed by the numeric value of Drive::drive_t, so the order must follow that enum, from UNKNOWN
// at 0 to RAMDISK at 6.
const char* const kTypeWords[] = {"UNKNOWN", "INVALID", "REMOVABLE", "FIXED", "REMOTE", "CDROM", "RAMDISK"};

void setIfNotEmpty(TiXmlElement& e, const char* name, const std::wstring& value)
{
    if (!value.empty())
        e.SetAttribute(name, narrow(value));
}

// Whole-component prefix: "/a" holds "/a" and "/a/b", not "/ab"; "/" holds all.
bool holds(const std::wstring& mount, const std::wstring& path)
{
    if (path.compare(0, mount.size(), mount) != 0)
        return false;
    // A path shorter than the mount has already failed the comparison, so the index stays in
    // range.
    return path.size() == mount.size() || mount == L"/" || path[mount.size()] == L'/';
}

} // namespace

std::vector<LogicalDrive>& DriveList::list()
{
    static std::vector<LogicalDrive> drives;
    return drives;
}

std::vector<LogicalDrive> DriveList::getLogicalDrives()
{
    QX_LOG_FUNCTION(log);
    std::vector<LogicalDrive> drives;
    for (const Drive& d : DriveEnumerator().enumerate())
        drives.emplace_back(d.path, d.name, d.vid, d.pid, d.serial, d.driveType, d.model, d.fileSystem,
                            d.isSystemDisk);
    return drives;
}

std::vector<LogicalDrive> DriveList::getDriveNodes()
{
    std::lock_guard<std::mutex> lock(s_drivesNodeMutex);
    // The flag is raised before the volumes are read, so a refresh arriving meanwhile lowers it
    // again and the next call reloads; raising it afterwards would lose that request.
    if (!s_letterNodesLoaded.exchange(true)) {
        try {
            list() = getLogicalDrives();
        } catch (...) {
            // The old list is still intact, and lowering the flag makes the next call try again.
            s_letterNodesLoaded = false;
            throw;
        }
    }
    return list();
}

void DriveList::refreshLogicalDrives() { s_letterNodesLoaded = false; }

// Describes a drive only if its exact path is in the list; otherwise the element stays untouched
// and the answer is false.
bool DriveList::addElementDriveInfo(TiXmlElement& element, const LogicalDrive& drive)
{
    // Unnamed on purpose: the listing that asks for each drive traces itself.
    qx::dbg::Log log("");
    const std::vector<LogicalDrive> drives = getDriveNodes();
    const LogicalDrive* listed = nullptr;
    for (const LogicalDrive& d : drives) {
        if (d.path == drive.path) {
            listed = &d;
            break;
        }
    }
    if (!listed)
        return false;
    setIfNotEmpty(element, "path", listed->path);
    setIfNotEmpty(element, "name", listed->name);
    setIfNotEmpty(element, "description", drive.description);
    const int type = static_cast<int>(drive.driveType);
    element.SetAttribute("driveType", type >= 0 && type < 7 ? kTypeWords[type] : "UNKNOWN");
    setIfNotEmpty(element, "fileSystem", drive.fileSystem);
    setIfNotEmpty(element, "vid", drive.vid);
    setIfNotEmpty(element, "pid", drive.pid);
    setIfNotEmpty(element, "serial", drive.serial);
    std::uint64_t capacity = 0, available = 0;
    try {
        if (platform::VolumesEnv::volumes()->space(narrowPath(listed->path), capacity, available) != 0)
            capacity = available = 0;
    } catch (const std::exception&) {
        capacity = available = 0;
    }
    // Whole mebibytes, rounded down: 1572864 bytes gives 1, and a volume whose space cannot be
    // read shows 0.
    element.SetAttribute("capacity", std::to_string(capacity / 1048576));
    element.SetAttribute("free", std::to_string(available / 1048576));
    element.SetAttribute("isSystemDisk", drive.isSystemDisk ? "true" : "false");
    element.SetAttribute("isWritable", drive.isWritableDrive() ? "true" : "false");
    return true;
}

bool DriveList::isRootPath(const std::wstring& path) { return path == L"/"; }

std::wstring DriveList::getVolumeRootPath(const std::wstring& path) { return path; }

std::vector<std::wstring> DriveList::getMutableNameFromConstName(const std::wstring& constName)
{
    QX_LOG_FUNCTION(log);
    std::vector<std::wstring> paths;
    for (const LogicalDrive& d : getDriveNodes()) {
        log << "Drive " << d.path << " , SN= " << d.serial;
        if (d.serial.empty() || constName.compare(0, d.serial.size(), d.serial) != 0)
            continue;
        // The serial must be followed by the end of the name or a slash: serial "AB1" matches
        // "AB1/docs" but not "AB12".
        if (constName.size() == d.serial.size() || constName[d.serial.size()] == L'/')
            paths.push_back(d.path);
    }
    // The result is never empty: a name that matches no listed serial comes back as it was given.
    if (paths.empty())
        paths.push_back(constName);
    return paths;
}

// Picks the longest mount that holds the path, so "/mnt/a/b/c" goes to "/mnt/a/b" rather than
// "/mnt/a" or "/". The result points into drives, which must outlive it, and is null when nothing
// holds the path.
const LogicalDrive* DriveList::findHoldingDrive(const std::vector<LogicalDrive>& drives, const std::wstring& path)
{
    const LogicalDrive* best = nullptr;
    for (const LogicalDrive& d : drives) {
        if (!d.path.empty() && holds(d.path, path) && (!best || d.path.size() > best->path.size()))
            best = &d;
    }
    if (best && best->path != L"/")
        return best;
    // Paths stored by a system whose names ignore letter case: only where
    // no volume other than the root one holds the path as written.
    const std::wstring upperPath = PathTools::toUpper(path);
    // The search starts from the root drive or null, and any other match is longer than "/" and so
    // replaces it.
    for (const LogicalDrive& d : drives) {
        if (!d.path.empty() && d.path != L"/" && holds(PathTools::toUpper(d.path), upperPath) &&
            (!best || d.path.size() > best->path.size()))
            best = &d;
    }
    return best;
}

std::wstring DriveList::getConstNameFromMutableName(const std::wstring& path)
{
    QX_LOG_FUNCTION(log);
    const std::vector<LogicalDrive> drives = getDriveNodes();
    const LogicalDrive* d = findHoldingDrive(drives, path);
    const std::wstring constName = d && !d->serial.empty() ? d->serial : path;
    log << "mutable :" << path << " constname : " << constName;
    return constName;
}

} // namespace tools
} // namespace qx
