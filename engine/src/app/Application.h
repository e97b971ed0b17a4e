#pragma once
// The engine's application object: the one facade behind the exported
// qxBackup_ functions. It owns the profile store, the current profile with
// its DAO set and sync engine, three action queues with their workers (the
// base's main queue; the network queue for size estimates and HTTP requests;
// the online queue for the online work and the connection check), the event
// queue (the base's), the engine's capabilities and the online action
// factory.
//
// Life: getInstance makes the object (workers running, a default profile in
// memory, no store, not usable); start pushes "engine_starting", makes the
// application folder and the profile store, the two local DAOs
// ("LHOSTPFS", "OLHOSTPFS"), queues the connection check on the online queue
// and the migration of an older layout on the main queue, whose end sends
// "engine_started" and makes the object usable (sendStartedEvent). stop asks
// running work to stop and puts a fresh default profile in place; the object
// can be started again. dispose stops, lets each worker finish what is
// queued (main, network, online), joins them and destroys the object.
//
// Profiles: createProfile, listProfiles and deleteProfile work through the
// store (a deletion runs on the main worker and ends in "deleteprofile_end"
// or "deleteprofile_error"; the open profile is never deleted).
// setCurrentProfile reads the profile and queues its loading; the worker
// makes it current (setProfile) and pushes "profile_loaded", or pushes the
// loading error's event ("wrong_password", "engine_need_update",
// "Options_File_Missing"). setProfile builds the new DAO set and sync engine
// first and swaps the profile, its name, its DAOs and its engine in together
// only when every step succeeded (the profile written by the store
// included): a failure leaves the previous profile, name, data path, DAOs and
// engine in place and reaches the caller (a load reports
// "Options_File_Missing", after an "exception" event that tells why: a
// damaged catalogue is a tools::DamageException naming it, see
// SQLFileDriver). Once loaded, a catalogue whose folder rows do not all
// reach its root is told by an "exception" event (store "catalogue", damage
// "folders", its count) right after "profile_loaded": the vault opens. A
// load needs no space: when only the write fails
// for a full or read-only device, the profile opens as it was read and the
// failure comes as an "exception" event with its code. logOffCurrentProfile empties the DAO pointers
// (the identifiers stay), drops the engines and rebuilds the local DAOs.
// The process-wide DaoRegistry mirrors the map: a DAO is registered when it
// enters the map and forgotten when it leaves it (log-off, replacement,
// destruction of the object).
// A profile whose record says it is enciphered is never made current
// without its password manager (its backups would be written in the clear).
//
// Threads and locks: the exported functions call from one thread (the GUI
// thread); the main worker runs loads, deletions and the migration, which
// call back into the object. The current profile, its name, the store, the
// DAO map, the engines, the capabilities and the online factory are shared by
// them under one mutex of the object, held only to copy or swap shared
// pointers: never across a push into the event queue, a wait, a store or
// disk operation, or a request. Readers get copies (getProfile answers a copy
// that shares the profile's parts; getDao a shared pointer); a profile held
// by the object is never changed in place, it is replaced. The flags are
// atomic. getInstance and dispose guard the instance with a static mutex;
// dispose must not be called from an engine thread.
// Backup runs start and stop on the caller's thread or, for live backup's
// own restart, on the main worker while the caller may start or stop
// runs: the live starter and the engines are swapped under the mutex, and
// a replaced live starter is stopped outside it (stopping joins the live
// worker, whose events reach observers that take the mutex). The sizing
// thread is replaced and stopped under the mutex; its callback captures
// what it needs and never takes it.

#include "app/ApplicationCapabilities.h"
#include "app/LoadProfileEvent.h"
#include "app/Profile.h"
#include "application/AbstractApplication.h"
#include "dao/DaoId.h"
#include "encrypt/SecretBytes.h"

