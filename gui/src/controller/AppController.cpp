/*
 * Drives the program from engine start to quit by showing one of three windows at a time: login,
 * main or set-up. The engine's start leads to login when a configuration is found and to set-up
 * otherwise; the windows' signals then move the flow on, and m_windowState records which window
 * was opened last. Each open function builds its window through AppWindows, wires it by signature
 * because it is known only as a QWidget, and rebuilds the tray menu for it. An encrypted default
 * profile takes a side path through a password dialog whose outcome arrives in
 * slot_processRequestResult. Most steps do nothing once quitting() is true, since a quit can begin
 * while a window is being made.
 */
#include "controller/AppController.h"

#include "branding/IBranding.h"
#include "controller/AppWindows.h"
#include "controller/FlowDialogs.h"
#include "core/AppActionController.h"
#include "core/EulaVerification.h"
#include "core/IActionController.h"
#include "core/InstallPathSingleton.h"
#include "core/QxApplication.h"
#include "model/AbstractProfileManager.h"
#include "model/EventLoggerModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "view/frame/MessageDialog.h"
#include "view/tray/SysTray.h"

#include <QDialog>
#include <QScopedPointer>
#include <QWidget>

namespace qx {
namespace controller {

namespace {

// Hides, cuts the window's signals to the controller and releases it.
void closeWindow(QSharedPointer<QWidget>& window, QObject* controller)
{
    if (window.isNull())
        return;
    // Hidden first, so the window leaves the screen at once even if its release comes later.
    window->hide();
    QObject::disconnect(window.data(), nullptr, controller, nullptr);
    QSharedPointer<QWidget> kept;
    // The member is emptied before the window is handed on, so code that tests it from here on
    // finds no window, while the local reference keeps the object alive.
    kept.swap(window);
    AbstractAppController::releaseFromEventLoop(kept);
}

// Shown, raised and brought back from the task bar.
void bringForward(QWidget* window)
{
    window->show();
    window->raise();
    // showNormal() is kept for a minimized window; called on a maximized one it would shrink it.
    if (window->isMinimized())
        window->showNormal();
}

void wipe(QString& secret)
{
    // fill() keeps the length and overwrites each character; clear() alone would drop the buffer
    // with its text still in it. QString is implicitly shared, so a caller must first let go of
    // other copies, or only a detached copy is overwritten.
    secret.fill(QChar(0));
    secret.clear();
}

} // namespace

AppController::AppController() = default;

AppController::~AppController()
{
    if (!m_setupWindow.isNull())
        m_setupWindow->hide();
    if (!m_tray.isNull())
        m_tray->hide();
    // The references are dropped in a fixed order, the password dialog before the windows, instead
    // of being left to the order of the member declarations.
    m_passwordDialog.dialog.clear();
    m_mainWindow.clear();
    m_loginWindow.clear();
    m_setupWindow.clear();
}

QWidget* AppController::getActiveWindow() const
{
    // 1 is login, 2 is main, 3 is set-up. Closing a window does not reset the state, so the
    // pointer returned can be null in any state and callers must test it.
    switch (m_windowState) {
    case 1:
        return m_loginWindow.data();
    case 2:
        return m_mainWindow.data();
    case 3:
        return m_setupWindow.data();
    default:
        return nullptr;
    }
}

bool AppController::isVisibleState() const
{
    QWidget* window = getActiveWindow();
    return window != nullptr && window->isVisible();
}

// --- The start of the flow.

void AppController::setLocalLanguage()
{
    // The language is set before the signal, so that listeners that fetch their texts again find
    // the new one.
    if (!m_services.isNull())
        m_services->setLanguage(getLocalLanguage());
    emit signal_languageChanged();
}

void AppController::slot_engineAppStarted()
{
    const int action = core::QxApplication::commandLine.getAction();
    if (quitting() || action == parser::CommandLineParser::ACTION_MOVETO)
        return;
    setLocalLanguage();
    // This check comes before the tray is built, so a run that ends here shows no icon.
    if (checkCommonQuit()) {
        slot_quitApplication();
        return;
    }
    buildSystray();
    // For these four actions the tray object exists but stays hidden; the later code can use it
    // without a special case.
    if (!m_tray.isNull())
        m_tray->setVisible(action != parser::CommandLineParser::ACTION_STOP &&
                           action != parser::CommandLineParser::ACTION_RESET &&
                           action != parser::CommandLineParser::ACTION_QUICKSTOP &&
                           action != parser::CommandLineParser::ACTION_CHANGEPASSWORD);
    if (!m_edition.isNull() && m_edition->getProductLine() == branding::IBranding::PRODUCT_LINE_BACKUP) {
        const QSharedPointer<model::AbstractProfileManager> manager = model::ModelLazyFactory::getProfileManager();
        // The unique connection keeps a second run of this slot from making the profile manager
        // hear each engine start twice.
        if (!m_actions.isNull() && !manager.isNull())
            connect(m_actions.data(), &core::IActionController::signal_engineStarted, manager.data(),
                    &model::AbstractProfileManager::slot_engineStarted, Qt::UniqueConnection);
    }
    checkForFirstInstallUpdate();
    if (!m_edition.isNull() && m_edition->isBackupButtonSupported() && !m_services.isNull())
        m_services->startButtonListener(core::InstallPathSingleton::getSerial());
}

void AppController::slot_startEngineBackup()
{
    AbstractAppController::slot_startEngineBackup();
    // The base class's part runs each time, but the engine is started only when setUpEngineOnce()
    // answers true.
    if (setUpEngineOnce())
        start();
}

void AppController::start()
{
    // A requested reset ends the program before the engine is started.
    if (resetRequested()) {
        slot_quitApplication();
        return;
    }
    if (!m_actions.isNull())
        m_actions->startEngine();
}

void AppController::slot_engineStarted()
{
    if (quitting())
        return;
    // Set before the quit checks below; openSetup() passes it on to the set-up window.
    m_engineStarted = true;
    if (checkCommonQuitAfterSetup()) {
        // A password change in progress quits once its result came.
        if (!isWaitingForPasswordChange())
            slot_quitApplication();
        return;
    }
    // Without an action controller no configuration can be looked up, and the flow goes to set-up.
    if (!m_actions.isNull() && m_actions->isConfigFound(core::InstallPathSingleton::getInstallPath()))
        openLogin(false);
    else
        openSetup();
}

// --- The windows.

void AppController::missingWindow()
{
    // The splash goes first because the message is modal: anything after it waits until the user
    // has answered. The program then quits, as it has no window to go on with.
    closeSplash();
    QScopedPointer<view::MessageDialog> message(
        FlowDialogs::makeMessage(view::QxWindow::Error, QStringLiteral("QT_SYNC_GENERIC_ERROR"), true));
    runModal(message.data());
    slot_quitApplication();
}

void AppController::disconnectTray()
{
    if (m_tray.isNull())
        return;
    // Each open function calls this before setTrayMenu(), which connects without a uniqueness
    // check. If an old connection stayed, one click on show/hide would run slot_showHide twice and
    // leave the window as it was.
    disconnect(m_tray.data(), nullptr, this, nullptr);
    if (!m_mainWindow.isNull())
        disconnect(m_tray.data(), nullptr, m_mainWindow.data(), nullptr);
}

void AppController::setTrayMenu(const QList<int>& actions)
{
    if (m_tray.isNull())
        return;
    QList<view::action_t> menu;
    for (int action : actions)
        menu << view::action_t(action);
    m_tray->setMenu(menu, false);
    view::SysTray* tray = m_tray.data();
    connect(tray, &view::SysTray::signal_showHide, this, &AppController::slot_showHide);
    connect(tray, &view::SysTray::signal_quitApplication, this, &AppController::slot_quitApplication);
}

void AppController::openLogin(bool flag)
{
    // A set m_agreement also stops the call, so a second request cannot open the login window or
    // ask again meanwhile.
    if (quitting() || m_agreement != nullptr)
        return;
    // An open login window is only brought forward; the flag has no effect then.
    if (m_windowState == 1 && !m_loginWindow.isNull()) {
        bringForward(m_loginWindow.data());
        return;
    }
    closeSplash();
    // Asked before the window is made, so a refusal quits without the login window ever appearing.
    if (!askAgreement()) {
        slot_quitApplication();
        return;
    }
    closeLogin();
    const AppWindows::LoginWindow made = AppWindows::makeLoginWindow(flag);
    if (made.window.isNull()) {
        missingWindow();
        return;
    }
    m_loginWindow = made.window;
    // Taken before the window is shown; it is called below to decide whether the window appears at
    // all.
    m_loginSilent = made.isSilentMode;
    m_windowState = 1;

    QWidget* w = m_loginWindow.data();
    connectBySignature(w, "signal_windowClosed()", this, "slot_onLoginClose()");
    connectBySignature(w, "signal_newProfile()", this, "slot_newProfile()");
    connectBySignature(w, "signal_profileListEmpty()", this, "slot_profileListEmpty()");
    connectBySignature(w, "signal_loginDone()", this, "slot_loginDone()");
    connectBySignature(w, "signal_displayMainWindowTab(int)", this, "slot_displayMainWindowTab(int)");
    // The button opens the default profile only from the login stage: openSetup() and
    // openMainScreen() cut this connection. It is unique because login can be opened again without
    // passing through either.
    if (!m_services.isNull())
        connect(m_services.data(), &core::AppActionController::signal_driveBackupButtonPushed, this,
                &AppController::slot_openDefaultProfile, Qt::UniqueConnection);
    connectBySignature(w, "signal_enableSysTray()", this, "slot_enableSysTray()");
    connectBySignature(w, "signal_disableSysTray()", this, "slot_disableSysTray()");

    // A command-line profile that could not be opened quits while the
    // window is made.
    if (quitting())
        return;
    // An empty function counts as not silent, so the window is shown unless silence is positively
    // reported.
    const bool silent = m_loginSilent && m_loginSilent();
    if (!silent) {
        w->setVisible(true);
        w->raise();
    }
    if (!m_tray.isNull())
        m_tray->setActiveWinwdowVisible(!silent);
    disconnectTray();
    setTrayMenu({view::ACTION_SHOW_HIDE, view::ACTION_NEW_PROFILE, view::ACTION_SEPARATOR, view::ACTION_QUIT});
    if (!m_tray.isNull())
        connect(m_tray.data(), &view::SysTray::signal_newProfile, this, &AppController::slot_newProfile);
}

void AppController::closeLogin()
{
    closeWindow(m_loginWindow, this);
    m_loginSilent = nullptr;
}

void AppController::openSetup()
{
    if (quitting())
        return;
    if (!m_eula.isNull())
        m_eula->setEulaVersion(*core::QxApplication::getVersionNumber());
    if (m_windowState == 3 && !m_setupWindow.isNull()) {
        bringForward(m_setupWindow.data());
        return;
    }
    // While set-up is open, an engine start must not run slot_engineStarted, which could open the
    // login window beside it.
    if (!m_actions.isNull())
        disconnect(m_actions.data(), &core::IActionController::signal_engineStarted, this, nullptr);
    if (!m_services.isNull())
        disconnect(m_services.data(), &core::AppActionController::signal_driveBackupButtonPushed, this,
                   &AppController::slot_openDefaultProfile);
    disconnectTray();

    // Kept in a member as well as passed on: either a root drive install path or the command-line
    // switch skips the installer.
    m_installerSkipped = core::InstallPathSingleton::isRootDrive() || core::QxApplication::commandLine.isSkipInstaller();
    closeSetup();
    m_setupWindow = AppWindows::makeSetupWindow(m_installerSkipped, m_engineStarted, false);
    if (m_setupWindow.isNull()) {
        missingWindow();
        return;
    }
    m_windowState = 3;
    QWidget* w = m_setupWindow.data();
    // Queued, so the quit runs after the window has finished handling its own close.
    connectBySignature(w, "signal_windowClosed()", this, "slot_quitApplication()", Qt::QueuedConnection);
    connectBySignature(w, "signal_hideSystemTray()", this, "slot_onSetupAutoHide()");
    connectBySignature(w, "signal_setupDone()", this, "slot_setupDone()");
    connectBySignature(w, "signal_languageChanged()", this, "signal_languageChanged()");

    w->show();
    w->raise();
    if (!m_tray.isNull())
        m_tray->setActiveWinwdowVisible(true);
    setTrayMenu({view::ACTION_SHOW_HIDE, view::ACTION_SEPARATOR, view::ACTION_QUIT});
    // Closed only now that the set-up window is up, so there is no gap with nothing on screen.
    // openLogin() closes it earlier because the agreement may have to be asked first.
    closeSplash();
}

void AppController::closeSetup()
{
    closeWindow(m_setupWindow, this);
}

void AppController::openMainScreen(bool hidden)
{
    if (quitting())
        return;
    // An already open main window is shown even when hidden is true.
    if (m_windowState == 2 && !m_mainWindow.isNull()) {
        m_mainWindow->show();
        if (m_mainWindow->isMinimized())
            m_mainWindow->showNormal();
        return;
    }
    if (!m_services.isNull())
        disconnect(m_services.data(), &core::AppActionController::signal_driveBackupButtonPushed, this,
                   &AppController::slot_openDefaultProfile);
    disconnectTray();
    // Only the window is replaced here; the typed password and the event logs are cleared by
    // closeMainScreen(), not on this path.
    closeWindow(m_mainWindow, this);
    m_mainWindow = AppWindows::makeMainWindow(m_fromSetup);
    if (m_mainWindow.isNull()) {
        missingWindow();
        return;
    }
    m_windowState = 2;
    QWidget* w = m_mainWindow.data();
    connectBySignature(w, "signal_windowClosed()", this, "slot_onMainScreenClose()", Qt::QueuedConnection);
    connectBySignature(w, "signal_hideSystemTray()", this, "slot_onMainScreenAutoHide()");
    connectBySignature(w, "signal_changeProfile()", this, "slot_changeProfile()");

    // With the main window made, the command line's login has served its purpose. Resetting it and
    // wiping its passwords keeps a later change of profile from using them again.
    core::QxApplication::commandLine.resetLoginPolicy();
    forgetCommandLinePasswords();

    if (!hidden)
        w->setVisible(true);
    if (!m_tray.isNull())
        m_tray->setActiveWinwdowVisible(!hidden);
    setTrayMenu({view::ACTION_SHOW_HIDE, view::ACTION_CHANGE_PROFILE, view::ACTION_SEPARATOR, view::ACTION_QUIT});
    // The tray entry goes to the window's own slot. This controller changes the profile when the
    // window emits signal_changeProfile.
    if (!m_tray.isNull())
        connectBySignature(m_tray.data(), "signal_changeProfile()", w, "slot_actionChangeProfile()");
    connectBySignature(w, "signal_enableSysTray()", this, "slot_enableSysTray()");
    connectBySignature(w, "signal_disableSysTray()", this, "slot_disableSysTray()");
    closeSplash();
}

void AppController::closeMainScreen()
{
    const QSharedPointer<model::LoginProfileModel> login = model::ModelLazyFactory::getLoginProfileModel();
    if (!login.isNull()) {
        QString typed = login->getTypedPassword();
        // The model lets go of the password before the wipe. While it still shared the string,
        // wipe() would detach and overwrite only the local copy.
        login->setTypedPassword(QString());
        wipe(typed);
    }
    const QSharedPointer<model::EventLoggerModel> local = model::ModelLazyFactory::getLocalEventLoggerModel();
    if (!local.isNull())
        local->clear();
    const QSharedPointer<model::EventLoggerModel> online = model::ModelLazyFactory::getOnlineEventLoggerModel();
    if (!online.isNull())
        online->clear();
    if (!m_tray.isNull() && !m_mainWindow.isNull())
        disconnect(m_tray.data(), nullptr, m_mainWindow.data(), nullptr);
    // Cuts every receiver of the tab signal, so the next main window starts with no connection
    // left from this one.
    disconnect(this, &AppController::signal_mainWindowTabWanted, nullptr, nullptr);
    closeWindow(m_mainWindow, this);
}

void AppController::closeActiveWindow()
{
    switch (m_windowState) {
    case 1:
        closeLogin();
        break;
    case 2:
        closeMainScreen();
        break;
    case 3:
        closeSetup();
        break;
    default:
        break;
    }
}

// Nothing of the set-up window's kind to show: the tray says no profile is
// available here and the login window stays the way to go on, rather than
// the program running without a window.
void AppController::openNoMansLand()
{
    if (!m_tray.isNull())
        m_tray->showNoMansLandMessage();
    openLogin(false);
}

// Nothing to undo: openNoMansLand() leaves a tray message and the ordinary login window, which
// closeLogin() handles.
void AppController::closeNoMansLand() {}

// --- Transitions.

void AppController::slot_loginDone()
{
    if (quitting())
        return;
    closeLogin();
    // Must be set before openMainScreen(), which passes it to the window it makes.
    m_fromSetup = false;
    openMainScreen(false);
}

void AppController::slot_setupDone()
{
    if (quitting())
        return;
    closeSetup();
    m_fromSetup = true;
    openMainScreen(false);
}

void AppController::slot_newProfile()
{
    if (quitting())
        return;
    closeLogin();
    openSetup();
}

void AppController::slot_profileListEmpty()
{
    slot_newProfile();
}

void AppController::slot_changeProfile()
{
    if (quitting())
        return;
    // The window is closed before the profiles are listed, so the old profile's password and logs
    // are gone before another can be chosen.
    closeActiveWindow();
    model::profile_list_t list;
    if (!m_actions.isNull())
        m_actions->listProfiles(list);
    // With false an available default profile is not opened by itself; the user gets the login
    // window to choose.
    protocolChief(list, false);
}

void AppController::protocolChief(model::profile_list_t list, bool openDefault)
{
    if (model::AbstractProfileManager::hasAvailableProfile(list))
        processAvailableProfile(list, openDefault);
    else
        openNoMansLand();
}

void AppController::processAvailableProfile(model::profile_list_t list, bool openDefault)
{
    const QSharedPointer<model::ProfileModel> profile = model::AbstractProfileManager::getDefaultProfileModel(list);
    // The login window is the fallback when opening directly is not wanted or not possible: no
    // default profile, one that is not available, or no action controller.
    if (!openDefault || profile.isNull() || !profile->isAvailable() || m_actions.isNull()) {
        openLogin(false);
        return;
    }
    // Stored before the password is asked for, because a wrong password makes
    // slot_processRequestResult read the profile name back from here.
    model::ModelLazyFactory::getLoginProfileModel()->setProfile(profile);
    if (profile->isEncrypted()) {
        // Hidden, not closed: slot_passwordCanceled() shows the same window again.
        if (!m_loginWindow.isNull())
            m_loginWindow->hide();
        openAskPasswordDialog(profile->getProfileName(), profile->getProfileHint());
        return;
    }
    m_actions->setCurrentProfile(profile->getProfileName(), QString());
}

void AppController::slot_openDefaultProfile()
{
    if (quitting())
        return;
    model::profile_list_t list;
    if (!m_actions.isNull())
        m_actions->listProfiles(list);
    core::QxApplication::commandLine.overrideForceBackupPolicy();
    // Unlike protocolChief(), this path does not test for an available profile first; without one
    // it ends at the login window.
    processAvailableProfile(list, true);
}

void AppController::slot_displayMainWindowTab(int tab)
{
    slot_loginDone();
    if (m_mainWindow.isNull())
        return;
    // The tab is asked for by signal because the window is known only as a QWidget. If the main
    // window was already open it is the same object, and the unique connection keeps the request
    // from arriving twice.
    connectBySignature(this, "signal_mainWindowTabWanted(int)", m_mainWindow.data(), "slot_displayMainWindowTab(int)",
                       Qt::UniqueConnection);
    emit signal_mainWindowTabWanted(tab);
}

void AppController::slot_showHide()
{
    QWidget* window = getActiveWindow();
    if (window == nullptr)
        return;
    // Qt counts a minimized window as visible, so the first click hides it and the next one shows
    // it.
    const bool visible = !window->isVisible();
    window->setVisible(visible);
    if (!m_tray.isNull())
        m_tray->setActiveWinwdowVisible(visible);
}

void AppController::slot_onSetupAutoHide()
{
    if (!m_tray.isNull())
        m_tray->showHiddenMessage();
}

void AppController::slot_onMainScreenAutoHide()
{
    if (!m_tray.isNull())
        m_tray->showHiddenMessage();
}

void AppController::slot_onLoginClose()
{
    slot_quitApplication();
}

void AppController::slot_onMainScreenClose()
{
    slot_quitApplication();
}

void AppController::slot_quitApplication()
{
    // Several paths can ask for the end, such as a closed window and a refused agreement; the test
    // lets only the first start it.
    if (!quitting())
        core::QxApplication::quit(false);
}

void AppController::slot_rescanDevice()
{
    if (!m_actions.isNull())
        m_actions->rescanDevice();
}

// The list is not needed here: the functions that use one fetch it themselves through
// listProfiles().
void AppController::slot_availableProfileList(model::profile_list_t, bool) {}

// --- The password of an encrypted default profile.

bool AppController::makePasswordDialog(const QString& profileName)
{
    // An open dialog is used again with its connections. The name given is then ignored here and
    // reaches the dialog through setProfileManager.
    if (!m_passwordDialog.dialog.isNull())
        return true;
    AppWindows::PasswordDialog made = AppWindows::makePasswordDialog(profileName);
    if (made.dialog.isNull())
        return false;
    m_passwordDialog.dialog = made.dialog;
    m_passwordDialog.setProfileManager = made.setProfileManager;
    m_passwordDialog.setBadPassword = made.setBadPassword;
    QDialog* d = m_passwordDialog.dialog.data();
    connectBySignature(d, "signal_login(QString,QString)", this, "slot_passwordEntered(QString,QString)");
    // QDialog emits rejected for Escape and for the close button too, so each way out counts as a
    // cancel.
    connect(d, &QDialog::rejected, this, &AppController::slot_passwordCanceled);
    return true;
}

void AppController::openAskPasswordDialog(const QString& profileName, const QString& profileHint)
{
    askPassword(profileName, &profileHint, false);
}

void AppController::openAskPasswordDialogBadPwd(const QString& profileName)
{
    askPassword(profileName, nullptr, true);
}

void AppController::askPassword(const QString& profileName, const QString* hint, bool bad)
{
    // No dialog to ask with: as if it had been cancelled.
    if (!makePasswordDialog(profileName)) {
        slot_passwordCanceled();
        return;
    }
    // A null hint marks the retry after a wrong password: the dialog keeps the name and hint it
    // already shows.
    if (hint != nullptr && m_passwordDialog.setProfileManager)
        m_passwordDialog.setProfileManager(profileName, *hint);
    // Also called with false, so the mark of an earlier failure goes when the dialog is asked
    // afresh.
    if (m_passwordDialog.setBadPassword)
        m_passwordDialog.setBadPassword(bad);
    QDialog* d = m_passwordDialog.dialog.data();
    // show() returns at once; the answer comes later through slot_passwordEntered or
    // slot_passwordCanceled.
    d->show();
    d->raise();
    d->activateWindow();
}

void AppController::slot_passwordEntered(const QString& login, const QString& password)
{
    if (!m_actions.isNull() && !quitting())
        m_actions->setCurrentProfile(login, password);
}

void AppController::releasePasswordDialog()
{
    if (m_passwordDialog.dialog.isNull())
        return;
    QDialog* d = m_passwordDialog.dialog.data();
    // Cut before hiding, so nothing the dialog emits on its way out is taken for a cancel.
    disconnect(d, nullptr, this, nullptr);
    d->hide();
    releaseFromEventLoop(m_passwordDialog.dialog);
    m_passwordDialog.dialog.clear();
    // The two functions belong to the dialog just released; emptied, they cannot be called for it.
    m_passwordDialog.setProfileManager = nullptr;
    m_passwordDialog.setBadPassword = nullptr;
}

void AppController::slot_passwordCanceled()
{
    releasePasswordDialog();
    // Brings back the login window hidden by processAvailableProfile(). If none exists, nothing is
    // shown here.
    if (!m_loginWindow.isNull())
        m_loginWindow->show();
    core::QxApplication::commandLine.resetLoginPolicy();
}

void AppController::forgetCommandLinePasswords()
{
    if (m_loginPolicy == nullptr)
        return;
    wipe(m_loginPolicy->password);
    wipe(m_loginPolicy->newPassword);
}

void AppController::slot_processRequestResult(core::lastRequestType_t kind, core::RequestResult)
{
    if (kind == core::REQ_WRONG_PASSWORD) {
        forgetCommandLinePasswords();
        // The dialog is asked again only if it is open. A wrong password from elsewhere, such as
        // the command line, just has the stored passwords wiped.
        if (!m_passwordDialog.dialog.isNull()) {
            const QSharedPointer<model::ProfileModel> profile =
                model::ModelLazyFactory::getLoginProfileModel()->getProfile();
            openAskPasswordDialogBadPwd(profile.isNull() ? QString() : profile->getProfileName());
        }
    } else if (kind == core::REQ_PROFILE_LOADED) {
        // The password was accepted, so the stored copies and the dialog are no longer needed.
        // Moving on to the main window is left to slot_loginDone.
        forgetCommandLinePasswords();
        releasePasswordDialog();
    }
}

} // namespace controller
} // namespace qx
