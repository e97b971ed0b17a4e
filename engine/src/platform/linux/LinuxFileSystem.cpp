#include "platform/linux/LinuxFileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {
namespace platform {

int LinuxFileSystem::readTimes(const std::string& path, FileTimes& out)
{
    struct statx sx;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return errno;
    out.modified = sx.stx_mtime.tv_sec;
    out.accessed = sx.stx_atime.tv_sec;
    out.created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : 0;
    return 0;
}

namespace {
int setOne(const std::string& path, std::int64_t seconds, bool modified)
{
    struct timespec ts[2];
    ts[0].tv_sec = 0;
    ts[0].tv_nsec = UTIME_OMIT;
    ts[1] = ts[0];
    struct timespec& t = modified ? ts[1] : ts[0];
    t.tv_sec = static_cast<time_t>(seconds);
    t.tv_nsec = 0;
    return ::utimensat(AT_FDCWD, path.c_str(), ts, 0) == 0 ? 0 : errno;
}
} // namespace

int LinuxFileSystem::setModifiedTime(const std::string& path, std::int64_t seconds)
{
    return setOne(path, seconds, true);
}

int LinuxFileSystem::setAccessedTime(const std::string& path, std::int64_t seconds)
{
    return setOne(path, seconds, false);
}

bool LinuxFileSystem::canSetCreatedTime() const
{
    return false;
}

int LinuxFileSystem::setCreatedTime(const std::string&, std::int64_t)
{
    return 0;
}

int LinuxFileSystem::openUncached(const std::string& path, int& fd)
{
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno;
    // Dirty pages cannot be dropped: write them out, then drop the clean
    // ones so that the reads that follow go to the device.
    if (::fdatasync(fd) != 0 && errno != EINVAL) {
        const int e = errno;
        ::close(fd);
        fd = -1;
        return e;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    return 0;
}

int LinuxFileSystem::isMountPoint(const std::string& path, bool& mounted)
{
    struct stat self, parent;
    if (::stat(path.c_str(), &self) != 0)
        return errno;
    const std::string up = path + "/..";
    if (::stat(up.c_str(), &parent) != 0)
        return errno;
    mounted = self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
    return 0;
}

} // namespace platform
} // namespace qx