#include <boost/thread/mutex.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qx {
namespace actions {
class ActionQueue;
class ActionThread;
} // namespace actions
namespace dao {
class IBusinessObject;
class IDao;
} // namespace dao
namespace encrypt {
class IChunkCryptoAlgorithm;
}
namespace engine {
class IEngine;
class SizeEstimatorAction;
} // namespace engine
namespace live {
class LiveSyncStarter;
}
namespace online {
class IOnlineActionFactory;
class IOnlineBackupAction;
} // namespace online
namespace orbeli {
class UploadDropItemManager;
}
namespace options {
class Options;
class SyncRule;
} // namespace options
namespace restore {
namespace basicfs {
class BasicFsCopyEngine;
}
} // namespace restore
namespace system {
class SystemEventsListener;
}

namespace app {

class BackupSizingThread;
class SecureDroppedItemsAction;
class IDaoFactory;
class IProfileDao;
class UnplugThread;

class Application : public application::AbstractApplication {
  public:
    typedef std::map<dao::DaoId, std::shared_ptr<dao::IDao>> DaoMap;

    // --- The instance.
    // The process-wide object, made on the first call.
    static Application& getInstance();
    static bool asInstance();
    // Destroys the object when there is one (see the life above).
    static void dispose();

    // --- Well-known DAO identifiers.
    static const dao::DaoId& getOnlineDaoRoot();                     // "OSRFS"
    static const dao::DaoId& getOnlineLocalHostFileSystemDaoRoot();  // "OLHOSTPFS"
    static const dao::DaoId& getSnapshotFileSystemDaoRoot();         // "SPFS"
    static const dao::DaoId& getDeviceFileSystemDaoRoot();           // "DPFS"
    static const dao::DaoId& getHostFileSystemDaoRoot();             // "HPFS"
    static const dao::DaoId& getLocalHostFileSystemDaoRoot();        // "LHOSTPFS"

    ~Application() override;

    // --- Life cycle.
    // See above. An exception leaves at the step where it happened (no
    // "engine_started" follows).
    void start(const std::wstring& dataPath, const std::wstring& productId,
               const std::wstring& productVersion) override;
    void stop() override;
    void setDataPath(const std::wstring& dataPath) override;
    // Usable, pushes "engine_started" with the application path. Called by
    // the migration's end on the main worker.
    void sendStartedEvent() override;
    bool isDataPathProvided() const;

    ApplicationCapabilities getCapabilities() const;
    void setCapabilites(const ApplicationCapabilities& capabilities);
    // Another provider than the one held is kept, and an online factory that
    // exists is made again.
    void setOnlineProvider(online_provider_t provider);

    std::shared_ptr<actions::ActionQueue> getNetActionQueue() const;
    std::shared_ptr<actions::ActionQueue> getOnlineActionQueue() const;

    // A new factory of the online actions of the storage service, over the
    // event queue and the online queue, with the product line's partner id
    // and the product identifier given to start.
    virtual std::shared_ptr<online::IOnlineActionFactory> newOnlineActionFactory() const;
    // The next profile opening (or checkResetOnlineFactory) makes the online
    // factory again (after a proxy change).
    virtual void resetOnlineActionFactory();
    void checkResetOnlineFactory();

    // --- The DAO set of the current profile.
    // Builds "HPFS", "DPFS" and "SPFS" of the current profile and puts them
    // in the map, all or nothing: an exception leaves the map as it was.
    // std::logic_error when no profile is open.
    virtual void createDaos();
    // "LHOSTPFS" or "OLHOSTPFS": the whole computer; "OSRFS": the online
    // factory's DAO (nothing while there is no factory); any other: nothing.
    virtual void createLocalDao(const dao::DaoId& daoId);
    virtual void reloadLocalDao(const dao::DaoId& daoId);
    // Keeps the DAO under its own identifier, replacing one held there.
    virtual void addDao(std::shared_ptr<dao::IDao> dao);
    // The DAO held under the identifier, or an empty pointer (none, or
    // emptied by a log-off).
    virtual std::shared_ptr<dao::IDao> getDao(dao::DaoId daoId) const;
    DaoMap getDaos() const;
    virtual std::shared_ptr<IProfileDao> getProfileDao() const;
    // The current profile's folders (std::invalid_argument while no profile
    // is open, see getProfilePath): "FILES", "FILES", ".FILES".
    virtual std::wstring getBackupPath() const;
    virtual std::wstring getSnapshotPath() const;
    virtual std::wstring getRevisionsPath() const;
    // The options file of the folder, or of the current profile's folder for
    // an empty one.
    virtual std::wstring getXmlOptionsPath(const std::wstring& folder) const;
    // The application path, then the current profile's backup folder while a
    // profile is open (every profile's folder lies below the application
    // path, so the first covers them all while none is).
    virtual std::list<std::wstring> getExcludedPaths() const;

