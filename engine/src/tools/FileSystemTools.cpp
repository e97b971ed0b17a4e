/*
 * Does the engine's file work with system calls on byte paths made from the wide ones. Internal
 * helpers throw SysError with an errno; the public methods turn it into a FileException, through
 * the message tables or directly. Methods that create or write first ask checkVolumeMounted, so
 * that nothing lands on the system disk in place of an absent device. Copies, archives and new
 * file contents are completed under a temporary name near the destination and renamed into place.
 * Shared state is small: the chosen temporary folder, under a mutex, and a flag per thread that
 * steers uncached reads.
 */
#include "tools/FileSystemTools.h"

#include "coreres/CoreRes.h"
#include "dbg/Log.h"
#include "platform/ApplicationLocation.h"
#include "platform/Env.h"
#include "platform/ErrorCodes.h"
#include "platform/FileSystem.h"
#include "platform/UserInfo.h"
#include "tools/FileException.h"
#include "tools/HostIdentity.h"
#include "tools/InitWpath.h"
#include "tools/Strings.h"
#include "tools/SystemTools.h"

#include <boost/filesystem.hpp>
#include <boost/regex.hpp>

#include <minizip/unzip.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = boost::filesystem;

namespace qx {
namespace tools {

using platform::ErrorCodes;

namespace {

// A failed system call inside an operation, translated by the operation.
struct SysError {
    // The errno as the system gave it, not yet an engine number, saved before any cleanup can
    // change it. SysError does not derive from std::exception, so a caller of these helpers needs
    // a catch for it by name.
    int err;
    std::string path;
};

// Selects the message table in rowFor. One call may report under several of these: a move to
// another volume reports its copy step as CopyFile and the removal of the source as Remove.
enum class Op { Remove, CreateDirectories, CopyFile, Move, SetWriteTime, Stat };

// One translation: the number received, the text to throw and the code to throw with it. The two
// numbers may differ: in kCopy a received 2 leaves as 6.
struct Row {
    int received; // engine number
    const char* message;
    int code;
};

// The fixed messages and codes of each operation. The last row of each list
// (received -1) is the one for any other error.
const Row kRemove[] = {{2, "Failed to remove : no such file or directory", 2},
                       {6, "Failed to remove : network unreachable", 51},
                       {13, "Failed to remove file: access denied", 13},
                       {30, "Failed to remove : read only filesystem", 30},
                       {51, "Failed to remove : network unreachable", 51},
                       {-1, "Failed to remove file or folder", 5}};
// A number without a row of its own, such as 2 or 51, gets the general text and code 5.
const Row kCreate[] = {{6, "Failed to create directory : no such device or address", 6},
                       {13, "Failed to create directory : access denied", 13},
                       {28, "Failed to create directory : disk full", 28},
                       {30, "Failed to create directory : read only filesystem", 30},
                       {-1, "Failed to create directory", 5}};
// copy_file takes the general text by index, kCopy[5], when a folder would be copied into itself.
// A row added or removed here must keep that index on the last row.
const Row kCopy[] = {{2, "Failed to copy file: no such device or address", 6},
                     {13, "Failed to copy file: access denied", 13},
                     {28, "Failed to copy file: disk full", 28},
                     {30, "Failed to copy file: read only filesystem", 30},
                     {51, "Failed to copy file: network unreachable", 51},
                     {-1, "Failed to copy file", 5}};
// move takes the general text by index, kMove[6], when the sizes differ after a copy; keep the
// index on the last row when the list changes.
const Row kMove[] = {{2, "Failed to move : no such file or directory", 2},
                     {6, "Failed to move : no such device or address", 6},
                     {13, "Failed to move file: access denied", 13},
                     {28, "Failed to move : disk full", 28},
                     {30, "Failed to move : read only filesystem", 30},
                     {51, "Failed to move : network unreachable", 51},
                     {-1, "Failed to move", 5}};
// The first matching row wins, so the order before the last row is free. 13 and 30 both leave as
// 30 here.
const Row kSetWriteTime[] = {{2, "Failed to change time file: no such device or address", 6},
                             {13, "Failed to change time file: read only filesystem", 30},
                             {30, "Failed to change time file: read only filesystem", 30},
                             {28, "Failed to change time file: disk full", 28},
                             {51, "Failed to change time file: network unreachable", 51},
                             {-1, "Failed to change time file", 5}};
// For times that cannot be read: 13 leaves as 30, any other number as 5.
const Row kStat[] = {{13, "Failed to change time file: read only filesystem", 30},
                     {-1, "Failed to change time file", 5}};

// Thrown without a code, so the exception carries FileException's default whatever the errno was.
const char kTimeFailed[] = "Failed to change time file";

// Taking the array by reference gives the length N, so no list needs a count. The -1 row matches
// any number and ends the loop at the latest; the return after it only gives the function a result
// on every path.
template <size_t N> const Row& lookup(const Row (&rows)[N], int engineCode)
{
    for (const Row& r : rows) {
        if (r.received == engineCode || r.received == -1)
            return r;
    }
    return rows[N - 1];
}

const Row& rowFor(Op op, int linuxErrno)
{
    // The tables hold engine numbers, so the errno is renumbered first; the raw value would miss
    // its row wherever the host counts differently.
    const int e = ErrorCodes::fromErrno(linuxErrno);
    switch (op) {
    case Op::Remove:
        return lookup(kRemove, e);
    case Op::CreateDirectories:
        return lookup(kCreate, e);
    case Op::CopyFile:
        return lookup(kCopy, e);
    case Op::Move:
        return lookup(kMove, e);
    case Op::SetWriteTime:
        return lookup(kSetWriteTime, e);
    case Op::Stat:
        // Stat is answered below the switch, which leaves the function with a return on every
        // path.
        break;
    }
    return lookup(kStat, e);
}

// Being noreturn lets a function such as create_directory end on this call without a return value.
// Pass the errno as the system gave it: rowFor renumbers it, and an engine number passed here
// would be translated twice.
[[noreturn]] void fail(Op op, int linuxErrno, const std::wstring& p1, const std::wstring& p2 = std::wstring())
{
    const Row& r = rowFor(op, linuxErrno);
    throw FileException(r.message, p1, p2, r.code);
}

// ---- byte paths -----------------------------------------------------------

std::string stripSlashes(const std::string& p)
{
    // The size test keeps the root from becoming empty: "/a//" gives "/a", while "/" stays "/".
    std::string s = p;
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// Works on the text alone: "/a/b/" gives "/a" and "/a" gives "/". An empty result means that there
// is no parent to name, either for "/" itself or for a single relative element such as "a";
// createDirectoriesBytes relies on it to end its recursion.
std::string parentOf(const std::string& p)
{
    const std::string s = stripSlashes(p);
    const size_t pos = s.rfind('/');
    if (pos == std::string::npos)
        return std::string();
    if (pos == 0)
        return s.size() > 1 ? "/" : std::string();
    return s.substr(0, pos);
}

// Slashes at the end do not count, so "/x/P/" and "/x/P" both give "P". For "/" the result is
// empty.
std::string lastElement(const std::string& p)
{
    const std::string s = stripSlashes(p);
    const size_t pos = s.rfind('/');
    return pos == std::string::npos ? s : s.substr(pos + 1);
}

std::string join(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    return a.back() == '/' ? a + b : a + "/" + b;
}

// parentOf with "." in place of an empty result, so that a bare name such as "a" still yields a
// folder that can be opened and synced.
std::string folderOf(const std::string& p)
{
    const std::string parent = parentOf(p);
    return parent.empty() ? "." : parent;
}

// Describes a link itself, also one whose target is missing. On false, errno holds the reason.
bool lstatOk(const std::string& p, struct stat& st)
{
    return ::lstat(p.c_str(), &st) == 0;
}

// A fresh, unused name in the folder. Hidden, and free of the item's own
// name so that it stays valid text and short whatever the item is called.
std::string uniqueName(const std::string& folder)
{
    // The counter separates calls within this process, across threads too; the process id and the
    // random part separate them from other processes that use the same folder. The name is not
    // reserved, which is why copyFileData and setFileContent still open it with O_EXCL.
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937_64 rng{std::random_device{}() ^ static_cast<unsigned>(::getpid())};
    char buf[64];
    std::snprintf(buf, sizeof(buf), ".qxtmp-%d-%u-%016llx", static_cast<int>(::getpid()), counter++,
                  static_cast<unsigned long long>(rng()));
    return join(folder, buf);
}

// Owns one descriptor and closes it at the end of the scope, where an error goes unreported. Code
// that writes calls close() itself to learn of a late failure.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // Closing is where some file systems report a failed write.
    int close()
    {
        // The number is forgotten before the call, because the destructor must not close it a
        // second time: another thread may have been given the same number by then. A repeated
        // close() only calls ::close(-1), which fails with EBADF and touches nothing.
        const int f = fd;
        fd = -1;
        return ::close(f) == 0 ? 0 : errno;
    }
};

// A rename changes the folder, not the file, so the folder needs its own sync for the change to
// outlast a power loss. Best effort: by the time this is called the change has succeeded, and a
// folder that cannot be opened or synced is passed over.
void syncFolder(const std::string& folder)
{
    Fd d(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.fd >= 0)
        ::fsync(d.fd);
}

// Removes a file, a link or a whole tree without following links.
void removeTree(const std::string& path)
{
    struct stat st;
    // An item that has vanished counts as removed. ENOENT is accepted here, at rmdir and at
    // unlink, so that something else clearing the same tree does not make this fail.
    if (!lstatOk(path, st)) {
        if (errno == ENOENT)
            return;
        throw SysError{errno, path};
    }
    // The type comes from lstat, so a link to a folder is not a folder here: it goes to unlink,
    // and what it points to stays.
    if (S_ISDIR(st.st_mode)) {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
        if (!dir)
            throw SysError{errno, path};
        // The names are collected and the handle is closed before the recursion. So no entry is
        // removed while its folder is being read, and a deep tree does not hold one open
        // descriptor for each level.
        std::vector<std::string> names;
        errno = 0;
        while (const dirent* e = ::readdir(dir.get())) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        dir.reset();
        for (const std::string& n : names)
            removeTree(join(path, n));
        if (::rmdir(path.c_str()) != 0 && errno != ENOENT)
            throw SysError{errno, path};
    } else if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        throw SysError{errno, path};
    }
}

// For cleanup while another error is on its way, or when the result already stands: leftovers stay
// on the disk rather than replace that outcome.
void removeQuietly(const std::string& path)
{
    try {
        removeTree(path);
    } catch (const SysError&) {
    }
}

void writeAll(int fd, const char* data, size_t size, const std::string& path)
{
    // write may take fewer bytes than offered, so pointer and size move on by what was taken: of
    // 10 bytes with 4 accepted, the next call offers the remaining 6. EINTR means that nothing was
    // written, and the same call is repeated.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw SysError{errno, path};
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// Copies a regular file into a new file `to` that must not exist yet; on any
// failure the partial file is removed. The data is on the device when this
// returns.
void copyFileData(const std::string& from, const std::string& to)
{
    Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (in.fd < 0)
        throw SysError{errno, from};
    struct stat st;
    if (::fstat(in.fd, &st) != 0)
        throw SysError{errno, from};
    // O_EXCL refuses a name that exists instead of writing into it. 0600 keeps the unfinished copy
    // closed to other users until fchmod below gives it the source's permission bits; the mask
    // there leaves out the set-id and sticky bits.
    Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
    if (out.fd < 0)
        throw SysError{errno, to};
    try {
        std::vector<char> buf(1 << 20);
        for (;;) {
            const ssize_t n = ::read(in.fd, buf.data(), buf.size());
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw SysError{errno, from};
            }
            if (n == 0)
                break;
            writeAll(out.fd, buf.data(), static_cast<size_t>(n), to);
        }
        // A volume that keeps no modes (FAT) refuses the change: the copy
        // stays as made, 0600 or the mount's mask.
        if (::fchmod(out.fd, st.st_mode & 0777) != 0 && errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP)
            throw SysError{errno, to};
        if (::fdatasync(out.fd) != 0)
            throw SysError{errno, to};
        // Set after the last write, because each write moves the modification time to now.
        // UTIME_OMIT leaves the access time alone.
        const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
        if (::futimens(out.fd, times) != 0)
            throw SysError{errno, to};
        if (const int e = out.close())
            throw SysError{e, to};
    } catch (...) {
        // Reached also when close() itself reported the failure; the descriptor is then -1 already
        // and the second call does nothing. The rethrown SysError still holds the errno of the
        // failed step, whatever these two calls do to errno.
        out.close();
        ::unlink(to.c_str());
        throw;
    }
}

void copyLink(const std::string& from, const std::string& to)
{
    // readlink adds no terminating zero, so the text is cut by the returned length. The target is
    // copied as written: a relative link is then resolved from its new folder.
    std::vector<char> buf(PATH_MAX + 1);
    const ssize_t n = ::readlink(from.c_str(), buf.data(), PATH_MAX);
    if (n < 0)
        throw SysError{errno, from};
    if (::symlink(std::string(buf.data(), static_cast<size_t>(n)).c_str(), to.c_str()) != 0)
        throw SysError{errno, to};
}

// Copies the contents of folder `from` into the existing, empty folder `to`,
// walking the tree once. Links are copied as links; special files are left.
void copyTreeContents(const std::string& from, const std::string& to)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(from.c_str()), ::closedir);
    if (!dir)
        throw SysError{errno, from};
    // The first entry that fails ends the walk with an exception, and copyExact removes the
    // partial tree. The handle stays open during the recursion, so each level of nesting holds one
    // descriptor.
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string n = e->d_name;
        if (n == "." || n == "..")
            continue;
        const std::string src = join(from, n);
        const std::string dst = join(to, n);
        struct stat st;
        if (!lstatOk(src, st))
            throw SysError{errno, src};
        if (S_ISDIR(st.st_mode)) {
            // Subfolders get 0777 less the umask and the present time. Mode and modification time
            // are carried over for files only, by copyFileData.
            if (::mkdir(dst.c_str(), 0777) != 0)
                throw SysError{errno, dst};
            copyTreeContents(src, dst);
        } else if (S_ISREG(st.st_mode)) {
            copyFileData(src, dst);
        } else if (S_ISLNK(st.st_mode)) {
            copyLink(src, dst);
        }
    }
}

