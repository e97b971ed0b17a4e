#pragma once
// The program's side of the backup engine (the qxBackup_ functions of
// libqxBackup). One controller per process, made on first use by
// ActionControllerLazyFactory for the edition (a
// DesktopBackupActionController in the desktop editions) and reached through
// getInstance(); it lives until the application object goes.
//
// Every engine call has one shape: text arguments go as wide strings, the
// export runs on the GUI thread, its answer is copied at once (the engine
// owns it only until the next call of that export), and an error answer is
// cleared with qxBackup_ClearLastError and reported as a RequestResult where
// the operation says so. Errors left pending reach the poller.
//
// Life cycle (each step driven by the flow controllers and the program's
// shut-down):
//   created     construction                          poller stopped
//   set up      setupEngine (qxBackup_Setup)          poller every 20 ms
//   starting    startEngine (qxBackup_Start)          poller running
//   started     "engine_started" (kind 1)             poller running
//   stopped     stopEngine (qxBackup_Stop)            poller stopped
//   torn down   tearDownEngine (qxBackup_TearDown)    poller stopped
// A refused start reports kind 1 with the engine's error (cleared first);
// the mail controller is told to start in every case.
//
// The poller (slot_pollerTimer, called from the event loop for each firing
// of the 20 ms timer, never from inside the timer's own delivery, which Qt
// does not repeat while it lasts): each tick fetches up to 250 events under
// engineMutex (the fetch and its copy only) into the controller's queue and
// hands them, one at a time in engine order, to eventCallback. A tick that
// starts while an earlier one is still handing out its events (a receiver
// runs a modal loop) first hands out the rest of that batch, then fetches:
// every event is handled exactly once, in order, also inside modal loops.
// An answer of "sync_item" events only is read without a DOM
// (parser::readItemEvents) and its items handed to itemCallback, which
// handles each as eventCallback handles the same event as an element.
// White space between events is skipped; any other node that is not an
// element is handed out as a null element (kind 85). An error answer is
// reported as kind 0 (code "0", the engine's criticity and message) and
// cleared unless its criticity is "FATAL", which stays pending and is
// reported again at every tick. An empty or unparsable answer handles and
// reports nothing. A tick whose fetch brought no event ends with
// signal_nothingPolled (after what it still had to hand out). The item
// log's lines of a tick are inserted at the tick's end, in one insertion
// (model::SyncLogModel::Batch; a tick inside a receiver's modal loop ends
// its own batch, showing the lines collected until then).
//
// The dispatch (eventCallback) names an event by its "type" attribute (else
// "funcCaller"), maps it to its kind and acts on the controller it took from
// getInstance() at its first event: a handler, a signal, or nothing; then it
// offers the event to the event logs and emits signal_eventHandled with it
// (every event, whatever its kind). No lock is held while it runs, so
// receivers may call back into the controller.
//
// Profiles: the current profile is the login model's
// (ModelLazyFactory::getLoginProfileModel). listProfiles reads each listed
// profile and leaves out those it cannot read; kind 9 follows a listing the
// engine answered (a refused one is cleared and reports nothing). A
// creation always reports kind 5: no error, or "65719" (exists), "65761"
// (disk full), "65737" (any other failure, a name the engine refuses
// included), criticity "MEDIUM". deleteProfile and setCurrentProfile answer
// whether the engine took the request; the outcome comes as an event.
// "profile_loaded" fills the current profile, logs its stored online
// account in, and reports signal_loggedIn, signal_processBackupOnlineCondition
// (false) and kind 8; "engine_need_update" fills it and reports nothing;
// "wrong_password" reports kind 51. Options are not saved between
// "logoff_begin_event" and "logoff_end_event"; stopEngine saves the current
// profile when its set-up is done.
// A password change (changeProfilePassword, with the old and new passwords
// and the new hint in the current profile) ends with exactly one
// signal_pwdChangeResult: "WRONG_PWD" (the old password does not open the
// profile), "CHANGE_PWD_ERROR" (the engine refused the change, or did not
// take the first step: then queued, after the call has returned) or the
// empty text (changed, also when the save or read-back that follows fails,
// which is written as a warning). While it runs the load events end it and
// count as no login. Passwords go to the engine only, never to a log.
//
// The temporary restore folders are removed through deleteFileOrFolder (the
// engine removes links, never what they point to).
//
// Drops (secureDropItems into the vault, uploadDroppedItems online) send the
// local files among the dropped addresses (BackupStartEventParser::
// serializeDroppedItems: a name that is not UTF-8 goes as its file URL, so
// that it reaches the engine unchanged) and answer whether the engine took
// them: a taken drop raises syncInProgress, so that its events feed the
// progress model (a vault drop as a run of its own, which ends once, at its
// "sync_end": BackupStartEventParser::beginDropRun); a refused one is
// cleared and leaves it as it was. A drop
// without any local file sends nothing and emits signal_networkDropped("",
// 772, ""). secureDropItems may give items a name of their own in the vault
// folder (storedNames[i] for urls[i]; empty: the item's own name), sent as
// the <uri>'s storedName; the user's file is never renamed for it.
// vaultChildren lists a vault folder's children as the engine holds them
// (qxBackup_GetChildren then qxBackup_ReadItems): false, the error cleared,
// when either refuses. An upload ends with "online_drop_end", or with an "exception"
// event when the engine could not start it (no online login): either brings
// syncInProgress down.
//
// Threads: the GUI thread only. engineMutex (not recursive) is held only
// around the engine calls that fetch events or read items, never while an
// event is handled or a signal is emitted.

