#pragma once
// The base of the editions' application controllers, the first flow
// controller of a run, one per process. It reacts to the engine's start-up
// events and leaves to its subclasses which window comes next.
//
// Construction: it connects, in this order, the application services'
// engine start (queued), online provider, update proposal, ready install,
// no update and unreachable update service to its slots; the backup
// actions' engine start and device (un)plugging (both queued) and request
// results; and the backup actions' internet connection to the online
// account controller. It reads the accepted licence version ("eula.xml" in
// the edition's data folder under the install path), sets the application's
// style sheet to the edition's (with "*{font-size: 8pt;}" appended when the
// primary screen's physical horizontal resolution is above 120 dots per
// inch, read through core::Screens so both sides can be checked offscreen)
// and, unless the edition is a backup-manager edition, shows the splash
// and paints it at once (the event loop does not run yet).
//
// The tray (buildSystray, once): the edition's icon, hidden until the
// subclass shows it; its exit entry reaches the subclass's
// slot_quitApplication(), found by signature (a subclass without one gets
// a warning, not a silent nothing), and signal_languageChanged relabels it.
// slot_enableSysTray / slot_disableSysTray switch it while a modal dialog
// runs: every modal dialog of this controller runs with the tray disabled.
//
// Quit checks, before any window (checkCommonQuit, true: the caller quits;
// each shows a critical message box titled with the application name):
//   - another copy of this user runs: the copy holds a lock file named
//     after the application in the private temporary folder for its whole
//     run ("QT_SYNC_IHM_ALREADY_LAUNCHED");
//   - the data folder cannot be used (checkDataFolder): its message names
//     the folder and the cause (core::DataFolderCheck);
//   - a command-line password or new password shorter than the edition's
//     minimum (the length message naming the minimum); empty ones pass.
// After the backup engine started (checkCommonQuitAfterSetup, true: the
// road stops here):
//   - --reset deletes the named profile; the caller quits;
//   - --changepassword opens the named profile with the old password and
//     marks the change; refused at once, "QT_BACKUP_BCKP_PROFILE_LOGIN_
//     PASSWORD_ERROR" shows and the caller quits (the queued refusal that
//     follows is ignored); accepted, isWaitingForPasswordChange() holds and
//     the program waits for the result: "" quits silently, "WRONG_PWD" and
//     "CHANGE_PWD_ERROR" show their message first. Quitting earlier would
//     stop the engine before the change is made.
//
// Language (getLocalLanguage): under the launcher platform the number in
// Q9_ENV_LANGUAGE; otherwise the system locale's language, English when the
// edition lists its languages and not this one.
//
// Updates: a proposal (signal_proposeUpdateDownload) is asked when the
// online provider is announced (slot_startEngineBackup), through the
// process's one update question (UpdateQuestion): question, download
// window, install or stop. A ready install asks "BCKP_UPDATE_ASK_FOR_UPDATE";
// no update and an unreachable service are only reported.
//
// A device unplugged (signal_devicePlugged(true)) quits without stopping
// the engine. Every slot of the road does nothing once the program quits.
//
// Threads: the GUI thread only.

#include "core/DataFolderCheck.h"
#include "core/RequestResult.h"
#include "parser/CommandLineParser.h"

#include <QObject>
#include <QScopedPointer>
#include <QSharedPointer>
#include <QString>

class QDialog;
class QMessageBox;

namespace qx {
namespace branding {
class IBranding;
}
namespace core {
class AppActionController;
class EulaVerification;
class IActionController;
} // namespace core

namespace view {
class EulaDialog;
class SysTray;
namespace widget {
class SplashScreen;
}
} // namespace view

namespace controller {

class AbstractAppController : public QObject {
    Q_OBJECT

  public:
    ~AbstractAppController() override;

    // The splash shown, or null (manager editions, or closed).
    view::widget::SplashScreen* splashScreen() const;
    // The tray, or null before buildSystray.
    view::SysTray* sysTray() const { return m_tray.data(); }
    int windowState() const { return m_windowState; }
    bool isWaitingForPasswordChange() const { return m_waitingForPasswordChange; }

    // The splash of the edition's image, not yet shown; the caller owns it.
    static view::widget::SplashScreen* makeSplash(const branding::IBranding& edition);
    // The quit checks' message box for a text (already translated), not yet
    // shown; the caller owns it.
    static QMessageBox* makeQuitMessage(const QString& text);