// Puts the finished item `fresh` at `target`, replacing what is there only
// once `fresh` is complete. On failure the old target is back in place.
void swapIn(const std::string& fresh, const std::string& target)
{
    // rename replaces a file by a file, or an empty folder by a folder, in one step, so a reader
    // finds either the old item or the new one. The four errors tested below mean that the target
    // is a filled folder or of the other kind; any other error is final and leaves the target
    // untouched.
    if (::rename(fresh.c_str(), target.c_str()) == 0)
        return;
    const int first = errno;
    if (first != EEXIST && first != ENOTEMPTY && first != EISDIR && first != ENOTDIR)
        throw SysError{first, target};
    // A folder, or a file meeting a folder: move the old one aside first.
    const std::string aside = uniqueName(folderOf(target));
    // From here to the next rename the target name is absent. The old item waits in the same
    // folder, so bringing it back takes a single rename.
    if (::rename(target.c_str(), aside.c_str()) != 0)
        throw SysError{errno, target};
    if (::rename(fresh.c_str(), target.c_str()) != 0) {
        // Saved first, since the rename that restores the old item may overwrite errno.
        const int e = errno;
        ::rename(aside.c_str(), target.c_str());
        throw SysError{e, target};
    }
    // The new item is in place, so a failure to delete the old one is not reported; its remains
    // keep their hidden temporary name.
    removeQuietly(aside);
}

// A complete copy of `from` (file, link or folder) at exactly `target`. A
// final link is followed for a copy and kept as a link for a move.
void copyExact(const std::string& from, const std::string& target, bool followLink)
{
    // stat describes what a link leads to and never reports a link, so the link branch below is
    // taken only when followLink is false, as in a move.
    struct stat st;
    if ((followLink ? ::stat(from.c_str(), &st) : ::lstat(from.c_str(), &st)) != 0)
        throw SysError{errno, from};
    // Made in the target's own folder so that the rename in swapIn does not have to cross volumes.
    // The target is not touched until the copy is complete.
    const std::string fresh = uniqueName(folderOf(target));
    try {
        if (S_ISLNK(st.st_mode)) {
            copyLink(from, fresh);
        } else if (S_ISDIR(st.st_mode)) {
            if (::mkdir(fresh.c_str(), 0777) != 0)
                throw SysError{errno, fresh};
            copyTreeContents(from, fresh);
        } else {
            copyFileData(from, fresh);
        }
        swapIn(fresh, target);
    } catch (...) {
        // A failure of swapIn ends here too: the finished copy is then still under its temporary
        // name and is removed with it.
        removeQuietly(fresh);
        throw;
    }
    syncFolder(folderOf(target));
}

