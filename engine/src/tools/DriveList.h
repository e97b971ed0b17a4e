#pragma once
// The process-wide drive list: the mounted drives, enumerated on first use
// and again after a refresh, and the mapping between a volume's mount path
// (its mutable name) and its device serial (its constant name).
//
// Threads: any. getDriveNodes holds s_drivesNodeMutex for the freshness test,
// the rebuild and the copy, so one enumeration runs at a time and nobody sees
// a list being replaced; refreshLogicalDrives only clears the atomic flag and
// never waits. A refresh that comes while a rebuild runs is kept: the flag is
// cleared before the enumeration starts reading, so the next call builds
// again.

#include "tools/LogicalDrive.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class TiXmlElement;

namespace qx {
namespace tools {

class DriveList {
public:
    DriveList() = delete;

    // Freshly enumerated, in code-point order of the mount paths.
    static std::vector<LogicalDrive> getLogicalDrives();
    // A copy of the drive list, rebuilt first when stale. An enumeration
    // error passes to the caller and leaves the previous list and the stale
    // state as they were.
    static std::vector<LogicalDrive> getDriveNodes();
    static void refreshLogicalDrives();

    // Writes the "drive" attributes of the listed drive whose path equals
    // the drive's path exactly; false (and nothing written) when none is.
    // Empty texts give no attribute; driveType, capacity, free, isSystemDisk
    // and isWritable are always written. Probes the drive for writing.
    static bool addElementDriveInfo(TiXmlElement& element, const LogicalDrive& drive);

    static bool isRootPath(const std::wstring& path);
    static std::wstring getVolumeRootPath(const std::wstring& path);

    // The mount paths of the listed drives whose serial is the constant name
    // or its first component ("S" and "S/rest"; a serial "12" is not the
    // start of "123"), in list order; the constant name itself when none is.
    static std::vector<std::wstring> getMutableNameFromConstName(const std::wstring& constName);
    // The serial of the drive that holds the path: the listed drive whose
    // mount path is the longest whole-component prefix of the path ("/" holds
    // what no other drive does; "/media/KEY" does not hold "/media/KEY2").
    // Letter case counts; only when no volume but "/" holds the path as
    // written is case ignored.
    // The path itself when that drive has no serial or no drive holds it.
    static std::wstring getConstNameFromMutableName(const std::wstring& path);

    // The listed drive holding the path, by the rule above; nullptr if none.
    static const LogicalDrive* findHoldingDrive(const std::vector<LogicalDrive>& drives, const std::wstring& path);

    static std::mutex s_drivesNodeMutex;
    static std::atomic<bool> s_letterNodesLoaded;

private:
    static std::vector<LogicalDrive>& list();
};

} // namespace tools
} // namespace qx
