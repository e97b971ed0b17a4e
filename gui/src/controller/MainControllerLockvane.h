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
// 769 "BCKP_BACKUP_PANEL_STATUS_ERROR_DISK_FULL", 772
// "QT_QJ_ERROR_DROPPED_FROM_NETWORK", any other the general error. The next
// held add is sent once the message is closed. A drop the bridge refuses at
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
// as neither). Nothing of the user's is deleted first: a same-name folder is
// merged into and a same-name file replaced by the engine as a whole, so a
// failed restore leaves it. Only in the private temporary restore folder is
// an earlier copy deleted first.
// - Copy: into the temporary restore folder; the restored items (and only
//   they; none leaves the clipboard untouched) go to the clipboard as file
//   URLs, the "text/id-list" ids and "x-special/gnome-copied-files".
// - Restore to a chosen folder: failures are reported.
// - Open (also a double click on a file): after the read-only notice, the
//   current item into the temporary restore folder, made owner-read-only
//   (0400) and handed to the desktop as a file URL; not opened when its
//   restore failed. Restored files in the temporary folder are made 0400.
//   When the desktop has no program for it (the opener answers false), a
//   warning "QT_QJ_POP_NO_PROGRAM_TO_OPEN" gives the read-only copy's path.
// - Failures: "QT_BACKUP_BCKP_G_TARGET_NOT_FOUND" for an open, else
//   "QT_BACKUP_BCKP_RESTORE_PANEL_RESTORE_COMPLETE_WITH_ERROR". Without a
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

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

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
class MessageDialog;
}

namespace controller {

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

    // Tests: what asks for the folder of a restore (null: the toolkit's
    // folder chooser).
    typedef QString (*FolderChooser)(QWidget* parent, const QString& caption);
    static void setFolderChooserForTesting(FolderChooser chooser);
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

  private:
    // What a run needs of an item, copied at its start.
    struct Entry {
        QString id;
        QString name;
        bool isFile;
    };

    // The one place where an add is sent to the engine, when no other add
    // runs: what the engine is asked to store is decided here, just before
    // the request (a check of the items' names against the target folder
    // belongs here; an add left with no item to send must then send
    // nothing and show nothing: no pop-up, no tick, no message). On return
    // the add runs (its end will come) or has ended (refused at once).
    void sendAdd(const HeldAdd& add);
    // Sends the held adds, in order, while none runs.
    void sendHeldAdds();
    QString getTempRestorePath() const;
    // Hides the pop-up and reports the run's failed items.
    void displayFilesError(int action);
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
    bool restoreRunning_;
    bool restoreIntoTemporary_;
    int pendingDeletes_;
    // An add was sent and its end has not come.
    bool addRunning_;
    QList<HeldAdd> heldAdds_;
    QSharedPointer<model::VaultAddModel> addModel_;
};

} // namespace controller
} // namespace qx