// Device and inode together identify a file, whatever names lead to it. A link and the file it
// points to count as two, and a missing item makes the answer false.
bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return lstatOk(a, sa) && lstatOk(b, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The path's first `most` elements (all of them by default).
std::vector<std::string> elements(const std::string& p, std::size_t most = std::string::npos)
{
    // Leading and repeated slashes give no element: "/media//u/KEY/x/y" with a limit of 4 gives
    // media, u, KEY and x.
    std::vector<std::string> out;
    size_t i = 0;
    while (i < p.size() && out.size() < most) {
        while (i < p.size() && p[i] == '/')
            ++i;
        const size_t j = p.find('/', i);
        const std::string e = p.substr(i, j == std::string::npos ? std::string::npos : j - i);
        if (!e.empty())
            out.push_back(e);
        i = j == std::string::npos ? p.size() : j;
    }
    return out;
}

// Refuses a write that would land on the system disk because a device is
// not mounted: below a device folder of a media root (/Volumes/<x>,
// /media/<user>/<x>, /run/media/<user>/<x>) that is missing or not mounted,
// or below a /mnt/<x> that is missing, or not mounted although the table of
// file systems says a file system belongs there. A plain folder under /mnt
// is an ordinary folder and passes.
void checkVolumeMounted(const std::wstring& wpath, const std::string& path, const char* operation)
{
    // Relative and empty paths pass without a check.
    if (path.empty() || path[0] != '/')
        return;
    // Only these folders hold devices (a path elsewhere is answered without
    // splitting it).
    const auto under = [&](const char* folder) {
        // Matches whole elements only: "/media/u" is under "/media", "/median" is not.
        const std::size_t n = std::strlen(folder);
        return path.compare(0, n, folder) == 0 && (path.size() == n || path[n] == '/');
    };
    // Every new file of a copy is asked about: one pass over the bytes
    // instead of a search for a two-byte text.
    const auto doubledSlash = [&] {
        for (std::size_t i = 1; i < path.size(); ++i)
            if (path[i] == '/' && path[i - 1] == '/')
                return true;
        return false;
    };
    // "//media/u/KEY" starts with none of the four texts yet leads to the same folder, so a
    // doubled slash sends a path on to the full split.
    if (!under("/Volumes") && !under("/media") && !under("/run") && !under("/mnt") && !doubledSlash())
        return;
    // The rules below read four elements at most.
    const std::vector<std::string> el = elements(path, 4);
    // The folder to examine, cut from the path: "/media/u/KEY/a/b" gives "/media/u/KEY" and
    // "/mnt/x/a" gives "/mnt/x". A shorter path such as "/media/u" names no device folder and
    // returns without a check.
    std::string root;
    bool deviceFolder = true; // must be mounted
    bool mntFolder = false;   // must be mounted when the table names it
    if (!el.empty() && el[0] == "Volumes") {
        root = "/Volumes" + (el.size() > 1 ? "/" + el[1] : std::string());
        // "/Volumes" itself only has to exist; a mount is asked for from the next element on.
        deviceFolder = el.size() > 1;
    } else if (el.size() >= 3 && el[0] == "media") {
        root = "/media/" + el[1] + "/" + el[2];
    } else if (el.size() >= 4 && el[0] == "run" && el[1] == "media") {
        root = "/run/media/" + el[2] + "/" + el[3];
    } else if (el.size() >= 2 && el[0] == "mnt") {
        root = "/mnt/" + el[1];
        deviceFolder = false;
        mntFolder = true;
    } else {
        return;
    }
    const std::string message = std::string(operation) + " No such device or address";
    // Throws, so nothing after a call to it runs. The path is empty when the byte form of
    // isOnMountedVolume asks, which catches the exception and shows it to nobody.
    auto refuse = [&](int code) { throw FileException(message, wpath, std::wstring(), code); };
    struct stat st;
    // A missing folder stands for a missing device. With any other error nothing can be learned
    // about the mount, and the write is refused as an access error.
    if (::stat(root.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            refuse(ErrorCodes::kNoDevice);
        refuse(ErrorCodes::kAccess);
    }
    if (!deviceFolder && !mntFolder)
        return;
    // The folder exists from here on, which is not enough: an empty mount folder may remain after
    // its device has gone, and writing there would fill the system disk. isMountPoint returns 0 or
    // an errno and puts the answer into its second argument.
    const std::shared_ptr<platform::FileSystem> fileSystem = platform::Env::fileSystem();
    bool mounted = false;
    if (const int e = fileSystem->isMountPoint(root, mounted))
        refuse(e == EACCES ? ErrorCodes::kAccess : ErrorCodes::kNoDevice);
    if (mounted)
        return;
    if (deviceFolder)
        refuse(ErrorCodes::kNoDevice);
    // Only an existing /mnt/<x> with nothing mounted on it gets this far. When the table cannot be
    // consulted the write is refused as well, rather than let through on a guess.
    bool listed = false;
    if (const int e = fileSystem->isListedMountPoint(root, listed))
        refuse(e == EACCES ? ErrorCodes::kAccess : ErrorCodes::kIo);
    if (listed)
        refuse(ErrorCodes::kNoDevice);
}

void createDirectoriesBytes(const std::wstring& wpath, const std::string& path)
{
    struct stat st;
    // stat follows links, so a link to a folder serves as the folder. Anything else of that name
    // is reported as ENOTDIR.
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return;
        throw SysError{ENOTDIR, path};
    }
    const std::string parent = parentOf(path);
    // Ancestors come first, and the recursion ends at the first one that exists. With only "/a"
    // present, "/a/b/c" goes down to "/a", then makes "/a/b" and "/a/b/c" on the way back.
    if (!parent.empty() && parent != path)
        createDirectoriesBytes(wpath, parent);
    if (::mkdir(path.c_str(), 0777) != 0) {
        const int e = errno;
        if (e == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return; // made by someone else meanwhile
        throw SysError{e, path};
    }
}

std::wstring widenForMessage(const std::string& path)
{
    // Used while an error is being reported: a path that cannot be converted gives an empty text,
    // so that the first error is the one thrown.
    try {
        return widenPath(path);
    } catch (const FileException&) {
        return std::wstring();
    }
}

// Compares by whole elements: "/x/P" holds "/x/P/a" but not "/x/P2". The caller resolves both with
// realPath first, as links and ".." would mislead a comparison of texts, and makes sure that root
// is not empty, since its last character is read.
bool beneathText(const std::string& root, const std::string& path)
{
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            (root.back() == '/' || path[root.size()] == '/'));
}

// realpath allocates its result with malloc, hence the deleter. An empty text means that the path
// could not be resolved, for instance because it does not exist.
std::string realPath(const std::string& p)
{
    std::unique_ptr<char, void (*)(void*)> r(::realpath(p.c_str(), nullptr), ::free);
    return r ? std::string(r.get()) : std::string();
}

// close_handle hands the descriptor over to the stream; the caller must not close it afterwards.
std::shared_ptr<boost::iostreams::file_descriptor_source> sourceOn(int fd)
{
    return std::make_shared<boost::iostreams::file_descriptor_source>(
        fd, boost::iostreams::close_handle);
}

} // namespace

// ---- removal and folders -------------------------------------------------

bool FileSystemTools::remove(const std::wstring& path)
{
    QX_LOG_FUNCTION(log);
    const std::string p = narrowPath(path);
    struct stat st;
    // False means that nothing was there, which includes a parent that is not a folder. An item
    // that disappears after this test still gives true.
    if (!lstatOk(p, st)) {
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        fail(Op::Remove, errno, path);
    }
    try {
        removeTree(p);
    } catch (const SysError& e) {
        fail(Op::Remove, e.err, path);
    }
    return true;
}

bool FileSystemTools::create_directories(const std::wstring& path)
{
    QX_LOG_FUNCTION(log);
    const std::string p = narrowPath(path);
    // Asked before anything is made: otherwise the absent device's mount folder would itself be
    // created on the system disk.
    checkVolumeMounted(path, p, "create_directories");
    if (p.empty())
        fail(Op::CreateDirectories, ENOENT, path);
    try {
        createDirectoriesBytes(path, p);
    } catch (const SysError& e) {
        fail(Op::CreateDirectories, e.err, path);
    }
    return true;
}

