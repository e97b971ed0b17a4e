#pragma once
// Reads the engine's backup and restore events into the progress model
// (SyncStartModel) and its item log, and writes the list documents some
// backup requests take. Static functions and static state only; the state
// carries over from one event to the next and the events of a new run reset
// it.
//
// Events (parseEvent, given the model of the running work, the event element
// and its kind; nothing happens without a model):
//   24 presync_begin  startSync(4), or 5 with a mail program chosen as a
//                     source (two runs to wait for); the run's full-disk
//                     count back to 0
//   26 presync_info   remembers its "count" (the last one before
//                     presync_end counts)
//   25 presync_end    setMaxItem(that count); the first of a run also
//                     sendPreSyncEnd
//   27 sync_begin,    the end of a run: endSync with the status of the file
//   29 sync_end,      run once every run announced has ended ("sync_end" of
//   73, 74            the files, 74 of the mail program); a drop into the
//                     vault (beginDropRun) and every run of the vault
//                     edition end at their "sync_end" at once, never at a
//                     "sync_begin"
//   28 sync_item      one log line (an item repeating the previous item's
//                     name replaces its line and is no new step), then one
//                     step; a status word outside the table below gives no
//                     line but one step
//   52 copy_begin     sendPreSyncEnd; the model's error types and the
//                     run's full-disk count back to 0
//   55 copy_info      initRestore(0, 1, 2... within the restore), then
//                     setMaxItem(its "count")
//   54 fs_event       a log line for a status of the table; a step for
//                     "COPIED" and "FOLDER_NOP" only (0 when the line
//                     replaced the previous one)
//   53 copy_end       endSync(its "status")
//   75, 76, 81        mail-program log line, progress, end status
// "sync_item" and "fs_event" read their "uri" and "status" among all the
// event's descendants, each only when there is exactly one; "copy_info" its
// "count" the same way; the other events their first child. A missing child
// reads as the empty text, a number that does not read as 0.
//
// Actions of the status words (getActionFromItemBackupStatus; exact):
//   BACKINGUP 256, BACKEDUP 257, UPDATED 258, UPDATING 259, DELETING 260,
//   DELETED 261, MOVING 262, MOVED 263, ERROR 264 (error 770),
//   ERROR_DISK_FULL 265 (error 769), ERROR_HASH_EXCEEDED 272 (error 776);
//   COPIED, FILE_NOT_FOUND, NOT_COPIED, NOT_COPIED_WRITE_ERROR (error 770),
//   NOT_COPIED_FULL (error 769) 1; any other word -1.
// A full-disk line (error type and code 769, so the log shows it red and
// announces the full device) also counts in getNumItemNotBackuped, which
// counts the current run only.
//
// beginDropRun(model): the bridge took a drop into the vault, a run without
// preparation: its items are counted as files of a run of their own, the
// run's full-disk count and the model's error types start at 0
// (SyncStartModel::startDrop, no signal), and its end carries its error
// types in every edition.
//
// Request documents:
//   serializeDroppedItems: <dropped_uris> with one <uri> per local file, in
//     order, indented by one space, without declaration. A path that is
//     valid UTF-8 and that an XML text carries unchanged (no control
//     character, no white space at its end, which the engine trims) is
//     written as the path, exactly the file system's name, a trailing "/"
//     dropped; any other path as its percent-encoded file:// URL, which the
//     engine decodes. Addresses that are not local files (another scheme, a
//     host other than localhost, no path) are left out.
//   serializeReadItemRequest(ids, name): <name><id>..</id>...</name> on one
//     line, each id escaped ("&", "<", ">", double quote), the name as given.
//   serializeReadItemRequestAndGetStatus(event, status): the event's first
//     "id" as a one-id list named "children"; status = its first "status"
//     ("" when absent; untouched for a null event).
//   extractVersionnedId(element): the "children" list of the texts of the
//     child nodes of item/versions.
//
// Threads: the GUI thread only (the poller); the state is not locked.

#include "core/RequestResult.h"
#include "model/SyncStartModel.h"
#include "model/SyncedItem.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QDomElement;

namespace qx {
namespace parser {
class ItemEvent;
}
namespace model {
class BackupMailerRestoreProgressModel;
}

namespace parser {

class BackupStartEventParser {
  public:
    typedef QSharedPointer<model::SyncStartModel> Model;

