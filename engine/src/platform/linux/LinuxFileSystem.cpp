#include "platform/linux/LinuxFileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <utility>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace qx {
namespace platform {

LinuxFileSystem::LinuxFileSystem(std::string fstab) : m_fstab(std::move(fstab)) {}

int LinuxFileSystem::readTimes(const std::string& path, FileTimes& out)
{
    struct statx sx;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return errno;
    out.modified = sx.stx_mtime.tv_sec;
    out.accessed = sx.stx_atime.tv_sec;
    out.created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : 0;
    out.size = S_ISREG(sx.stx_mode) ? static_cast<std::int64_t>(sx.stx_size) : -1;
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

namespace {

// A field of the table: spaces and other characters written as \ooo.
std::string unescapeField(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

int LinuxFileSystem::isListedMountPoint(const std::string& path, bool& listed)
{
    listed = false;
    std::ifstream table(m_fstab);
    if (!table) {
        const int e = errno;
        return e == ENOENT || e == 0 ? 0 : e;
    }
    const std::string wanted = withoutTrailingSlashes(path);
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint;
        if (!(fields >> device >> mountPoint) || device[0] == '#')
            continue;
        if (withoutTrailingSlashes(unescapeField(mountPoint)) == wanted) {
            listed = true;
            return 0;
        }
    }
    return 0;
}

int LinuxFileSystem::volumeOf(const std::string& path, VolumeIdentity& out)
{
    struct statx sx;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_MNT_ID, &sx) != 0)
        return errno;
    out.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    out.mount = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
    return 0;
}

int LinuxFileSystem::flushFileSystem(int descriptor)
{
    return ::syncfs(descriptor) == 0 ? 0 : errno;
}

} // namespace platform
} // namespace qx