bool FileSystemTools::create_directory(const std::wstring& path)
{
    const std::string p = narrowPath(path);
    checkVolumeMounted(path, p, "create_directory");
    // The call comes first and the questions after. An existing folder gives true, a missing
    // parent gives false, and another kind of item with that name is reported as ENOTDIR instead
    // of EEXIST. No parents are made, unlike in create_directories.
    if (::mkdir(p.c_str(), 0777) == 0)
        return true;
    const int e = errno;
    struct stat st;
    if (e == EEXIST && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    if (e == ENOENT)
        return false;
    fail(Op::CreateDirectories, e == EEXIST ? ENOTDIR : e, path);
}

bool FileSystemTools::create_hidden_directories(const std::wstring& path)
{
    return create_directories(path);
}

bool FileSystemTools::set_hidden_attributes(const std::wstring&)
{
    return true;
}

std::wstring FileSystemTools::normalize(const std::wstring& path)
{
    return path;
}

// ---- copies and moves ----------------------------------------------------

bool FileSystemTools::isOnMountedVolume(const std::wstring& path)
{
    // Runs the same check that the writing methods use, so the two cannot disagree. A path that
    // narrowPath refuses with a FileException gives false as well.
    try {
        checkVolumeMounted(path, narrowPath(path), "isOnMountedVolume");
        return true;
    } catch (const FileException&) {
        return false;
    }
}

bool FileSystemTools::isOnMountedVolume(const std::string& path)
{
    // No wide path is needed, since the exception that would show it ends here.
    try {
        checkVolumeMounted(std::wstring(), path, "isOnMountedVolume");
        return true;
    } catch (const FileException&) {
        return false;
    }
}

bool FileSystemTools::copy_file(const std::wstring& from, const std::wstring& to, bool makeParents)
{
    QX_LOG_FUNCTION(log);
    const std::string f = narrowPath(from);
    const std::string t = narrowPath(to);
    checkVolumeMounted(to, t, "copy_file");
    const std::string toParent = parentOf(t);
    struct stat st;
    // Outside the try below, because create_directories throws a finished FileException with its
    // own text and code.
    if (makeParents && !toParent.empty() && ::stat(toParent.c_str(), &st) != 0)
        create_directories(widenPath(toParent));
    try {
        // stat follows a link, matching the followLink argument below: a link to a folder is
        // copied as that folder.
        if (::stat(f.c_str(), &st) != 0)
            throw SysError{errno, f};
        std::string target = t;
        if (S_ISDIR(st.st_mode)) {
            // "/x/P/." names the contents of P; "/x/P" (also "/x/P/") the folder.
            const bool contents = f.size() >= 2 && f.compare(f.size() - 2, 2, "/.") == 0;
            if (!contents) {
                // Copying "/x/P" to "/y" makes "/y/P", and "/y" is created when missing. Copying
                // "/x/P/." makes "/y" itself the target, which swapIn then replaces as a whole
                // instead of merging.
                target = join(t, lastElement(f));
                if (::stat(t.c_str(), &st) != 0)
                    createDirectoriesBytes(to, t);
            }
            // A copy made inside its own source would never end.
            const std::string src = realPath(f);
            // Both sides are resolved, so that a link or ".." cannot hide the nesting: a source
            // "/x/P" with the destination folder "/x/P/sub" is refused. The test is left out when
            // either side cannot be resolved.
            const std::string dstFolder = realPath(folderOf(target));
            if (!src.empty() && !dstFolder.empty() && beneathText(src, dstFolder))
                throw FileException(kCopy[5].message, from, to, ErrorCodes::kIo);
        }
        copyExact(f, target, true);
    } catch (const SysError& e) {
        // In a tree Path1 names the item that failed, which tells more than the top folder. When
        // the destination itself failed, Path1 stays the source, because Path2 names the
        // destination already.
        fail(Op::CopyFile, e.err, e.path == t || e.path.empty() ? from : widenForMessage(e.path), to);
    }
    return true;
}

bool FileSystemTools::copy_directory(const std::wstring& from, const std::wstring& toFolder)
{
    QX_LOG_FUNCTION(log);
    // The two names are looked for anywhere in the source path, not only in its last element, and
    // such an item counts as done.
    if (from.find(L".svn") != std::wstring::npos || from.find(L".DS_Store") != std::wstring::npos)
        return true;
    const std::string f = narrowPath(from);
    struct stat st;
    // Anything but a real folder goes to copy_file, also an item that cannot be examined, so that
    // copy_file reports the error.
    if (!lstatOk(f, st) || !S_ISDIR(st.st_mode))
        return copy_file(from, widenPath(join(narrowPath(toFolder), lastElement(f))));
    const std::wstring target = widenPath(join(narrowPath(toFolder), lastElement(f)));
    // A folder that exists already is kept and filled, so this merges where copy_file replaces a
    // whole folder.
    create_directories(target);
    // Listed completely in a scope of its own, so that the handle is closed before the recursion
    // starts.
    std::vector<std::string> names;
    {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(f.c_str()), ::closedir);
        if (!dir)
            fail(Op::CopyFile, errno, from, toFolder);
        while (const dirent* e = ::readdir(dir.get())) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
    }
    bool result = true;
    for (const std::string& n : names)
        result = copy_directory(widenPath(join(f, n)), target);
    return result;
}

bool FileSystemTools::move(const std::wstring& from, const std::wstring& to, bool makeParents)
{
    QX_LOG_FUNCTION(log);
    const std::string f = narrowPath(from);
    const std::string t = narrowPath(to);
    checkVolumeMounted(to, t, "move");
    struct stat st, ss;
    // lstat, so that a link with a missing target can still be moved.
    if (!lstatOk(f, ss))
        throw FileException("from doesn't exist", from, to);
    const std::string toParent = parentOf(t);
    if (makeParents && !toParent.empty() && ::stat(toParent.c_str(), &st) != 0)
        create_directories(widenPath(toParent));
    // "/a/b/" and "/a/b" are one place; there is nothing to move, and that counts as success.
    if (stripSlashes(f) == stripSlashes(t))
        return true;
    try {
        if (sameFile(f, t)) {
            // Two names of one file (a change of case on a volume that
            // ignores case, or hard links): a plain rename would do nothing.
            // Go through a unique name beside the destination, on its volume.
            const std::string tmp = uniqueName(folderOf(t));
            if (::rename(f.c_str(), tmp.c_str()) != 0)
                throw SysError{errno, f};
            // After a pure change of case the old spelling went away with the first rename, so
            // nothing is found at the destination and the second rename gives the new one. With
            // two hard links the destination is still there and is the same file, so only the
            // extra name has to go.
            if (sameFile(tmp, t)) {
                // Two links of one file: the destination already holds it.
                if (::unlink(tmp.c_str()) != 0)
                    throw SysError{errno, f};
                return true;
            }
            if (::rename(tmp.c_str(), t.c_str()) != 0) {
                // The file goes back to its old name, so that a failed change of name leaves the
                // source where it was; errno is saved before that call.
                const int e = errno;
                ::rename(tmp.c_str(), f.c_str());
                throw SysError{e, t};
            }
            return true;
        }
        if (::rename(f.c_str(), t.c_str()) == 0)
            return true;
        // Only EXDEV calls for a copy. For any other error swapIn repeats the rename, and either
        // moves an occupied target aside or throws the error that fail reports below.
        if (errno != EXDEV) {
            swapIn(f, t);
            return true;
        }
    } catch (const SysError& e) {
        fail(Op::Move, e.err, from, to);
    }
    // Another volume: a complete copy at exactly `to`, then the source goes.
    try {
        // Without followLink a link is made again as a link, as a rename would have kept it.
        copyExact(f, t, false);
    } catch (const SysError& e) {
        fail(Op::CopyFile, e.err, from, to);
    }
    struct stat ds;
    // The source is still untouched here, and stays so on a mismatch. Its size was read before the
    // copy began, so a file that grew or shrank meanwhile also counts as a failed move.
    if (S_ISREG(ss.st_mode) && (::stat(t.c_str(), &ds) != 0 || ds.st_size != ss.st_size))
        throw FileException(kMove[6].message, from, to, ErrorCodes::kIo);
    // Filling the new folder set its modification time to now, so the source's time is put back
    // afterwards. This is done for the top folder and its result is not checked.
    if (S_ISDIR(ss.st_mode)) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, ss.st_mtim};
        ::utimensat(AT_FDCWD, t.c_str(), times, 0);
    }
    try {
        // The last step, taken only once the copy is complete. When it fails, the exception
        // carries the Remove text and the copy stays at the destination.
        removeTree(f);
    } catch (const SysError& e) {
        fail(Op::Remove, e.err, from);
    }
    return true;
}

// ---- times ---------------------------------------------------------------

void FileSystemTools::setFileLastWriteTime(const std::wstring& path, std::time_t time)
{
    QX_LOG_FUNCTION(log);
    const std::string p = narrowPath(path);
    // The platform call returns its errno value, so that value is used and not the global errno.
    if (const int e = platform::Env::fileSystem()->setModifiedTime(p, time))
        fail(Op::SetWriteTime, e, path);
}

