#pragma once
// The engine's only way to change files and folders. Static operations over
// wide paths; the class holds no state and is never instantiated.
//
// Promises:
// - Every failure is a FileException whose code is one of the engine's fixed
//   numbers (platform::ErrorCodes) and whose message is the fixed text of the
//   failing operation; callers decide by the code alone (28 disk full, 30
//   read-only, 13 access denied, 6 device gone).
// - An existing file or folder that is replaced (copy over, move over, the
//   rename between two names of one file, setFileContent) stays whole until
//   its replacement is complete: the new content is written under a unique
//   hidden name in the same folder and renamed into place.
// - A source is removed by a cross-volume move only after its copy is
//   complete. Links met inside a folder tree are copied as links, never
//   followed; devices, pipes and sockets inside a tree are not copied.
// - A write below a removable-volume mount root (/Volumes/<name>,
//   /media/<user>/<name>, /run/media/<user>/<name>, /mnt/<name>) is refused
//   with code 6 unless that volume is mounted, so nothing lands on the system
//   disk after a device was unplugged.
// - A wide path that is not valid text is refused (FileException), never
//   converted to a replacement name.
// Threads: any thread; operations on different paths may run at once.

#include <boost/iostreams/device/file_descriptor.hpp>

#include "tools/DriveList.h"
#include "tools/UserFolders.h"

#include <ctime>
#include <memory>
#include <string>

namespace qx {
namespace tools {

class FileSystemTools {
public:
    FileSystemTools() = delete;

    // True when the item existed and was removed (a folder with everything
    // under it, a link itself rather than its target); false when there was
    // nothing to remove.
    static bool remove(const std::wstring& path);
    // Creates the folder and its missing parents; an existing folder is fine,
    // an existing item of another kind is an error.
    static bool create_directories(const std::wstring& path);
    static bool create_hidden_directories(const std::wstring& path);
    static bool set_hidden_attributes(const std::wstring& path);
    static std::wstring normalize(const std::wstring& path);

    // A file is copied to exactly `to` (contents, permission bits and
    // modification time), replacing what is there. A folder /x/P is copied
    // to <to>/P; a folder given as /x/P/. has its contents copied to `to`
    // itself. An existing target is replaced only once the copy is complete.
    static bool copy_file(const std::wstring& from, const std::wstring& to);
    // The folder tree of `from` into <toFolder>/<name of from>, leaving out
    // every path whose text holds ".svn" or ".DS_Store".
    static bool copy_directory(const std::wstring& from, const std::wstring& toFolder);
    // Renames, replacing an existing destination; across volumes the item is
    // copied to exactly `to` and the source removed afterwards.
    static bool move(const std::wstring& from, const std::wstring& to);

    static void setFileLastWriteTime(const std::wstring& path, std::time_t time);
    static void setFileLastAccessTime(const std::wstring& path, std::time_t time);
    static std::time_t getFileLastAccessTime(const std::wstring& path);
    // 0 when the file system keeps no creation time.
    static std::time_t getFileCreationTime(const std::wstring& path);
    // The item must exist; where the platform cannot set a creation time
    // nothing is changed and that is not an error.
    static void setFileCreationTime(const std::wstring& path, std::time_t time);

    // Opens an existing file for reading (never creates it). With
    // bypassCache the file's written data is flushed and its cached pages
    // dropped first, so that what is read comes from the device.
    static std::shared_ptr<boost::iostreams::file_descriptor_source> getInStream(const std::wstring& path,
                                                                                 bool bypassCache);
    // Creates or truncates the file (0666 & ~umask for a new one).
    static std::shared_ptr<boost::iostreams::file_descriptor_sink> getOutStream(const std::wstring& path);
    static void createEmptyFile(const std::wstring& path);

    static void getFileContent(const std::wstring& path, std::string& bytes);
    // Replaces the file as a whole: a failure leaves the old content intact.
    static void setFileContent(const std::string& bytes, const std::wstring& path);

    // True when `path` is `folder` (same file, or the same text when neither
    // exists) or lies anywhere beneath it.
    static bool isBeneath(const std::wstring& folder, const std::wstring& path);

    static std::wstring get_current_directory();
    static bool set_current_directory(const std::wstring& path);

    // The host identity ("login@serial"); see HostIdentity.
    static std::wstring getSystemDiskId();

    // The drive list, volume serials, user folders and targetable paths
    // (DriveList, UserFolders hold them; these are their names here).
    typedef Drive::drive_t drive_t;
    typedef tools::LogicalDrive LogicalDrive;
    typedef tools::LogicalFolder LogicalFolder;
    static std::vector<LogicalDrive> getLogicalDrives() { return DriveList::getLogicalDrives(); }
    static std::vector<LogicalDrive> getDriveNodes() { return DriveList::getDriveNodes(); }
    static void refreshLogicalDrives() { DriveList::refreshLogicalDrives(); }
    static bool addElementDriveInfo(TiXmlElement& element, const LogicalDrive& drive)
    {
        return DriveList::addElementDriveInfo(element, drive);
    }
    static bool isRootPath(const std::wstring& path) { return DriveList::isRootPath(path); }
    static std::wstring getVolumeRootPath(const std::wstring& path) { return DriveList::getVolumeRootPath(path); }
    static std::vector<std::wstring> getMutableNameFromConstName(const std::wstring& constName)
    {
        return DriveList::getMutableNameFromConstName(constName);
    }
    static std::wstring getConstNameFromMutableName(const std::wstring& path)
    {
        return DriveList::getConstNameFromMutableName(path);
    }
    static std::vector<LogicalFolder> getLogicalFolders() { return UserFolders::getLogicalFolders(); }
    static bool isPathTargetable(const std::wstring& path) { return UserFolders::isPathTargetable(path); }
};

} // namespace tools
} // namespace qx
