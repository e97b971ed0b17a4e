#pragma once
// The file driver of the local file system: a thin layer over
// qx::tools::FileSystemTools and boost::filesystem that lists, reads, writes,
// moves and removes files of mounted volumes, and that can be stopped while a
// copy runs.
//
// Capabilities: direct copy and streaming; no stream user, no transactions
// (those operations throw std::logic_error).
//
// Promises:
// - Streams open their file on first use (InputDiskFileStream,
//   OutputDiskFileStream); errors keep the system's error number as the
//   engine's code (28 disk full, 30 read-only, 13 access denied).
// - directCopy, and every stream, copies regular files only: a pipe, socket
//   or device node is refused for that item (FileException, code 5).
// - stop() stops the output stream made last (if it still lives) and marks
//   the driver interrupted until clearStop(): later listings of a folder answer what
//   they gathered so far (nothing), the stopped stream refuses every write,
//   and so does every output stream made while the mark stands; directCopy
//   then refuses too ("operation stopped", code 4).
// - getFileAttributes, setFileAttributes, postCopyAttributes, isEmpty,
//   isPathEquivalent never throw (see the .cpp for what they answer).
// - listDirectory answers the folders and regular files, and the links to
//   regular files, that the targetable rule accepts, in the order the file
//   system gives them; entries are judged by their own status, so a link to
//   a folder, a link loop, a pipe, a socket or a device is never listed; a
//   driver made with listLinks false (the backup device's, where a link is
//   never an item) lists no link at all. An
//   entry whose name is not UTF-8 is listed without asking the rule (the DAO
//   refuses it by name). A folder that cannot be read is
//   qx::drivers::DirectoryListingException (a std::invalid_argument) "Failed
//   to iterate path" with the engine's code of the failure.
//
// - Folders: those a write needs (createFolder, the missing parents of a new
//   file, of a copy's or a move's destination) are made by FileSystemTools,
//   or, on the backup device (makeFoldersWith), by its DeviceFolders, which
//   never makes the profile folder nor a root seen before (a device gone is
//   FileException code 6, nothing made).
// - moveNewFile renames without replacing (renameat2 RENAME_NOREPLACE; where
//   the file system cannot, a hard link and an unlink; where it has no
//   links, a rename once nothing was found there); the file keeps the times
//   it had under its first name (set again where the rename stamped it:
//   looked at except on the kernel's ext2/3/4, XFS, Btrfs, F2FS and tmpfs,
//   which never do; the file system is asked once per folder).
//
// - createUnnamedFile makes the file with no name (the platform's
//   FileSystem::openUnnamed, O_TMPFILE) in the destination's folder, which
//   it makes when missing, and keeps it open for the output stream of the
//   copy that follows as createNewFile does; it answers the platform's path
//   of the open file (/proc/self/fd/N), by which the copy writes, digests and
//   gives it its mode and times. moveNewFile from that path links it in
//   (FileSystem::linkUnnamed, never over anything: false when the name is
//   taken), removeFile drops it, and so does the driver's end. Where the
//   folder's file system refuses (the answer is remembered for the folder
//   asked last) it answers the empty path.
// - createEmptyFile makes a new file (0600) with one exclusive open and
//   keeps it open for the output stream of the copy that follows (same
//   path), which writes there without opening the path again; times given
//   by preCopyAttributes are set on that stream's descriptor before it
//   closes; postCopyAttributes gives the copy its source's permission bits
//   (set-id bits dropped; nothing on a volume that keeps none). Its streams
//   are described (DriverCapabilities): a copy between two disk drivers
//   takes both from the status the source's stream read as it opened, on
//   the new file's descriptor (AbstractOutputDiskFileStream::keepSourceStatus).
//   createNewFile does the same for a copy's temporary, which its writer
//   renames by path with moveNewFile once written: on the backup device the
//   stream then looks the path up again only when the mount table changed
//   since the device was last seen (DeviceFolders::isMountTableAsLooked).
//
// Threads: the DAO that owns the driver calls it under its own lock; stop()
// and isInterrupted() may come from any thread (they take the driver's
// recursive lock, which guards the interrupted flag and the current stream).

#include "filedao/AbstractFileDriver.h"

#include <boost/filesystem/directory.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace qx {
namespace dao {
class IOutputStream;
}

namespace diskfiledao {

class DeviceFolders;

class DiskFileDriver : public qx::filedao::AbstractFileDriver {
public:
    // Whether a path of the computer may be listed and backed up.
    typedef std::function<bool(const path&)> TargetableRule;

    // The rule every driver gets unless given one: the process-wide
    // qx::tools::TargetablePathManager.
    static TargetableRule defaultTargetableRule();

    DiskFileDriver();
    // computeMd5: whether getFileMD5 (and so getFileAttributes) digests files.
    explicit DiskFileDriver(bool computeMd5);
    DiskFileDriver(bool computeMd5, TargetableRule rule);
    // listLinks: whether links to regular files are listed (true for the
    // other constructors).
    DiskFileDriver(bool computeMd5, TargetableRule rule, bool listLinks);
    ~DiskFileDriver() override;

