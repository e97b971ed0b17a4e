#pragma once
// The backup editions' flow windows, as the application controller
// (AppController) gets them: one place where an edition's windows are
// plugged in.
//
//   makeLoginWindow(flag): the login window, made without parent; it makes
//     its own LoginController and initializes it with `flag`. The window
//     may declare signal_windowClosed(), signal_newProfile(),
//     signal_profileListEmpty(), signal_loginDone(),
//     signal_displayMainWindowTab(int), signal_enableSysTray() and
//     signal_disableSysTray(); isSilentMode answers whether a profile named
//     on the command line is being opened without the window.
//   makePasswordDialog(profileName): the password dialog of an encrypted
//     default profile, made without parent. It may declare
//     signal_login(QString,QString) (profile name, typed password); a close
//     rejects it. setProfileManager(name, hint) and setBadPassword(flag) set
//     its lines.
//   makeSetupWindow(installerSkipped, engineStarted, flag): the first-run
//     window; it may declare signal_windowClosed(), signal_hideSystemTray(),
//     signal_setupDone() and signal_languageChanged(). By default the
//     program's window factory's (view::WindowFactory::createSetupDialog).
//   makeMainWindow(fromSetup): the main window; it may declare
//     signal_windowClosed(), signal_hideSystemTray(), signal_changeProfile(),
//     signal_enableSysTray(), signal_disableSysTray() and the slots
//     slot_actionChangeProfile() and slot_displayMainWindowTab(int). By
//     default the program's window factory's
//     (view::WindowFactory::createMainWindow).
//
// Until the backup editions' login views register their makers, there is
// no login window and no password dialog (empty records). A maker set to
// null brings the default back. The controller reaches the windows through
// the signals and slots above, by signature; what a window does not declare
// stays unconnected.
//
// Threads: the GUI thread only.

#include <QSharedPointer>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace qx {
namespace controller {

class AppWindows {
  public:
    struct LoginWindow {
        QSharedPointer<QWidget> window;
        std::function<bool()> isSilentMode;
    };
    struct PasswordDialog {
        QSharedPointer<QDialog> dialog;
        std::function<void(const QString& profileName, const QString& hint)> setProfileManager;
        std::function<void(bool bad)> setBadPassword;
    };

    typedef std::function<LoginWindow(bool flag)> LoginWindowMaker;
    typedef std::function<PasswordDialog(const QString& profileName)> PasswordDialogMaker;
    typedef std::function<QSharedPointer<QWidget>(bool installerSkipped, bool engineStarted, bool flag)>
        SetupWindowMaker;
    typedef std::function<QSharedPointer<QWidget>(bool fromSetup)> MainWindowMaker;

    static LoginWindow makeLoginWindow(bool flag);
    static PasswordDialog makePasswordDialog(const QString& profileName);
    static QSharedPointer<QWidget> makeSetupWindow(bool installerSkipped, bool engineStarted, bool flag);
    static QSharedPointer<QWidget> makeMainWindow(bool fromSetup);

    static void setLoginWindowMaker(LoginWindowMaker maker);
    static void setPasswordDialogMaker(PasswordDialogMaker maker);
    static void setSetupWindowMaker(SetupWindowMaker maker);
    static void setMainWindowMaker(MainWindowMaker maker);

  private:
    AppWindows() = delete;
};

} // namespace controller
} // namespace qx
