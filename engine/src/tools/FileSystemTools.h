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
// - Nothing lands on the system disk because a device is not mounted: a
//   write below a device folder (/Volumes/<name>, /media/<user>/<name>,
//   /run/media/<user>/<name>) is refused with code 6 unless a volume is
//   mounted there; below /mnt/<name> it is refused when that folder is
//   missing, or not mounted although /etc/fstab names it as a mount point.
//   A plain folder under /mnt is an ordinary folder.
// - A wide path that is not valid text is refused (FileException), never
//   converted to a replacement name.
//
// Application paths and archives:
// - The application bundle is the <Name>.app folder that holds the running
//   executable as <Name>.app/Contents/MacOS/<program>.
// - The temporary folder is private to the user, and found by one fixed rule
//   (the program finds the user's proxy file there by the same rule), never
//   under a random name:
//   1. $XDG_RUNTIME_DIR/qxBackup, when XDG_RUNTIME_DIR names a folder owned
//      by the user and closed to everybody else;
//   2. otherwise <base>/qxBackup-<uid>, <base> being the first of TMP, TMPDIR
//      and TEMP that is set, else /tmp; a <base> that others can write to is
//      used only when it has the sticky bit, and only when it belongs to the
//      user or to root;
//   3. when that name is held by someone else or cannot be made private:
//      $XDG_CACHE_HOME/qxBackup/tmp (~/.cache when XDG_CACHE_HOME is unset).
//   The folder is made 0700 and checked (a real folder, owned by the
//   effective user, closed to everybody else) every time it is handed out;
//   when the check fails, the rule is applied again. A failure to make it is
//   never reported as a full (28) or read-only (30) device.
// - An archive is unpacked into <folder>/.tmp and only a complete unpacking
//   is moved up into <folder>: an entry whose name could leave the staging
//   folder (absolute, a ".." element, a backslash, an embedded NUL), a link
//   or device entry, an archive over the size or entry limits, a damaged or
//   truncated archive, or a failed write ends the unpacking with an error and
//   removes the staging folder; nothing of that archive reaches <folder>.
//   An entry made on a Unix host keeps its permission bits masked to 0755
//   (no set-id bit, nothing others may write; a folder stays open to its
//   owner); any other entry gets the user's default modes.
//   Two unpackings into the same folder must not run at once.
// Threads: any thread; operations on different paths may run at once.

#include <boost/filesystem/fstream.hpp>
#include <boost/iostreams/device/file_descriptor.hpp>

