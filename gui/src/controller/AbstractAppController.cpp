/*
 * Carries the start-up steps the application controllers share. The constructor connects the
 * service signals, applies the edition's style and paints the splash; the quit checks, licence
 * question and engine set-up are separate steps for the caller to run. Dialogs go through
 * runModal, whose nested event loop keeps delivering signals, even ones that end this controller,
 * hence the QPointer guards. The services, actions and edition can be null, and a step then falls
 * back to a default or does nothing. One-shot flags (m_updateProposed, m_engineSetUp,
 * m_waitingForPasswordChange) and quitting() keep late or repeated signals from running a step
 * again.
 */
#include "controller/AbstractAppController.h"

#include "branding/BrandingSingleton.h"
#include "controller/FlowDialogs.h"
#include "controller/OnlineBackupController.h"
#include "controller/UpdateQuestion.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/DataFolderCheck.h"
#include "core/EulaVerification.h"
#include "core/InstallPathSingleton.h"
#include "core/LanguageUtils.h"
#include "core/PrivateTempFolder.h"
#include "core/QxApplication.h"
#include "core/Screens.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "view/frame/MessageDialog.h"
#include "view/frame/SplashScreen.h"
#include "view/login/EulaDialog.h"
#include "view/tray/SysTray.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QLockFile>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPixmap>
#include <QPointer>
#include <QVersionNumber>