#include "core/IActionController.h"
#include "core/ProfileTupple.h"
#include "core/StoreDamage.h"
#include "model/ConnectedDrivesModelv2.h"
#include "parser/ItemEventReader.h"

#include <QDomElement>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QQueue>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

namespace qx {
namespace controller {
class AbstractMailerController;
}
namespace model {
class BackupOptionsModel;
class EventLoggerItemModel;
}

namespace core {

// The default profile of this computer's profile list: an empty name when
// none is marked.
struct DefaultProfileEntry {
    QString name;
    bool doCrypt = false;
    QString recovery;
};

class BackupActionController : public IActionController {
    Q_OBJECT

  public:
    // The controller of product line 1, as its class (empty when there is
    // none or it is of another class).
    static QSharedPointer<BackupActionController> getInstance();

    // The kind of an engine event name: exact, case-sensitive comparison;
    // every other name, the empty one included, is REQ_UNKNOWN.
    static lastRequestType_t mapCallerToRequestType(QString name);

    // Handles one fetched event on the dispatch's controller.
    static void eventCallback(QDomElement& event);
    // Handles one "sync_item" of the poller's quick reading as eventCallback
    // handles the same event as a DOM element; it hands it to eventCallback
    // as one when the item is not a line of a backup the program follows, or
    // when a receiver of signal_eventHandled or a dispatch watcher wants it.
    static void itemCallback(const parser::ItemEvent& item);

    // Tests: called with every event the dispatch handled and its kind,
    // after its handling and its event-log step (null: nobody).
    typedef void (*DispatchWatcher)(const QDomElement& event, lastRequestType_t kind);
    static void watchDispatchForTesting(DispatchWatcher watcher);

    ~BackupActionController() override;