    // IDriver
    std::shared_ptr<qx::drivers::DriverCapabilities> getCapabilities() const override;
    void directCopy(const path& source, const path& destination) override;
    std::shared_ptr<qx::dao::IInputStream> newInputStream(const path& file) override;
    // `size`: the bytes to come; a large file's stream writes past the page
    // cache (AbstractOutputDiskFileStream::expectSize).
    std::shared_ptr<qx::dao::IOutputStream> newOutputStream(const path& file, unsigned long size,
                                                              bool verify) override;
    void readFromInputStream(const path& file, std::shared_ptr<qx::dao::IInputStream> stream) override;
    void writeToOutputStream(const path& file, std::shared_ptr<qx::dao::IOutputStream> stream) override;
    bool find(const path& file) const override;
    void stop() override;
    void clearStop() override;
    // Uncached: from the device, the file's pages written out and dropped
    // first; a file of FileSystem::kDirectFrom bytes or more is then read
    // past the page cache where the file system allows.
    std::string getSHA256(const path& file, bool uncached) const override;

    // IFileDriver
    qx::drivers::FileAttributes getFileAttributes(const path& file) const override;
    // The same without the digest.
    qx::drivers::FileAttributes getFileStatus(const path& file) const override;
    qx::drivers::FileAttributes setFileAttributes(const path& file,
                                                  const qx::drivers::FileAttributes& attributes) override;
    std::string getFileMD5(const path& file) const override;
    // A copy of the process-wide drive list (enumerated on first use or
    // after a refresh); its errors pass to the caller.
    std::list<qx::tools::FileSystemTools::LogicalDrive> getLogicalDrives() const override;
    bool isDirectory(const path& file) const override;
    std::list<path> listDirectory(const path& folder) const override;
    // The entries listDirectory answers; a folder or regular file that the
    // rule judged (not a link, not a name passed on unjudged) with its kind,
    // a file so judged also with its attributes (unless MD5s are computed).
    std::list<qx::drivers::ListedEntry> listEntries(const path& folder) const override;
    bool isEmpty(const path& file) const override;
    bool isPathEquivalent(const path& first, const path& second) const override;
    bool isPathTargetable(const path& file) const override;
    void preCopyAttributes(const qx::drivers::FileAttributes& attributes, const path& source,
                           const path& destination) override;
    void postCopyAttributes(const qx::drivers::FileAttributes& attributes, const path& source,
                            const path& destination) override;
    bool removeFile(const path& file) override;
    bool removeFolder(const path& folder) override;
    void createEmptyFile(const path& file) override;
    bool createNewFile(const path& file) override;
    path createUnnamedFile(const path& file) override;
    void createFolder(const path& folder) override;
    bool moveFile(const path& from, const path& to) override;
    bool moveFolder(const path& from, const path& to) override;
    bool moveNewFile(const path& from, const path& to) override;
    std::shared_ptr<qx::drivers::ITransaction> makeTransaction() const override;

    virtual bool isInterrupted() const;

    // The folders of the backup device, by which this driver makes every
    // folder it needs. Set once, before the driver is used.
    void makeFoldersWith(std::shared_ptr<DeviceFolders> folders) { m_folders = std::move(folders); }

private:
    // moveNewFile's rename, the times aside.
    bool renameNew(const path& from, const path& to);
    // Whether a rename into the folder may stamp the file with the present
    // time (see moveNewFile).
    bool renameStampsIn(const path& folder);
    // Whether the entry is listed; `kind` says what the rule judged it to be.
    bool isListable(const path& entry, boost::filesystem::file_type recorded, const struct stat* read,
                    qx::drivers::ListedEntry::Kind& kind) const;

    // The exclusive open of createEmptyFile; false when it did not make the
    // file (errno tells why). `renamedAfter`: the file is a temporary that
    // takes its name by moveNewFile once written (createNewFile).
    bool createExclusively(const path& file, bool renamedAfter);
    // The general way, through the tools, with their errors.
    void createByPath(const path& file);
    // Closes the descriptor kept by createEmptyFile (under m_mutex).
    void dropCreated();
    // Makes the folder and its missing parents (see Folders above).
    void makeFolders(const path& folder);
    // Makes the missing folder of a destination that a tool is about to
    // write; whether the tool may make it itself.
    bool prepareParent(const path& destination);

    mutable std::recursive_mutex m_mutex;
    // The file createEmptyFile made last, still open for the output stream
    // that copies into it next (-1: none).
    std::string m_createdPath;
    int m_created = -1;
    bool m_createdRenamed = false;
    // The times preCopyAttributes gave for the next output stream to that
    // path, and the path whose stream took them (postCopyAttributes then
    // has nothing left to set).
    std::string m_timesPath;
    struct timespec m_times[2];
    std::string m_timedPath;
    // The files made by createUnnamedFile and not yet named nor removed: the
    // path each was answered by, and the descriptor that keeps it.
    struct Unnamed {
        int fd;
        std::string folder;
    };
    std::map<std::string, Unnamed> m_unnamed;
    // The last folder whose file system refused a file with no name.
    std::string m_unnamedRefusedIn;
    // The folder renameStampsIn asked about last, and its answer.
    std::string m_renameFolder;
    bool m_renameStamps = true;
    bool m_computeMd5;
    bool m_listLinks;
    TargetableRule m_targetable;
    std::weak_ptr<qx::dao::IOutputStream> m_currentOutput;
    bool m_interrupted;
    std::shared_ptr<DeviceFolders> m_folders;
};

} // namespace diskfiledao
} // namespace qx
