/*
 * Takes the user from the login window to an open profile. openChooseProfile() either hands over
 * to the chooser or fills the shared login model from the command line and goes straight on to
 * slot_openProfile(). That slot takes the profile and password from the login model, so the model
 * must be filled first. On the backup line it ends with a request to the engine, and
 * slot_processRequestResult() finishes the flow when the answer arrives. silentMode_ links the
 * steps: it decides how a failure in either slot is shown.
 */
#include "controller/LoginController.h"

#include "branding/BrandingSingleton.h"
#include "branding/IBranding.h"
#include "controller/FlowDialogs.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/DesktopSettings.h"
#include "core/IActionController.h"
#include "core/ProfileSettings.h"
#include "core/QxApplication.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "model/ProfileModel.h"
#include "view/frame/MessageDialog.h"

#include <QCoreApplication>
#include <QHash>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QScopedPointer>

namespace qx {
namespace controller {

namespace {

int productLine()
{
    // Without branding the line counts as 0 rather than being an error.
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    return edition.isNull() ? 0 : int(edition->getProductLine());
}

QString placeholderKey(const QString& profileName)
{
    return QStringLiteral("placeholder/") + profileName;
}

} // namespace

LoginController::LoginController()
    : loginOptions_(core::QxApplication::commandLine.getLoginPolicy()),
      loginModel_(model::ModelLazyFactory::getLoginProfileModel()),
      backupActions_(core::ActionControllerLazyFactory::getActionController(0)),
      appServices_(core::AppActionController::getInstance())
{
    // The engine's action controller may be missing. No answer can arrive then,
    // openChooseProfile() falls back to the chooser and slot_openProfile() takes its failure path.
    if (!backupActions_.isNull())
        connect(backupActions_.data(), &core::IActionController::signal_requestProcessed, this,
                &LoginController::slot_processRequestResult);
}

LoginController::~LoginController() = default;

void LoginController::intialize(bool state)
{
    changeState(state);
}

void LoginController::changeState(bool)
{
    openChooseProfile();
}

bool LoginController::isSilentMode() const
{
    return silentMode_;
}

QSharedPointer<model::ProfileModel>
LoginController::findAvailableProfile(const QList<QSharedPointer<model::ProfileModel> >& profiles,
                                      const QString& name)
{
    // An unavailable profile of the right name does not end the search: a later one with the same
    // name can still be returned.
    for (const QSharedPointer<model::ProfileModel>& profile : profiles)
        if (!profile.isNull() && profile->getProfileName() == name && profile->isAvailable())
            return profile;
    return QSharedPointer<model::ProfileModel>();
}

QString LoginController::placeholderPassword(const QString& profileName)
{
    // Kept for the process when the store cannot be reached, so that the
    // same profile gets the same secret while the program runs.
    static QHash<QString, QString> processSecrets;
    const QString key = placeholderKey(profileName);
    const QSharedPointer<core::ICredentialStore> store = core::DesktopSettings::credentialStore();
    QString secret;
    // An empty stored secret counts as none, so a new one is made and written over it.
    if (store->read(key, secret) == core::ICredentialStore::Found && !secret.isEmpty())
        return secret;
    // The store is asked before this map on each call. A secret held here is returned as it is,
    // without another attempt to write it to the store.
    if (processSecrets.contains(key))
        return processSecrets.value(key);
    quint32 words[4];
    // Four 32-bit words from the system's generator give 16 bytes, so the secret is a text of 32
    // hex digits.
    QRandomGenerator::system()->fillRange(words);
    secret = QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
    if (!store->write(key, secret))
        processSecrets.insert(key, secret);
    return secret;
}

void LoginController::openChooseProfile()
{
    if (loginOptions_ == nullptr || !loginOptions_->useProfile || backupActions_.isNull()) {
        emit signal_openChooseProfile();
        return;
    }
    QList<QSharedPointer<model::ProfileModel> > profiles;
    backupActions_->listProfiles(profiles);
    const QSharedPointer<model::ProfileModel> profile = findAvailableProfile(profiles, loginOptions_->profile);
    if (profile.isNull()) {
        emit signal_openChooseProfile();
        return;
    }
    // The password goes to two places because slot_openProfile() reads both: the typed one is sent
    // to the engine on the backup line, and the profile's own one decides on the sync line whether
    // a placeholder is needed.
    profile->setProfilePassword1(loginOptions_->password);
    loginModel_->setProfile(profile);
    loginModel_->setTypedPassword(loginOptions_->password);
    appServices_->setLanguage(loginModel_->getProfile()->getProfileLanguageBackup());
    emit signal_languageChanged();
    // Must be set before the call below, whose failure path reads it. Nothing in this class sets
    // it back, so later answers of the engine are also handled as silent.
    silentMode_ = true;
    slot_openProfile();
}

void LoginController::slot_openProfile()
{
    emit signal_showPleaseWait();
    const QSharedPointer<model::ProfileModel> profile = loginModel_->getProfile();
    const QString name = profile.isNull() ? QString() : profile->getProfileName();
    const QString typed = loginModel_->getTypedPassword();
    const int line = productLine();

    // The name becomes a folder of the profile's settings: a name that is
    // not one path component (which has no data path) is refused before
    // anything is opened.
    bool ok = !profile.isNull() && !backupActions_.isNull() && !profile->getBackupDataPath().isEmpty();
    // Each step runs only if the one before succeeded, so a null profile or action controller is
    // never dereferenced.
    if (ok)
        ok = backupActions_->readProfile(name, *profile, false);
    // On the backup line, success here only means that the request was accepted. The please-wait
    // notice therefore stays up when this slot returns, until slot_processRequestResult() gets the
    // answer.
    if (ok && line == branding::IBranding::PRODUCT_LINE_BACKUP)
        ok = backupActions_->setCurrentProfile(name, typed);

    if (ok) {
        // On the backup line this happens before the engine has judged the password, so the
        // settings are already open when a wrong password is reported.
        core::ProfileSettings::init(name);
        if (line == branding::IBranding::PRODUCT_LINE_SYNC) {
            if (profile->getProfilePassword1().isEmpty())
                profile->setProfilePassword1(placeholderPassword(name));
            emit signal_openMainScreen();
        }
        return;
    }

    if (silentMode_) {
        const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
        QMessageBox box(QMessageBox::Critical, edition.isNull() ? QString() : edition->getApplicationName(),
                        core::AppActionController::translate(
                            QStringLiteral("QT_BACKUP_BCKP_PROFILE_LOGIN_PASSWORD_ERROR")),
                        QMessageBox::Ok, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        box.exec();
        core::QxApplication::quit(false);
    }
    emit signal_hidePleaseWait();
    emit signal_profileOpenError(true);
}

void LoginController::forgetCommandLinePassword()
{
    if (loginOptions_ == nullptr)
        return;
    loginOptions_->password.fill(QChar(0));
    loginOptions_->password.clear();
}

// Only the kind is looked at; the result that comes with it is ignored, and so are kinds not
// listed here, since the signal also reports other requests.
void LoginController::slot_processRequestResult(core::lastRequestType_t kind, core::RequestResult)
{
    switch (kind) {
    case core::REQ_PROFILE_LOADED:
        forgetCommandLinePassword();
        emit signal_openMainScreen();
        break;
    case core::REQ_WRONG_PASSWORD:
        forgetCommandLinePassword();
        if (silentMode_) {
            emit signal_openChooseProfile();
        } else {
            emit signal_hidePleaseWait();
            emit signal_profileOpenError(false);
        }
        break;
    case core::REQ_OPTIONS_FILE_MISSING: {
        QScopedPointer<view::MessageDialog> dialog(
            FlowDialogs::makeMessage(view::QxWindow::Error, QStringLiteral("QT_BCK_ERROR_LOADING_DLL"), true));
        // Blocks until the user closes the message. The quit is posted only afterwards, so the
        // program does not end while the message is still being read.
        dialog->exec();
        // Never inside the poller's dispatch that brought the answer.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { core::QxApplication::quit(false); }, Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
}

} // namespace controller
} // namespace qx