    // Life cycle and queries (BackupActionController.cpp).
    void setupEngine(const QString& provider) override;
    // startEngine(InstallPathSingleton::getInstallPath()).
    void startEngine() override;
    void startEngine(const QString& path);
    void stopEngine() override;
    bool isConfigFound(const QString& path) override;
    void tearDownEngine() override;
    void setBranding(QString name) override;
    void setProductID(QString id) override;
    // Sets the engine's data path to the install path; false when the engine
    // refused (its error cleared). signal_setPath either way.
    bool setDataPath();
    QString getUserDataPath() const;
    // The engine's capabilities say "supportOnline" is "1".
    bool isOnlineSupported();
    virtual void processStartEngineResult(const QDomElement& event, lastRequestType_t kind);
    // The application-services controller checks for updates: nothing here.
    void checkForUpdate(QString, QString, QString, QString, QString, QString, unsigned long, unsigned long,
                        QString, QString, bool) override;
    void startUpdateDownload(QString path) override;
    void stopDownload() override;

    // Dispatch (BackupActionControllerDispatch.cpp).
    void processEventLog(const QDomElement& event, lastRequestType_t kind);
    void processEventLog(const QSharedPointer<model::EventLoggerItemModel>& line);
    void releaseModel();

    // Profiles (BackupActionControllerProfiles.cpp).
    void createProfile(QSharedPointer<model::ProfileModel> profile) override;
    bool deleteProfile(QSharedPointer<model::ProfileModel> profile) override;
    void loadLostAndFound(QSharedPointer<model::LostAndFoundModel> model) override;
    void saveLostAndFound(QSharedPointer<model::LostAndFoundModel> model) override;
    void listProfiles(QList<QSharedPointer<model::ProfileModel> >& list) override;
    // The same, and the profiles the engine cannot read as its extended list
    // marks them (ProfileModel::getDamage(): "settings", "permission"): one
    // the plain list names at its place, one whose folder cannot be looked
    // into after the others. A damaged profile carries its name only.
    void listProfilesWithDamaged(QList<QSharedPointer<model::ProfileModel> >& list);
    bool readProfile(const QString& name, model::ProfileModel& model, bool replaceRules) override;
    void saveOptions(QSharedPointer<model::ProfileModel> profile, bool) override;
    bool setCurrentProfile(const QString& name, const QString& password) override;
    // The same; a refusal is also copied into *refusal (the engine's code
    // and message: "79" or "13" for a profile it cannot read, the message
    // ending in "Path1: " and the path).
    bool setCurrentProfile(const QString& name, const QString& password, RequestResult* refusal);
    // The catalogue damage the engine reported while opening the profile
    // last asked for (the "exception" before its "Options_File_Missing"),
    // null when none; given once.
    StoreDamage takeOpenDamage();
    // The folder rows of the open vault's catalogue that do not reach its
    // root (the "exception" after "profile_loaded", damage "folders"), null
    // when none; given once. signal_folderDamageHeard tells it came.
    StoreDamage takeFolderDamage();
    // An "exception" event that reports a store's damage.
    void processDamageReport(const QDomElement& event);
    bool changeProfilePassword() override;
    // This computer's profiles (every profile with all), as listed; an
    // engine that refuses gives none and its error stays for the poller.
    virtual QList<ProfileTupple> listProfilesForCurrentComputer(bool all);
    bool isBrotherProfileExisting();
    DefaultProfileEntry getProfileManagerDefaultProfile(bool all);
    virtual void setProfileManagerDefaultProfile(const QString& name);
    bool logOffCurrentProfile();
    void updateLastBackupDate();
    void processDeleteProfileResult(const QDomElement& event, lastRequestType_t kind);
    void processLoadProfile(const QDomElement& event, lastRequestType_t kind);
    void processLoadProfileError(const QDomElement& event, lastRequestType_t kind);
    void processSummary(const QDomElement& event, lastRequestType_t kind);
    void processLogOffEvent(bool begin);
    void processCreateProfileResult(QString answer);
    void loadProfileResultForChangeProfilePassword(bool wrongPassword);
    // Kind 66: nothing here; the desktop controller lists what the scan found.
    virtual void scanDeviceEnd(const QDomElement& event, lastRequestType_t kind);