    // --- Profiles.
    // True when made; false when the store has it already (untouched).
    // The store's errors pass through (std::invalid_argument "Bad profile
    // name", FileException 28, "Failed to save profile"); a hint that cannot
    // be written throws std::runtime_error "Failed to save profile".
    virtual bool createProfile(const std::wstring& name, const std::wstring& password,
                               const std::wstring& recovery);
    virtual std::vector<std::wstring> listProfiles() const;
    static std::wstring getDefaultProfileName();
    static std::wstring getXmlOptionsRelativePath();
    virtual std::shared_ptr<Profile> newDefaultProfile();
    // Queues the deletion (see DeleteProfileAction); the open profile, as it
    // is when the deletion runs, is refused with "deleteprofile_error".
    virtual void deleteProfile(const std::wstring& name);
    // New password and hint of the open profile. The change is made on a new
    // password manager (same master key, a new user key) and a copy of the
    // record, and they replace the current ones only once the store has
    // written the profile: on any failure the old password and hint stay in
    // force. std::logic_error when no profile is open or it has no password;
    // std::invalid_argument for an empty password; std::runtime_error when
    // the profile cannot be written.
    virtual void changeCurrentProfilePassword(const std::wstring& newPassword, const std::wstring& newRecovery);
    // A new master key from the system's secure random source (the name is
    // not used: a key must not be derivable from what is known of it).
    virtual encrypt::SecretBytes generateMasterKey(const std::wstring& name);
    virtual std::shared_ptr<encrypt::IChunkCryptoAlgorithm> createCryptoAlgorithm(std::string key);
    // The folder of the named profile, the current one for an empty name:
    // the application path joined with the name, complete and normalised.
    // A name the store refuses, or an empty name while no profile is open,
    // throws std::invalid_argument "Bad profile name".
    virtual std::wstring getProfilePath(const std::wstring& name) const;

    // --- Opening, loading, logging off.
    // Reads the profile (the store's errors pass through, nothing queued; a
    // version mismatch pushes "engine_need_update" instead) and queues its
    // loading with the password (none when empty).
    virtual void setCurrentProfile(const std::wstring& name, const std::wstring& password);
    // "logoff_begin_event", the running work stopped, the DAOs emptied, the
    // engines dropped, the local DAOs rebuilt, no name, "logoff_end_event".
    virtual void logOffCurrentProfile();
    // The stored profile (the default one for an empty name).
    virtual Profile getProfile(const std::wstring& name) const;
    // A copy of the current profile (it shares the profile's parts).
    virtual Profile getProfile() const;
    std::wstring getCurrentProfileName() const;
    virtual std::shared_ptr<options::Options> getOptions() const;
    virtual void updateCurrentProfile(const Profile& profile);
    // See above. std::runtime_error "call start before" without a store.
    virtual void setProfile(const Profile& profile);
    virtual void sendProfileLoadingErrorEvent(const LoadProfileEvent::Status& status);
    virtual void sendProfileLoadedEvent();
    // The damage the open catalogue found in its folder rows, as an
    // "exception" event; nothing when it found none.
    void sendCatalogueDamageEvent();
    // Takes an older installation's options file into the default profile,
    // which it creates when missing, so that the backed-up folders moved
    // into it are listed whatever the file holds. A missing file leaves the
    // profile's own options; a file that cannot be read or holds no options
    // throws std::runtime_error once the profile exists (the migration then
    // keeps the file and reports it).
    virtual void migrateProfile(std::wstring optionsPath);
    void logOffFinished();

