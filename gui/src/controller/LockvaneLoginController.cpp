#include "controller/LockvaneLoginController.h"

#include "controller/DamageMessages.h"
#include "controller/FlowDialogs.h"
#include "controller/RestoreStaging.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/EulaVerification.h"
#include "core/InstallPathSingleton.h"
#include "core/ProfileSettings.h"
#include "core/QxApplication.h"
#include "core/SettingsPaths.h"
#include "model/AbstractProfileManager.h"
#include "model/BackupOptionsModel.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "view/frame/MessageDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPointer>
#include <QScopedPointer>

namespace qx {
namespace controller {

namespace {

const char* const kNewVaultName = "My Vault";

// A modal message of the controller: OK only, the header of `type`.
void showMessage(view::QxWindow::TypeMessage type, const char* key)
{
    QScopedPointer<view::MessageDialog> dialog(FlowDialogs::makeMessage(type, QLatin1String(key), true));
    dialog->exec();
}

// The creation page's box is the user's acceptance of the agreement: it is
// recorded where a copy started from this drive reads it (the installer
// copies the program only), so that copy opens on the login page.
void recordAcceptedAgreement()
{
    const QString data = core::settingsDataFolder();
    if (data.isEmpty() || !QFileInfo(data).isDir())
        return;
    core::EulaVerification(data).setEulaVersion(*core::QxApplication::getVersionNumber());
}

const char* const kEngineLibrary = "libqxBackup.so";

// One file of the copy: there, a plain file of its source's size, and
// executable where the source program is.
bool copiedLike(const QFileInfo& source, const QString& copy, bool program)
{
    const QFileInfo made(copy);
    if (!source.isFile() || !made.isFile() || made.size() != source.size())
        return false;
    return !program || made.permissions().testFlag(QFileDevice::ExeOwner);
}

} // namespace

bool LockvaneLoginController::isCopyComplete(const QString& source, const QString& destination)
{
    const QFileInfo running(source);
    const QString program = QFileInfo(core::InstallPathSingleton::getExecutableFile()).fileName();
    if (program.isEmpty())
        return false;
    const QString copy = QDir(destination).filePath(running.fileName());
    if (!running.isDir())
        return copiedLike(running, copy, true);
    // A bundle: its program and the engine beside it, which the program
    // cannot start without.
    const QString inside = QStringLiteral("Contents/MacOS/");
    return copiedLike(QFileInfo(QDir(source).filePath(inside + program)), QDir(copy).filePath(inside + program),
                      true) &&
           copiedLike(QFileInfo(QDir(source).filePath(inside + QLatin1String(kEngineLibrary))),
                      QDir(copy).filePath(inside + QLatin1String(kEngineLibrary)), false);
}

LockvaneLoginController::LockvaneLoginController()
    : profileModel_(new model::BackupProfileModel), installed_(false)
{
    profileModel_->setEncrypted(true);
    profileModel_->setProfileName(QLatin1String(kNewVaultName));
    model::ModelLazyFactory::getLoginProfileModel()->setProfile(profileModel_);
    const QSharedPointer<model::AbstractProfileManager> manager = model::ModelLazyFactory::getProfileManager();
    if (!manager.isNull()) {
        manager->setDefaultProfile(true);
        manager->setDefaultProfile(QString::fromLatin1(kNewVaultName));
    }
    backupActionController_ = core::BackupActionController::getInstance();
    appActionController_ = core::AppActionController::getInstance();
    if (!backupActionController_.isNull()) {
        connect(backupActionController_.data(), &core::BackupActionController::signal_requestProcessed, this,
                &LockvaneLoginController::slot_processRequestResult);
        connect(backupActionController_.data(), &core::BackupActionController::signal_profileDeleted, this,
                &LockvaneLoginController::signal_profileDeleted);
    }
    const parser::CommandLineParser& line = core::QxApplication::commandLine;
    installed_ = core::InstallPathSingleton::isRootDrive() || line.isSkipInstaller() ||
                 !line.getDatapath()->isEmpty();
}

LockvaneLoginController::~LockvaneLoginController()
{
    profileModel_.clear();
    backupActionController_.clear();
    appActionController_.clear();
}

void LockvaneLoginController::startLogin()
{
    QList<QSharedPointer<model::ProfileModel> > vaults;
    // A vault the engine cannot read is listed all the same (marked): it is
    // no empty place to make a new vault in. A vault folder that cannot be
    // looked into hides the configuration from the engine's check.
    const bool configured = !backupActionController_.isNull() &&
                            backupActionController_->isConfigFound(core::InstallPathSingleton::getInstallPath());
    if (!backupActionController_.isNull())
        backupActionController_->listProfilesWithDamaged(vaults);
    if (!configured) {
        for (int i = vaults.size() - 1; i >= 0; --i)
            if (vaults.at(i)->getDamage() != QLatin1String("permission"))
                vaults.removeAt(i);
    }
    if (!configured && vaults.isEmpty()) {
        if (installed_)
            emit signal_openSetup();
        else
            emit signal_openInstall();
        return;
    }
    if (vaults.isEmpty()) {
        emit signal_openSetup();
        return;
    }
    const QSharedPointer<model::LoginProfileModel> login = model::ModelLazyFactory::getLoginProfileModel();
    login->setProfile(vaults.first());
    // A damaged vault has no language of its own.
    if (!appActionController_.isNull() && !login->getProfile()->isDamaged())
        appActionController_->setLanguage(login->getProfile()->getProfileLanguageBackup());
    emit signal_languageChanged();
    emit signal_openLogin();
}

// --- Installation.

void LockvaneLoginController::slot_dirCommited()
{
    emit signal_showPleaseWait();
    QString destination = core::InstallPathSingleton::getInstallPath();
    if (!destination.endsWith(QDir::separator()))
        destination += QDir::separator();
    const QString source = core::InstallPathSingleton::getCurrentExecutablePath();
    const QSharedPointer<core::BackupActionController> copier = core::BackupActionController::getInstance();
    // The engine's word is not enough: a copy onto some file systems ends
    // with the folders made and the files empty.
    if (!copier.isNull() && copier->copyFile(source, destination) && isCopyComplete(source, destination)) {
        installEnd();
        return;
    }
    const QPointer<LockvaneLoginController> self(this);
    showMessage(view::QxWindow::Warning, "QT_BACKUP_BCKP_POP_INSTALL_FAILED");
    if (!self.isNull())
        emit signal_hidePleaseWait();
}

void LockvaneLoginController::installEnd()
{
    installed_ = true;
    emit signal_hidePleaseWait();
    if (!backupActionController_.isNull())
        backupActionController_->setDataPath();
    startLogin();
}

// --- Creation and opening.

void LockvaneLoginController::slot_createVault()
{
    emit signal_showPleaseWait();
    if (!backupActionController_.isNull())
        backupActionController_->createProfile(model::ModelLazyFactory::getLoginProfileModel()->getProfile());
}

void LockvaneLoginController::slot_openProfile()
{
    emit signal_showPleaseWait();
    const QSharedPointer<model::LoginProfileModel> login = model::ModelLazyFactory::getLoginProfileModel();
    const QSharedPointer<model::ProfileModel> profile = login->getProfile();
    if (backupActionController_.isNull() || profile.isNull()) {
        emit signal_hidePleaseWait();
        emit signal_profileOpenError(true);
        return;
    }
    const QString name = profile->getProfileName();
    if (!profile->isDamaged())
        backupActionController_->readProfile(name, *profile, false);
    core::RequestResult refusal;
    if (backupActionController_->setCurrentProfile(name, login->getTypedPassword(), &refusal))
        return;
    forgetRefusedPassword();
    emit signal_hidePleaseWait();
    // A vault the engine cannot read says why, with its path; its password
    // was never the cause.
    const QString code = refusal.getCode();
    if (profile->isDamaged() || code == QLatin1String("79") || code == QLatin1String("13")) {
        const QString damage = code == QLatin1String("13")   ? QStringLiteral("permission")
                               : code == QLatin1String("79") ? QStringLiteral("settings")
                                                             : profile->getDamage();
        QScopedPointer<view::MessageDialog> message(DamageMessages::makeVaultMessage(
            name, damage, DamageMessages::refusalPath(refusal.getMessage())));
        message->exec();
        return;
    }
    emit signal_profileOpenError(true);
}

void LockvaneLoginController::forgetRefusedPassword()
{
    // A refused password is of no further use: it goes before the refusal
    // shows, from the login model and from the vault's model should it hold
    // it (the page empties its field).
    const QSharedPointer<model::LoginProfileModel> login = model::ModelLazyFactory::getLoginProfileModel();
    const QString refused = login->getTypedPassword();
    login->setTypedPassword(QString());
    const QSharedPointer<model::ProfileModel> profile = login->getProfile();
    if (refused.isEmpty() || profile.isNull())
        return;
    if (profile->getProfilePassword1() == refused)
        profile->setProfilePassword1(QString());
    if (profile->getProfilePassword2() == refused)
        profile->setProfilePassword2(QString());
}

void LockvaneLoginController::slot_processRequestResult(core::lastRequestType_t kind, core::RequestResult result)
{
    switch (kind) {
    case core::REQ_CREATE_PROFILE:
        if (result.isError()) {
            emit signal_hidePleaseWait();
            emit signal_profileCreationError(result);
        } else {
            vaultCreated();
        }
        break;
    case core::REQ_PROFILE_LOADED:
        emit signal_hidePleaseWait();
        if (result.isError())
            emit signal_profileCreationError(result);
        else
            vaultLoaded();
        break;
    case core::REQ_WRONG_PASSWORD:
        forgetRefusedPassword();
        emit signal_hidePleaseWait();
        emit signal_profileOpenError(false);
        break;
    case core::REQ_OPTIONS_FILE_MISSING: {
        emit signal_hidePleaseWait();
        const core::StoreDamage damage =
            backupActionController_.isNull() ? core::StoreDamage() : backupActionController_->takeOpenDamage();
        if (!damage.isNull()) {
            // A damaged catalogue: said as such, and the login page again
            // (another vault may open; nothing was written to this one).
            forgetRefusedPassword();
            const QPointer<LockvaneLoginController> self(this);
            QScopedPointer<view::MessageDialog> message(DamageMessages::makeCatalogueMessage(damage));
            message->exec();
            if (!self.isNull())
                startLogin();
            break;
        }
        showMessage(view::QxWindow::Error, "QT_BCK_ERROR_LOADING_DLL");
        // From the event loop: never inside the poller's dispatch that
        // brought the answer.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { core::QxApplication::quit(false); }, Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
}

void LockvaneLoginController::vaultCreated()
{
    const QSharedPointer<model::ProfileModel> profile = model::ModelLazyFactory::getLoginProfileModel()->getProfile();
    if (profile.isNull() || backupActionController_.isNull())
        return;
    // Nothing is created without the box ticked.
    recordAcceptedAgreement();
    const QString name = profile->getProfileName();
    const QSharedPointer<model::AbstractProfileManager> manager = model::ModelLazyFactory::getProfileManager();
    if (!manager.isNull() && !manager->isInstalled() && manager->installAsked() && !appActionController_.isNull())
        appActionController_->installManagerSoftware();
    if (!manager.isNull() && manager->isDefaultProfile())
        backupActionController_->setProfileManagerDefaultProfile(name);
    const bool opening = backupActionController_->setCurrentProfile(name, profile->getProfilePassword1());
    if (!manager.isNull())
        manager->setDefaultProfile(name);
    if (opening)
        return;
    const QPointer<LockvaneLoginController> self(this);
    showMessage(view::QxWindow::Error, "QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED");
    if (self.isNull())
        return;
    emit signal_hidePleaseWait();
    // The vault exists: it is offered on the login page.
    startLogin();
}

void LockvaneLoginController::vaultLoaded()
{
    const QSharedPointer<model::LoginProfileModel> login = model::ModelLazyFactory::getLoginProfileModel();
    const QSharedPointer<model::BackupProfileModel> vault = login->getProfile().dynamicCast<model::BackupProfileModel>();
    if (vault.isNull())
        return;
    profileModel_ = vault;
    // The password that opened the vault stays only as a digest: entered on
    // the creation page (only a vault made in this run holds one), or typed
    // on the login page.
    const QString entered = vault->getProfilePassword1();
    login->passwordVerifier().set(entered.isEmpty() ? login->getTypedPassword() : entered);
    login->setTypedPassword(QString());
    vault->setProfilePassword1(QString());
    vault->setProfilePassword2(QString());
    if (!vault->getOptionModel().isNull())
        vault->getOptionModel()->setSetupDone(true);
    if (!backupActionController_.isNull())
        backupActionController_->saveOptions(vault, true);
    const QString name = vault->getProfileName();
    const QSharedPointer<model::AbstractProfileManager> manager = model::ModelLazyFactory::getProfileManager();
    if (!manager.isNull())
        manager->setDefaultProfile(name);
    core::ProfileSettings::init(name);
    // A restore killed while it ran left its staging folder in a folder of
    // the user: it goes now.
    RestoreStaging::removeLeftOver();
    emit signal_openMainScreen();
}

} // namespace controller
} // namespace qx
