#include "platform/linux/LinuxFileSystem.h"

#include "platform/linux/MountInfo.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <mutex>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <sys/statfs.h>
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

namespace {

// Whether this process reaches its descriptors through /proc, by which an
// unnamed file is linked; asked once.
bool descriptorsReachable()
{
    static const bool reachable = ::access("/proc/self/fd", X_OK) == 0;
    return reachable;
}

} // namespace

int LinuxFileSystem::openUnnamed(int at, const std::string& folder, int& fd)
{
    fd = -1;
    if (!descriptorsReachable())
        return EOPNOTSUPP;
    const int made = ::openat(at, folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0600);
    if (made < 0)
        return errno;
    fd = made;
    return 0;
}

std::string LinuxFileSystem::unnamedPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

int LinuxFileSystem::linkUnnamed(int fd, int at, const std::string& name)
{
    // linkat never replaces what lies at the new name.
    return ::linkat(AT_FDCWD, unnamedPath(fd).c_str(), at, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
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

int LinuxFileSystem::setDirect(int fd, bool direct)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return errno;
    const int wanted = direct ? (flags | O_DIRECT) : (flags & ~O_DIRECT);
    if (wanted != flags && ::fcntl(fd, F_SETFL, wanted) != 0)
        return errno;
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

namespace {

// The magic numbers of <linux/magic.h>, here so that the header's absence
// on an older system does not matter.
const unsigned long kMsdosMagic = 0x4d44;
const unsigned long kExfatMagic = 0x2011BAB0;
const unsigned long kFuseMagic = 0x65735546;

bool isFatName(const std::string& type)
{
    return type == "vfat" || type == "msdos" || type == "exfat" || type == "fusefat" || type == "fat";
}

} // namespace

unsigned int LinuxFileSystem::creationMask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "Umask:") != 0)
            continue;
        try {
            return static_cast<unsigned int>(std::stoul(line.substr(6), nullptr, 8)) & 0777;
        } catch (const std::exception&) {
            break;
        }
    }
    return FileSystem::creationMask();
}

bool LinuxFileSystem::keepsModes(const std::string& path)
{
    std::string existing = path.empty() ? std::string("/") : path;
    struct stat st;
    while (::stat(existing.c_str(), &st) != 0) {
        const std::string::size_type slash = existing.rfind('/');
        if (slash == std::string::npos || existing == "/")
            return true;
        existing = slash == 0 ? std::string("/") : existing.substr(0, slash);
    }
    struct statfs fs;
    if (::statfs(existing.c_str(), &fs) != 0)
        return true;
    const unsigned long magic = static_cast<unsigned long>(fs.f_type);
    if (magic == kMsdosMagic || magic == kExfatMagic)
        return false;
    if (magic != kFuseMagic)
        return true;
    std::ifstream in("/proc/self/mountinfo");
    const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const MountEntry& entry : MountInfo::parse(table)) {
        if (makedev(entry.major, entry.minor) != st.st_dev)
            continue;
        // "fuse.<subtype>" or "fuseblk.<subtype>"; the source names the driver otherwise.
        const std::string::size_type dot = entry.fsType.find('.');
        const std::string subtype = dot == std::string::npos ? entry.source : entry.fsType.substr(dot + 1);
        return !isFatName(subtype) && !isFatName(entry.source);
    }
    return true;
}

namespace {

bool ignoresCase(const MountEntry& entry)
{
    const std::string::size_type dot = entry.fsType.find('.');
    if (dot == std::string::npos)
        return isFatName(entry.fsType);
    // FUSE: "fuse.<subtype>", "fuseblk.<subtype>".
    return isFatName(entry.fsType.substr(dot + 1));
}

// The mount points of the process's table, longest first, each with whether
// its file system ignores case; read again when the kernel marks the table
// changed (poll on /proc/self/mountinfo reports POLLPRI). Whether it changed
// is asked once per folder, not once per name: a folder among the last few
// asked is answered as before (the names of one folder, and the computer's
// and the mirror's folder of one item, come in a row); another folder asks,
// and a changed table drops the answers kept.
class MountCase {
  public:
    std::size_t from(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The folder that holds the last name decides for it; the deepest
        // mount point that contains that folder is its file system.
        const std::string::size_type slash = path.rfind('/');
        const std::string folder = slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
        for (const auto& known : m_recent)
            if (known.first == folder)
                return known.second;
        if (refresh())
            m_recent.clear();
        const std::size_t answer = answerFor(folder);
        if (m_recent.size() >= kRecent)
            m_recent.erase(m_recent.begin());
        m_recent.emplace_back(folder, answer);
        return answer;
    }