    // --- Backup runs, estimates, restores.
    // The manual backup of the current profile: live backup and the running
    // engine stopped, queued children reads dropped, the DAO set and the
    // engine built again, the engine queued on the main queue. The errors of
    // createDaos and createSyncEngine reach the caller (nothing queued).
    virtual void startManualSync();
    // Live backup of the current profile's FILE/LOCAL rule: the one running
    // stopped, then as startManualSync without queueing the manual engine,
    // then a live starter made, started (its first complete run queued on
    // the main queue) and held. std::logic_error "No sync rule defined"
    // without that rule (live backup stays stopped).
    virtual void startLiveSync();
    // Live backup's own restart (it runs on the main worker): the queued sync
    // actions of the main queue dropped, live backup stopped and started
    // again, so that it begins with a complete run.
    virtual void stopAndRestartLiveSync();
    // A size estimate of the rule over a computer DAO "SIZE", queued on the
    // network queue (beside a backup); the previous estimate stopped first.
    virtual void startSizeEstimator(std::shared_ptr<const options::SyncRule> rule);
    // The restore of one item of the snapshot, by its full id "SPFS:<id>"
    // (another DAO: std::invalid_argument "bad dao id ", nothing stopped or
    // queued), to the folder outPath (empty: where it came from).
    void startRestore(const std::string& fullId, const std::wstring& outPath);
    // Queues the deletion of the snapshot's item (with everything below it)
    // from the snapshot and the device DAO. std::logic_error without a
    // snapshot DAO, std::invalid_argument for an unknown item (nothing
    // queued).
    virtual void deleteItemFromApplication(const std::string& itemId);
    // Called for every "sync_end" on the pushing thread: pushes
    // "profile_last_backup_date" (local time, basic ISO form) for the current
    // profile and starts counting its mirror folder on a sizing thread (the
    // one counting still is stopped: it reports nothing), which ends with
    // "profile_last_backup_summary". Nothing while no profile is open.
    virtual void updateProfileBackupDate();
    // Pushes "profile_last_backup_summary" for the current profile.
    virtual void updateProfileBackupSummary(std::uint64_t fileCount, std::uint64_t dataSize);
    // Called by each sizing thread after each entry it counted (tests hold
    // the count with it); for the sizing threads made from now on.
    void setSizingAfterEntry(std::function<void()> afterEntry);

