#pragma once
// The controller behind the vault main window: it owns the vault's file-list
// model and turns the window's commands on the vault's items into requests
// to the backup controller, follows their ends, and drives the window's
// please-wait pop-up through its signals.
//
// Adding (slot_addFilesToVault, whichever road: the add-files dialog, a drop
// on the list or on the drop box, a paste): one add runs at a time; an add
// made while one runs is held, and the held ones are sent in order when the
// running one has ended, so that the engine's rule "a new drop stops the
// previous one" never cuts a user's add short. sendAdd is the one place
// where an add goes to the engine: the pop-up with its stop button, the add
// model opened (model/VaultAddModel) and secureDropItems. Its end reaches
// slot_endSyncing once, from the add model (worked out from that add's own
// events) or from the bridge's network drop (772, a drop of no local file),
// never from a restore's end; an end while no add runs is ignored. The
// list is read again after every add; then by the code: 0 reports
// signal_dropCompleted(true); VaultAddModel::kStopped (the user's Stop, or
// an add the engine withdrew) signal_dropCompleted(false) and no message;
// every other code signal_dropCompleted(false) and its message
// (makeAddEndMessage): 768 and 770 "QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED"
// with the detail (the cause and the items not added) as a second line,
// 769 "BCKP_BACKUP_PANEL_STATUS_ERROR_DISK_FULL" with the items not added
// as its second line, 772
// "QT_QJ_ERROR_DROPPED_FROM_NETWORK", any other the general error. The next
// held add is sent once the message is closed. Before an add is sent, the
// names of its top-level local items are looked up among the children of
// the target vault folder, as the engine lists them (names compared as the
// vault does, letter case of a-z aside), and among the items of the same
// add kept before them. For each taken name a question
// (makeAddClashQuestion) offers "Replace" (the default; "Merge" when both
// are folders: the engine updates the vault's items of those names), "Keep
// both" (the item is sent with a stored name, the first free "name (N)
// [.ext]" of that folder and of the add's items, cut to fit 255 bytes as
// controller/VaultClashes cuts it; the user's file is never
// copied or renamed for it) or "Skip" (left out of the request); its box
// lets the answer stand for the add's next taken names. An add left with no
// item sends nothing, shows no pop-up and ends the drop box's look without
// a tick; a lookup the engine refuses sends nothing and shows the general
// error. A drop the bridge refuses at
// once hides the pop-up, ends the drop box's look and shows the general
// error. stopAdding (the pop-up's Stop) stops the running add and forgets
// the held ones.
//
// Deleting (slot_actionDelete): the selected items, after a confirmation;
// one request each, the pop-up hidden and the folder listed again when the
// last requested one ended. Requests the bridge refuses are taken off the
// count at once and reported with the general error; an end that comes while
// nothing is pending changes nothing.
//
// Taking files out (copy, restore to a chosen folder, open): one restore run
// at a time, its items restored one after the other (the next requested when
// the bridge reports the end of the previous one, kind 53). The run copies
// the ids and names it needs at its start: the list may change folder
// meanwhile. An item fails without a request when its name is not one path
// component ("", ".", "..", "/" or NUL in it), or when, in a folder of the
// user, a folder stands where a file would go or the reverse (a link counts
// as neither). Only in the private temporary restore folder is an earlier
// copy deleted first.
// - Copy: into the temporary restore folder; the restored items (and only
//   they; none leaves the clipboard untouched) go to the clipboard as file
//   URLs, the "text/id-list" ids and "x-special/gnome-copied-files".
// - Restore to a chosen folder: the items are restored into a staging
//   folder of the program's own inside the chosen folder (hidden, on the
//   same file system, removed at the run's end whatever happened; recorded
//   in the vault's settings meanwhile, controller/RestoreStaging, so that
//   the next login removes one a killed run left). Once all
//   are there, every restored file that would replace a different one
//   (size or bytes; controller/VaultClashes) is listed; with none the items
//   are renamed into place (folders merged into). With some, one question
//   for the run (makeRestoreClashQuestion: the first paths and their
//   count; Return answers "Keep both"): "Replace" writes over those files
//   only, "Keep both" renames each
//   clashing top-level item as a whole beside the user's under the first
//   free "name (N)[.ext]" (free in the folder and among the run's items),
//   "Cancel" writes nothing. Nothing of the user's is deleted, ever; parts
//   that cannot be placed fail their item. Failures are reported.
// - Open (also a double click on a file): after the read-only notice, the
//   current item into the temporary restore folder, made owner-read-only
//   (0400) and handed to the desktop as a file URL; not opened when its
//   restore failed. Restored files in the temporary folder are made 0400.
//   When the desktop has no program for it (the opener answers false), a
//   warning "QT_QJ_POP_NO_PROGRAM_TO_OPEN" gives the read-only copy's path.
// - Failures: "QT_BACKUP_BCKP_G_TARGET_NOT_FOUND" for an open, else
//   "QT_BACKUP_BCKP_RESTORE_PANEL_RESTORE_COMPLETE_WITH_ERROR"
//   (makeRestoreEndMessage) with the items not restored: each item that
//   failed (its restore refused, an error result, a failed "fs_event"
//   status or an "exception" while it was restored: it is not placed) by
//   its name, each part the placement could not place by its path below
//   the chosen folder; then the causes known: a full destination
//   ("NOT_COPIED_FULL", exception code 28), something else at the name (a
//   link or the other kind, found before the request or at the placement),
//   damaged stored content (exception code 92 or 94). Without a
//   temporary restore folder (no private folder) a copy or an open fails
//   whole with that message; never a relative path.
// Dragging out does nothing on this platform.
//
// A device plugged or unplugged (the bridge's signal_devicePlugged, queued)
// and the end of an online backup (OnlineBackupController's
// signal_onlineBackupEnded) reach slots that do nothing here: the
// application controller and the main window act on them.
//
// The current and selected items are the base's: forgotten when the list
// is cleared (the model is watched).
//
// Threads: the GUI thread only. Dialogs run modally from the slots.

