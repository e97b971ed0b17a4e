#pragma once
// The progress of the backup or restore the program started: how many
// items there are and how many were handled, whether a run is going on, and
// the error types met. One per process (ModelLazyFactory::getSyncStartModel);
// the backup controller keeps it while its run goes on, the progress parsers
// (BackupStartEventParser) move it event by event, and the progress window,
// the tray, the vault controller and the online prompts follow its signals.
// Every signal is emitted by the operation that changes the model, after the
// change.
//
//   startSync(kinds)      synching, error types cleared; signal_syncStarted
//   initRestore(n)        signal_restoreStarted(n); nothing changes
//   sendPreSyncEnd()      signal_preSyncEnded
//   setMaxItem(n, kind)   the maximum (the progress back to 0 in an edition
//                         of product line 2); signal_syncMaxItemSetted
//   setNewProgession(i, kind)  adds i to the mail-program count (kind
//                         SSEP_MAILER) or to the item count (any other
//                         kind); signal_syncProgressed(new total, kind),
//                         also for 0
//   endSync(status)       not synching, both counts 0;
//                         signal_syncEnded(status, error types, count text):
//                         the count text is the number of full-disk items of
//                         the run (BackupStartEventParser::
//                         getNumItemNotBackuped) when the error types hold
//                         bit 0 (type 769), else empty; the vault edition
//                         sends 0 and "", but for the end of a drop
//   startDrop()           a drop into the vault begins: the error types
//                         cleared, no signal; its endSync reports them in
//                         every edition
//   addItemSynced(item)   a copy of the item on top of the item log, its
//                         error type into the error types; signal_itemAdded
//   replacePrevItem(item) the same, replacing the log's top row; no signal
//   resetErrors()         the error types cleared, no signal (a restore's
//                         start: its end reports its own errors)
//
// isMailerBackedUp() says whether a mail program is chosen as a backup
// source (the process's mail options model); it reads nothing of this model.
//
// Threads: the GUI thread only.

#include "model/SyncedItem.h"

#include <QMetaType>
#include <QObject>
#include <QString>

namespace qx {
namespace model {

// What a count counts; startSync and signal_syncStarted take the sum of the
// kinds a run covers (4 for files, 5 for files and a mail program).
enum SSEP_syncType_t : int { SSEP_MAILER = 1, SSEP_FAVORITES = 2, SSEP_FILES = 4 };

// The kind of progress window that shows a run: its values are the progress
// window's; the model only keeps it.
typedef int logType_t;

class SyncStartModel : public QObject {
    Q_OBJECT

  public:
    SyncStartModel();
    ~SyncStartModel() override;

    bool isSynching() const { return synching; }
    void setTypeLog(logType_t type) { typeLog = type; }
    logType_t getTypeLog() const { return typeLog; }
    bool isMailerBackupError() const { return mailerBackupError; }
    void setMailerBackupError(bool error);

    void startSync(int kinds);
    void initRestore(int number);
    void sendPreSyncEnd();
    void setMaxItem(int count, SSEP_syncType_t kind);
    void setNewProgession(int increment, SSEP_syncType_t kind);
    void endSync(QString status);
    bool isMailerBackedUp() const;
    void addItemSynced(const SyncedItem& item, SSEP_syncType_t kind);
    void replacePrevItem(const SyncedItem& item, SSEP_syncType_t kind);
    void resetErrors() { errorTypes = 0; }
    void startDrop();

    int getItemProgress() const { return itemProgress; }
    int getMailerProgress() const { return mailerProgress; }
    int getMaxItem() const { return maxItem; }
    int getErrorTypes() const { return errorTypes; }

  signals:
    void signal_syncMaxItemSetted(int count, qx::model::SSEP_syncType_t kind);
    void signal_syncStarted(int kinds);
    void signal_restoreStarted(int number);
    void signal_syncProgressed(int total, qx::model::SSEP_syncType_t kind);
    void signal_syncEnded(QString status, int errorTypes, QString count);
    void signal_preSyncEnded();
    void signal_itemAdded();
    void signal_mailerBackupStatus(bool success);

  private:
    int itemProgress;
    int mailerProgress;
    int maxItem;
    bool synching;
    logType_t typeLog;
    int errorTypes;
    bool mailerBackupError;
    // A drop runs: its end reports its error types.
    bool dropping = false;
};

} // namespace model
} // namespace qx

// Registered at the model's construction, for queued receivers and spies.
Q_DECLARE_METATYPE(qx::model::SSEP_syncType_t)