    // --- Item operations. Full ids are "<DAO id>:<item id>" (no colon: all
    // DAO id). The copy, move, rename and device location work on the
    // snapshot DAO "SPFS" on the caller's thread; without that DAO (no
    // profile open, or logged off) they throw std::logic_error, and an
    // unknown item std::invalid_argument, before anything changes.
    // A read of listed items: "read_item_begin" (after stopReadItems), one
    // "read_item_info" per readItems batch, "read_item_end" queued by
    // finishReadItems behind them. readItems throws std::invalid_argument
    // "Error : dao is null" for a DAO id the application does not hold.
    virtual void startReadItems();
    virtual void readItems(const std::list<std::string>& fullIds);
    virtual void finishReadItems();
    // Drops the queued actions of a read of listed items; when it dropped
    // one, "read_item_end" follows at once (every begin gets its end).
    virtual void stopReadItems();
    // Queues the read of the children of an item in batches (see
    // ReadChildrenAction); "Error : dao is null" as readItems.
    virtual void readChildren(const std::wstring& fullId, unsigned long batchSize);
    virtual void startGetChilden();
    virtual void finishGetChilden();
    // Copies (moves) the items into the folder targetId, in order. Every id
    // is looked up and the target checked first: an unknown id, a target
    // that is not a folder, or a folder going into itself or below itself
    // is refused before anything is copied (moved).
    virtual void copyItems(const std::list<std::string>& itemIds, const std::string& targetId);
    virtual void moveItems(const std::list<std::string>& itemIds, const std::string& targetId);
    // The item under its new name. A name that is empty, ".", "..", or holds
    // "/" or NUL is refused (std::invalid_argument).
    virtual std::shared_ptr<dao::IBusinessObject> renameItem(const std::string& itemId, const std::wstring& newName);
    // The restore of one item of the snapshot to a folder, queued on the
    // main queue (the running restore stopped first).
    virtual void copyIdToUri(const std::string& itemId, const std::wstring& outPath);
    // The restore of listed items of a DAO (ids to leave out skipped with
    // what is below them). The running restore is stopped first; an unknown
    // DAO is std::logic_error "Dao not found for this rootId". The ids are
    // looked up along their paths (IDao::findItem), so no browsing is needed
    // first. A listed id that names no item is skipped and reported
    // ("fs_event" FILE_NOT_FOUND with that id); when none names an item,
    // std::invalid_argument "no item of id <DAO id>:<first id>" and nothing
    // queued. With wait, the events go through a private queue and
    // the caller is held until "copy_end", an "exception" of the restore, or
    // the end of the restore's queued work, every event relayed in order to
    // the application's queue (also those that follow the return). Must not
    // be called with wait on the main worker. With wait, true only when the
    // restore's "copy_end" was relayed before the return and no "exception"
    // of the restore was; without, true.
    virtual bool copyIdListToUri(const std::wstring& daoId, const std::list<std::string>& itemIds,
                                 const std::wstring& outPath, const std::list<std::string>& excludedIds,
                                 bool wait);
    // Where the item lies on the backup device: with "SPFS" the snapshot's
    // item, with another DAO id that DAO's counterpart of the snapshot's
    // item (an unknown snapshot item: std::runtime_error
    // "getDeviceUriFromItem : Invalid id - snapshotBo is null"); the real
    // location of its content (a revision's lies in the revisions folder),
    // UTF-8, empty when the other DAO has no counterpart.
    std::string getDeviceUriFromItem(const std::string& fullId, const std::string& daoId);

    // --- What the profile operations need of the backup runs.
    // The manual backup's engine over "HPFS", "SPFS" and "DPFS" of the map:
    // one run in transactions of 1000 actions, isBackupRunning true from its
    // pre-sync begin to its end. std::logic_error when one of the DAOs is
    // missing or empty. Built, not queued.
    virtual void createSyncEngine();
    // The engine built last (empty before the first profile and after a
    // log-off).
    std::shared_ptr<engine::IEngine> getSyncEngine() const;
    // Stops live backup, and the manual backup's engine when there is one
    // (it stays held).
    virtual void stopManualSync();
    // Stops live backup (as part of other work: a manual start, a profile
    // change, a restart).
    virtual void stopLiveSync();
    // Stops live backup as the host asks it to (StopSync "live"); once in
    // live mode, the host hears its end as one "sync_end" "INTERRUPTED" (a
    // first run still going tells its own).
    virtual void endLiveSync();
    virtual void stopSizeEstimator();
    virtual void stopRestore();
    virtual void stopReadChildren();
    bool isBackupRunning() const { return backupRunning_; }
    virtual void setBackupRunning(bool running) { backupRunning_ = running; }
    bool isLiveSyncRunning() const;