#include "tools/DriveList.h"
#include "tools/UserFolders.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <stdexcept>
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
    // Creates the one folder, never its parent: true when it was made or is
    // a folder already, false when its parent is missing; other failures as
    // create_directories.
    static bool create_directory(const std::wstring& path);
    static bool create_hidden_directories(const std::wstring& path);
    static bool set_hidden_attributes(const std::wstring& path);
    static std::wstring normalize(const std::wstring& path);

    // A file is copied to exactly `to` (contents, permission bits and
    // modification time), replacing what is there. A folder /x/P is copied
    // to <to>/P; a folder given as /x/P/. has its contents copied to `to`
    // itself. An existing target is replaced only once the copy is complete.
    // Without makeParents, a missing folder of `to` fails the copy (as a
    // missing source does) instead of being made.
    static bool copy_file(const std::wstring& from, const std::wstring& to, bool makeParents = true);
    // The folder tree of `from` into <toFolder>/<name of from>, leaving out
    // every path whose text holds ".svn" or ".DS_Store".
    static bool copy_directory(const std::wstring& from, const std::wstring& toFolder);
    // Renames, replacing an existing destination; across volumes the item is
    // copied to exactly `to` and the source removed afterwards.
    // makeParents as for copy_file.
    static bool move(const std::wstring& from, const std::wstring& to, bool makeParents = true);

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
    // dropped first, so that what is read comes from the device. While a
    // FlushedFileSystem lives on the calling thread, the flush is one of
    // its file system just made: the file's remaining dirty pages are only
    // written out (no flush of the device of its own) before they are dropped.
    // Marks, on the thread that makes it and for its life, that the file
    // system read back was flushed as a whole just before (syncfs).
    class FlushedFileSystem {
      public:
        FlushedFileSystem();
        ~FlushedFileSystem();
        FlushedFileSystem(const FlushedFileSystem&) = delete;
        FlushedFileSystem& operator=(const FlushedFileSystem&) = delete;

      private:
        bool m_outer;
    };

    static std::shared_ptr<boost::iostreams::file_descriptor_source> getInStream(const std::wstring& path,
                                                                                 bool bypassCache);
    // Creates or truncates the file (0666 & ~umask for a new one).
    static std::shared_ptr<boost::iostreams::file_descriptor_sink> getOutStream(const std::wstring& path);
    static void createEmptyFile(const std::wstring& path);

    static void getFileContent(const std::wstring& path, std::string& bytes);
    // Replaces the file as a whole: a failure leaves the old content intact.
    static void setFileContent(const std::string& bytes, const std::wstring& path);
    // The same for content made piece by piece: `produce` hands each piece
    // to the sink it is given, which writes it out at once, so the whole
    // content is never held in memory. An exception from `produce` (or a
    // failed write) leaves the old file as it was.
    typedef std::function<void(const char* data, std::size_t size)> ContentSink;
    typedef std::function<void(const ContentSink&)> ContentProducer;
    static void setFileContent(const ContentProducer& produce, const std::wstring& path);

    // True when `path` is `folder` (same file, or the same text when neither
    // exists) or lies anywhere beneath it.
    static bool isBeneath(const std::wstring& folder, const std::wstring& path);
    // False when the path lies in a device folder whose volume is not
    // mounted (the rule writes are refused by, above); true otherwise.
    static bool isOnMountedVolume(const std::wstring& path);
    // The same for a byte path (UTF-8), with no conversion.
    static bool isOnMountedVolume(const std::string& path);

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

    // ---- application paths and archives ----

    // Bounds on what one archive may unpack to.
    struct UnzipLimits {
        std::uint64_t maxEntries = 100000;
        std::uint64_t maxTotalBytes = 4ull << 30; // of all entries' data together
    };

    static std::wstring getOsPath(); // "/"
    // The bundle folder ending in "/" (/opt/x/Name.app/); empty when the
    // executable does not lie in a bundle or cannot be found.
    static std::wstring getApplicationBinaryPath();
    // The bundle's Contents/Resources/cacert.pem when it is a file, else the
    // system's certificate store. Never a relative path.
    static std::wstring getcacertPath();
    // The private temporary folder (see above), chosen on the first call and
    // kept while it passes its check. Throws FileException (code 13 when no
    // candidate could be made private, 5 for any other failure).
    static std::wstring getTempPath();
    // The rule applied now, without keeping the answer.
    static std::wstring findTempFolder();

    // Replaces every $NAME (up to the next "/" or the end) by the variable's
    // value, empty when unset, the last one first, and again in the result.
    // A value that leads back to a variable again stops after
    // kMaxResolveDepth rounds or once the text exceeds kMaxResolvedLength
    // characters; what is left unresolved then stays as it is.
    static std::wstring getResolvedPathName(const std::wstring& path);
    static const int kMaxResolveDepth = 32;
    static const std::size_t kMaxResolvedLength = 65536;

    // The path of a file URL (file:///p, file://localhost/p, file:/p),
    // percent-decoded as UTF-8, without query or fragment; empty for any
    // other address or a path that is not valid text or holds a NUL.
    static std::wstring getFilePathFromFileReference(const std::wstring& url);

    // Whether the volume holds the backup application at its configured
    // place (APPLICATION_PATH and APPLICATION_NAME of the alias BACKUP).
    static bool isBackupInstalled(const std::wstring& volumeRoot);
    // Whether `name` matches ".*<stem>.*\<rest>" made from the configured
    // name <stem>.<rest>, ignoring case; false when the configured name has
    // no ".". Throws boost::regex_error when the configured name does not
    // make a valid pattern.
    static bool isAppNameEquivalent(const std::wstring& configuredName, const std::wstring& name);

    // Unpacks the archive into `folder` and returns the name of its first
    // entry (App.app/ for a bundle packed with its folder). Closes `stream`
    // first when it is open. Existing items of the same names in `folder`
    // are replaced only once the whole archive is unpacked. Throws
    // std::runtime_error on a bad or refused archive, FileException on a
    // failed file operation.
    static std::wstring unzipZipFileWithNameInFolder(boost::filesystem::ofstream& stream,
                                                     const std::wstring& archive, const std::wstring& folder);
    static std::wstring unzipZipFileWithNameInFolder(boost::filesystem::ofstream& stream,
                                                     const std::wstring& archive, const std::wstring& folder,
                                                     const UnzipLimits& limits);
    // The same, asking `stopped` before each entry and each block: once it
    // answers true the unpacking ends with UnzipStopped, as a refused
    // archive does.
    class UnzipStopped : public std::runtime_error {
      public:
        UnzipStopped() : std::runtime_error("Unzipping stopped") {}
    };
    static std::wstring unzipZipFileWithNameInFolder(boost::filesystem::ofstream& stream,
                                                     const std::wstring& archive, const std::wstring& folder,
                                                     const UnzipLimits& limits,
                                                     const std::function<bool()>& stopped);
    // Opens `stream` for binary output on <folder>/<name>, creating missing
    // folders below `folder`; a name ending in "/" only makes the folder.
    // The name must be relative and stay below `folder`, and nothing may
    // exist at the file's place yet (FileException otherwise).
    static void createUnzippedFileInFolder(boost::filesystem::ofstream& stream, const std::wstring& name,
                                           const std::wstring& folder);
    // Closes the stream when open and removes the path with everything under
    // it; FileException "Failed to remove file" (code 5) on failure.
    static void removeUnzippedFileInFolder(boost::filesystem::ofstream& stream, const std::wstring& path);
};

// Writes the text and a line end to the standard wide output (debugging aid).
void print_gdb(const std::wstring& text);

} // namespace tools
} // namespace qx
