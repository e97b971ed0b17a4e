/*
 * Keeps the manager's state from two events that arrive in order: the engine's start fixes whether
 * profiles exist, and the later end of the installer relies on that answer. The constructor makes
 * the connections, and each event ends in dataChanged(). Only a successful installation goes on to
 * start the manager.
 */
#include "model/BackupManagerInstallationModel.h"

#include "branding/BrandingSingleton.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/PathTool.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace qx {
namespace model {

namespace {

bool startDetached(const QString& program, const QStringList& arguments, const QString& folder)
{
    return QProcess::startDetached(program, arguments, folder);
}

// One launcher is shared by the whole program, so a test that replaces it must put it back by
// passing null.
BackupManagerInstallationModel::Launcher s_launcher = &startDetached;

} // namespace

BackupManagerInstallationModel::BackupManagerInstallationModel()
{
    connect(core::AppActionController::getInstance().data(), &core::AppActionController::signal_applicationInstallerEnd,
            this, &BackupManagerInstallationModel::slot_applicationInstallerEnd);
    // Without a backup controller at construction this connection is never made, and profile loads
    // are then not announced through it.
    if (const QSharedPointer<core::BackupActionController> backup = core::BackupActionController::getInstance())
        connect(backup.data(), &core::IActionController::signal_requestProcessed, this,
                &AbstractProfileManager::slot_requestProcessed);
    if (const QSharedPointer<core::IActionController> own = core::ActionControllerLazyFactory::getActionController(0))
        connect(own.data(), &core::IActionController::signal_engineStarted, this,
                &BackupManagerInstallationModel::slot_engineStarted);
}

BackupManagerInstallationModel::~BackupManagerInstallationModel() = default;

void BackupManagerInstallationModel::setLauncherForTesting(Launcher launcher)
{
    s_launcher = launcher ? launcher : &startDetached;
}

bool BackupManagerInstallationModel::isInstalled() const
{
    return state_ == IPM_INSTALLED_NO_PROFILE || state_ == IPM_INSTALLED_WITH_PROFILE;
}

void BackupManagerInstallationModel::slot_engineStarted()
{
    const QSharedPointer<core::BackupActionController> backup = core::BackupActionController::getInstance();
    // Kept in a field because slot_applicationInstallerEnd reads it later and does not ask the
    // controller again.
    profilesExist_ = !backup.isNull() && backup->isBrotherProfileExisting();
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (edition.isNull() || !edition->useBackupManager())
        state_ = IPM_NOT_USED;
    else if (!core::AppActionController::getInstance()->isManagerInstalled())
        state_ = IPM_NOT_INSTALLED;
    else
        state_ = profilesExist_ ? IPM_INSTALLED_WITH_PROFILE : IPM_INSTALLED_NO_PROFILE;
    defaultProfile_ = !profilesExist_;
    emit dataChanged();
}

void BackupManagerInstallationModel::slot_applicationInstallerEnd(bool success, const QString& path)
{
    if (!success) {
        state_ = IPM_INSTALL_FAILED;
        emit dataChanged();
        return;
    }
    if (profilesExist_) {
        state_ = IPM_INSTALLED_WITH_PROFILE;
    } else {
        state_ = IPM_INSTALLED_NO_PROFILE;
        defaultProfile_ = true;
    }
    emit dataChanged();
    startManager(path);
}

void BackupManagerInstallationModel::startManager(const QString& path)
{
    // The path comes from the engine's event: only a program inside the
    // bundle it names is started, never one a link leads to.
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return;
    // Cleaning drops a trailing slash, which matters for the working folder below: "/Apps/M.app/"
    // becomes "/Apps/M.app", whose absolutePath() is "/Apps". With the slash it would be the
    // bundle itself.
    const QFileInfo bundle(QDir::cleanPath(path));
    if (!bundle.isDir())
        return;
    const QFileInfo program = core::PathTool::getExecutableFile(bundle);
    // isFile() follows links and is true for a link to a regular file, so the link test is needed
    // as well. An answer equal to the bundle itself is refused too.
    if (program.absoluteFilePath() == bundle.absoluteFilePath() || program.isSymLink() || !program.isFile())
        return;
    s_launcher(program.absoluteFilePath(), QStringList(QStringLiteral("--manager-install")), bundle.absolutePath());
}

} // namespace model
} // namespace qx