namespace qx {
namespace controller {

const char* const AbstractAppController::kSmallFontSheet = "*{font-size: 8pt;}";

namespace {

// The lock this copy holds for its whole run, once taken.
QScopedPointer<QLockFile>& runningLock()
{
    // Created at the first call and destroyed at process exit, which also releases a lock still
    // held.
    static QScopedPointer<QLockFile> lock;
    return lock;
}

// Another copy of this user runs: it holds the lock of the application's
// name. This copy takes it when it is free and keeps it.
bool anotherCopyRuns(const QString& applicationName)
{
    // This copy holds the lock already. A second QLockFile on the same file would fail to lock it,
    // and this process would be taken for another copy.
    if (!runningLock().isNull())
        return false;
    const QString folder = core::PrivateTempFolder::path();
    // Without a private folder nothing can be told: the start goes on.
    if (folder.isEmpty())
        return false;
    QScopedPointer<QLockFile> lock(new QLockFile(folder + QLatin1Char('/') + applicationName + QStringLiteral(".lock")));
    // Zero means that a lock does not go stale by age: with the default of 30 seconds, a copy that
    // runs for longer could lose its lock. A lock left by a crashed process is still recognised by
    // its process number.
    lock->setStaleLockTime(0);
    // Does not wait. Only LockFailedError means that someone else holds the lock; with another
    // error, such as a missing write permission, the start goes on without a lock.
    if (!lock->tryLock(0))
        return lock->error() == QLockFile::LockFailedError;
    // The static pointer takes over the lock. Left in the local pointer, it would be released when
    // this function returns.
    runningLock().swap(lock);
    return false;
}

} // namespace

AbstractAppController::AbstractAppController()
    : m_loginPolicy(core::QxApplication::commandLine.getLoginPolicy()), m_windowState(0),
      m_updateProposed(false)
{
    // The singletons are kept as shared pointers, so they stay alive as long as this controller
    // does.
    m_services = core::AppActionController::getInstance();
    // The guard hears a proposal before this controller does.
    UpdateQuestion::follow();
    if (!m_services.isNull()) {
        core::AppActionController* s = m_services.data();
        // Queued: the slot runs from the event loop, after the call that emitted the signal has
        // returned.
        connect(s, &core::AppActionController::signal_engineAppStarted, this,
                &AbstractAppController::slot_engineAppStarted, Qt::QueuedConnection);
        connect(s, &core::AppActionController::signal_startEngineBackup, this,
                &AbstractAppController::slot_startEngineBackup);
        connect(s, &core::AppActionController::signal_proposeUpdateDownload, this,
                &AbstractAppController::slot_proposeUpdateDownloadDialog);
        connect(s, &core::AppActionController::signal_proposeInstall, this,
                &AbstractAppController::slot_ProposeDirectInstall);
        connect(s, &core::AppActionController::signal_noUpdateAvailable, this,
                &AbstractAppController::slot_noUpdateAvailable);
        connect(s, &core::AppActionController::signal_updateConnectionFailed, this,
                &AbstractAppController::slot_updateConnectionFailed);
    }
    m_actions = core::ActionControllerLazyFactory::getActionController(0);
    if (!m_actions.isNull()) {
        core::IActionController* a = m_actions.data();
        connect(a, &core::IActionController::signal_engineStarted, this, &AbstractAppController::slot_engineStarted,
                Qt::QueuedConnection);
        connect(a, &core::IActionController::signal_requestProcessed, this,
                &AbstractAppController::slot_processRequestResult);
    }
    const QSharedPointer<core::BackupActionController> backup = core::BackupActionController::getInstance();
    if (!backup.isNull())
        connect(backup.data(), &core::BackupActionController::signal_devicePlugged, this,
                &AbstractAppController::slot_devicePlugged, Qt::QueuedConnection);
    m_edition = branding::BrandingSingleton::getBranding();

    // The licence file's folder is the install path, one slash and the edition's data folder name:
    // "C:/App" and "C:/App/" both give "C:/App/Data" for the name "Data". Without an edition it is
    // the install path itself.
    QString folder = core::InstallPathSingleton::getInstallPath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    if (!m_edition.isNull())
        folder += m_edition->getDataFolderName();
    m_eula.reset(new core::EulaVerification(folder));

    // Joins the two objects directly, so this controller is not involved when the signal comes,
    // and its end does not cut the connection.
    const QSharedPointer<OnlineBackupController> online = OnlineBackupController::getInstance();
    if (!backup.isNull() && !online.isNull())
        connect(backup.data(), &core::BackupActionController::signal_internetConnected, online.data(),
                &OnlineBackupController::slot_internetConnected);

    QString sheet = m_edition.isNull() ? QString() : m_edition->getStyleSheet();
    // Strictly above: 120 dpi keeps the edition's sheet alone, 144 dpi gets the addition. The "*"
    // selector has the lowest specificity, so a font size the edition sets for a particular widget
    // class still wins.
    if (core::Screens::primary().physicalDpiX > 120.0)
        sheet += QLatin1String(kSmallFontSheet);
    qApp->setStyleSheet(sheet);

    if (!m_edition.isNull() && !m_edition->isBackupManager()) {
        buildSlashScreen();
        if (!m_splash.isNull()) {
            m_splash->setVisible(true);
            // The event loop does not run yet: the splash is painted now.
            m_splash->repaint();
            QCoreApplication::processEvents();
        }
    }
}

// The subclass part is already destroyed when this runs, so nothing here may lead back into its
// slots.
AbstractAppController::~AbstractAppController()
{
    // Not null only when the controller goes while askAgreement is still running the dialog. That
    // method sees through its guard that the controller is gone and leaves the dialog alone.
    if (m_agreement != nullptr) {
        m_agreement->hide();
        delete m_agreement;
        m_agreement = nullptr;
    }
    if (!m_tray.isNull()) {
        // Cuts the tray's outgoing signals first: its exit entry is connected to a slot of the
        // subclass, which no longer exists. The tray object may also outlive this controller if
        // someone else shares it, hence the explicit hide.
        disconnect(m_tray.data(), nullptr, nullptr, nullptr);
        m_tray->hide();
    }
    m_eula.reset();
    m_splash.clear();
    m_tray.clear();
}

view::widget::SplashScreen* AbstractAppController::splashScreen() const
{
    return m_splash.data();
}

view::widget::SplashScreen* AbstractAppController::makeSplash(const branding::IBranding& edition)
{
    return new view::widget::SplashScreen(QPixmap(edition.getSplashScreen()));
}

void AbstractAppController::buildSlashScreen()
{
    if (!m_edition.isNull())
        m_splash.reset(makeSplash(*m_edition));
}

// May be called repeatedly: after the first time splashScreen() returns null and nothing is left
// to close.
void AbstractAppController::closeSplash()
{
    if (m_splash.isNull())
        return;
    m_splash->close();
    m_splash.clear();
}

bool AbstractAppController::connectBySignature(QObject* sender, const char* signal, QObject* receiver,
                                               const char* slot, Qt::ConnectionType type)
{
    // metaObject() is virtual and gives the object's real class, so a slot declared only in a
    // subclass is found. The names are plain signatures such as "slot_quitApplication()", without
    // the SIGNAL or SLOT macro, whose added prefix would make the lookup fail with -1.
    const int signalIndex = sender->metaObject()->indexOfSignal(signal);
    const int slotIndex = receiver->metaObject()->indexOfMethod(slot);
    if (signalIndex < 0 || slotIndex < 0)
        return false;
    // The connection also converts to false when Qt refuses it, for instance because the argument
    // types do not match.
    return bool(QObject::connect(sender, sender->metaObject()->method(signalIndex), receiver,
                                 receiver->metaObject()->method(slotIndex), type));
}

void AbstractAppController::releaseFromEventLoop(QSharedPointer<QObject> window)
{
    if (window.isNull())
        return;
    // The lambda holds a copy of the shared pointer until the event loop has run it. If that is
    // the last reference, the window is deleted there and not inside the signal it is still
    // emitting.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [window] { Q_UNUSED(window) }, Qt::QueuedConnection);
}

void AbstractAppController::checkForFirstInstallUpdate()
{
    if (m_services.isNull() || m_edition.isNull())
        return;
    m_services->checkForUpdate(QString::number(m_edition->getProductID()), *core::QxApplication::getVersionNumber(),
                               core::InstallPathSingleton::getVid(), core::InstallPathSingleton::getPid(), 0, 0,
                               QString(), core::InstallPathSingleton::getTemporaryUpdatePath(),
                               QStringLiteral("FIRSTINSTALL"),
                               core::QxApplication::commandLine.isLaunchedByManager());
}

// Both ways to true pass through setEulaVersion at the end, so the caller can go on without
// storing anything itself.
bool AbstractAppController::askAgreement()
{
    const QString program = *core::QxApplication::getVersionNumber();
    // Without a configuration, as on a first installation, no question is asked here and the
    // version is simply stored.
    const bool configured =
        !m_actions.isNull() && m_actions->isConfigFound(core::InstallPathSingleton::getInstallPath());
    // Compared number by number: 9.2 is lower than 10.0, where a text comparison would say the
    // opposite. Equal versions do not ask again.
    if (configured &&
        QVersionNumber::fromString(m_eula->getOldEulaVersion()) < QVersionNumber::fromString(program)) {
        m_agreement = new view::EulaDialog(QStringLiteral("QT_BACKUP_TRV_LICENSE_AGREEMENT"), true, QString(),
                                           QStringLiteral("QT_SYNC_LICENCE_PLEASE_READ"), nullptr);
        m_agreement->slot_localize();
        m_agreement->setWindowModality(Qt::WindowModal);
        // The controller may be deleted while the dialog runs. The guard is a local variable, so
        // it can still be read then, while members cannot.
        const QPointer<AbstractAppController> self(this);
        const int result = runModal(m_agreement);
        if (self.isNull())
            return false;
        if (m_agreement != nullptr) {
            m_agreement->hide();
            delete m_agreement;
            m_agreement = nullptr;
        }
        // 0 is QDialog::Rejected. Returning before the version is stored makes the next start ask
        // again.
        if (result == 0)
            return false;
    }
    m_eula->setEulaVersion(program);
    return true;
}

bool AbstractAppController::quitting()
{
    return gquit;
}

// --- The tray.

void AbstractAppController::buildSystray()
{
    // A second call keeps the existing tray, with its state and connections.
    if (!m_tray.isNull() || m_edition.isNull())
        return;
    m_tray.reset(new view::SysTray(m_edition->getSysTrayIcon()));
    m_tray->setVisible(false);
    // The subclass's own quit, by signature.
    if (!connectBySignature(m_tray.data(), "signal_quitApplication()", this, "slot_quitApplication()"))
        qWarning("%s has no slot_quitApplication(): the tray's exit does nothing", metaObject()->className());
    connect(this, &AbstractAppController::signal_languageChanged, m_tray.data(), &view::SysTray::slot_localize);
}

void AbstractAppController::slot_enableSysTray()
{
    // Does nothing before buildSystray, which lets runModal serve the quit checks that run without
    // a tray.
    if (!m_tray.isNull())
        m_tray->setEnable(true);
}

void AbstractAppController::slot_disableSysTray()
{
    if (!m_tray.isNull())
        m_tray->setEnable(false);
}

void AbstractAppController::slot_startAnimatedSysTray()
{
    if (!m_tray.isNull())
        m_tray->slot_startAnimation();
}

void AbstractAppController::slot_stopAnimatedSysTray()
{
    if (!m_tray.isNull())
        m_tray->slot_stopAnimation();
}

void AbstractAppController::slot_startStopAnimatedSystray(bool start)
{
    // Goes through the two virtual slots, so a subclass that overrides one of them is obeyed here
    // too.
    if (start)
        slot_startAnimatedSysTray();
    else
        slot_stopAnimatedSysTray();
}

// The caller keeps ownership of the dialog, which must not be null and must still exist when
// exec() returns.
int AbstractAppController::runModal(QDialog* dialog)
{
    // The dialog runs a nested event loop: this controller may go meanwhile.
    const QPointer<AbstractAppController> self(this);
    slot_disableSysTray();
    const int result = dialog->exec();
    // Switching the tray back on is a virtual call on this object, so it is skipped when the
    // object is gone. The result is a local copy and can be returned either way.
    if (!self.isNull())
        slot_enableSysTray();
    return result;
}

// --- The road's common steps.

void AbstractAppController::slot_engineAppStarted() {}

void AbstractAppController::slot_processRequestResult(core::lastRequestType_t, core::RequestResult) {}

void AbstractAppController::slot_devicePlugged(bool isUnplugged)
{
    // A device being plugged in arrives here as false and is ignored.
    if (isUnplugged && !quitting())
        core::QxApplication::quit(true);
}

QString AbstractAppController::getLocalLanguage() const
{
    core::ELanguageDef language = core::LANG_EN;
    // The launcher's number is used as it is converted, without a look at the edition's list of
    // languages.
    if (!m_edition.isNull() && m_edition->isQ9()) {
        // Not a number reads 0.
        language = core::LanguageUtils::q9ToLangue(qEnvironmentVariable("Q9_ENV_LANGUAGE").toInt());
    } else {
        // Keeps the part before the first underscore: "fr_CA" gives "fr".
        language =
            core::LanguageUtils::stringToLangue(QLocale::system().name().section(QLatin1Char('_'), 0, 0));
        const QMap<int, QString> offered =
            m_edition.isNull() ? QMap<int, QString>() : m_edition->supportedLanguage();
        // An empty list means that the edition sets no limit, so the system language stays.
        if (!offered.isEmpty() && !offered.contains(int(language)))
            language = core::LANG_EN;
    }
    return core::LanguageUtils::langueToString(language);
}

// --- Quit checks.

QMessageBox* AbstractAppController::makeQuitMessage(const QString& text)
{
    // This method is static and has no m_edition, so it asks the singleton for the edition.
    // Without one the title is empty.
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    auto* box = new QMessageBox(QMessageBox::Critical, edition.isNull() ? QString() : edition->getApplicationName(),
                                text, QMessageBox::Ok);
    // Replaces the whole set of window flags. The hint gives the box a thin, fixed-size frame on
    // Windows.
    box->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    return box;
}

void AbstractAppController::showQuitMessage(const QString& text)
{
    QScopedPointer<QMessageBox> box(makeQuitMessage(text));
    runModal(box.data());
}

// Stops at the first failing check, so the user sees one message at most. The check for another
// copy comes first and has a lasting effect: when it passes, this process normally holds the lock
// until it ends.
bool AbstractAppController::checkCommonQuit()
{
    const QString name = m_edition.isNull() ? QString() : m_edition->getApplicationName();
    if (anotherCopyRuns(name)) {
        showQuitMessage(core::AppActionController::translate(QStringLiteral("QT_SYNC_IHM_ALREADY_LAUNCHED")));
        return true;
    }
    QString failing;
    const core::DataFolderCheck::Cause cause = checkDataFolder(&failing);
    if (cause != core::DataFolderCheck::Usable) {
        showQuitMessage(core::DataFolderCheck::message(cause, failing));
        return true;
    }
    const int minimum = m_edition.isNull() ? 0 : m_edition->getMinimumSizePassword();
    // With a minimum of 8, a password of 7 characters fails, one of 8 passes, and an empty one
    // passes because it means that none was given. Without an edition the minimum is 0 and nothing
    // is too short.
    const auto tooShort = [minimum](const QString& password) {
        return !password.isEmpty() && password.size() < minimum;
    };
    if (tooShort(m_loginPolicy->password) || tooShort(m_loginPolicy->newPassword)) {
        showQuitMessage(
            core::AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_PROFILE_PASSWORD_LENGTH_ERROR")) +
            QLatin1Char(' ') + QString::number(minimum) + QLatin1Char(' ') +
            core::AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_PROFILE_CHARACTERS")));
        return true;
    }
    return false;
}

core::DataFolderCheck::Cause AbstractAppController::checkDataFolder(QString* failing) const
{
    const QString given = *core::QxApplication::commandLine.getDatapath();
    const QString name = m_edition.isNull() ? QString() : m_edition->getDataFolderName();
    if (!given.isEmpty()) {
        // The folder as the user typed it: the install path of a missing
        // folder is empty.
        const QString install = core::InstallPathSingleton::getInstallPath();
        // A relative path is completed from the current directory: "data" typed in C:/work is
        // reported as C:/work/data, so the message can name a full folder.
        return core::DataFolderCheck::checkDataFolder(install.isEmpty() ? QDir(given).absolutePath() : install,
                                                      name, failing);
    }
    // Without a data path, the data stays where the program is only when
    // no install step comes first (that step checks its own copy): the
    // program runs from its drive's root, the installer is skipped or a
    // configuration is there already.
    const QString install = core::InstallPathSingleton::getInstallPath();
    const bool desktop = !m_edition.isNull() && (m_edition->isBackupDesktop() || m_edition->isOnlineBackupDesktop());
    // One reason is enough. The configuration is looked up last, and only with a known install
    // path.
    const bool inPlace = desktop || core::InstallPathSingleton::isRootDrive() ||
                         core::QxApplication::commandLine.isSkipInstaller() ||
                         (!m_actions.isNull() && !install.isEmpty() && m_actions->isConfigFound(install));
    if (!inPlace || install.isEmpty()) {
        // Clears what the caller may have left in the string, so that Usable does not come with an
        // old folder name.
        if (failing != nullptr)
            failing->clear();
        return core::DataFolderCheck::Usable;
    }
    // A desktop edition has its data in the install folder itself, so no subfolder name is passed.
    return core::DataFolderCheck::checkDataFolder(install, desktop ? QString() : name, failing);
}

bool AbstractAppController::checkCommonQuitAfterSetup()
{
    const int action = core::QxApplication::commandLine.getAction();
    // Without an engine neither action can be carried out, but the caller must still stop for
    // them. Any other action goes on with the start.
    if (m_actions.isNull())
        return action == parser::CommandLineParser::ACTION_RESET ||
               action == parser::CommandLineParser::ACTION_CHANGEPASSWORD;
    if (action == parser::CommandLineParser::ACTION_RESET) {
        const QSharedPointer<model::ProfileModel> profile(new model::BackupProfileModel);
        profile->setProfileName(m_loginPolicy->profile);
        m_actions->deleteProfile(profile);
        return true;
    }
    if (action != parser::CommandLineParser::ACTION_CHANGEPASSWORD)
        return false;
    const QSharedPointer<model::ProfileModel> profile(new model::BackupProfileModel);
    profile->setProfileName(m_loginPolicy->profile);
    profile->setProfilePasswordOld(m_loginPolicy->password);
    profile->setProfilePassword1(m_loginPolicy->newPassword);
    // changeProfilePassword() takes no arguments, so the profile with its old and new passwords
    // has to be in the login model before the call.
    model::ModelLazyFactory::getLoginProfileModel()->setProfile(profile);
    // Connected first: a result may come before the call returns.
    connect(m_actions.data(), &core::IActionController::signal_pwdChangeResult, this,
            &AbstractAppController::slot_passwordChanged, Qt::UniqueConnection);
    // Set before the call for the same reason: slot_passwordChanged drops a result that arrives
    // while this is false.
    m_waitingForPasswordChange = true;
    if (!m_actions->changeProfilePassword()) {
        // The refusal that follows, queued, is not waited for.
        m_waitingForPasswordChange = false;
        disconnect(m_actions.data(), &core::IActionController::signal_pwdChangeResult, this,
                   &AbstractAppController::slot_passwordChanged);
        showQuitMessage(
            core::AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_PROFILE_LOGIN_PASSWORD_ERROR")));
    }
    // True whether the change was accepted or refused. The caller tells them apart with
    // isWaitingForPasswordChange(): while it holds, the event loop must keep running until the
    // result arrives.
    return true;
}

void AbstractAppController::slot_passwordChanged(const QString& result)
{
    if (!m_waitingForPasswordChange)
        return;
    // Cleared and disconnected before a message is shown, because the message box runs an event
    // loop in which a second result could otherwise enter here again.
    m_waitingForPasswordChange = false;
    disconnect(m_actions.data(), &core::IActionController::signal_pwdChangeResult, this,
               &AbstractAppController::slot_passwordChanged);
    // An empty result means success and shows nothing. "WRONG_PWD" has its own message, and any
    // other text gets the general error.
    if (result == QLatin1String("WRONG_PWD"))
        showQuitMessage(
            core::AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_PROFILE_LOGIN_PASSWORD_ERROR")));
    else if (!result.isEmpty())
        showQuitMessage(core::AppActionController::translate(QStringLiteral("QT_SYNC_GENERIC_ERROR")));
    // The message box may have outlived this controller, so only static functions are called from
    // here. The test is needed because the program may have begun to quit meanwhile.
    if (!quitting())
        core::QxApplication::quit(false);
}

void AbstractAppController::releaseRunningLockForTesting()
{
    // Destroying the QLockFile releases the lock, so the next checkCommonQuit tries to take it
    // afresh.
    runningLock().reset();
}

// --- Updates.

void AbstractAppController::slot_proposeUpdateDownloadDialog()
{
    // Only remembered here; slot_startEngineBackup asks the question.
    m_updateProposed = true;
}

void AbstractAppController::slot_startEngineBackup()
{
    if (!m_updateProposed || quitting())
        return;
    // Used up before the turn is requested: a refused turn drops the proposal, and a repeated
    // provider announcement does not ask again until a new proposal comes.
    m_updateProposed = false;
    const UpdateQuestion::Turn turn;
    if (!turn.granted())
        return;
    const QPointer<AbstractAppController> self(this);
    // The callback holds a guarded pointer, since the controller may go while the question is
    // open. It switches the tray through the virtual slots, as runModal does.
    UpdateQuestion::run(m_services, [self](bool enabled) {
        if (self.isNull())
            return;
        if (enabled)
            self->slot_enableSysTray();
        else
            self->slot_disableSysTray();
    });
}

bool AbstractAppController::setUpEngineOnce()
{
    if (quitting() || m_engineSetUp || m_actions.isNull())
        return false;
    // Set before the call, so that a signal raised during setupEngine cannot start a second
    // set-up. A call turned away above leaves it unset, and a later one may still succeed.
    m_engineSetUp = true;
    m_actions->setupEngine(m_services.isNull() ? QString() : m_services->getOnlineProvider());
    return true;
}

bool AbstractAppController::resetRequested()
{
    return core::QxApplication::commandLine.getAction() == parser::CommandLineParser::ACTION_RESET;
}

void AbstractAppController::runMessage(const QString& titleKey, const QString& textKey)
{
    // Both arguments are translation keys, not finished texts: the title is translated here, while
    // the text key is handed on as it is.
    QScopedPointer<view::MessageDialog> dialog(FlowDialogs::makeMessage(view::QxWindow::Information, textKey, true));
    dialog->setTitle(core::AppActionController::translate(titleKey));
    runModal(dialog.data());
}

void AbstractAppController::slot_ProposeDirectInstall()
{
    if (quitting())
        return;
    QScopedPointer<view::MessageDialog> dialog(new view::MessageDialog);
    dialog->setTitle(core::AppActionController::translate(QStringLiteral("BCKP_UPDATE_UPDATE")));
    dialog->setInfo(QStringLiteral("BCKP_UPDATE_ASK_FOR_UPDATE"), true);
    // Closing the window counts as a refusal, like any result other than Accepted, and nothing is
    // installed.
    if (runModal(dialog.data()) == QDialog::Accepted)
        executeUpdate();
}

void AbstractAppController::slot_noUpdateAvailable()
{
    if (!quitting())
        runMessage(QStringLiteral("BCKP_UPDATE_UPDATE"), QStringLiteral("BCKP_UPDATE_LATEST_VERSION"));
}

void AbstractAppController::slot_updateConnectionFailed()
{
    if (!quitting())
        runMessage(QStringLiteral("BCKP_UPDATE_UPDATE"), QStringLiteral("QT_SYNC_ERROR_CONNECT"));
}

void AbstractAppController::executeUpdate()
{
    if (!m_services.isNull())
        m_services->executeUpdate(true);
}

} // namespace controller
} // namespace qx