    // Backups and restores (BackupActionControllerBackups.cpp).
    void startSync(QSharedPointer<model::SyncStartModel> model) override;
    void startLiveSync(QSharedPointer<model::SyncStartModel> model) override;
    void stopSync() override;
    bool addItemToRestoreOnFile(QString id, QSharedPointer<model::RestoreModel> restore) override;
    bool removeItemToRestoreOnFile(QString id, QSharedPointer<model::RestoreModel> restore) override;
    void clearItemToRestoreOnFile(QSharedPointer<model::RestoreModel> restore) override;
    bool startRestoreOnFile(QSharedPointer<model::SyncStartModel> model,
                            QSharedPointer<model::RestoreModel> restore) override;
    void stopRestore() override;
    bool startRestore(const QString& fullId, const QString& destination);
    // Whether an "fs_event" status says that a restored item was not copied.
    static bool isFailedCopy(const QString& status);
    bool restoreFromIdList(QSharedPointer<model::SyncStartModel> model, QSharedPointer<model::RestoreModel> restore,
                           const QString& daoId, bool wait);
    bool copyFile(const QString& source, const QString& destination);
    bool restoreMailer(QString path);
    void processBackupEvents(const QDomElement& event, lastRequestType_t kind);
    void processRestoreEvent(const QDomElement& event, lastRequestType_t kind);

    // Items (BackupActionControllerItems.cpp).
    QString getRootId(QString, int source) override;
    void getChildren(model::TreeItem* item, QString, int, QString id, int childType, int, int mode) override;
    QString readItems(QString ids, int, QString) override;
    bool readChildren(const QString& id, unsigned long itemsPerEvent);
    QUrl getUri(QString id, bool containingFolder, unsigned long source, bool keepFile);
    // The text forms of the interface do nothing here; the overloads below
    // work on an options model.
    bool isFolderInTargets(QString, QString, QString) override;
    void getUriInclusionState(QString, QString, QString) override;
    bool hasChidlrenIncluded(QString, QString, QString) override;
    void excludeTargetFolder(QString, QString, QString, bool) override;
    void includeTargetFolder(QString, QString, QString, bool) override;
    void excludeTargetFolder(model::TreeItem* item, QSharedPointer<model::BackupOptionsModel> options, QString uri);
    void includeTargetFolder(model::TreeItem* item, QSharedPointer<model::BackupOptionsModel> options, QString uri);
    void getUriInclusionState(model::TreeItem* item, QSharedPointer<model::BackupOptionsModel> options,
                              QString uris, bool childrenMode, int firstRow);
    // One request for rows of any parents: the answer's i-th uri sets
    // items[i] (the uris document names them in that order).
    void getUriInclusionState(const QList<model::TreeItem*>& items,
                              QSharedPointer<model::BackupOptionsModel> options, const QString& uris);
    bool moveItems(const QString& destinationId, const QStringList& ids);
    QString renameItem(const QString& id, const QString& newName);
    bool deleteItem(QString id);
    // Removes the file or folder tree at the path through the engine (links
    // are removed, never followed); false when the engine refused, its error
    // cleared.
    bool deleteFileOrFolder(QString path);
    bool secureDropItems(const QString& destinationId, const QList<QUrl>& urls,
                         const QStringList& storedNames = QStringList());
    // A child of a vault folder: its name and whether it is a file.
    struct VaultChild {
        QString name;
        bool isFile;
    };
    bool vaultChildren(const QString& folderId, QList<VaultChild>& children);
    void stopDropping();
    // Whether work the program started (a backup, a drop) is running and its
    // events feed the progress model.
    bool isSyncInProgress() const { return syncInProgress; }
    void refreshLocalHostDao();

