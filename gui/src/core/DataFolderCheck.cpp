/*
 * Tests a folder with plain system calls and turns the result into a text for the user.
 * checkDataFolder runs check on the base folder and then, only if that passed, on the edition's
 * folder in it, and hands back the folder that failed. The cause goes on to message, which finds
 * the catalogue text through messageKey and puts the folder in. No state is kept between calls.
 */
#include "core/DataFolderCheck.h"

#include "core/AppActionController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qx {
namespace core {

DataFolderCheck::Cause DataFolderCheck::check(const QString& folder)
{
    if (folder.isEmpty())
        return Missing;
    const QByteArray name = QFile::encodeName(folder);
    struct stat status;
    // stat follows symbolic links, so a link to a folder passes and a dangling one counts as
    // missing.
    if (::stat(name.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return Missing;
    if (::access(name.constData(), R_OK | X_OK) != 0)
        return Unreadable;
    struct statvfs volume;
    // A failing statvfs decides nothing: the write test below still runs and can tell a read-only
    // file system by EROFS.
    if (::statvfs(name.constData(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0)
        return ReadOnlyFileSystem;
    if (::access(name.constData(), W_OK) != 0)
        return errno == EROFS ? ReadOnlyFileSystem : NotWritable;
    return Usable;
}

DataFolderCheck::Cause DataFolderCheck::checkDataFolder(const QString& base, const QString& name,
                                                        QString* failing)
{
    QString folder = base;
    Cause cause = check(folder);
    if (cause == Usable && !name.isEmpty()) {
        // exists() is false for a dangling link, so isSymLink() is asked too: such a link is
        // checked and reported as Missing.
        const QString inner = QDir(base).filePath(name);
        // A missing one is made by the engine in a folder that passed.
        if (QFileInfo::exists(inner) || QFileInfo(inner).isSymLink()) {
            folder = inner;
            cause = check(folder);
        }
    }
    if (failing != nullptr)
        *failing = cause == Usable ? QString() : folder;
    return cause;
}

QString DataFolderCheck::messageKey(Cause cause)
{
    switch (cause) {
    case Missing:
        return QStringLiteral("QT_SYNC_DATA_FOLDER_MISSING");
    case Unreadable:
        return QStringLiteral("QT_SYNC_DATA_FOLDER_UNREADABLE");
    case ReadOnlyFileSystem:
        return QStringLiteral("QT_SYNC_DATA_FOLDER_READ_ONLY");
    case NotWritable:
        return QStringLiteral("QT_SYNC_DATA_FOLDER_NOT_WRITABLE");
    case Usable:
        break;
    }
    return QString();
}

QString DataFolderCheck::message(Cause cause, const QString& folder)
{
    const QString key = messageKey(cause);
    if (key.isEmpty())
        return QString();
    // The folder is put in last: a "%" in its name stays as it is.
    QString text = AppActionController::translate(key);
    return text.replace(QLatin1String("%1"), QDir::toNativeSeparators(folder));
}

} // namespace core
} // namespace qx
