#pragma once
// The program's side of the engine's application services (the qxAPP_
// functions of libqxBackup): texts and the interface language, the proxy,
// application and process queries, the companion manager's installation,
// the login item, the device button and device scan, the software update
// (check, download, stop, launch), and the receiver of the engine's
// application events. One controller per process, made by the first
// getInstance() on the GUI thread during start-up; release() at exit first
// takes the event receiver off the engine, then lets the controller go.
//
// Requests: each converts its texts to wide strings, calls one export under
// the engine lock and copies the answer at once (the engine owns it only
// until that export runs again). Most then empty the application channel
// (qxAPP_ClearLastError) so that a failure never blocks the next call; the
// update check, download and stop empty it only when they got an answer
// (the empty answer is success); translate, createDesktopLoginItem and
// executeUpdate leave it. None reports a failure other than by its result;
// an answer that is not the expected XML gives the defaults (empty texts,
// -1 processes, false).
//
// translate() is the one path of every visible text: the key goes to the
// engine's text service and comes back with white space trimmed at both
// ends; an empty key answers the empty text without asking the engine. A key
// that has no text answers the engine's marker text.
//
// Application events (eventCallback, on the engine thread that pushed the
// event, under the engine's event-queue lock): the root element "event" is
// read and its attribute "type" decides, first match wins:
//   "update_launched", "update_launchfailed_accessdenied"   quit
//   "engine_started"                      signal_engineAppStarted
//   "online_provider"                     the provider stored (the first one
//                                         only in online-backup editions),
//                                         signal_startEngineBackup
//   begins with "update_parseerror"       quit, unless the type says
//                                         "unknown option" (dropped)
//   begins with "update_copyerror"        quit
//   "marketing_campaign_check"            the text kept
//   "application_installer_begin"         nothing
//   "application_installer_end"           signal_applicationInstallerEnd(
//                                         status is "SUCCESS", its path)
//   "backup_installation_found"           signal_installationFound(path),
//                                         dropped before "engine_started"
//   "backup_installation_device_unplugged" signal_installDeviceUnplugged
//   "button_pushed"                       signal_driveBackupButtonPushed
//   "logical_volume_added" / "_removed"   signal_logicalVolumeEvent(path, removed)
//   any other type holding "update"       parsed into the update model on
//                                         the GUI thread, then
//                                         signal_reactiveUpdate
// Nothing else of the text decides (a volume path may hold any word). The
// receiver only copies, parses, stores and posts: it calls no export and
// never waits for the GUI thread. Every signal is emitted on the GUI thread
// (queued with its arguments, then emitted in order by one call posted to
// the controller), so any receiver gets it there, after the engine's call
// has returned. Quit is QxApplication::quit(false), run on the
// GUI thread.
//
// executeUpdate(flag): under the smart-drive launcher platform the launcher
// "qxLauncher.exe" beside the running executable is started detached with
// the arguments "--delay" "30000" "--wait-process" <bundle> "--app-path"
// <download> (no shell), and the program quits only when it started;
// otherwise it stays and says why on the warning output. Elsewhere the
// engine replaces the installed bundle (the running bundle in the desktop
// editions, else the edition's application in the install folder) by the
// download's executable (<download>[/].app/Contents/MacOS/<file name>); the
// engine's "update_launched" event then quits the program.
//
// Threads: translate, getApplicationInfo and setMetaTag from any thread;
// everything else on the GUI thread, but eventCallback. Three locks: the
// engine lock (s_mutex) around every export call and the copy of its answer,
// never taken by the event receiver; the fields lock, around what the
// receiver shares with the GUI thread, never held across an export or while
// a signal is emitted; and the lock of the queue of signals to emit, held
// only to add to it or take it whole. (An export that pushes an event waits
// for the engine's queue lock, which the receiver holds while it runs.)

#include "core/Proxy.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <mutex>

namespace qx {
namespace model {
class DownloadUpdateModel;
}

namespace core {

class AppActionController : public QObject {
    Q_OBJECT

  public:
    static QSharedPointer<AppActionController> getInstance();

    // Registers eventCallback with the engine (start-up, once the
    // application services are set up); detachFromEngine() takes it off
    // (before the application services are torn down), once.
    static void attachToEngine();
    static void detachFromEngine();
    // At exit: detachFromEngine(), then the process's controller goes.
    static void release();

    ~AppActionController() override;

    static QString translate(const QString& key);

    static void getApplicationInfo(const QString& applicationName, QString& alias, QString& branding);

    // Sends one engine meta tag (an empty value removes it); the engine's
    // answer is not examined.
    static void setMetaTag(const QString& tag, const QString& value);

    static void eventCallback(const wchar_t* eventXml, void* userData);

    // The application services need nothing more to start.
    void setupEngine() {}
    void startEngine() {}