    // Online account (BackupActionControllerOnline.cpp).
    void onlineCreateAccount(const QString& login, const QString& password, const QString& itemCode,
                             const QString& language, const QString& country, bool optInService,
                             bool optInPartner) override;
    void onlineLogin(const QString& login, const QString& password, const QString& country) override;
    void startOnlineBackup() override;
    void stopOnlineBackup() override;
    QString onlineGetPurchaseLink(bool relogin) override;
    QString onlineGetSearchLink(bool relogin) override;
    QString onlineGetMyAccountLink() override;
    void setOnlineProvider(QString provider) override;
    void setOnlineLoginInfo(const QString& country);
    void startOnlineVaultBackup();
    void startOnlineBackupRequest(bool start);
    QPair<qint64, qint64> onlineGetAccountSpace();
    void refreshOnlineDao();
    bool uploadDroppedItems(const QString& destination, const QList<QUrl>& urls);
    void stopUploadDroppedItems();
    void processOnlineAccount(const QDomElement& event, lastRequestType_t kind);
    void processOnlineBackup(const QDomElement& event, lastRequestType_t kind);
    void processOnlineBackupError(const QDomElement& event);
    void processOnlineSpace(const QDomElement& event, lastRequestType_t kind);
    void processInternetConnection(const QDomElement& event, lastRequestType_t kind);
    void processOnlineBackupDropEvents(const QDomElement& event, lastRequestType_t kind);

    // Size estimates (BackupActionControllerSizes.cpp).
    void startSizeEstimator(QSharedPointer<model::SizeEstimatorModel> model) override;
    void startSizeEstimator(QSharedPointer<model::BackupOptionsModel> options, bool online);
    void stopSizeEstimator();
    void processSizeEstimator(const QDomElement& event, lastRequestType_t kind);
    void getDeviceCapacity(model::BackupOptionsModel* options, const QString& path);

    // Drives (BackupActionControllerDrives.cpp).
    QList<model::ConnectedDrivesModelv2::DeviceItem> getLocalDrives(bool excludeNtfs, bool excludeReadOnly) const;
    // The engine enumerates the drives again; an error answer is cleared and
    // lists nothing. The poller pauses meanwhile (and runs after only when it
    // ran before).
    QList<model::ConnectedDrivesModelv2::DeviceItem> refrechLocalDrivesv2(bool excludeNtfs, bool excludeReadOnly);
    void rescanDevice() override;
    void processPluggedEvent(bool isUnplugged);

    // The mail controller's forwarders and the option panels this controller
    // does not serve (BackupActionControllerMail.cpp).
    void retrieveAvailableMailer(model::SyncMailOptionsModel* model) override;
    void retrieveCurrentMailer(model::SyncMailOptionsModel* model) override;
    void retrieveSupportedItemsMailer(model::SyncMailOptionsModel* model) override;
    void retrieveSelectedItemsMailer(model::SyncMailOptionsModel* model) override;
    void saveMailerOptions();
    void cancelMailerModifications();
    void stopRestoreMailer();
    void retrieveSelectedFileTypes(model::SyncFileOptionModel* model) override;
    void retrieveSelectedBrowser(model::SyncOtherOptionsModel* model) override;
    void retrieveMisceleniousOptions(model::SyncOtherOptionsModel* model) override;
    void retrieveAvailableBrowsers(model::SyncOtherOptionsModel* model) override;
    void cancelModifications() override;

  public slots:
    void slot_pollerTimer();