namespace {
platform::FileTimes statOrThrow(const std::wstring& path, const std::string& p)
{
    platform::FileTimes times;
    if (const int e = platform::Env::fileSystem()->readTimes(p, times))
        fail(Op::Stat, e, path);
    return times;
}
} // namespace

void FileSystemTools::setFileLastAccessTime(const std::wstring& path, std::time_t time)
{
    QX_LOG_FUNCTION(log);
    const std::string p = narrowPath(path);
    // Called for its exception alone: times that cannot be read are reported through the Stat
    // table, which leaves the plain text below to the change itself.
    statOrThrow(path, p);
    if (platform::Env::fileSystem()->setAccessedTime(p, time) != 0)
        throw FileException(kTimeFailed, path);
}

std::time_t FileSystemTools::getFileLastAccessTime(const std::wstring& path)
{
    QX_LOG_FUNCTION(log);
    const std::string p = narrowPath(path);
    return static_cast<std::time_t>(statOrThrow(path, p).accessed);
}

std::time_t FileSystemTools::getFileCreationTime(const std::wstring& path)
{
    QX_LOG_FUNCTION(log);
    const std::string p = narrowPath(path);
    platform::FileTimes times;
    // Every failure gets the general text and the default code here, while getFileLastAccessTime
    // goes through the Stat table.
    if (platform::Env::fileSystem()->readTimes(p, times) != 0)
        throw FileException(kTimeFailed, path);
    return static_cast<std::time_t>(times.created);
}

void FileSystemTools::setFileCreationTime(const std::wstring& path, std::time_t time)
{
    QX_LOG_FUNCTION(log);
    const std::string p = narrowPath(path);
    const std::shared_ptr<platform::FileSystem> fs = platform::Env::fileSystem();
    platform::FileTimes times;
    if (fs->readTimes(p, times) != 0)
        throw FileException(kTimeFailed, path);
    // Where creation times cannot be set this returns normally and changes nothing, but the times
    // must still have been readable.
    if (fs->canSetCreatedTime() && fs->setCreatedTime(p, time) != 0)
        throw FileException(kTimeFailed, path);
}

// ---- streams and whole files ---------------------------------------------

namespace {
// One flag for each thread: a FlushedFileSystem object affects getInStream on its own thread only,
// and has to be destroyed on the thread that made it.
thread_local bool t_fileSystemFlushed = false;
}

// m_outer notes whether the flag was still clear, so among nested objects only the outermost
// clears it again. Otherwise the end of an inner object would switch off the outer one too.
FileSystemTools::FlushedFileSystem::FlushedFileSystem() : m_outer(!t_fileSystemFlushed)
{
    t_fileSystemFlushed = true;
}

FileSystemTools::FlushedFileSystem::~FlushedFileSystem()
{
    if (m_outer)
        t_fileSystemFlushed = false;
}

std::shared_ptr<boost::iostreams::file_descriptor_source> FileSystemTools::getInStream(const std::wstring& path,
                                                                                       bool bypassCache)
{
    QX_LOG_FUNCTION(log);
    const std::string p = narrowPath(path);
    int fd = -1;
    // Inside a FlushedFileSystem scope only this file's pages are written out and dropped;
    // elsewhere openUncached does the work. Without bypassCache the file is opened normally and
    // cached pages may answer.
    if (bypassCache && t_fileSystemFlushed) {
        fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            throw FileException("Failed to open file", path, std::wstring(), ErrorCodes::fromErrno(errno));
        // Pages still dirty cannot be dropped: written out first (a clean
        // file costs nothing here).
        if (::sync_file_range(fd, 0, 0,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0 &&
            errno != EINVAL && errno != ESPIPE) {
            // No stream owns the descriptor yet, so it is closed by hand, with errno saved first.
            const int e = errno;
            ::close(fd);
            throw FileException("Failed to open file", path, std::wstring(), ErrorCodes::fromErrno(e));
        }
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    } else if (bypassCache) {
        if (const int e = platform::Env::fileSystem()->openUncached(p, fd))
            throw FileException("Failed to open file", path, std::wstring(), ErrorCodes::fromErrno(e));
    } else {
        fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            throw FileException("Failed to open file", path, std::wstring(), ErrorCodes::fromErrno(errno));
    }
    return sourceOn(fd);
}

std::shared_ptr<boost::iostreams::file_descriptor_sink> FileSystemTools::getOutStream(const std::wstring& path)
{
    QX_LOG_FUNCTION(log);
    const std::string p = narrowPath(path);
    checkVolumeMounted(path, p, "getOutStream");
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        throw FileException("Failed to open file", path, std::wstring(), ErrorCodes::fromErrno(errno));
    // A file that is empty already (made empty just before by the copy) is
    // not truncated again: on ext4 a truncation makes the close that follows
    // start writing the file out at once, one file at a time.
    struct stat st;
    // When fstat fails the size is unknown, and the truncation is tried as for a file with
    // content.
    if (::fstat(fd, &st) != 0 || st.st_size != 0) {
        if (::ftruncate(fd, 0) != 0) {
            const int e = errno;
            ::close(fd);
            throw FileException("Failed to open file", path, std::wstring(), ErrorCodes::fromErrno(e));
        }
    }
    return std::make_shared<boost::iostreams::file_descriptor_sink>(fd, boost::iostreams::close_handle);
}

void FileSystemTools::createEmptyFile(const std::wstring& path)
{
    QX_LOG_FUNCTION(log);
    const std::string p = narrowPath(path);
    checkVolumeMounted(path, p, "createEmptyFile");
    try {
        // Once the old item is gone, the open below makes a new file, so other hard links to the
        // old one keep their content and a link of this name is not written through.
        remove(path);
    } catch (const std::exception&) {
        // An old file that cannot be removed is left as it is.
    }
    Fd fd(::open(p.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666));
    // Nothing between the failed open or close and the reading of errno below changes it, so the
    // code belongs to that call; a call added in between would spoil it.
    if (fd.fd < 0 || fd.close() != 0) {
        // A full or read-only device must stay recognisable: the backup run
        // cancels its remaining actions on these two codes. Every other
        // failure keeps the general code.
        const int code = ErrorCodes::fromErrno(errno);
        const bool deviceState = code == 28 || code == 30;
        throw FileException("Failed to create empty file.", path, std::wstring(),
                            deviceState ? code : FileException::DEFAULT_CODE);
    }
}

void FileSystemTools::getFileContent(const std::wstring& path, std::string& bytes)
{
    QX_LOG_FUNCTION(log);
    const std::string p = narrowPath(path);
    Fd fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.fd < 0)
        throw FileException("Failed to read file", path, std::wstring(), ErrorCodes::fromErrno(errno));
    // Collected aside and swapped in at the end, so the caller's string keeps its old value when
    // reading fails midway.
    std::string out;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.fd, buf, sizeof(buf));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileException("Failed to read file", path, std::wstring(), ErrorCodes::fromErrno(errno));
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    bytes.swap(out);
}

void FileSystemTools::setFileContent(const std::string& bytes, const std::wstring& path)
{
    // Hands the whole text over in one piece, so that both forms share the replacement by rename.
    setFileContent([&bytes](const ContentSink& write) { write(bytes.data(), bytes.size()); }, path);
}

