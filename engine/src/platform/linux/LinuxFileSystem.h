#pragma once
// File times through statx/utimensat, unnamed files through O_TMPFILE, the uncached read-back through
// fdatasync + posix_fadvise(DONTNEED), direct transfers through O_DIRECT, mount points by device numbers,
// volumes by device number and mount id (statx), flushes by syncfs.
// Linux cannot set a birth time: setCreatedTime does nothing. The table of
// file systems is /etc/fstab unless another one is given (tests).

#include "platform/FileSystem.h"

#include <string>

namespace qx {
namespace platform {

class LinuxFileSystem : public FileSystem {
public:
    explicit LinuxFileSystem(std::string fstab = "/etc/fstab");
    int readTimes(const std::string& path, FileTimes& out) override;
    int setModifiedTime(const std::string& path, std::int64_t seconds) override;
    int setAccessedTime(const std::string& path, std::int64_t seconds) override;
    bool canSetCreatedTime() const override;
    int setCreatedTime(const std::string& path, std::int64_t seconds) override;
    int openUncached(const std::string& path, int& fd) override;
    // O_DIRECT through fcntl(F_SETFL).
    int setDirect(int fd, bool direct) override;
    int isMountPoint(const std::string& path, bool& mounted) override;
    int isListedMountPoint(const std::string& path, bool& listed) override;
    int volumeOf(const std::string& path, VolumeIdentity& out) override;
    int flushFileSystem(int descriptor) override;
    // FAT and exFAT, kernel drivers (by the file system's magic number) or
    // FUSE ones (by the type the mount table gives, "fuse.fusefat", ...).
    bool keepsModes(const std::string& path) override;
    // From the "Umask:" line of /proc/self/status (the base class's way
    // when the line is missing).
    unsigned int creationMask() override;
    // From the mount table, read again whenever the kernel says it changed.
    std::size_t namesIgnoreCaseFrom(const std::string& path) override;
    // O_TMPFILE, named by linkat through /proc/self/fd/N (AT_SYMLINK_FOLLOW),
    // which an ordinary user may do (AT_EMPTY_PATH would need a privilege).
    // None where /proc is not mounted: the file could not be named.
    int openUnnamed(int at, const std::string& folder, int& fd) override;
    int linkUnnamed(int fd, int at, const std::string& name) override;
    std::string unnamedPath(int fd) override;
    // The kernel flags /proc/self/mountinfo (POLLPRI) when the table changed.
    std::uint64_t mountTableChanges() override;

private:
    std::string m_fstab;
};

} // namespace platform
} // namespace qx
