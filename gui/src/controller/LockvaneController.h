#pragma once
// The application controller of the vault edition: the road from the
// engine's start to the vault's main window, and the program's quit.
//
// 1. The application engine started: nothing more with --moveto; the
//    interface language (getLocalLanguage); the quit checks (a failure
//    quits); the tray, shown unless the action is --stop, --reset,
//    --quickstop or --changepassword; the profile manager follows the
//    backup engine's start; the update check "FIRSTINSTALL".
// 2. The online provider announced: the pending update question; the
//    backup engine set up with the provider and started (--reset quits
//    instead of starting it). Once per process: a later announcement (a
//    first update check without network sends two) starts nothing again.
// 3. The backup engine started (once): the after-set-up checks (--reset,
//    --changepassword end the road); the splash closed; the login window.
// 4. The login window (WindowFactory; its close quits, its signal_loginDone
//    opens the main window). When a configuration exists under the install
//    path and the accepted licence version is lower than the program's
//    (QVersionNumber order; "0", "" and unreadable versions are lowest) the
//    agreement (EulaDialog) runs first, the tray disabled: rejected, the
//    program quits and "eula.xml" stays as it was; accepted, or not needed,
//    the program's version is stored. A login window asked for while the
//    agreement is open is made but neither asks nor shows.
// 5. A vault opened: the main window (WindowFactory, told whether a vault
//    was created in this run: any profile-creation result); without one the
//    login window stays. Otherwise the login window is released (later,
//    never inside its own signal), the tray menu becomes show or hide,
//    notifications, proxy settings, exit, and the main window's hide and
//    show are announced in the tray: entry 16 relabelled; a hiding to be
//    announced, once the window is really hidden, shows "QT_QJ_VAULT_LOCKED"
//    where the tray shows messages. With no tray host at that moment the
//    main window's show road (password first) is queued instead, and a
//    hidden vault whose password entry was cancelled quits the program, as
//    nothing could bring it back.
//    When the open vault's catalogue holds folders that do not reach its
//    root (the bridge's takeFolderDamage), the message that says so
//    (DamageMessages::makeFolderMessage) shows once the main window is
//    there, from the event loop: once per opening that reported it.
// A backup engine that fails to start (a result of kind 1 with an error)
// shows the fatal message and quits in order. The program quits once,
// from any state: a flow window closed, the tray's exit, an unplugged
// device (without stopping the engine).
//
// Threads: the GUI thread only.

#include "controller/AbstractAppController.h"

#include <QSharedPointer>

class QWidget;

namespace qx {
namespace view {
class EulaDialog;
}

namespace controller {

class LockvaneController : public AbstractAppController {
    Q_OBJECT

  public:
    LockvaneController();
    ~LockvaneController() override;

    QWidget* loginWindow() const { return m_loginWindow.data(); }
    QWidget* mainWindow() const { return m_mainWindow.data(); }
    view::EulaDialog* agreementDialog() const { return m_eulaDialog; }
    bool isVaultCreated() const { return m_vaultCreated; }

    void setLocalLanguage();
    void openLogin();
    void closeLogin();
    void openMainScreen();

    // The menu the tray gets with the main window.
    static QList<int> mainMenu();

    // Tests: whether a tray host exists and shows messages (1 yes, 0 no,
    // -1 ask Qt).
    static void setTrayHostForTesting(int available, int messages);

  protected slots:
    void slot_engineAppStarted() override;
    void slot_engineStarted() override;
    void slot_startEngineBackup() override;
    void slot_processRequestResult(qx::core::lastRequestType_t kind, qx::core::RequestResult result) override;
    void slot_passwordCanceled() override;
    void slot_passwordEntered(const QString& login, const QString& password) override;
    virtual void slot_displaySystrayMessage(const QString& text);
    virtual void start();

  protected:
    void openAskPasswordDialog(const QString& profileName, const QString& profileHint) override;
    void openAskPasswordDialogBadPwd(const QString& profileName) override;

  private slots:
    void slot_quitApplication();
    void slot_loginDone();
    void slot_showHide(bool visible, bool announce);
    void slot_showFolderDamage();

  private:
    bool agreementAccepted();

    bool m_vaultCreated = false;
    QSharedPointer<QWidget> m_loginWindow;
    QSharedPointer<QWidget> m_mainWindow;
    view::EulaDialog* m_eulaDialog = nullptr;
    bool m_engineStartSeen = false;
    bool m_startFailed = false;
};

} // namespace controller
} // namespace qx