void FileSystemTools::setFileContent(const ContentProducer& produce, const std::wstring& path)
{
    QX_LOG_FUNCTION(log);
    const std::string p = narrowPath(path);
    checkVolumeMounted(path, p, "setFileContent");
    // The temporary file has to be in the destination's folder, because rename does not cross
    // volumes. Readers of the path find the old content or the new, not a part of it.
    const std::string folder = folderOf(p);
    const std::string tmp = uniqueName(folder);
    try {
        // 0666 so that a new file gets the user's umask.
        Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
        if (fd.fd < 0)
            throw SysError{errno, tmp};
        try {
            // A change of owner can clear the set-id bits, so fchown comes before the fchmod that
            // sets the mode. When there is no regular file yet, the new one keeps the mode it was
            // opened with.
            struct stat old;
            if (::stat(p.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
                // The replacement keeps the old file's owner and access rights.
                if (::fchown(fd.fd, old.st_uid, old.st_gid) != 0) {
                    // Not allowed to give the file away: keep ours.
                }
                ::fchmod(fd.fd, old.st_mode & 07777);
            }
            const int out = fd.fd;
            // An exception from the producer leaves the same way as a write error: the temporary
            // file is removed and the old content stays. Only SysError becomes a FileException;
            // anything else reaches the caller unchanged.
            produce([out, &tmp](const char* data, std::size_t size) { writeAll(out, data, size, tmp); });
            // The data goes to the device before the rename, or a power loss could leave the final
            // name with content missing.
            if (::fdatasync(fd.fd) != 0)
                throw SysError{errno, tmp};
            if (const int e = fd.close())
                throw SysError{e, tmp};
            if (::rename(tmp.c_str(), p.c_str()) != 0)
                throw SysError{errno, p};
        } catch (...) {
            ::unlink(tmp.c_str());
            throw;
        }
        syncFolder(folder);
    } catch (const SysError& e) {
        throw FileException("Failed to write file", path, std::wstring(), ErrorCodes::fromErrno(e.err));
    }
}

// ---- paths ---------------------------------------------------------------

bool FileSystemTools::isBeneath(const std::wstring& folder, const std::wstring& path)
{
    // Climbs from the path to its top by text and compares each step with the folder by device and
    // inode, so a folder reached through a link is still recognised. For folder "/a" and path
    // "/a/b/c" it tries "/a/b/c", "/a/b" and "/a". A path counts as beneath itself.
    std::wstring current = path;
    for (;;) {
        std::string f, p;
        bool converted = true;
        try {
            f = narrowPath(folder);
            p = narrowPath(current);
        } catch (const FileException&) {
            // A path that cannot be converted is treated like one that does not exist, which
            // leaves the comparison by text.
            converted = false;
        }
        struct stat sf, sp;
        const bool hasF = converted && ::stat(f.c_str(), &sf) == 0;
        const bool hasP = converted && ::stat(p.c_str(), &sp) == 0;
        if (hasF && hasP) {
            // Two existing items are compared by identity and two missing ones by text. When just
            // one exists they cannot be the same, and the climb goes on.
            if (sf.st_dev == sp.st_dev && sf.st_ino == sp.st_ino)
                return true;
        } else if (!hasF && !hasP && folder == current) {
            return true;
        }
        if (current.empty())
            return false;
        // The parent, as text.
        std::wstring s = current;
        while (s.size() > 1 && s.back() == L'/')
            s.pop_back();
        const size_t pos = s.rfind(L'/');
        // Neither "/" nor a relative name without a slash has a parent. The empty text makes the
        // next round the last.
        if (pos == std::wstring::npos || s == L"/")
            current.clear();
        else
            current = pos == 0 ? L"/" : s.substr(0, pos);
    }
}

std::wstring FileSystemTools::get_current_directory()
{
    // Given no buffer, getcwd allocates one of the size it needs, so the result is released with
    // free.
    std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), ::free);
    if (!cwd)
        throw FileException("Failed to get current directory", std::wstring(), std::wstring(),
                            ErrorCodes::fromErrno(errno));
    return widenPath(cwd.get());
}

bool FileSystemTools::set_current_directory(const std::wstring& path)
{
    const std::string p = narrowPath(path);
    if (::chdir(p.c_str()) != 0)
        throw FileException("Failed to set current directory", path, std::wstring(),
                            ErrorCodes::fromErrno(errno));
    // A change that fails has thrown above. False only says that the system spells the folder
    // differently, for example after passing through a link or with a slash at the end of the
    // argument.
    return get_current_directory() == path;
}

std::wstring FileSystemTools::getSystemDiskId()
{
    return getMacUserIdentifier();
}

// ---- application paths and archives ----------------------------------------

namespace {

// Wide paths below go through boost::filesystem, which must convert as UTF-8.
InitWpath s_fileSystemToolsWpath;

const char* const kSystemCertificateStore = "/etc/ssl/certs/ca-certificates.crt";
// The folder inside the destination where an archive is unpacked. isSafeEntryName refuses it as a
// first element, so both have to use this constant.
const char* const kStagingName = ".tmp";

// --- Temporary folder -------------------------------------------------------

std::mutex s_tempMutex;
// Guarded by s_tempMutex. Only getTempPath reads or sets it.
std::string s_tempFolder; // the folder handed out, once chosen

// Why a candidate folder was not taken.
struct TempRefusal {
    int code;            // the engine number to report when nothing else works
    std::string reason;
};

bool isAbsolute(const char* path)
{
    return path && path[0] == '/';
}

// Makes the folder (its parent must exist) 0700 when it is missing, and
// takes it only when it is a real folder of the effective user, closing it
// to everybody else when needed. Opened without following a link, so what
// is checked is what is changed. A full or read-only disk is no reason to
// cancel a backup: the code is the general one, never 28 or 30.
bool takePrivateFolder(const std::string& folder, TempRefusal& refusal)
{
    // An existing name is no refusal yet; what it stands for is examined below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        refusal = {errno == EACCES || errno == EPERM ? ErrorCodes::kAccess : ErrorCodes::kIo,
                   "Can't create the temporary folder"};
        return false;
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        refusal = {ErrorCodes::kAccess, "The temporary folder is not a folder of its own"};
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    // A folder of ours with mode 0755 still has bits for others (0755 & 077 is 055) and is
    // narrowed to 0700. Another user's folder has failed the line above and is not changed.
    if (ok && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    if (!ok)
        refusal = {ErrorCodes::kAccess, "The temporary folder is not private"};
    return ok;
}

// A folder in which our folder cannot be swapped behind our back: owned by
// us or by root, and, when others may write to it, with the sticky bit (so
// they cannot rename or remove what is ours).
bool isSafeBase(const std::string& base)
{
    struct stat st;
    if (::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return false;
    // A root-owned base with mode 1777 passes through its sticky bit; the same folder with 0777
    // does not.
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX) != 0;
}

// The run-time folder of the session, when it is the user's alone.
bool isPrivateRuntimeFolder(const std::string& folder)
{
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

std::string designedBase()
{
    // The first variable with a value wins, in this order. A relative value is completed with the
    // working directory.
    for (const char* name : {"TMP", "TMPDIR", "TEMP"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            std::string base = fs::absolute(fs::path(value)).lexically_normal().string();
            // "/tmp/x/" normalises to "/tmp/x/.".
            if (base.size() > 2 && base.compare(base.size() - 2, 2, "/.") == 0)
                base.resize(base.size() - 2);
            return base;
        }
    }
    // Linux sessions seldom set any of them; the working directory (often the
    // home folder or /) is no place for temporary files.
    return "/tmp";
}

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The rule, applied now (see the header).
std::string findTempFolderNow()
{
    // Holds the answer for the case that no candidate was even tried. Each refused candidate
    // overwrites it, so an exception tells the latest reason.
    TempRefusal refusal{ErrorCodes::kAccess, "No private temporary folder"};
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (isAbsolute(runtime) && isPrivateRuntimeFolder(runtime)) {
        const std::string folder = withoutTrailingSlash(runtime) + "/qxBackup";
        if (takePrivateFolder(folder, refusal))
            return folder;
    }
    const std::string base = withoutTrailingSlash(designedBase());
    if (isSafeBase(base)) {
        // The user number keeps users apart in a shared base: "/tmp" and user 1000 give
        // "/tmp/qxBackup-1000". A base of "/" is left out of the text, which would otherwise start
        // with two slashes.
        const std::string folder = (base == "/" ? "" : base) + "/qxBackup-" + std::to_string(::geteuid());
        if (takePrivateFolder(folder, refusal))
            return folder;
    }
    // The designed name is held by someone else, or its folder is not safe:
    // the user's cache folder, which nobody else can write to.
    std::string cache;
    const char* xdgCache = std::getenv("XDG_CACHE_HOME");
    if (isAbsolute(xdgCache)) {
        cache = withoutTrailingSlash(xdgCache);
    } else {
        const std::string home = platform::Env::userInfo()->homeFolder();
        // Without an absolute home folder no candidate is left, so the refusal noted so far is
        // thrown with the designed base as its path.
        if (home.empty() || home[0] != '/')
            throw FileException(refusal.reason, widenPath(base), std::wstring(), refusal.code);
        cache = withoutTrailingSlash(home) + "/.cache";
    }
    // The cache folder and ours below it are made 0700 when missing.
    for (const std::string& folder : {cache, cache + "/qxBackup"}) {
        // mkdir makes one level at a time, so the cache folder comes before ours. A folder that
        // exists is accepted here; ownership and mode are tested on the tmp folder below it.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            throw FileException("Can't create the temporary folder", widenPath(folder), std::wstring(),
                                errno == EACCES || errno == EPERM ? ErrorCodes::kAccess : ErrorCodes::kIo);
    }
    const std::string folder = cache + "/qxBackup/tmp";
    if (!takePrivateFolder(folder, refusal))
        throw FileException(refusal.reason, widenPath(folder), std::wstring(), refusal.code);
    return folder;
}

// --- Variables and URLs -----------------------------------------------------

// --- Archives ---------------------------------------------------------------

// A name the archive gives may only lead below the staging folder.
bool isSafeEntryName(const std::string& name)
{
    // A zero byte would end the name early in a system call, so the file made would not be the one
    // that was checked.
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos ||
        name.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    bool first = true;
    // For "a/" the last round starts at the end of the name, sees an empty element and stops.
    // "a/../b" fails at "..", and "./.tmp/x" fails because "." is passed over before the first
    // real element. "a/.tmp" passes, since only the top level collides with the staging folder.
    // "./" has no real element and fails at the return.
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        std::string element =
            name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (element == "..")
            return false;
        if (first && !element.empty() && element != ".") {
            if (element == kStagingName)
                return false; // would be moved onto the staging folder itself
            first = false;
        }
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return !first; // at least one real element
}

std::runtime_error unzipError(const char* message)
{
    return std::runtime_error(message);
}

// The permission bits an entry made on a Unix host keeps (its upper half of
// the external attributes), masked so that an archive never makes a set-id
// program nor anything others may write; 0 when it keeps none. A folder
// stays open to its owner, or what the archive puts in it could not be made.
mode_t storedMode(const unz_file_info64& info, bool isFolder)
{
    // The host that made the entry is in the upper byte of its version field; for another host the
    // upper half of the attributes is not read as a mode.
    const unsigned madeOnUnix = 3;
    if ((info.version >> 8) != madeOnUnix)
        return 0;
    // A stored 04777 becomes 0755. A folder stored as 0444 becomes 0744 in the return below.
    const mode_t permissions = static_cast<mode_t>(info.external_fa >> 16) & 0755;
    if (permissions == 0)
        return 0;
    return isFolder ? (permissions | 0700) : permissions;
}

// Closes the entry and the archive whatever way the unpacking ends.
class OpenArchive {
  public:
    explicit OpenArchive(unzFile file) : m_file(file) {}
    ~OpenArchive() { close(); }
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;
    unzFile get() const { return m_file; }
    void close()
    {
        // The handle is cleared once closed, so an early close() and the destructor can both run
        // while minizip releases it a single time.
        if (m_file) {
            unzCloseCurrentFile(m_file);
            unzClose(m_file);
            m_file = nullptr;
        }
    }

