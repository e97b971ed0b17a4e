/*
 * Both public calls go through findFolder(), which tries the candidates in order and creates
 * folders as it goes, so merely asking for the path can change the disk. A runtime or base
 * candidate that fails its checks falls through to the next; when the cache folder fails too, the
 * answer is empty. openForAppend() then applies its own checks to the file it opened. As the
 * environment is read anew each time, two calls can answer different folders if it changes between
 * them.
 */
#include "core/PrivateTempFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {
namespace core {

namespace {

bool isAbsolute(const char* path)
{
    return path && path[0] == '/';
}

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Makes the folder 0700 when it is missing and takes it only when it is a
// real folder of the effective user, closing it to others when needed. It is
// opened without following a link, so what is checked is what is changed.
bool takePrivateFolder(const std::string& folder)
{
    // EEXIST is no failure here: whatever already has that name is judged by the checks that
    // follow.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    // 077 masks the rights of group and others: 0755 leaves 055 and is closed to 0700, while 0700
    // leaves 0 and is not touched.
    if (ok && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}

// A folder in which ours cannot be swapped behind our back.
bool isSafeBase(const std::string& base)
{
    struct stat st;
    if (::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return false;
    // Mode 0755 passes as nobody else can write; 1777 passes because the sticky bit keeps other
    // users from renaming or removing our folder; 0777 is refused.
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX) != 0;
}

bool isPrivateRuntimeFolder(const std::string& folder)
{
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

// The base of rule 2, absolute and without "." or ".." elements.
std::string designedBase()
{
    for (const char* name : {"TMP", "TMPDIR", "TEMP"}) {
        // A variable set to nothing counts as unset, so the next name is tried. A relative value
        // is resolved against the current folder.
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            return QFile::encodeName(QDir::cleanPath(QDir::current().absoluteFilePath(QFile::decodeName(value))))
                .toStdString();
    }
    return "/tmp";
}

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    if (isAbsolute(home))
        return home;
    // The user database stands in when HOME is unset or relative.
    if (const struct passwd* entry = ::getpwuid(::geteuid())) {
        if (isAbsolute(entry->pw_dir))
            return entry->pw_dir;
    }
    return std::string();
}

std::string findFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (isAbsolute(runtime) && isPrivateRuntimeFolder(runtime)) {
        const std::string folder = withoutTrailingSlash(runtime) + "/qxBackup";
        if (takePrivateFolder(folder))
            return folder;
    }
    const std::string base = withoutTrailingSlash(designedBase());
    if (isSafeBase(base)) {
        // The root is special only in its slash: "/" gives "/qxBackup-1000", not
        // "//qxBackup-1000", for user id 1000.
        const std::string folder = (base == "/" ? "" : base) + "/qxBackup-" + std::to_string(::geteuid());
        if (takePrivateFolder(folder))
            return folder;
    }
    std::string cache;
    const char* xdgCache = std::getenv("XDG_CACHE_HOME");
    if (isAbsolute(xdgCache)) {
        cache = withoutTrailingSlash(xdgCache);
    } else {
        const std::string home = homeFolder();
        if (home.empty())
            return std::string();
        cache = withoutTrailingSlash(home) + "/.cache";
    }
    // mkdir makes one level at a time, so the parent comes first. If the cache folder's own parent
    // is missing, the search ends with the empty string.
    for (const std::string& folder : {cache, cache + "/qxBackup"}) {
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return std::string();
    }
    const std::string folder = cache + "/qxBackup/tmp";
    return takePrivateFolder(folder) ? folder : std::string();
}

} // namespace

QString PrivateTempFolder::path()
{
    return QFile::decodeName(QByteArray::fromStdString(findFolder()));
}

int PrivateTempFolder::openForAppend(const QString& name, bool create)
{
    // The name must be a single path element, otherwise the file could land outside the private
    // folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return -1;
    const std::string folder = findFolder();
    if (folder.empty())
        return -1;
    const std::string file = folder + "/" + QFile::encodeName(name).toStdString();
    // O_NONBLOCK keeps the open from hanging when the name belongs to a FIFO without a reader; the
    // call then fails at once.
    int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    if (create)
        flags |= O_CREAT;
    const int fd = ::open(file.c_str(), flags, 0600);
    if (fd < 0)
        return -1;
    // Checked on the descriptor rather than the path, so the file judged is the very file that
    // will be written.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(fd);
        return -1;
    }
    // A regular file: later writes must block as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace core
} // namespace qx
