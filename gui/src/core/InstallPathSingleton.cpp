/*
 * Works out the folder the program is installed in, then finds the connected drive that holds it
 * and keeps that drive's facts in static fields. init picks a default path by edition and hands it
 * to setInstallPath, which resolves the drive and fills the facts; getInstallPath, isRootDrive and
 * getTemporaryUpdatePath run init on first use. Folders are compared in canonical form, so a
 * symbolic link does not hide the drive a folder really lies on. The facts are a snapshot taken by
 * the last setInstallPath and do not follow later changes of the drives.
 */
#include "core/InstallPathSingleton.h"

#include "branding/BrandingSingleton.h"
#include "core/BackupActionController.h"
#include "core/PrivateTempFolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

namespace qx {
namespace core {

QDir InstallPathSingleton::installPath_{QString()};
QString InstallPathSingleton::vid_;
QString InstallPathSingleton::pid_;
QString InstallPathSingleton::serial_;
QString InstallPathSingleton::freeSpace_;
bool InstallPathSingleton::lFirstTimeDone_ = false;
bool InstallPathSingleton::isRoot_ = false;
QString InstallPathSingleton::executableForTesting_;

namespace {

const QLatin1String kBundleTail(".app/Contents/MacOS");

// A path inside a bundle loses its last three elements.
QString cutBundle(const QString& path)
{
    // Serves folders and files alike: "/Apps/X.app/Contents/MacOS" becomes "/Apps", while
    // "/Apps/X.app/Contents/MacOS/X" becomes "/Apps/X.app".
    if (!path.contains(kBundleTail))
        return path;
    QStringList parts = path.split(QLatin1Char('/'));
    for (int i = 0; i < 3 && !parts.isEmpty(); ++i)
        parts.removeLast();
    const QString cut = parts.join(QLatin1Char('/'));
    // A bundle right under the root is held by the root itself.
    return cut.isEmpty() && path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : cut;
}

// True when `folder` is `drive` or lies below it, by whole components.
bool holds(const QString& drive, const QString& folder)
{
    if (folder == drive)
        return true;
    // The root "/" already ends in a separator; a second one would give "//", which no canonical
    // path below it starts with.
    const QString base = drive.endsWith(QLatin1Char('/')) ? drive : drive + QLatin1Char('/');
    return folder.startsWith(base);
}

// The drive of the list whose canonical folder is the longest that holds
// `folder` (a canonical path), with that folder; null when none does.
const model::ConnectedDrivesModelv2::DeviceItem*
holdingDrive(const QList<model::ConnectedDrivesModelv2::DeviceItem>& drives, const QString& folder,
             QString& driveFolder)
{
    const model::ConnectedDrivesModelv2::DeviceItem* best = nullptr;
    driveFolder.clear();
    if (folder.isEmpty())
        return nullptr;
    for (const auto& drive : drives) {
        // A drive folder that does not exist has an empty canonical path. It must be skipped,
        // because holds would turn it into "/" and match every absolute path.
        const QString candidate = QDir(drive.path).canonicalPath();
        if (candidate.isEmpty() || !holds(candidate, folder))
            continue;
        // Nested mounts go to the innermost drive: for "/media/u/KEY/data", the candidate
        // "/media/u/KEY" (12 characters) beats "/" (1).
        if (best == nullptr || candidate.size() > driveFolder.size()) {
            // Points into the caller's list, so the result is valid only while that list lives
            // unchanged.
            best = &drive;
            driveFolder = candidate;
        }
    }
    return best;
}

QString joined(const QString& base, const char* name)
{
    if (base.isEmpty())
        return QString();
    const QString separated = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    return QDir::toNativeSeparators(separated + QLatin1String(name));
}

} // namespace

QString InstallPathSingleton::getExecutableFile()
{
    return executableFile();
}

QString InstallPathSingleton::executableFile()
{
    return executableForTesting_.isEmpty() ? QCoreApplication::applicationFilePath() : executableForTesting_;
}

QString InstallPathSingleton::getInstallPath()
{
    if (!lFirstTimeDone_)
        init();
    return QDir::toNativeSeparators(installPath_.canonicalPath());
}

void InstallPathSingleton::setInstallPath(const QString& path, bool /*flag*/)
{
    // Set before the drives are asked for, so a call of getInstallPath made meanwhile would not
    // start init again.
    lFirstTimeDone_ = true;
    QString folder = path;
    if (folder.endsWith(QLatin1Char(':')))
        folder += QLatin1Char('/');
    installPath_ = QDir(QDir::toNativeSeparators(folder));

    const QString installFolder = installPath_.canonicalPath();
    QList<model::ConnectedDrivesModelv2::DeviceItem> drives;
    const QSharedPointer<BackupActionController> controller = BackupActionController::getInstance();
    if (!controller.isNull())
        drives = controller->getLocalDrives(true, true);

    QString bestFolder;
    const model::ConnectedDrivesModelv2::DeviceItem* best = holdingDrive(drives, installFolder, bestFolder);
    // The facts of an earlier folder must not survive the change. A null controller ends here too,
    // since the list then stays empty.
    if (best == nullptr) {
        vid_.clear();
        pid_.clear();
        serial_.clear();
        freeSpace_.clear();
        isRoot_ = false;
        return;
    }
    vid_ = best->vid;
    pid_ = best->pid;
    serial_ = best->serial;
    freeSpace_ = best->free;
    isRoot_ = bestFolder == installFolder;
}

QString InstallPathSingleton::getDriveFolder(const QString& path)
{
    const QSharedPointer<BackupActionController> controller = BackupActionController::getInstance();
    if (controller.isNull())
        return QString();
    QString folder;
    // A path that does not exist has an empty canonical path and so yields the empty text. The
    // drive list is a temporary, so only the folder is used and the returned pointer is dropped.
    holdingDrive(controller->getLocalDrives(true, true), QFileInfo(path).canonicalFilePath(), folder);
    return folder;
}

void InstallPathSingleton::init()
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const bool desktop = !edition.isNull() && (edition->isBackupDesktop() || edition->isOnlineBackupDesktop());
    QString path;
    if (!desktop) {
        // canonicalPath gives the executable's folder, so cutting the bundle leaves the folder
        // that holds it.
        path = cutBundle(QFileInfo(executableFile()).canonicalPath());
    } else {
        const QSharedPointer<BackupActionController> controller = BackupActionController::getInstance();
        const QString userData = controller.isNull() ? QString() : controller->getUserDataPath();
        // Without the engine's folder nothing is created: a data folder
        // relative to wherever the program was started is no place for it.
        if (!userData.isEmpty()) {
            path = userData + QLatin1Char('/') + edition->getDesktopDataFolderName();
            // Must come before setInstallPath: a missing folder has no canonical path, so no drive
            // would be found for it.
            QDir().mkpath(path);
        }
    }
    setInstallPath(path, false);
    lFirstTimeDone_ = true;
}

QString InstallPathSingleton::getCurrentExecutablePath()
{
    return QDir::toNativeSeparators(cutBundle(QFileInfo(executableFile()).canonicalFilePath()));
}

bool InstallPathSingleton::isRootDrive()
{
    if (!lFirstTimeDone_)
        init();
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (!edition.isNull() && edition->getBrandingName() == QLatin1String("QUOM"))
        return true;
    return isRoot_;
}

QString InstallPathSingleton::getTemporaryUpdatePath()
{
    if (!lFirstTimeDone_)
        init();
    return joined(PrivateTempFolder::path(), ".tmp");
}

QString InstallPathSingleton::getTemporaryRestorePath(bool onDrive)
{
    if (onDrive)
        return joined(getInstallPath(), ".lockvanetempfilesRO");
    return joined(PrivateTempFolder::path(), ".lockvanetempfilesRO");
}

// Empty until an install folder has been set or computed, so call getInstallPath first; the same
// holds for the other facts.
QString InstallPathSingleton::getVid()
{
    return vid_;
}

QString InstallPathSingleton::getPid()
{
    return pid_;
}

QString InstallPathSingleton::getSerial()
{
    return serial_;
}

QString InstallPathSingleton::getFreeSpace()
{
    return freeSpace_;
}

// An install folder already computed does not follow the new file until init runs again.
void InstallPathSingleton::setExecutableFileForTesting(const QString& file)
{
    executableForTesting_ = file;
}

// The executable set for testing is kept, so the next init still uses it.
void InstallPathSingleton::resetForTesting()
{
    installPath_ = QDir(QString());
    vid_.clear();
    pid_.clear();
    serial_.clear();
    freeSpace_.clear();
    lFirstTimeDone_ = false;
    isRoot_ = false;
}

} // namespace core
} // namespace qx
