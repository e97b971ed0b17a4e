/*
 * Installs a bundle by building a complete copy beside the target and then switching names. Both
 * public entry points meet in the private install, which names the hidden sibling, fills it either
 * with the file-system tools or with the descriptor-based copy for a caller's folder, checks the
 * executable and renames. The guard object must exist before copying starts, because it clears the
 * hidden name on failures and, after a replacement, removes the old bundle found there. System
 * errors leave as FileException, while refusals of the source's content leave as runtime_error.
 */
#include "update/BundleSwap.h"

#include "platform/ErrorCodes.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace qx {
namespace update {

namespace {

// Takes the error number as an argument because building the wide paths or closing a descriptor
// may change errno before the exception is made.
[[noreturn]] void fail(const char* message, int err, const std::wstring& path1, const std::wstring& path2)
{
    throw tools::FileException(message, path1, path2, platform::ErrorCodes::fromErrno(err));
}

// A descriptor closed when it goes.
class Fd {
  public:
    // Accepts a negative result of open too, so callers wrap first and test get() afterwards; the
    // destructor then closes nothing.
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Not copyable: two owners would close the same number twice, and the second close could hit
    // an unrelated file opened meanwhile.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// For content that breaks the copy's rules, where no errno describes the problem; failed system
// calls go through copyFailed instead.
[[noreturn]] void refuse(const std::string& why)
{
    throw std::runtime_error("The new bundle was refused: " + why);
}

[[noreturn]] void copyFailed(int err, const std::string& path)
{
    fail("Failed to copy the new version", err, tools::widenPath(path), std::wstring());
}

// Bounds the recursion of copyEntries, where each nested level keeps three more descriptors open.
// The top folder's entries are depth 0, so depth 256 is still copied and 257 is refused.
const int kMaxDepth = 256;

// The folder at an absolute path, opened one element at a time from "/"
// without following a link anywhere on the way.
int openFolderWithoutLinks(const std::string& path)
{
    // Resolution starts at "/", so a relative path has no meaning here and is turned away before
    // anything is opened.
    if (path.empty() || path[0] != '/')
        refuse("not an absolute path: " + path);
    int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        copyFailed(errno, "/");
    // For "/a//b" the elements are "a", "" and "b"; the empty one is skipped. When no slash
    // remains, find gives npos and min cuts it to the path's size, so the last element ends the
    // loop.
    for (std::size_t at = 1; at < path.size();) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        const std::string element = path.substr(at, slash - at);
        at = slash + 1;
        if (element.empty() || element == ".")
            continue;
        const int next = ::openat(fd, element.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Saved before close, which may overwrite errno. The parent can be closed at once because
        // the child's descriptor no longer depends on it.
        const int err = errno;
        ::close(fd);
        if (next < 0) {
            // O_NOFOLLOW together with O_DIRECTORY may report a link as either of these codes, so
            // both count as a refusal rather than a system error.
            if (err == ELOOP || err == ENOTDIR)
                refuse("a link or no folder in the path: " + path);
            copyFailed(err, path);
        }
        fd = next;
    }
    return fd;
}

void copyContent(int from, int to, const std::string& where)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            copyFailed(errno, where);
        }
        if (n == 0)
            return;
        // write may take fewer bytes than asked: if 40000 of 65536 go out, the next call sends the
        // remaining 25536 from offset 40000. An interrupted call is repeated from the same offset.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                copyFailed(errno, where);
            }
            done += w;
        }
    }
}

