#include "core/BackupActionController.h"

#include "branding/BrandingSingleton.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/InstallPathSingleton.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <qxBackup.h>

namespace qx {
namespace core {

QSharedPointer<BackupActionController> BackupActionController::getInstance()
{
    return ActionControllerLazyFactory::getActionController(0);
}

QList<model::ConnectedDrivesModelv2::DeviceItem> BackupActionController::getLocalDrives(bool excludeNtfs,
                                                                                       bool excludeReadOnly) const
{
    const wchar_t* text = qxBackup_GetLocalDrives();
    const QString answer = text ? QString::fromWCharArray(text) : QString();
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const bool keepSystemDisks = !edition.isNull() && edition->isBackupDesktop();

    QList<model::ConnectedDrivesModelv2::DeviceItem> drives;
    QXmlStreamReader reader(answer);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("drives"))
        return drives;
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("drive")) {
            reader.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes a = reader.attributes();
        reader.skipCurrentElement();
        if (excludeNtfs && a.value(QLatin1String("fileSystem")).compare(QLatin1String("ntfs"), Qt::CaseInsensitive) == 0)
            continue;
        if (excludeReadOnly && a.value(QLatin1String("isWritable")) == QLatin1String("false"))
            continue;
        if (!keepSystemDisks && a.value(QLatin1String("isSystemDisk")) == QLatin1String("true"))
            continue;
        model::ConnectedDrivesModelv2::DeviceItem item;
        item.path = a.value(QLatin1String("path")).toString();
        item.fileSystem = a.value(QLatin1String("fileSystem")).toString();
        item.vid = a.value(QLatin1String("vid")).toString();
        item.pid = a.value(QLatin1String("pid")).toString();
        item.serial = a.value(QLatin1String("serial")).toString();
        item.free = a.value(QLatin1String("free")).toString();
        item.isWritable = a.value(QLatin1String("isWritable")).toString();
        drives.append(item);
    }
    return drives;
}

QString BackupActionController::getUserDataPath() const
{
    const wchar_t* text = qxBackup_GetUserAppDataPath();
    if (text == nullptr)
        return QString();
    const QString path = QString::fromWCharArray(text);
    // A refusal answers the error document, which is no folder.
    if (!QDir::isAbsolutePath(path) || path.startsWith(QLatin1Char('<')))
        return QString();
    return path;
}

namespace {

// Removes the file or folder at the path; links are never followed: a link
// (the path itself or one inside the folder) is removed, what it points to
// stays. QDir::removeRecursively removes links inside without entering them.
void removeFolder(const QString& path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir())) {
        QFile::remove(path);
        return;
    }
    if (info.isDir())
        QDir(path).removeRecursively();
}

} // namespace

void BackupActionController::stopEngine()
{
    removeFolder(InstallPathSingleton::getTemporaryRestorePath(false));
    removeFolder(InstallPathSingleton::getTemporaryRestorePath(true));
    qxBackup_Stop();
    emit signal_stopMailerEngine();
}

void BackupActionController::tearDownEngine()
{
    removeFolder(InstallPathSingleton::getTemporaryRestorePath(false));
    qxBackup_TearDown();
}

} // namespace core
} // namespace qx