  signals:
    void signal_processOnlineAccount(const QDomElement& event, qx::core::lastRequestType_t kind);
    void signal_processOnlineAccountResult(QString result);
    void signal_processOnlineBackup(const QDomElement& event, qx::core::lastRequestType_t kind);
    void signal_processOnlineBackupError(QString message);
    void signal_internetConnected();
    void signal_processBackupOnlineCondition(bool start);
    void signal_devicePlugged(bool isUnplugged);
    void signal_selectedProfileChanged(QSharedPointer<qx::model::ProfileModel> profile);
    void signal_migration(bool isDone);
    void signal_loggedIn();
    void signal_loggedOff();
    void signal_processLiveBackup(const QDomElement& event);
    void signal_incorrectImportPath();
    void signal_importProfileNameExists(const QDomElement& event, qx::core::lastRequestType_t kind);
    void signal_onlineSpace(QPair<qint64, qint64> space);
    void signal_readChildrenBegin(const QDomElement& event);
    void signal_readChildrenInfo(const QDomElement& event);
    void signal_readChildrenEnd(const QDomElement& event);
    void signal_networkDropped(QString text, int code, QString detail);
    void signal_deleteActionDone();
    void signal_moveActionDone();
    void signal_startMailerEngine(const QString& path, const QString& brandingName);
    void signal_setPath(const QString& path);
    void signal_stopMailerEngine();
    void signal_startMailerBackup(QSharedPointer<qx::model::SyncStartModel> model);
    void signal_stopMailerBackup();
    void signal_mailerSettingsLoad(QSharedPointer<qx::model::ProfileModel> profile);
    void signal_mailerSettingsUnload();
    void signal_processOnlineBackupDrop(const QDomElement& pResult, qx::core::lastRequestType_t pType);
    // Every event the dispatch handed out, after its handling.
    void signal_eventHandled(const QDomElement& event, qx::core::lastRequestType_t kind);
    // A tick of the poller whose fetch brought no event.
    void signal_nothingPolled();
    // The open vault's catalogue holds folders that do not reach its root
    // (takeFolderDamage).
    void signal_folderDamageHeard();

  protected:
    static const int kPollerIntervalMs = 20;

    BackupActionController();
    friend class ActionControllerFactory;
    friend class ActionControllerLazyFactory;

    // startSync and startLiveSync: the engine's job word.
    void startJob(QSharedPointer<model::SyncStartModel> model, const wchar_t* job);
    // The drops' common road (see the file's header): send is the engine's
    // drop export, called with the destination and the dropped-items list.
    using DropExport = const wchar_t* (*)(const wchar_t*, const wchar_t*);
    enum class DropOutcome { Sent, Refused, FromNetwork };
    DropOutcome dropLocalFiles(DropExport send, const QString& destination, const QList<QUrl>& urls,
                               const QStringList& storedNames = QStringList());
    // An upload of dropped files has ended (its end event, or the exception
    // that stopped it).
    void endOnlineDrop();
    // Connects the signals the mail controller follows to its slots
    // (BackupActionControllerMail.cpp).
    void connectMailer();
    // Hands out the fetched events still queued, oldest first.
    void dispatchQueued();
    // Removes a temporary restore folder (on the drive, or in the private
    // temporary folder) through deleteFileOrFolder.
    void removeRestoreFolder(bool onDrive);
    // stopEngine's save of the current profile's options
    // (BackupActionControllerProfiles.cpp).
    void saveBeforeStop();
    // Forgets the dispatch's controller (the factory's reset, for tests).
    static void releaseDispatchController();

    bool syncInProgress;
    // An upload of dropped files was taken and has not ended yet.
    bool onlineDropInProgress = false;
    QString brandingName;
    QString productId;
    QString onlineLoginName;
    QString onlinePassword;
    QSharedPointer<QObject> eventModel;
    QSharedPointer<model::SyncStartModel> syncStartModel;
    QSharedPointer<model::BackupOptionsModel> sizeEstimateOptions;
    QSharedPointer<controller::AbstractMailerController> mailerController;
    QTimer pollerTimer;
    bool devicePlugged;
    bool passwordChangeInProgress;
    bool logOffInProgress;
    QMutex engineMutex;
    // Fetched events not yet handed out, in engine order: DOM elements, or
    // the items of an answer the quick reading took.
    struct FetchedEvent {
        QDomElement element;
        parser::ItemEvent item;
        bool quick = false;
    };
    QQueue<FetchedEvent> fetchedEvents;
    StoreDamage openDamage;
    StoreDamage folderDamage;
};

} // namespace core
} // namespace qx

Q_DECLARE_METATYPE(QDomElement)