// Copies the entries of the folder `from` into the folder `to` (both open),
// refusing whatever is not a plain file or folder of the caller's, or is
// not the item examined.
void copyEntries(int from, int to, uid_t caller, const std::string& where, int depth)
{
    if (depth > kMaxDepth)
        refuse("folders nested too deeply: " + where);
    // closedir closes the descriptor given to fdopendir, so the listing gets a duplicate and
    // `from` stays usable for fstatat and openat. The duplicate shares its read position with
    // `from`, hence the rewind below.
    const int listing = ::dup(from);
    if (listing < 0)
        copyFailed(errno, where);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listing), ::closedir);
    if (!dir) {
        const int err = errno;
        ::close(listing);
        copyFailed(err, where);
    }
    ::rewinddir(dir.get());
    // readdir returns null both at the end and on failure; only errno, cleared beforehand, tells
    // the two apart after the loop.
    errno = 0;
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        // Used for messages and as the next level's `where`; the file calls take the bare name
        // relative to an open folder.
        const std::string path = where + "/" + name;
        struct stat seen;
        if (::fstatat(from, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0)
            copyFailed(errno, path);
        if (S_ISLNK(seen.st_mode))
            refuse("a link: " + path);
        if (!S_ISDIR(seen.st_mode) && !S_ISREG(seen.st_mode))
            refuse("neither a file nor a folder: " + path);
        if (seen.st_uid != caller)
            refuse("not the caller's: " + path);
        const bool folder = S_ISDIR(seen.st_mode);
        // Should a pipe or terminal take the file's place after the check, O_NONBLOCK keeps the
        // open from waiting for a writer and O_NOCTTY keeps the terminal from becoming the
        // controlling one.
        Fd in(::openat(from, name.c_str(),
                       O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (folder ? O_DIRECTORY : O_NONBLOCK | O_NOCTTY)));
        if (in.get() < 0) {
            if (errno == ELOOP || errno == ENOTDIR)
                refuse("replaced while it was copied: " + path);
            copyFailed(errno, path);
        }
        struct stat opened;
        if (::fstat(in.get(), &opened) != 0)
            copyFailed(errno, path);
        // Owner and type are compared besides device and inode, since an owner can change while
        // the inode stays the same.
        if (opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino ||
            (opened.st_mode & S_IFMT) != (seen.st_mode & S_IFMT) || opened.st_uid != caller)
            refuse("replaced while it was copied: " + path);
        // For example 04777 becomes 0755 and 0666 becomes 0644.
        const mode_t mode = opened.st_mode & 0755;
        if (folder) {
            // Created private and given its final mode only after its content is complete, so
            // other users cannot enter a half-filled folder.
            if (::mkdirat(to, name.c_str(), 0700) != 0)
                copyFailed(errno, path);
            Fd out(::openat(to, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (out.get() < 0)
                copyFailed(errno, path);
            copyEntries(in.get(), out.get(), caller, path, depth + 1);
            // The owner's bits are forced on for folders: a source folder of mode 0555 ends as
            // 0755, so its owner can still change or delete entries in it.
            if (::fchmod(out.get(), mode | 0700) != 0)
                copyFailed(errno, path);
        } else {
            // O_EXCL makes an already existing name an error instead of writing into it.
            Fd out(::openat(to, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (out.get() < 0)
                copyFailed(errno, path);
            copyContent(in.get(), out.get(), path);
            if (::fchmod(out.get(), mode) != 0)
                copyFailed(errno, path);
        }
        // The calls above may leave errno set, which the next readdir's null result would
        // otherwise be blamed for.
        errno = 0;
    }
    if (errno != 0)
        copyFailed(errno, where);
}

// Root's copy of the caller's folder `source` as the new folder `copy`.
void copyFromCaller(const std::string& source, const std::string& copy, uid_t caller)
{
    // Ownership is read from the open descriptor, and the same descriptor feeds the copy, so the
    // folder checked is the folder copied.
    Fd top(openFolderWithoutLinks(source));
    struct stat st;
    if (::fstat(top.get(), &st) != 0)
        copyFailed(errno, source);
    if (st.st_uid != caller)
        refuse("not the caller's: " + source);
    if (::mkdir(copy.c_str(), 0700) != 0)
        copyFailed(errno, copy);
    Fd out(::open(copy.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (out.get() < 0)
        copyFailed(errno, copy);
    copyEntries(top.get(), out.get(), caller, source, 0);
    if (::fchmod(out.get(), (st.st_mode & 0755) | 0700) != 0)
        copyFailed(errno, copy);
}

// Removes the hidden copy when the install does not reach its end.
class TemporaryCopy {
  public:
    explicit TemporaryCopy(const std::wstring& path) : path_(path) {}
    ~TemporaryCopy()
    {
        if (armed_) {
            // This may run while another exception unwinds, and one escaping a destructor would
            // end the process.
            try {
                tools::FileSystemTools::remove(path_);
            } catch (...) {
            }
        }
    }
    void release() { armed_ = false; }

  private:
    std::wstring path_;
    bool armed_ = true;
};

} // namespace

// With process id 42, "/opt/App" gives "/opt/.App.new-42". Staying in the target's folder lets the
// later rename work, as rename cannot cross file systems. If the normalized path ends in ".", name
// and folder are taken one level higher.
std::wstring BundleSwap::temporaryPath(const std::wstring& target)
{
    const fs::path t = fs::path(target).lexically_normal();
    fs::path name = t.filename();
    if (name == "." || name.empty())
        name = t.parent_path().filename();
    const fs::path parent = (t.filename() == "." ? t.parent_path() : t).parent_path();
    return (parent / (L"." + name.wstring() + L".new-" + std::to_wstring(::getpid()))).wstring();
}

void BundleSwap::install(const std::wstring& source, const std::wstring& target, const std::wstring& executable)
{
    install(source, target, executable, nullptr);
}

void BundleSwap::installFromCaller(const std::wstring& source, const std::wstring& target,
                                   const std::wstring& executable, uid_t caller)
{
    install(source, target, executable, &caller);
}

// A null `caller` selects the ordinary copy without ownership checks. `executable` is relative to
// the bundle's top folder.
void BundleSwap::install(const std::wstring& source, const std::wstring& targetPath,
                         const std::wstring& executable, const uid_t* caller)
{
    std::wstring target = targetPath;
    // A trailing slash would make lstat follow a link at the target; the size test keeps "/"
    // itself intact.
    while (target.size() > 1 && target.back() == L'/')
        target.pop_back();
    const std::wstring tmp = temporaryPath(target);
    const std::string t = tools::narrowPath(target);
    const std::string n = tools::narrowPath(tmp);
    tools::FileSystemTools::remove(tmp); // a leftover of this process id
    TemporaryCopy guard(tmp);

    std::wstring from = source;
    while (from.size() > 1 && from.back() == L'/')
        from.pop_back();
    if (caller) {
        copyFromCaller(tools::narrowPath(from), n, *caller);
    } else {
        // A folder named with "/." has its contents copied into the new name.
        tools::FileSystemTools::copy_file(from + L"/.", tmp);
    }

    const std::string exe = n + "/" + tools::narrowPath(executable);
    struct stat st;
    if (::lstat(exe.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw std::runtime_error("The new bundle has no executable");

    // lstat counts even a dangling link as present, so only a name that does not exist takes the
    // first-install branch.
    if (::lstat(t.c_str(), &st) != 0) {
        if (errno != ENOENT)
            fail("Failed to install the new version", errno, target, tmp);
        // RENAME_NOREPLACE fails if something appeared at the target since the lstat, rather than
        // overwriting it.
        if (::renameat2(AT_FDCWD, n.c_str(), AT_FDCWD, t.c_str(), RENAME_NOREPLACE) != 0)
            fail("Failed to install the new version", errno, tmp, target);
        // The hidden name has moved to the target, so there is nothing left for the guard to
        // remove.
        guard.release();
        return;
    }
    if (::renameat2(AT_FDCWD, n.c_str(), AT_FDCWD, t.c_str(), RENAME_EXCHANGE) != 0) {
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            fail("Failed to install the new version", errno, tmp, target);
        // No exchange on this file system: the old bundle steps aside under
        // a second hidden name and comes back if the new one cannot enter.
        const std::string aside = n + ".old";
        if (::rename(t.c_str(), aside.c_str()) != 0)
            fail("Failed to install the new version", errno, target, tmp);
        if (::rename(n.c_str(), t.c_str()) != 0) {
            // Kept because the rename that restores the old bundle may overwrite errno.
            const int e = errno;
            (void)::rename(aside.c_str(), t.c_str());
            fail("Failed to install the new version", e, tmp, target);
        }
        // Moves the old bundle to the name the guard watches; if that fails, it is removed
        // directly under its second name.
        if (::rename(aside.c_str(), n.c_str()) != 0)
            tools::FileSystemTools::remove(tools::widenPath(aside));
    }
    // The old bundle now has the hidden name; the guard removes it.
}

} // namespace update
} // namespace qx