  private:
    static const std::size_t kRecent = 4;

    std::size_t answerFor(const std::string& folder) const
    {
        if (!m_any)
            return std::string::npos;
        for (const auto& mount : m_mounts) {
            const std::string& point = mount.first;
            const bool contains = point == "/" || folder == point ||
                                  (folder.size() > point.size() && folder.compare(0, point.size(), point) == 0 &&
                                   folder[point.size()] == '/');
            if (!contains)
                continue;
            if (!mount.second)
                return std::string::npos;
            return point == "/" ? 1 : point.size() + 1;
        }
        return std::string::npos;
    }

    // Reads the table when it changed since last read; whether it did.
    bool refresh()
    {
        if (m_fd >= 0) {
            pollfd p{m_fd, POLLPRI, 0};
            if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLPRI | POLLERR)))
                return false;
            ::close(m_fd);
        }
        m_fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        std::string table;
        if (m_fd >= 0) {
            char buffer[8192];
            for (;;) {
                const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                table.append(buffer, static_cast<std::size_t>(n));
            }
        }
        m_mounts.clear();
        m_any = false;
        for (const MountEntry& entry : MountInfo::parse(table)) {
            const bool folds = ignoresCase(entry);
            m_any = m_any || folds;
            std::string point = entry.mountPoint;
            while (point.size() > 1 && point.back() == '/')
                point.pop_back();
            m_mounts.emplace_back(point, folds);
        }
        // Longest first; of one place mounted twice, the later (the top) first.
        std::stable_sort(m_mounts.begin(), m_mounts.end(),
                         [](const std::pair<std::string, bool>& a, const std::pair<std::string, bool>& b) {
                             return a.first.size() > b.first.size();
                         });
        std::vector<std::pair<std::string, bool>> unique;
        for (auto it = m_mounts.rbegin(); it != m_mounts.rend(); ++it)
            if (std::none_of(unique.begin(), unique.end(),
                             [&](const std::pair<std::string, bool>& u) { return u.first == it->first; }))
                unique.push_back(*it);
        std::stable_sort(unique.begin(), unique.end(),
                         [](const std::pair<std::string, bool>& a, const std::pair<std::string, bool>& b) {
                             return a.first.size() > b.first.size();
                         });
        m_mounts.swap(unique);
        return true;
    }

    std::mutex m_mutex;
    std::vector<std::pair<std::string, std::size_t>> m_recent;
    int m_fd = -1;
    bool m_any = false;
    std::vector<std::pair<std::string, bool>> m_mounts;
};

} // namespace

std::size_t LinuxFileSystem::namesIgnoreCaseFrom(const std::string& path)
{
    static MountCase table;
    return table.from(path);
}

namespace {

// A poll of the table's file answers whether the table changed since the
// previous poll of that file (the kernel notes what it told each open file),
// so one file, polled under a lock, serves every caller. The file shows the
// table of the mount namespace it was opened in: a child process (which may
// take a namespace of its own next) opens its own at its first call.
class MountTableWatch {
  public:
    MountTableWatch() { ::pthread_atfork(nullptr, nullptr, &MountTableWatch::inChild); }

    static MountTableWatch& instance()
    {
        static MountTableWatch* const watch = new MountTableWatch; // never destroyed: atfork keeps it
        return *watch;
    }

    std::uint64_t changes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_fd < 0) {
            m_fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
            if (m_fd < 0)
                return 0;
            return ++m_changes; // unknown before: a change for whoever asked then
        }
        pollfd p{m_fd, POLLPRI, 0};
        const int n = ::poll(&p, 1, 0);
        if (n < 0 || (n > 0 && (p.revents & (POLLPRI | POLLERR | POLLNVAL))))
            ++m_changes;
        return m_changes;
    }

  private:
    // The only thread of the new child: the lock may have been held by a
    // thread that is not there; the count goes on, so earlier answers differ.
    static void inChild()
    {
        MountTableWatch& watch = instance();
        new (&watch.m_mutex) std::mutex;
        if (watch.m_fd >= 0)
            ::close(watch.m_fd);
        watch.m_fd = -1;
    }

    std::mutex m_mutex;
    int m_fd = -1;
    std::uint64_t m_changes = 0;
};

} // namespace

std::uint64_t LinuxFileSystem::mountTableChanges()
{
    return MountTableWatch::instance().changes();
}

} // namespace platform
} // namespace qx