  private:
    unzFile m_file;
};

} // namespace

std::wstring FileSystemTools::getOsPath()
{
    return L"/";
}

std::wstring FileSystemTools::getApplicationBinaryPath()
{
    dbg::Log log("getApplicationBinaryPath");
    const std::string executable = platform::Env::applicationLocation()->executablePath();
    if (executable.empty() || executable[0] != '/')
        return std::wstring();
    // The three parents of "/opt/X.app/Contents/MacOS/run" are MacOS, Contents and X.app, and the
    // result is "/opt/X.app/" with its slash. Any other layout gives an empty text, which
    // getcacertPath takes to mean that there is no bundle.
    fs::path macos = fs::path(executable).parent_path();
    fs::path contents = macos.parent_path();
    fs::path bundle = contents.parent_path();
    const std::string bundleName = bundle.filename().string();
    // The size test refuses a bare ".app" and keeps the subtraction in the comparison from going
    // below zero.
    if (macos.filename() != "MacOS" || contents.filename() != "Contents" || bundleName.size() <= 4 ||
        bundleName.compare(bundleName.size() - 4, 4, ".app") != 0)
        return std::wstring();
    try {
        return widenPath(bundle.string() + "/");
    } catch (const FileException&) {
        return std::wstring();
    }
}

std::wstring FileSystemTools::getcacertPath()
{
    const std::wstring bundle = getApplicationBinaryPath();
    if (!bundle.empty()) {
        fs::path bundled = fs::path(bundle) / "Contents" / "Resources" / "cacert.pem";
        // With an error_code the test does not throw: a file that cannot be examined is treated as
        // absent and the system store is used.
        boost::system::error_code ec;
        if (fs::is_regular_file(bundled, ec))
            return bundled.wstring();
    }
    return widen(kSystemCertificateStore);
}

std::wstring FileSystemTools::getTempPath()
{
    // Held over both the check and a new choice, so that threads calling at once agree on one
    // folder.
    std::lock_guard<std::mutex> lock(s_tempMutex);
    TempRefusal refusal{0, std::string()};
    // Checked on every use; when the folder was taken from us meanwhile, the
    // rule is applied again.
    if (s_tempFolder.empty() || !takePrivateFolder(s_tempFolder, refusal))
        s_tempFolder = findTempFolderNow();
    return widenPath(s_tempFolder);
}

std::wstring FileSystemTools::findTempFolder()
{
    // Applies the rule afresh and leaves the remembered folder alone, so the result can differ
    // from getTempPath when the environment has changed.
    return widenPath(findTempFolderNow());
}

std::wstring FileSystemTools::getResolvedPathName(const std::wstring& path)
{
    dbg::Log log("getResolvedPathName");
    // The first group is greedy, so each round resolves the last "$": "$A/$B/x" splits into "$A/",
    // "B" and "/x". A variable name runs up to the next slash, so "$A.txt" asks for "A.txt".
    static const boost::wregex pattern(L"(.*)\\$([^/]*)(.*)", boost::regex::perl | boost::regex::icase);
    std::wstring text = path;
    // A value may contain "$" again, even its own variable, and would then be resolved for ever or
    // keep growing. Both the rounds and the length are limited, and the text reached by then is
    // returned.
    for (int round = 0; round < kMaxResolveDepth && text.size() <= kMaxResolvedLength; ++round) {
        boost::wsmatch match;
        if (!boost::regex_match(text, match, pattern))
            break;
        std::wstring resolved = match.str(1) + SystemTools::resolveEnvVar(match.str(2)) + match.str(3);
        log << narrow(text) << " --> " << narrow(resolved);
        text = resolved;
    }
    return text;
}

std::wstring FileSystemTools::getFilePathFromFileReference(const std::wstring& url)
{
    const std::string text = narrow(url);
    if (text.size() < 5 || (text.compare(0, 5, "file:") != 0 && text.compare(0, 5, "FILE:") != 0 &&
                            text.compare(0, 5, "File:") != 0))
        return std::wstring();
    std::string rest = text.substr(5);
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.compare(0, 2, "//") == 0) {
        size_t slash = rest.find('/', 2);
        std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        if (!host.empty() && host != "localhost")
            return std::wstring();
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    std::string path;
    // Checked for a zero byte after decoding, since "%00" only turns into one there and would end
    // the path early in a system call.
    if (rest.empty() || rest[0] != '/' || !percentDecode(rest, path) || path.find('\0') != std::string::npos)
        return std::wstring();
    try {
        return widenPath(path);
    } catch (const FileException&) {
        return std::wstring();
    }
}

bool FileSystemTools::isBackupInstalled(const std::wstring& volumeRoot)
{
    const std::wstring unknown = coreres::CoreRes::getUnknownValue();
    std::wstring path = coreres::CoreRes::translate(L"APPLICATION_PATH", L"APPALIAS", L"BACKUP");
    // The unknown value marks a text that was not found; it must not become part of the path.
    if (path == unknown)
        path.clear();
    std::wstring name = coreres::CoreRes::translate(L"APPLICATION_NAME", L"APPALIAS", L"BACKUP");
    if (name == unknown)
        name.clear();
    try {
        // An exception from the test counts as not installed.
        return fs::exists(fs::path(volumeRoot) / path / name);
    } catch (const std::exception&) {
        return false;
    }
}

bool FileSystemTools::isAppNameEquivalent(const std::wstring& configuredName, const std::wstring& name)
{
    size_t dot = configuredName.find(L'.');
    if (dot == std::wstring::npos)
        return false;
    // "Foo.app" gives the expression ".*Foo.*\.app", which accepts "My Foo 2.app" in any letter
    // case. The added backslash stands before the dot with which the second part begins, so that
    // dot is matched as itself. The split is at the first dot.
    std::wstring pattern = L".*" + configuredName.substr(0, dot) + L".*\\" + configuredName.substr(dot);
    const boost::wregex expression(pattern, boost::regex::perl | boost::regex::icase);
    return boost::regex_match(name, expression);
}

std::wstring FileSystemTools::unzipZipFileWithNameInFolder(boost::filesystem::ofstream& stream,
                                                           const std::wstring& archive,
                                                           const std::wstring& folder)
{
    return unzipZipFileWithNameInFolder(stream, archive, folder, UnzipLimits());
}

