#include "controller/RestoreStaging.h"

#include "core/ProfileSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace qx {
namespace controller {

namespace {

const char* const kPrefix = ".vault-restore-";

// Empties the open folder `fd` (closed here) without following a link:
// every entry is looked at where it stands, a folder opened only as a
// folder that is no link.
bool emptyFolder(int fd)
{
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return false;
    }
    bool whole = true;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            whole = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0 || !emptyFolder(child) || ::unlinkat(::dirfd(dir), name, AT_REMOVEDIR) != 0)
                whole = false;
        } else if (::unlinkat(::dirfd(dir), name, 0) != 0) {
            whole = false;
        }
    }
    ::closedir(dir);
    return whole;
}

// The folder at `path` and everything in it; its last name is no link.
bool removeFolder(const QString& path)
{
    const QFileInfo info(path);
    const QByteArray parent = QFile::encodeName(info.absolutePath());
    const QByteArray name = QFile::encodeName(info.fileName());
    const int up = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (up < 0)
        return false;
    bool removed = false;
    struct stat st;
    if (::fstatat(up, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid()) {
        const int fd = ::openat(up, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        removed = fd >= 0 && emptyFolder(fd) && ::unlinkat(up, name.constData(), AT_REMOVEDIR) == 0;
    }
    ::close(up);
    return removed;
}

} // namespace

RestoreStaging::RestoreStaging(const QString& folder)
    : dir_(QDir(folder).filePath(QLatin1String(kPrefix) + QStringLiteral("XXXXXX")))
{
    if (dir_.isValid())
        core::ProfileSettings::setRestoreStaging(dir_.path());
}

RestoreStaging::~RestoreStaging()
{
    if (!dir_.isValid())
        return;
    // Kept for the next login while anything of it stays.
    if (dir_.remove() || !QFileInfo::exists(dir_.path()))
        core::ProfileSettings::setRestoreStaging(QString());
}

bool RestoreStaging::isStagingName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("\\A\\.vault-restore-[A-Za-z0-9]{6}\\z"));
    return pattern.match(name).hasMatch();
}

bool RestoreStaging::removeLeftOver()
{
    const QString recorded = core::ProfileSettings::restoreStaging();
    if (recorded.isEmpty())
        return false;
    // Only what this program names so, where it was recorded.
    const bool ours = QDir::isAbsolutePath(recorded) && QDir::cleanPath(recorded) == recorded &&
                      isStagingName(QFileInfo(recorded).fileName());
    const bool removed = ours && removeFolder(recorded);
    // A folder that could not be emptied is tried again at the next login.
    if (!ours || removed || !QFileInfo(recorded).isDir() || QFileInfo(recorded).isSymLink())
        core::ProfileSettings::setRestoreStaging(QString());
    return removed;
}

} // namespace controller
} // namespace qx
