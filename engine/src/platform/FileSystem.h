#pragma once
// The file calls of the platform that the engine cannot express in plain
// POSIX: file times with the birth time, reading a file back from the device
// rather than from the page cache, and telling a mount point. Paths are byte
// paths (UTF-8). Calls answer an errno value (0 on success) so that the caller
// decides which engine error it means.
//
// Implementations are stateless (but for the one watch of the mount table
// behind mountTableChanges, kept per process) and may be called from any
// thread at once.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include <sys/stat.h>

namespace qx {
namespace platform {

struct FileTimes {
    std::int64_t modified = 0; // seconds since 1970, fractions cut off
    std::int64_t accessed = 0;
    std::int64_t created = 0;  // 0 when the file system does not report it
    std::int64_t size = -1;    // a regular file's length, read with the times; -1 otherwise
};

// What an existing path lies on: the file system (its device number) and the
// mount through which the path reaches it (the mount's id; 0 where the system
// does not tell). A device unplugged, or unmounted and mounted again, gives
// another identity for the same path, even when an empty folder stays there.
struct VolumeIdentity {
    std::uint64_t device = 0;
    std::uint64_t mount = 0;
    bool operator==(const VolumeIdentity& other) const { return device == other.device && mount == other.mount; }
    bool operator!=(const VolumeIdentity& other) const { return !(*this == other); }
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Times of the item the path names, following a final link.
    virtual int readTimes(const std::string& path, FileTimes& out) = 0;
    // Changes one time and leaves the other as it is.
    virtual int setModifiedTime(const std::string& path, std::int64_t seconds) = 0;
    virtual int setAccessedTime(const std::string& path, std::int64_t seconds) = 0;
    // False when the platform cannot set a creation time (then nothing is done).
    virtual bool canSetCreatedTime() const = 0;
    virtual int setCreatedTime(const std::string& path, std::int64_t seconds) = 0;

    // Opens an existing file read-only so that what is read comes from the
    // device: written data is flushed and the cached pages dropped first.
    // Never creates the file. On success fd owns a descriptor.
    virtual int openUncached(const std::string& path, int& fd) = 0;

    // Turns direct transfers (O_DIRECT: between the device and the caller's
    // buffers, past the page cache) on or off for the open descriptor. Any
    // errno where the file system refuses them (tmpfs, some FUSE: EINVAL):
    // the caller then goes through the page cache as before. A direct
    // transfer needs a buffer, a length and a file offset that are
    // multiples of kDirectAlignment (the tail of a file goes the cached way).
    // The default makes none.
    static const std::size_t kDirectAlignment = 4096;
    // Files from this size are copied and read back direct, in blocks of
    // kDirectBlock: a few blocks at least, so that reading, digesting and
    // writing them overlap; a smaller file would pay the device's latency on
    // every write for little gain.
    static const std::uint64_t kDirectFrom = std::uint64_t(16) << 20;
    static const std::size_t kDirectBlock = std::size_t(4) << 20;
    virtual int setDirect(int fd, bool direct) { return EOPNOTSUPP; }

    // Whether the existing folder is the root of a mounted file system.
    virtual int isMountPoint(const std::string& path, bool& mounted) = 0;
    // Whether the system's table of file systems (/etc/fstab) names the
    // folder as the place where a file system is mounted; false when there
    // is no table.
    virtual int isListedMountPoint(const std::string& path, bool& listed) = 0;

    // The volume the existing path (followed through a final link) lies on.
    virtual int volumeOf(const std::string& path, VolumeIdentity& out) = 0;
    // Writes out everything the file system holding the descriptor's file
    // keeps in memory, and answers the first write error the device reported
    // since the descriptor was opened: the writes made meanwhile that failed
    // on their way to the device are told here, not only the flush's own.
    virtual int flushFileSystem(int descriptor) = 0;
    // Whether the file system that holds the path (or, for a path that does
    // not exist, its nearest existing folder) keeps the permission bits of
    // its files: FAT and exFAT volumes do not (every file shows the mount's
    // mask). True when it cannot be told.
    virtual bool keepsModes(const std::string& path) { return true; }
    // The process's file mode creation mask as it is now (the permission
    // bits a new file or folder does not get), read without changing it
    // where the system allows: another thread may be creating files. The
    // portable way here sets the mask to read it; for that moment a file
    // made by another thread would get the mask set here, so it is a
    // private one (never more bits than the user's), set back at once, and
    // one reader at a time, so that two never put back each other's.
    virtual unsigned int creationMask()
    {
        static std::mutex mutex;
        std::lock_guard<std::mutex> lock(mutex);
        const mode_t mask = ::umask(077);
        ::umask(mask);
        return static_cast<unsigned int>(mask) & 0777;
    }
    // Where, in a normalised absolute path, the names begin that lie on a
    // file system which ignores letter case (FAT, exFAT: "A.txt" and "a.txt"
    // are one file there): the offset of the first such component, or
    // std::string::npos when every name of the path keeps its case. Lexical
    // (the mount table, no look at the path itself); cheap enough to be
    // asked for every item of a walk.
    virtual std::size_t namesIgnoreCaseFrom(const std::string& path) { return std::string::npos; }
    // A new file with no name yet, for a content that takes its name only
    // once written whole (linkUnnamed): a crash before that leaves nothing
    // on the disk. Made in the existing folder `folder` (relative to the
    // folder descriptor `at`; AT_FDCWD for a path), 0600, open for writing;
    // on success fd owns its descriptor. Any errno where the kernel or the
    // file system cannot make one (EOPNOTSUPP, EISDIR, EINVAL...): the
    // caller then writes under a named temporary as before. The default
    // makes none.
    virtual int openUnnamed(int at, const std::string& folder, int& fd) { return EOPNOTSUPP; }
    // Gives the unnamed file open as `fd` the name `name` (relative to the
    // folder descriptor `at`), never over anything that lies there (EEXIST;
    // a link that leads nowhere counts); needs no privilege.
    virtual int linkUnnamed(int fd, int at, const std::string& name) { return EOPNOTSUPP; }
    // The path by which the unnamed file open as `fd` is opened again,
    // changed or digested while it has no name.
    virtual std::string unnamedPath(int fd) { return std::string(); }
    // A count that grows when the process's table of mounted file systems
    // changes: two equal answers mean no mount or unmount between them. One
    // call, no path. 0 where the system cannot tell: nothing may be concluded.
    virtual std::uint64_t mountTableChanges() { return 0; }
};

} // namespace platform
} // namespace qx