    // The interface language chosen by setLanguage ("EN", "FR", ...); empty
    // before.
    const QString& getLanguage() const;
    // Every "marketing_campaign_check" event's text, oldest first.
    QList<QString> getMarketingCampainResponse() const;
    QSharedPointer<model::DownloadUpdateModel> getDownloadUpdateModel() const;
    // What the last accepted "online_provider" event named; empty before.
    QString getOnlineProvider();

    // The code when the edition accepts every language or lists it, else
    // "EN"; Arabic lays the application out right to left.
    void setLanguage(const QString& code);
    // Enabled and automatic: the system's proxy; enabled with a host: that
    // proxy; disabled: none. An enabled manual proxy without a host reaches
    // no engine call. signal_proxyChanged() in every case.
    void setProxy(const Proxy& proxy);
    bool isProcessRunning(const QString& name);
    // The engine's count; -1 when its answer has none.
    int getNumberOfProcessRunning(const QString& name);
    bool isManagerInstalled();
    void installManagerSoftware();
    void uninstallManagerSoftware();
    bool createDesktopLoginItem(QString path);
    void startButtonListener(QString text);
    // The engine scans the plugged devices (what it finds arrives as
    // events); signal_startBackupIfFound().
    void scanDevices();
    void checkForUpdate(QString productId, QString version, QString vid, QString pid, unsigned long first,
                        unsigned long second, QString language, QString updatePath, QString mode,
                        bool launchedByManager);
    void startUpdateDownload(QString path);
    void stopDownload();
    void executeUpdate(bool flag);
    // The engine replaces the program at `target` by the one at `source`
    // (qxAPP_LaunchUpdate); its error text, empty when it took the update.
    // The error stays in the application channel.
    QString launchUpdate(const QString& target, const QString& source, bool flag);

  signals:
    void signal_processUpdateEvent(QString text);
    void signal_engineAppStarted();
    void signal_startEngineBackup();
    void signal_proposeUpdateDownload();
    void signal_applicationInstallerEnd(bool success, QString filePath);
    void signal_installationFound(QString path);
    void signal_installDeviceUnplugged(QString text);
    void signal_proposeInstall();
    void signal_noUpdateAvailable();
    void signal_quitNeeded();
    void signal_processInstallFoundResult(QString text);
    void signal_driveBackupButtonPushed();
    void signal_updateConnectionFailed();
    void signal_reactiveUpdate();
    void signal_logicalVolumeEvent(QString drivePath, bool volumeRemoved);
    void signal_startBackupIfFound();
    void signal_proxyChanged();

  private slots:
    void slot_downloadDone(QString pDownloadPath);
    void slot_processUpdateEvent(QString text);
    void slot_ProposeDirectInstall(QString pDownloadPath);
    void slot_quit();
    void slot_processInstallFoundResult(QString text);
    void slot_emitPosted();

  private:
    AppActionController();

    // The handlers of eventCallback (engine thread).
    void processEngineStarted();
    void processOnlineProvider(const QString& text);
    void processMarketingResult(const QString& text);
    void processInstallEventResult(const QString& type, const QString& status, const QString& path);
    void processInstallationFound(const QString& text);
    void processLogicalVolumeEvent(const QString& text, bool removed);
    void processUpdateResult(const QString& text);

    // A signal the receiver hands to the GUI thread, with its arguments.
    enum class Posted {
        QuitNeeded,
        EngineAppStarted,
        StartEngineBackup,
        ApplicationInstallerEnd,
        ProcessInstallFoundResult,
        InstallDeviceUnplugged,
        DriveBackupButtonPushed,
        LogicalVolumeEvent,
        ProcessUpdateEvent
    };
    struct PostedSignal {
        Posted signal;
        QString text;
        bool flag;
    };
    // Queues the signal for the controller's (the GUI) thread, where
    // slot_emitPosted emits what is queued, in order.
    void post(Posted signal, const QString& text = QString(), bool flag = false);

    QSharedPointer<model::DownloadUpdateModel> updateModel;
    QString downloadPath;
    QString onlineProvider;
    // The fields lock (see above): onlineProvider, marketingCampaignResponses,
    // engineAppStarted, onlineProviderReceived.
    mutable std::mutex fieldsMutex;
    QString language;
    QList<QString> marketingCampaignResponses;
    bool engineAppStarted;
    bool onlineProviderReceived;
    // What the receiver posted and the GUI thread has not emitted yet. A lock
    // of its own: the arguments cross threads under it, not through Qt's
    // event queue, so the thread sanitizer sees them handed over.
    std::mutex postedMutex;
    QList<PostedSignal> posted;

    static QSharedPointer<AppActionController> instance_;
    static bool attached_;
    // The engine lock. A standard mutex, so that the thread sanitizer sees
    // what it orders.
    static std::mutex s_mutex;
};

} // namespace core
} // namespace qx