#include "controller/AbstractMainController.h"
#include "model/SyncStartModel.h"
#include "view/vault/PleaseWaitActionType.h"

#include <QDomElement>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class QMimeData;
class QWidget;

namespace qx {
namespace core {
class BackupActionController;
}
namespace model {
class BackupProfileModel;
class FileListModelLockvane;
class VaultAddModel;
} // namespace model
namespace view {
class ClashQuestion;
class MessageDialog;
} // namespace view

namespace controller {

class RestoreStaging;

class MainControllerLockvane : public AbstractMainController {
    Q_OBJECT

  public:
    explicit MainControllerLockvane(QSharedPointer<model::BackupProfileModel> profile);
    ~MainControllerLockvane() override;

    QSharedPointer<model::FileListModelLockvane> getFileListModel() const { return fileListModel_; }

    // The warning that no program opens the read-only copy at `path`, as
    // Open shows it, not yet run.
    static view::MessageDialog* makeNoProgramMessage(const QString& path);

    // One add as the user made it: the vault folder that receives the items
    // (its engine id) and the dropped addresses.
    struct HeldAdd {
        QString targetId;
        QList<QUrl> urls;
    };
    // The model of the add that runs (tests read its last end).
    model::VaultAddModel* addModel() const { return addModel_.data(); }
    bool isAdding() const { return addRunning_; }
    int heldAdds() const { return heldAdds_.size(); }
    // The Stop of the add's pop-up: the running add is stopped (its end
    // comes as kStopped), the held ones are dropped.
    void stopAdding();
    // The message that ends an add of that code and detail (null for a
    // success or a stop); the caller runs and deletes it.
    static view::MessageDialog* makeAddEndMessage(int code, const QString& detail);
    // Why items of a restore run were not restored, as far as its events
    // and the placement tell (bits).
    enum RestoreCause : int { NoSpaceCause = 1, OtherKindCause = 2, DamagedCause = 4 };
    // A restore run's failure report, not yet run: "Restore Completed With
    // Errors", the items not restored (paths below the restore's folder)
    // and a line for each known cause.
    static view::MessageDialog* makeRestoreEndMessage(const QStringList& notRestored, int causes);

    // Tests: what asks for the folder of a restore (null: the toolkit's
    // folder chooser).
    typedef QString (*FolderChooser)(QWidget* parent, const QString& caption);
    static void setFolderChooserForTesting(FolderChooser chooser);
    // The questions on taken names, not yet run: a restore's clashing paths
    // (relative to the chosen folder), and an add's item of that name
    // (asked as a folder when both are folders) with the name Keep both
    // stores it under.
    static view::ClashQuestion* makeRestoreClashQuestion(const QStringList& paths);
    static view::ClashQuestion* makeAddClashQuestion(const QString& name, bool asFolder, const QString& freeName);
    // Tests: what answers those questions in place of the user (null: the
    // question is run); it may tick the question's box "for all" before it
    // returns a view::ClashQuestion::Answer.
    typedef int (*QuestionAnswerer)(view::ClashQuestion* question);
    static void setQuestionAnswererForTesting(QuestionAnswerer answerer);
    // Tests: what hands a file to the desktop (null: QDesktopServices).
    typedef bool (*Opener)(const QUrl& url);
    static void setOpenerForTesting(Opener opener);
    // Tests: told the name of each slot that hears a device or an online
    // backup end (null: nobody).
    typedef void (*SlotProbe)(const char* slot);
    static void setSlotProbeForTesting(SlotProbe probe);

