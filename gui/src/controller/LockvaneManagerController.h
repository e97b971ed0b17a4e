#pragma once
// The application controller of the backup-manager editions, one per
// process (getInstance; the instance held here is let go when the
// application is about to quit, so that its icons and tray never outlive
// the application object). No splash, no window: a tray icon whose colour
// tells the state (blue looking for the device, green the vault program
// found or launched, red its device unplugged), a menu of about, exit and
// pop-ups on or off, and pop-ups.
//
// Construction: the edition's style sheet alone (no small-font rule), the
// Cleanlooks style (Fusion where the plug-in is missing), the local
// language, no quit when the last window closes; the application services'
// installation found, device unplugged and end of scan reach it queued.
//
// The application engine started: the tray shown with its menu (7, 0, 11,
// 0, 13). Without a tray host it says so once on the standard error and
// goes on without an icon. Then, by the command line:
//   - --uninstall: when no other manager of this user runs, the engine
//     uninstalls the manager; otherwise the pop-up
//     "QT_MANAGER_CLOSE_BEFORE_UNINSTALL"; either way the program quits
//     5000 ms later and nothing else happens;
//   - another manager of this user runs: quit at once, before any scan;
//   - otherwise the engine scans the plugged devices (not with
//     --no-autoscan) and the icon turns blue.
// "Another manager runs" is told by a per-user lock file named after the
// application in the private temporary folder, held by the running one.
//
// A vault program found (the first notice while none is handled; later
// ones are ignored until it was launched): green icon, the pop-up
// "QT_QJ_VAULT_ACCESSIBLE", and the backup engine started on the folder
// that holds it, once the first end of scan has come (both orders start it
// once). The backup engine started: when automatic update is on and this
// computer's default profile on the device reads with a version newer than
// the program's (QVersionNumber order), and the program's "Contents/MacOS"
// holds exactly one entry, the engine is handed the update of the installed
// manager (<install path>/<application name>) from that entry; otherwise
// the backup engine is stopped and torn down and the vault program started
// (none when a process of its name runs), detached, with the argument
// vector "--launch-by-manager" (no shell) in its folder.
// A found program is used only when its bundle is a real folder (no link on
// the way) on the engine's drive that holds it, on that drive's own file
// system, and its executable (PathTool) is a regular file, not a link,
// inside it. A refused program, a start that fails (no execute permission,
// a drive mounted noexec) and a backup engine that fails to start show the
// failure pop-up "QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED" and end the handling,
// so that the next notice is handled.
// The device unplugged: red icon and "QT_MANAGER_DRIVE_UNPLUGGED_BALOON".
// About: the about box (version, no update button), modal. Exit: the about
// box hidden, the tray hidden, the program quits.
//
// Threads: the GUI thread only.

#include "controller/AbstractAppController.h"

#include <QIcon>
#include <QScopedPointer>
#include <QSharedPointer>
#include <QString>
#include <QTimer>

class QLockFile;

namespace qx {
namespace core {
class BackupActionController;
}
namespace view {
class AboutWidget;
}

namespace controller {

class LockvaneManagerController : public AbstractAppController {
    Q_OBJECT

  public:
    // The pop-up kinds of showBalloon.
    enum Balloon : int {
        BalloonCloseBeforeUninstall = 0,
        BalloonFailed = 1,
        BalloonLooking = 2,
        BalloonFound = 3,
        BalloonUnplugged = 4,
        BalloonLaunched = 5
    };

    static QSharedPointer<LockvaneManagerController> getInstance();
    ~LockvaneManagerController() override;

    void showBalloon(int kind);
    void launchLockvane();
    void initializeDefautlProfile();
    static bool isNewerVersion(const QString& current, const QString& other);
    void setLocalLanguage();

    // The menu the tray gets.
    static QList<int> managerMenu();

    QString vaultProgramPath() const { return vaultProgramPath_; }
    bool isHandlingInstallation() const { return handlingInstallation_; }
    bool isWaitingForScan() const { return waitingForScan_; }
    const QTimer& quitTimer() const { return quitTimer_; }
    view::AboutWidget* aboutBox() const { return aboutWidget_.data(); }
    // The executable of the found program, or the empty text when the
    // program may not be used.
    static QString usableExecutable(const QString& bundle);

    // Tests: the instance goes (as at the end of a run).
    static void releaseForTesting();

  protected slots:
    void slot_engineAppStarted() override;
    void slot_engineStarted() override;
    void slot_processRequestResult(qx::core::lastRequestType_t kind, qx::core::RequestResult result) override;
    void slot_passwordCanceled() override {}
    void slot_passwordEntered(const QString&, const QString&) override {}

  protected:
    void openAskPasswordDialog(const QString&, const QString&) override {}
    void openAskPasswordDialogBadPwd(const QString&) override {}

  private slots:
    void slot_actionQuit();
    void slot_actionAbout();
    void slot_installationFound(const QString& path);
    void slot_installDeviceUnplugged(const QString& text);
    void slot_startLockvane();
    void slot_quitApplication() {}

  private:
    LockvaneManagerController();
    // False when another manager of this user holds the lock.
    bool holdLock();
    void failed();

    QSharedPointer<core::BackupActionController> backupController_;
    QSharedPointer<view::AboutWidget> aboutWidget_;
    QTimer quitTimer_;
    QString vaultProgramPath_;
    QIcon greenIcon_;
    QIcon redIcon_;
    QIcon blueIcon_;
    bool hasDefaultProfile_ = false;
    QString managerDefaultProfile_;
    bool handlingInstallation_ = false;
    bool hasInstallation_ = false;
    bool waitingForScan_ = true;
    QScopedPointer<QLockFile> lock_;
};

} // namespace controller
} // namespace qx