    // --- The backup device (see ApplicationDevices.cpp).
    // A listed drive other than a CD-ROM carries the remembered serial; it
    // then becomes the replugged path (the drive's mount path).
    virtual bool checkIfDeviceIsConnected() const;
    std::wstring getRepluggedPath() const;
    // The serial of the drive that held the data path when it was found
    // (the drive at its root, else the drive holding it); "" when none.
    std::wstring getDeviceSerial() const;
    // The volume messages, on the notifier's thread, under volumeMutex_:
    // the device came back ("replugged_device" at the front; the data path
    // keeps its place inside the volume) or went away ("unplugged_device"
    // at the front; a running backup is asked to stop).
    virtual void systemMessageNewLogicalVolume();
    virtual void systemMessageLogicalVolumeRemoved();
    // "sys_event" with "--force-backup" at the back of the queue.
    virtual void systemMessageForceBackup();
    virtual void rescanPluggedDevices();
    // Moves the open profile of the desktop store into "My Backup" below the
    // destination and makes the destination the data path. The runs are
    // stopped and the DAO set released first; afterwards, moved or not, the
    // DAO set, the engine and the local DAOs are made again.
    // std::invalid_argument "Can't move empty profile name" without an open
    // profile; std::logic_error "Dao is not desktop dao" for another store;
    // the store's std::runtime_error when the move fails.
    virtual void moveCurrentDesktopProfile(const std::wstring& destination);
    // Queues the scan of the folders (drive roots, or the one folder of an
    // import when pathGiven) for profiles on the main queue (see
    // actions::ScanDriveAction); it ends in "scan_device_end".
    // std::logic_error "Dao is not desktop dao" for another store (nothing
    // queued).
    virtual void scanDevices(const std::list<std::wstring>& paths, bool pathGiven);

    // --- Online account (see ApplicationOnline.cpp). The operations that
    // check the precondition throw std::logic_error "No online service
    // available for this branding" for an edition without online service,
    // and "onlineFactory_ is null" while no factory was made (a profile made
    // current, or createProfileWithOnlineAccount, makes it). Each one renews
    // a factory whose renewal was asked for before it uses it.
    void checkOnlinePreCondiftion() const;
    // Logs in on the caller's thread: "online_set_credential_begin_event",
    // then "online_set_credential_end_event": FAILED at once for an empty
    // login or password (nothing sent); on success SUCCESS with the current
    // profile, which now holds the account (in memory; the file changes at
    // the profile's next save) and online rules (rebuilt from the local ones
    // when it had none), and the online DAO "OSRFS" over the online rule is
    // added to the DAO set. A refused login ends with the login's own end
    // event; nothing reaches the caller but the precondition.
    virtual void setOnlineCredential(const std::wstring& login, const std::wstring& password,
                                     const std::wstring& country);
    // The same with the given credentials, or the current profile's stored
    // ones when either is empty; no begin event and no online DAO; any
    // failure adds an end event FAILED.
    virtual void setOnlineLoginInfo(const std::wstring& login, const std::wstring& password,
                                    const std::wstring& country);
    // Queues the account creation on the online queue (nothing for an
    // edition without online service). An empty item code or "0" sends the
    // product line's default item code.
    virtual void createAccount(const std::wstring& login, const std::wstring& password, const std::wstring& language,
                               const std::wstring& country, const std::wstring& itemCode, bool serviceOptIn,
                               bool partnerOptIn);
    // Creates the profile (false, nothing sent, when it exists), then the
    // account; the first creation end event after this call that says the
    // account exists (made, or known already) logs it in, once, and the
    // account goes to that profile: the current one when it is that profile
    // (as setOnlineCredential), else written into it through the store.
    virtual bool createProfileWithOnlineAccount(const std::wstring& profileName, const std::wstring& login,
                                                const std::wstring& password, const std::wstring& language,
                                                const std::wstring& recovery, const std::wstring& country);
    // (used, total) in bytes; (0, 0) when the service cannot tell.
    virtual std::pair<std::uint64_t, std::uint64_t> getOnlineAccountSpace();
    // The account service's country list (no precondition; its errors reach
    // the caller).
    virtual std::wstring listCountriesForSLA();
    // The service's page addresses; empty when they cannot be had.
    virtual std::wstring getLoginLink();
    virtual std::wstring getMyAccountLink();
    virtual std::wstring getOnlineSearchLink(bool autoLogin);
    virtual std::wstring getOnlinePurchaseLink(bool autoLogin);