    static void parseEvent(Model model, const QDomElement& event, core::lastRequestType_t kind);
    static void beginDropRun(Model model);
    static int getNumItemNotBackuped();
    static int getActionFromItemBackupStatus(QString status);

    static void parsePreSyncStatus(Model model, const QDomElement& event, core::lastRequestType_t kind);
    static void parsePreSyncInfo(Model model, const QDomElement& event, core::lastRequestType_t kind);
    static void parseBackupStatus(Model model, const QDomElement& event, core::lastRequestType_t kind);
    static void parseBackupInfo(Model model, const QDomElement& event, core::lastRequestType_t kind);
    // A "sync_item" as the poller's quick reading gives it (ItemEvent): what
    // parseEvent does with the same event as a DOM element.
    static void parseBackupItem(Model model, const ItemEvent& event);
    static void parseRestoreBegin(Model model, const QDomElement& event, core::lastRequestType_t kind);
    static void parseRestoreInfo(Model model, const QDomElement& event, core::lastRequestType_t kind);
    static void parseRestoreFile(Model model, const QDomElement& event, core::lastRequestType_t kind);
    static void parseRestoreEnd(Model model, const QDomElement& event, core::lastRequestType_t kind);

    // A mail program's backup and restore (kinds no engine event maps to).
    static void parseMailerBackup(Model model, const QDomElement& event, core::lastRequestType_t kind);
    static void parseSyncMailerProgress(Model model, const QDomElement& event, core::lastRequestType_t kind);
    static void parseSyncMailerEndStatus(Model model, const QDomElement& event, core::lastRequestType_t kind);
    static QString getItemDescription(const QDomElement& item, int type);
    typedef QSharedPointer<model::BackupMailerRestoreProgressModel> MailerRestoreModel;
    static void parseRestoreMailerEvent(MailerRestoreModel model, const QDomElement& event,
                                        core::lastRequestType_t kind);
    static void parseRestoreMailerProgressBegin(MailerRestoreModel model, const QDomElement& event);
    static void parseRestoreMailerProgress(MailerRestoreModel model, const QDomElement& event);
    static void parseRestoreMailerProgressEnd(MailerRestoreModel model, const QDomElement& event);

    // Request documents (BackupStartEventParserDocuments.cpp).
    // storedNames[i], when not empty, is the storedName attribute of the
    // <uri> of urls[i].
    static QString serializeDroppedItems(const QList<QUrl>& urls, const QStringList& storedNames = QStringList());
    // The values of serializeDroppedItems' <uri> elements: empty when no
    // address is a local file.
    static QStringList droppedValues(const QList<QUrl>& urls);
    static QString serializeReadItemRequest(QStringList ids, const QString& name);
    static QString serializeReadItemRequestAndGetStatus(const QDomElement& event, QString& status);
    static QString extractVersionnedId(const QDomElement& element);

    // Tests: the state of a freshly started program.
    static void resetForTesting();

  private:
    BackupStartEventParser() = delete;

    // The line of a "sync_item" or "fs_event" (restore): name, action, error
    // and kind; status = the status word ("" without one). A full-disk line
    // counts in the run's full-disk count.
    static model::SyncedItem readItem(const QDomElement& event, bool restore, QString& status);
    // The same from the event's only "uri" and only "status" (null: the
    // event has none, or more than one).
    static model::SyncedItem readItem(const QString* uri, const QString* status, bool restore);
    static void backupItem(const Model& model, const QString* uri, const QString* status);
    // Logs an item of the current run: replaces the top line when it
    // repeats the previous item's name, else adds one; true when it replaced.
    static bool logItem(const Model& model, const model::SyncedItem& item, model::SSEP_syncType_t kind);

    static model::SSEP_syncType_t syncType_;
    static model::SyncedItem prevItem_;
    static int numItemToBackup_;
    static int numberCurrentBackup;
    static int numbersFilesFull_;
    static int numbersCopyInfo_;
    static int numMailerItemToBackup;
    static bool syncLogDisplaying;
    static QString backupEndStatus;
    // A drop into the vault runs; its "sync_end" ends it.
    static bool dropRun_;
};

} // namespace parser
} // namespace qx