std::wstring FileSystemTools::unzipZipFileWithNameInFolder(boost::filesystem::ofstream& stream,
                                                           const std::wstring& archive,
                                                           const std::wstring& folder,
                                                           const UnzipLimits& limits)
{
    // An empty function means that nobody asks for a stop; the loops test it before calling.
    return unzipZipFileWithNameInFolder(stream, archive, folder, limits, std::function<bool()>());
}

std::wstring FileSystemTools::unzipZipFileWithNameInFolder(boost::filesystem::ofstream& stream,
                                                           const std::wstring& archive,
                                                           const std::wstring& folder,
                                                           const UnzipLimits& limits,
                                                           const std::function<bool()>& stopped)
{
    dbg::Log log("unzipZipFileWithNameInFolder");
    // The caller's stream is only closed. The entries are written through a local stream, which is
    // opened anew for each file.
    if (stream.is_open())
        stream.close();
    const fs::path target(folder);
    const fs::path staging = target / kStagingName;
    try {
        // Leftovers of an earlier run would make createUnzippedFileInFolder refuse the same names.
        // A failure here is only logged; if the remains matter, the unpacking itself fails on
        // them.
        remove(staging.wstring());
    } catch (const std::exception& e) {
        log << e.what();
    }

    OpenArchive zip(unzOpen64(narrowPath(archive).c_str()));
    if (!zip.get())
        throw unzipError("Can't open downloaded zipped file");
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK)
        throw unzipError("Can't open downloaded zipped file");
    // An early refusal by the count that the archive states. The loop counts for itself as well,
    // because that statement may be wrong.
    if (global.number_entry > limits.maxEntries)
        throw unzipError("Too many files in downloaded zipped file");
    if (unzGoToFirstFile(zip.get()) != UNZ_OK)
        throw unzipError("Can't find file in downloaded zipped file");

    std::wstring firstName;
    boost::filesystem::ofstream out;
    try {
        create_directories(staging.wstring());
        std::uint64_t entries = 0;
        std::uint64_t total = 0;
        std::vector<char> chunk(16384);
        for (;;) {
            // Asked for each entry and again for each chunk, so that a large entry can be stopped
            // midway.
            if (stopped && stopped())
                throw UnzipStopped();
            if (++entries > limits.maxEntries)
                throw unzipError("Too many files in downloaded zipped file");
            unz_file_info64 info;
            char nameBuffer[1024];
            if (unzGetCurrentFileInfo64(zip.get(), &info, nameBuffer, sizeof nameBuffer, nullptr, 0, nullptr,
                                        0) != UNZ_OK)
                throw unzipError("Can't unzip downloaded file");
            // A name that does not fit is cut off in the buffer, so it is refused instead of being
            // unpacked under a shortened name.
            if (info.size_filename >= sizeof nameBuffer)
                throw unzipError("File name too long in downloaded zipped file");
            const std::string name(nameBuffer, info.size_filename);
            if (!isSafeEntryName(name))
                throw unzipError("Unsafe file name in downloaded zipped file");
            // Unix hosts keep the file's mode in the upper half; only plain
            // files and folders are unpacked, never a link or a device.
            const unsigned type = static_cast<unsigned>(info.external_fa >> 16) & S_IFMT;
            if (type != 0 && type != S_IFREG && type != S_IFDIR)
                throw unzipError("Link or special file in downloaded zipped file");
            // total cannot exceed the limit here, since the inner loop throws as soon as it does,
            // so the difference does not wrap. This judges the size the entry declares, before
            // anything is written; the bytes that really come out are counted below.
            if (info.uncompressed_size > limits.maxTotalBytes - total)
                throw unzipError("Downloaded zipped file is too large");
            const std::wstring wideName = widenPath(name);
            if (entries == 1)
                firstName = wideName;

            if (unzOpenCurrentFile(zip.get()) != UNZ_OK)
                throw unzipError("Can't open file in downloaded zipped file");
            // A folder is only created and leaves the stream closed; for a file the stream is open
            // afterwards.
            createUnzippedFileInFolder(out, wideName, staging.wstring());
            const bool isFolder = name.back() == '/';
            std::uint64_t written = 0;
            for (;;) {
                if (stopped && stopped())
                    throw UnzipStopped();
                int n = unzReadCurrentFile(zip.get(), chunk.data(), static_cast<unsigned>(chunk.size()));
                if (n < 0)
                    throw unzipError("Error while unzipping downloaded file");
                if (n == 0)
                    break;
                written += static_cast<std::uint64_t>(n);
                total += static_cast<std::uint64_t>(n);
                if (total > limits.maxTotalBytes)
                    throw unzipError("Downloaded zipped file is too large");
                // A folder entry that carries data is refused, as no file is open to receive it.
                if (isFolder)
                    throw unzipError("Error while unzipping downloaded file");
                out.write(chunk.data(), n);
                if (!out)
                    throw FileException("Can't write unzipped file", (staging / name).wstring(),
                                        std::wstring(), 5);
            }
            if (!isFolder) {
                // Closing writes out what the stream still buffers, so an error can appear only
                // now. The next entry also needs the stream closed before it can open its own
                // file.
                out.close();
                if (out.fail())
                    throw FileException("Can't write unzipped file", (staging / name).wstring(),
                                        std::wstring(), 5);
            }
            // Zero means that the archive keeps no usable mode, and the item stays as it was
            // created.
            if (const mode_t mode = storedMode(info, isFolder)) {
                const std::string made = narrowPath((staging / wideName).wstring());
                if (::chmod(made.c_str(), mode) != 0)
                    throw FileException("Can't write unzipped file", (staging / name).wstring(),
                                        std::wstring(), ErrorCodes::fromErrno(errno));
            }
            // A short entry or a checksum that does not match is a damaged archive.
            if (written != info.uncompressed_size || unzCloseCurrentFile(zip.get()) != UNZ_OK)
                throw unzipError("Error while unzipping downloaded file");

            int next = unzGoToNextFile(zip.get());
            if (next == UNZ_END_OF_LIST_OF_FILE)
                break;
            if (next != UNZ_OK)
                throw unzipError("Can't open file in downloaded zipped file");
        }
    } catch (...) {
        zip.close();
        // No unpacked item has been moved to the destination yet, so removing the staging folder
        // takes away all that was unpacked. The archive is closed first.
        removeUnzippedFileInFolder(out, staging.wstring());
        throw;
    }
    zip.close();

    // The paths are collected before the first move, because moving items changes the folder being
    // listed.
    std::vector<fs::path> items;
    for (fs::directory_iterator it(staging), end; it != end; ++it)
        items.push_back(it->path());
    // Starts only after every entry has been unpacked and its checksum compared. An item of the
    // same name in the destination is replaced by move.
    for (const fs::path& item : items)
        move(item.wstring(), (target / item.filename()).wstring());
    try {
        remove(staging.wstring());
    } catch (const std::exception&) {
    }
    return firstName;
}

void FileSystemTools::createUnzippedFileInFolder(boost::filesystem::ofstream& stream,
                                                 const std::wstring& name, const std::wstring& folder)
{
    dbg::Log log("createUnzippedFileInFolder");
    const std::string bytes = narrowPath(name);
    // The test of the unpacking loop is repeated, so that a direct call is held to the same rule.
    if (!isSafeEntryName(bytes))
        throw FileException("Unsafe file name", name, folder, 5);
    const fs::path path = fs::path(folder) / name;
    if (bytes.back() == '/') {
        create_directories(path.wstring());
        return;
    }
    create_directories(path.parent_path().wstring());
    boost::system::error_code ec;
    // symlink_status also sees a link whose target is missing, so nothing is written through one.
    // A file name that occurs twice in an archive is refused here too.
    if (fs::exists(fs::symlink_status(path, ec)))
        throw FileException("File already exists", path.wstring(), std::wstring(), 5);
    stream.open(path, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!stream.is_open())
        throw FileException("Can't create unzipped file", path.wstring(), std::wstring(), 5);
}

void FileSystemTools::removeUnzippedFileInFolder(boost::filesystem::ofstream& stream,
                                                 const std::wstring& path)
{
    dbg::Log log("removeUnzippedFileInFolder");
    try {
        // The file is closed before its folder is removed. A path that does not exist is no error,
        // because remove answers false for it; other standard exceptions become one FileException
        // with code 5.
        if (stream.is_open())
            stream.close();
        remove(path);
    } catch (const std::exception&) {
        throw FileException("Failed to remove file", path, std::wstring(), 5);
    }
}

void print_gdb(const std::wstring& text)
{
    // endl flushes, so the text is visible at once even if the process stops right after.
    std::wcout << text << std::endl;
}

} // namespace tools
} // namespace qx