    // What the pending clipboard content or the running restore run is for.
    enum PendingAction : int {
        NoAction = 0,
        RestoreToFolder = 1,
        OpenOnDevice = 2,
        CopyAction = 3,
        CutAction = 4
    };

  signals:
    void signal_dropCompleted(bool success);
    void signal_showPleaseWait(qx::view::PleaseWaitActionType pActionType = qx::view::PleaseWaitSimple);
    void signal_hidePleaseWait();
    void signal_editPleaseWaitRemainingFiles(QString remaining);
    void signal_paste();
    void signal_pasteInternal();
    void signal_dragEnded();
    void signal_editSelectedItem();

  public slots:
    void slot_getSelectedFolder(QString id);
    void slot_addFilesToVault(QString targetId, QList<QUrl> urls);
    void slot_moveFilesInVault(const QString& pDestID, const QStringList& ids);
    void slot_actionOpenFileOnDevice();
    void slot_actionCopy();
    void slot_actionCut();
    void slot_actionDelete();
    void slot_actionPaste();
    void slot_actionRename();
    void slot_actionManager(bool installed);
    void slot_actionRightClickRestore();
    void slot_processDeleteActionDone();
    void slot_startDrag(Qt::DropActions supportedActions);

  protected slots:
    void slot_manageResult(qx::core::lastRequestType_t kind, qx::core::RequestResult result) override;

  private slots:
    void slot_devicePlugged(bool isUnplugged);
    void slot_endSyncing(QString pStatus, int code, QString detail);
    void slot_initNbFile4PleaseWait();
    void slot_refreshPleaseWait(int count, qx::model::SSEP_syncType_t kind);
    void slot_checkOnlineBackupEnd();
    void slot_restoreEvent(const QDomElement& event, qx::core::lastRequestType_t kind);

  private:
    // What a run needs of an item, copied at its start.
    struct Entry {
        QString id;
        QString name;
        bool isFile;
    };

    // The one place where an add is sent to the engine, when no other add
    // runs: what the engine is asked to store is decided here, just before
    // the request, by the questions on the names the target folder holds
    // then (decideNames); an add left with no item sends nothing and shows
    // nothing (no pop-up, no tick, no message; the drop box's look ends).
    // On return the add runs (its end will come) or has ended (refused at
    // once, or nothing to send).
    void sendAdd(const HeldAdd& add);
    // The add's items after the questions on taken names, each with its
    // stored name ("": its own); false when the folder could not be listed.
    bool decideNames(const QString& targetId, QList<QUrl>& urls, QStringList& storedNames);
    // Runs the question (or the test's answerer); `forAll` tells whether
    // its box was ticked.
    static int ask(view::ClashQuestion* question, bool* forAll = nullptr);
    // Moves a restore run's staged items into the chosen folder, after the
    // question when some clash.
    void placeRestored();
    // Sends the held adds, in order, while none runs.
    void sendHeldAdds();
    QString getTempRestorePath() const;
    // Hides the pop-up (unless hidden already) and reports the run's failed
    // items.
    void displayFilesError(int action, bool hide = true);
    void openEncryptedFile();
    bool restoreOneItem();
    QMimeData* prepareMimeData(const QList<Entry>& entries) const;
    void copyToClipboard();
    void doAction();
    void manageRestore(bool failed);
    void initiateRestoreItem(PendingAction action, const QList<Entry>& entries, const QString& destination);
    static QList<Entry> entriesOf(const QList<model::TreeItem*>& items);
    void showError(const QString& key);

    int pendingAction_;
    // What the running restore run is for.
    int runAction_;
    QStringList failedItems_;
    QList<Entry> restoreQueue_;
    // The item requested last, while its end is awaited.
    QList<Entry> restoring_;
    QList<Entry> restored_;
    QSharedPointer<model::FileListModelLockvane> fileListModel_;
    QSharedPointer<core::BackupActionController> bridge_;
    int processedCount_;
    QString restoreDestination_;
    // A restore into a folder of the user: that folder, the staging folder
    // inside it, and the names of the run's items.
    QString chosenFolder_;
    std::unique_ptr<RestoreStaging> staging_;
    QStringList runNames_;
    bool restoreRunning_;
    bool restoreIntoTemporary_;
    // The item being restored failed or raised an exception (its events).
    bool itemFailed_;
    // RestoreCause bits of the run.
    int restoreCauses_;
    int pendingDeletes_;
    // An add was sent and its end has not come.
    bool addRunning_;
    QList<HeldAdd> heldAdds_;
    QSharedPointer<model::VaultAddModel> addModel_;
};

} // namespace controller
} // namespace qx