    // --- Online backups, dropped items, HTTP requests.
    // The online backup of the current profile, built on the caller's
    // thread (the factory logs in) and queued on the online queue. Queued
    // online backups are dropped first. Nothing without an online account or
    // while one runs; std::invalid_argument "Could not start online sync :
    // no online SyncRules" without the online rule; a failure to build or
    // queue it is traced only.
    virtual void startOnlineSync();
    // The online backup of the vault profile's store; nothing unless the
    // account is a vault's. An enciphered vault goes as it lies on the
    // disk (stored names and enciphered contents, never in the clear).
    // std::invalid_argument "Could not start
    // online vault backup : no online SyncRules"; the vault DAOs' errors
    // reach the caller.
    virtual void startOnlineVaultBackup();
    // Asks the online backup and the vault's online backup to stop.
    virtual void stopOnlineSync();
    // Whether the online backup started by startOnlineSync runs.
    virtual bool isOnlineBackupRunning() const;
    // Queues the upload of the dropped paths into the online folder; a
    // failure to build or queue it reaches the caller.
    virtual void uploadDroppedItems(const std::wstring& destination, const std::list<std::wstring>& paths);
    // Stops the running uploads and drops the queued ones.
    virtual void stopUploadDroppedItems();
    // The dropped items by the folder they were dropped from (UTF-8 full
    // paths), as the vault's drop action takes them.
    typedef std::map<std::wstring, std::list<std::shared_ptr<std::string>>> DroppedItems;
    // A dropped item's UTF-8 full path -> the name it is stored under in
    // the vault folder (see SecureDroppedItemsAction); absent: its own.
    typedef std::map<std::string, std::string> StoredNames;
    // Copies the dropped items into the vault folder targetId on the main
    // queue (the copy running or queued before is stopped first).
    // std::logic_error "Bad Dao type" when the current profile is no vault.
    virtual void secureDroppedItems(const std::string& targetId, const DroppedItems& dropped,
                                    const StoredNames& storedNames = StoredNames());
    // Stops the running copy into the vault and drops the queued ones, each
    // of which tells "sync_begin" and "sync_end" INTERRUPTED (withdrawn).
    virtual void stopDroppedItemsAction();
    // Queues the request on the network queue; it is answered as
    // "http_request_*" events. A malformed address: std::invalid_argument.
    virtual void sendHttpRequest(const std::wstring& address);

  private:
    void registerForceBackupMessage();
    // setProfile's work. While a profile is opened (loading), a store that
    // cannot write the profile for a full or read-only device does not stop
    // it: it is made current as it was read and the write's failure is
    // pushed as an "exception" event with its code (28 or 30).
    void makeCurrent(const Profile& profile, bool loading);
    // The watcher of the data path and the two volume messages (start).
    void startDeviceWatch(const std::wstring& dataPath);
    // The two volume messages withdrawn (stop).
    void stopDeviceWatch();
    // Withdrawn, and the watcher ended (destruction).
    void endDeviceWatch();
    // Stops the manual or live backup while one runs (the watcher's thread
    // or a volume message: the device went away).
    void stopRunsOfGoneDevice();
    // getNewLogicalDrive, else the drive holding the data path, under
    // volumeMutex_; keeps its serial as the device's.
    std::shared_ptr<tools::LogicalDrive> findDataPathDrive();
    bool isDeviceListed(const std::wstring& serial) const;
    void releaseProfileFiles();
    void rebuildProfileFiles();