    void buildSystray();
    bool checkCommonQuit();
    bool checkCommonQuitAfterSetup();
    // The data folder: a data path given on the command line (as typed when
    // it does not exist), else the install folder where the data stays
    // beside the program (a desktop edition's data folder; a vault edition
    // that runs from its drive's root, skips the installer or finds its
    // configuration there), and the edition's data folder under it when
    // that is there. Usable when the data goes elsewhere (the install step
    // comes first). The folder that cannot be used goes to `failing`.
    core::DataFolderCheck::Cause checkDataFolder(QString* failing) const;
    void executeUpdate();

    // The sheet appended above 120 dpi.
    static const char* const kSmallFontSheet;

    // Releases a window from the event loop: it may be released from
    // inside one of its own signals.
    static void releaseFromEventLoop(QSharedPointer<QObject> window);

    // Tests: forget the lock of the running copy (as a new process would).
    static void releaseRunningLockForTesting();

  signals:
    void signal_languageChanged();

  protected slots:
    virtual void slot_engineAppStarted();
    virtual void slot_engineStarted() = 0;
    virtual void slot_startEngineBackup();
    virtual void slot_processRequestResult(qx::core::lastRequestType_t kind, qx::core::RequestResult result);
    virtual void slot_enableSysTray();
    virtual void slot_disableSysTray();
    virtual void slot_passwordCanceled() = 0;
    virtual void slot_passwordEntered(const QString& login, const QString& password) = 0;
    virtual void slot_devicePlugged(bool isUnplugged);
    virtual void slot_startAnimatedSysTray();
    virtual void slot_stopAnimatedSysTray();
    virtual void slot_startStopAnimatedSystray(bool start);
    virtual void slot_proposeUpdateDownloadDialog();
    void slot_ProposeDirectInstall();
    void slot_noUpdateAvailable();
    virtual void slot_updateConnectionFailed();

  protected:
    AbstractAppController();

    virtual QString getLocalLanguage() const;
    virtual void openAskPasswordDialog(const QString& profileName, const QString& profileHint) = 0;
    virtual void openAskPasswordDialogBadPwd(const QString& profileName) = 0;

    void buildSlashScreen();
    // Closes and releases the splash.
    void closeSplash();
    // Runs a modal dialog with the tray disabled; its result.
    int runModal(QDialog* dialog);
    // The program quits (or already quit): the road goes no further.
    static bool quitting();
    // sender's signal to receiver's slot, both named by normalised
    // signature (for objects whose class is not known here); false when
    // either is missing.
    static bool connectBySignature(QObject* sender, const char* signal, QObject* receiver, const char* slot,
                                   Qt::ConnectionType type = Qt::AutoConnection);
    // The update check of the first start ("FIRSTINSTALL") with the
    // edition's product, the program's version and the drive's identifiers.
    void checkForFirstInstallUpdate();
    // The licence agreement, asked (tray disabled) when a configuration
    // exists under the install path and the accepted version is lower than
    // the program's (QVersionNumber order; "0", "" and unreadable versions
    // are lowest); m_agreement holds it while it runs. True when accepted or
    // not needed: the program's version is then stored. False when it was
    // rejected (nothing stored: the caller quits) or this controller went
    // while it was asked.
    bool askAgreement();
    // The engine set up with the announced online provider, once: a first
    // update check without network announces the provider twice. False when
    // it was set up before, there is no engine, or the program quits.
    bool setUpEngineOnce();
    // A "reset" command line: the program quits instead of starting the
    // engine.
    static bool resetRequested();

    parser::CommandLineParser::LoginPolicy* m_loginPolicy;
    int m_windowState;
    QSharedPointer<core::AppActionController> m_services;
    QSharedPointer<core::IActionController> m_actions;
    QSharedPointer<branding::IBranding> m_edition;
    QSharedPointer<view::SysTray> m_tray;
    QSharedPointer<view::widget::SplashScreen> m_splash;
    QScopedPointer<core::EulaVerification> m_eula;
    bool m_updateProposed;
    bool m_engineSetUp = false;
    view::EulaDialog* m_agreement = nullptr;

  private slots:
    void slot_passwordChanged(const QString& result);

  private:
    void showQuitMessage(const QString& text);
    void runMessage(const QString& titleKey, const QString& textKey);

    bool m_waitingForPasswordChange = false;
};

} // namespace controller
} // namespace qx
