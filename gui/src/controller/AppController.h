#pragma once
// The application controller of the backup editions: after the engine
// started, the set-up window (no backup configuration on the drive yet) or
// the login window; then the main window; the change of profile; the
// default profile opened when the drive's backup button is pushed, with
// the password dialog of an encrypted one. Its windows come from AppWindows.
//
// Start: the application engine started (queued): nothing more with
// --moveto; the interface language; the quit checks (a failure quits); the
// tray, shown unless the action is --stop, --reset, --quickstop or
// --changepassword; in the backup product line the profile manager follows
// the backup engine's start; the update check "FIRSTINSTALL"; the button
// listener when the edition has the button. The online provider announced:
// the pending update question, then the backup engine set up and started
// once per process (--reset quits instead). The backup engine started
// (queued): the after-set-up checks (--reset, --changepassword end the
// road), then the login window when a configuration exists under the
// install path, else the set-up window.
//
// Windows (window state 1 login, 2 main, 3 set-up): opening the current one
// again only shows it. The login window asks the agreement first when the
// accepted licence is older than the program (rejected: the quit); a
// silent login (a profile named on the command line) keeps it hidden, the
// tray's show entry offering it. The set-up window stops the engine-start
// and button connections; the main window stops the button connection and
// clears the command-line login options. Each opening rebuilds the tray
// menu: login 16, 15, 0, 11; set-up 16, 0, 11; main 16, 14, 0, 11. A closed
// window is released from the event loop (it may be closing from inside its
// own signal). A flow window the factory does not give (no set-up or main
// window, no login window) shows "QT_SYNC_GENERIC_ERROR" and quits in order.
//
// Transitions: login done or set-up done -> main window (told whether it
// follows the set-up); new profile or an empty list -> set-up; change of
// profile -> the active window closed, profiles listed, the login window,
// or the tray's notice that no profile is available here and the login
// window; signal_displayMainWindowTab(tab) -> the main window on that tab
// (connected once). The backup button during the login: the default
// profile opened (force-backup flag set), after its password for an
// encrypted one: a wrong one (kind 51) keeps the dialog with its
// bad-password line, cancelling returns to the login window, the load
// (kind 8) releases it. Once the engine answered an open (kind 8 or 51) the
// command-line passwords are wiped. Leaving: the login or main window
// closed, the set-up window closed (queued), the tray's exit.
//
// Threads: the GUI thread only.

#include "controller/AbstractAppController.h"
#include "model/ProfileModel.h"

#include <QSharedPointer>

#include <functional>

class QDialog;
class QWidget;

namespace qx {
namespace view {
class EulaDialog;
}

namespace controller {

class AppController : public AbstractAppController {
    Q_OBJECT

  public:
    AppController();
    ~AppController() override;

    // The window of the current state, or null.
    QWidget* getActiveWindow() const;
    // The active window exists and is shown.
    bool isVisibleState() const;
    void setLocalLanguage();

    QWidget* loginWindow() const { return m_loginWindow.data(); }
    QWidget* mainWindow() const { return m_mainWindow.data(); }
    QWidget* setupWindow() const { return m_setupWindow.data(); }
    QDialog* passwordDialog() const { return m_passwordDialog.dialog.data(); }
    view::EulaDialog* agreementDialog() const { return m_agreement; }

    virtual void start();
    virtual void openLogin(bool flag);
    virtual void closeLogin();
    virtual void openMainScreen(bool hidden);
    virtual void closeMainScreen();
    virtual void openSetup();
    virtual void closeSetup();
    virtual void openNoMansLand();
    virtual void closeNoMansLand();
    virtual void closeActiveWindow();
    virtual void processAvailableProfile(model::profile_list_t list, bool openDefault);
    virtual void protocolChief(model::profile_list_t list, bool openDefault);

  signals:
    void signal_mainWindowTabWanted(int pTab);

  public slots:
    void slot_rescanDevice();
    virtual void slot_setupDone();
    virtual void slot_onLoginClose();
    virtual void slot_loginDone();
    virtual void slot_changeProfile();
    virtual void slot_newProfile();
    virtual void slot_onMainScreenClose();
    virtual void slot_showHide();

  protected slots:
    void slot_engineAppStarted() override;
    void slot_engineStarted() override;
    void slot_startEngineBackup() override;
    virtual void slot_profileListEmpty();
    void slot_processRequestResult(qx::core::lastRequestType_t kind, qx::core::RequestResult result) override;
    void openAskPasswordDialog(const QString& profileName, const QString& profileHint) override;
    void openAskPasswordDialogBadPwd(const QString& profileName) override;
    void slot_passwordCanceled() override;
    void slot_passwordEntered(const QString& login, const QString& password) override;
    virtual void slot_availableProfileList(qx::model::profile_list_t list, bool flag);
    virtual void slot_onMainScreenAutoHide();
    virtual void slot_onSetupAutoHide();
    void slot_quitApplication();
    void slot_openDefaultProfile();
    void slot_displayMainWindowTab(int tab);

  private:
    // Without the window the road cannot go on: the message, then the quit.
    void missingWindow();
    bool makePasswordDialog(const QString& profileName);
    void releasePasswordDialog();
    // The password dialog shown, made when absent; its profile line set
    // when a hint is given.
    void askPassword(const QString& profileName, const QString* hint, bool bad);
    void setTrayMenu(const QList<int>& actions);
    void disconnectTray();
    void forgetCommandLinePasswords();

    QSharedPointer<QWidget> m_setupWindow;
    QSharedPointer<QWidget> m_loginWindow;
    QSharedPointer<QWidget> m_mainWindow;
    struct {
        QSharedPointer<QDialog> dialog;
        std::function<void(const QString&, const QString&)> setProfileManager;
        std::function<void(bool)> setBadPassword;
    } m_passwordDialog;
    std::function<bool()> m_loginSilent;
    bool m_engineStarted = false;
    bool m_fromSetup = false;
    bool m_installerSkipped = false;
};

} // namespace controller
} // namespace qx