    Application();
    // The first steps of the destruction (stop, the listener, the workers
    // drained and joined), run by dispose before the object is destroyed so
    // that no worker calls the object while its destructors run.
    void shutdown();
    // The DAO set of the profile (folder from the store), built whole.
    DaoMap buildDaoSet(const Profile& profile, const std::wstring& name) const;
    // The manual backup's engine over the DAOs of the map.
    std::shared_ptr<engine::IEngine> buildSyncEngine(const DaoMap& daos, const options::Options& options);
    std::shared_ptr<IDaoFactory> newDaoFactory() const;
    // Keeps the process-wide DAO registry in step with the map: `previous`
    // (leaving the map) is forgotten when it is the one registered, `now`
    // (entering it) registered. Called under the object's mutex; what the
    // registry drops goes into `dropped`, released by the caller after it.
    static void publishDao(const std::shared_ptr<dao::IDao>& previous, const std::shared_ptr<dao::IDao>& now,
                           std::vector<std::shared_ptr<dao::IDao>>& dropped);
    std::list<std::wstring> excludedPathsFor(const std::wstring& name) const;
    std::wstring profileFolder(const std::wstring& name, const std::wstring& key) const;
    std::shared_ptr<IProfileDao> requireStore() const;
    bool isOpenProfile(const std::wstring& name) const;
    std::shared_ptr<Profile> currentProfilePtr() const;
    void finishWorkers();
    // Stops the sizing thread; for good (no more after the next "sync_end")
    // at teardown.
    void stopSizing(bool forGood);
    // "SPFS", or std::logic_error when it is not held.
    std::shared_ptr<dao::IDao> requireSnapshot() const;
    std::shared_ptr<online::IOnlineActionFactory> getOnlineFactory() const;
    // The login of createProfileWithOnlineAccount, for the named profile.
    void logInToProfile(const std::wstring& profileName, const std::wstring& login, const std::wstring& password,
                        const std::wstring& country);
    // Log-off's end once the running online backups have ended (at once
    // when none runs).
    void finishLogOffAfterOnlineBackups();

    // Swaps the live starter held for `starter` and stops the one it
    // replaces (outside the mutex), telling the host its end when asked
    // (LiveSyncStarter::stop).
    void replaceLiveStarter(std::shared_ptr<live::LiveSyncStarter> starter, bool tellEnd);

    mutable boost::mutex mutex_; // guards the shared members below (see above)
    std::wstring currentProfileName_;
    std::shared_ptr<Profile> currentProfile_;
    std::shared_ptr<IProfileDao> profileDao_;
    std::shared_ptr<engine::IEngine> syncEngine_;
    DaoMap daos_;
    std::shared_ptr<live::LiveSyncStarter> liveSyncStarter_;
    std::shared_ptr<actions::ActionQueue> netActionQueue_;
    std::shared_ptr<actions::ActionThread> netActionThread_;
    std::shared_ptr<engine::SizeEstimatorAction> sizeEstimatorAction_;
    std::shared_ptr<restore::basicfs::BasicFsCopyEngine> copyEngine_;
    // Replaced and stopped under mutex_ only; its callback never takes mutex_.
    std::shared_ptr<BackupSizingThread> sizingThread_;
    std::function<void()> sizingAfterEntry_;
    bool sizingClosed_ = false;
    std::shared_ptr<actions::ActionQueue> onlineActionQueue_;
    std::atomic<bool> backupRunning_{false};
    std::shared_ptr<actions::ActionThread> onlineActionThread_;
    std::shared_ptr<online::IOnlineActionFactory> onlineFactory_;
    std::shared_ptr<online::IOnlineBackupAction> onlineBackupAction_;
    // The vault's online backup, kept so that stopOnlineSync, log-off and
    // stop reach it (isOnlineBackupRunning does not look at it).
    std::shared_ptr<online::IOnlineBackupAction> onlineVaultBackupAction_;
    std::list<std::shared_ptr<orbeli::UploadDropItemManager>> uploadManagers_; // under mutex_
    std::shared_ptr<SecureDroppedItemsAction> secureDroppedItemsAction_; // under mutex_
    ApplicationCapabilities capabilities_;
    std::shared_ptr<system::SystemEventsListener> systemEventsListener_;
    std::shared_ptr<options::Options> vaultOptions_;
    std::atomic<bool> resetOnlineFactory_{false};
    mutable std::wstring repluggedPath_; // under mutex_
    mutable boost::mutex volumeMutex_;   // each volume message, and deviceSerial_
    std::wstring deviceSerial_;
    std::shared_ptr<UnplugThread> unplugThread_; // under volumeMutex_
    bool storeListenerRegistered_ = false; // caller's thread only
    bool workersFinished_ = false;         // the destructor's thread only
};

} // namespace app
} // namespace qx
