/*
 * Carries out the vault window's commands by sending requests to the engine's bridge and finishing
 * them when its events come back. Adds wait in heldAdds_ and go one at a time: sendAdd() sets
 * addRunning_, slot_endSyncing() clears it and sends the next. Copying, opening and restoring to a
 * folder share one run: initiateRestoreItem() sets it up, restoreOneItem() starts an item,
 * slot_manageResult() passes its end to manageRestore(), and doAction() takes the final step.
 * Adds, deletes and restores keep separate state, so that the end of one is not taken for the end
 * of another.
 */
#include "controller/MainControllerLockvane.h"

#include "branding/BrandingSingleton.h"
#include "controller/FlowDialogs.h"
#include "controller/OnlineBackupController.h"
#include "controller/RestoreStaging.h"
#include "controller/VaultClashes.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/InstallPathSingleton.h"
#include "core/QxMimeData.h"
#include "model/BackupProfileModel.h"
#include "model/FileListModelLockvane.h"
#include "model/ModelLazyFactory.h"
#include "model/TreeItem.h"
#include "model/VaultAddModel.h"
#include "parser/BackupStartEventParser.h"
#include "view/frame/MessageDialog.h"
#include "view/vault/ClashQuestion.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QScopedPointer>
#include <QSet>

namespace qx {
namespace controller {

namespace {

const char kGeneralError[] = "QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED";

// Hooks shared by all instances and filled by the setters for testing. While one is null the real
// folder dialog, desktop opener or question is used; a null slot probe is just not called.
MainControllerLockvane::FolderChooser s_folderChooser = nullptr;
MainControllerLockvane::Opener s_opener = nullptr;
MainControllerLockvane::SlotProbe s_slotProbe = nullptr;
MainControllerLockvane::QuestionAnswerer s_answerer = nullptr;

// How many clashing paths the restore question names.
const int kNamedClashes = 5;

// The engine's codes of a restore's exceptions that tell why: a full
// destination, a stored content that cannot be deciphered or does not match
// its digest.
const int kRestoreNoSpaceCode = 28;
const int kRestoreUndecipherableCode = 92;
const int kRestoreBadDigestCode = 94;

// A name as the vault compares names: letter case of a-z aside.
QString vaultNameKey(const QString& name)
{
    // Only a-z are folded, where QString::toUpper() would change other letters too. "Photo.jpg"
    // and "PHOTO.JPG" both give "PHOTO.JPG", but "é" and "É" stay two different names.
    QString key = name;
    for (QChar& c : key)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return key;
}

// The name a dropped local file gets in the vault ("" for no local file, or
// the root).
QString droppedTopName(const QUrl& url)
{
    if (!url.isLocalFile())
        return QString();
    // cleanPath() takes off a trailing slash, for which fileName() would give an empty name:
    // "/home/u/Docs/" becomes "/home/u/Docs" and gives "Docs".
    return QFileInfo(QDir::cleanPath(url.toLocalFile())).fileName();
}

bool openOnDesktop(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

QString chooseFolder(QWidget* parent, const QString& caption)
{
    return QFileDialog::getExistingDirectory(parent, caption, QString(), QFileDialog::ShowDirsOnly);
}

QString childPath(const QString& folder, const QString& name)
{
    // The root already ends with a slash: "/" and "a" give "/a", while "/tmp" and "a" give
    // "/tmp/a".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

MainControllerLockvane::MainControllerLockvane(QSharedPointer<model::BackupProfileModel> profile)
    : AbstractMainController(profile), pendingAction_(NoAction), runAction_(NoAction),
      bridge_(core::BackupActionController::getInstance()), processedCount_(0), restoreRunning_(false),
      restoreIntoTemporary_(false), itemFailed_(false), restoreCauses_(0), pendingDeletes_(0),
      addRunning_(false), addModel_(new model::VaultAddModel)
{
    // Lets a signal with this type as argument go through a queued connection, which has to copy
    // its arguments by their registered type.
    qRegisterMetaType<view::PleaseWaitActionType>("qx::view::PleaseWaitActionType");
    fileListModel_.reset(
        new model::FileListModelLockvane(profile.isNull() ? QString() : profile->getProfileName(), nullptr));
    // Its rows go when it lists another folder: the selection goes with them.
    watchItemModel(fileListModel_.data());

    if (!bridge_.isNull()) {
        core::BackupActionController* bridge = bridge_.data();
        connect(bridge, &core::BackupActionController::signal_devicePlugged, this,
                &MainControllerLockvane::slot_devicePlugged, Qt::QueuedConnection);
        // Queued, so that slot_endSyncing() runs from the event loop and not inside the bridge's
        // own call, even if the bridge emits this while sendAdd() is still waiting for
        // secureDropItems() to return.
        connect(bridge, &core::BackupActionController::signal_networkDropped, this,
                &MainControllerLockvane::slot_endSyncing, Qt::QueuedConnection);
        connect(bridge, &core::BackupActionController::signal_deleteActionDone, this,
                &MainControllerLockvane::slot_processDeleteActionDone);
        // The add's end comes from its own events, never from the progress
        // model, which a restore ends too.
        connect(bridge, &core::BackupActionController::signal_eventHandled, addModel_.data(),
                &model::VaultAddModel::slot_event);
        connect(bridge, &core::BackupActionController::signal_nothingPolled, addModel_.data(),
                &model::VaultAddModel::slot_nothingPolled);
        connect(bridge, &core::BackupActionController::signal_eventHandled, this,
                &MainControllerLockvane::slot_restoreEvent);
    }
    connect(addModel_.data(), &model::VaultAddModel::signal_addEnded, this, &MainControllerLockvane::slot_endSyncing);
    const QSharedPointer<model::SyncStartModel> progress = model::ModelLazyFactory::getSyncStartModel();
    if (!progress.isNull())
        connect(progress.data(), &model::SyncStartModel::signal_syncProgressed, this,
                &MainControllerLockvane::slot_refreshPleaseWait);
    model::FileListModelLockvane* list = fileListModel_.data();
    connect(list, &model::FileListModel::signal_fileSelected, this,
            &AbstractMainController::slot_saveLastSelectedItem);
    connect(list, &model::FileListModel::signal_filesListSelected, this,
            &AbstractMainController::slot_saveLastListSelectedItems);
    connect(list, &model::FileListModel::signal_openFileOnDevice, this,
            &MainControllerLockvane::slot_actionOpenFileOnDevice);
    const QSharedPointer<OnlineBackupController> online = OnlineBackupController::getInstance();
    if (!online.isNull())
        connect(online.data(), &OnlineBackupController::signal_onlineBackupEnded, this,
                &MainControllerLockvane::slot_checkOnlineBackupEnd);
}

MainControllerLockvane::~MainControllerLockvane() = default;

void MainControllerLockvane::setFolderChooserForTesting(FolderChooser chooser)
{
    s_folderChooser = chooser;
}

void MainControllerLockvane::setOpenerForTesting(Opener opener)
{
    s_opener = opener;
}

void MainControllerLockvane::setSlotProbeForTesting(SlotProbe probe)
{
    s_slotProbe = probe;
}

void MainControllerLockvane::setQuestionAnswererForTesting(QuestionAnswerer answerer)
{
    s_answerer = answerer;
}

int MainControllerLockvane::ask(view::ClashQuestion* question, bool* forAll)
{
    // Takes over the question and deletes it on return, so the answer and the "for all" choice are
    // read before that. Callers must not use the pointer afterwards.
    const QScopedPointer<view::ClashQuestion> owned(question);
    const int answer = s_answerer ? s_answerer(question) : question->exec();
    if (forAll != nullptr)
        *forAll = question->isForAll();
    return answer;
}

view::ClashQuestion* MainControllerLockvane::makeRestoreClashQuestion(const QStringList& paths)
{
    QStringList named;
    for (int i = 0; i < paths.size() && i < kNamedClashes; ++i)
        named << QStringLiteral("•  ") + QDir::toNativeSeparators(paths.at(i));
    // With 7 clashing paths the first 5 are listed and this line gives the remaining 2; with 5 or
    // fewer it is left out.
    if (paths.size() > kNamedClashes)
        named << core::AppActionController::translate(QStringLiteral("QT_QJ_RESTORE_CLASH_MORE"))
                     .arg(paths.size() - kNamedClashes);
    const QString list = named.join(QLatin1String("\r\n"));
    // The list goes in last. Were it put in before the count, a file name containing "%2" would be
    // taken for the next placeholder and changed.
    const QString text =
        paths.size() == 1
            ? core::AppActionController::translate(QStringLiteral("QT_QJ_RESTORE_CLASH_ONE")).arg(list)
            : core::AppActionController::translate(QStringLiteral("QT_QJ_RESTORE_CLASH"))
                  .arg(paths.size())
                  .arg(list);
    auto* question = new view::ClashQuestion(text, QStringLiteral("QT_QJ_CLASH_REPLACE"),
                                             QStringLiteral("QT_SYNC_IHM_DIALOG_CANCEL"), false);
    // Return never writes over the user's files.
    question->makeKeepBothDefault();
    return question;
}

view::ClashQuestion* MainControllerLockvane::makeAddClashQuestion(const QString& name, bool asFolder,
                                                                  const QString& freeName)
{
    // One call with both names fills the placeholders in a single pass, so a "%2" inside the first
    // name is left alone. Chained calls would replace it.
    const QString text =
        core::AppActionController::translate(asFolder ? QStringLiteral("QT_QJ_ADD_CLASH_FOLDER")
                                                      : QStringLiteral("QT_QJ_ADD_CLASH_FILE"))
            .arg(name, freeName);
    return new view::ClashQuestion(text,
                                   asFolder ? QStringLiteral("QT_QJ_CLASH_MERGE") : QStringLiteral("QT_QJ_CLASH_REPLACE"),
                                   QStringLiteral("QT_QJ_CLASH_SKIP"), true);
}

// The application controller and the main window act on these.
void MainControllerLockvane::slot_devicePlugged(bool)
{
    if (s_slotProbe)
        s_slotProbe("slot_devicePlugged");
}

void MainControllerLockvane::slot_checkOnlineBackupEnd()
{
    if (s_slotProbe)
        s_slotProbe("slot_checkOnlineBackupEnd");
}

void MainControllerLockvane::showError(const QString& key)
{
    QScopedPointer<view::MessageDialog> message(FlowDialogs::makeMessage(view::QxWindow::Error, key, true));
    message->exec();
}

// --- Adding, moving, deleting.

void MainControllerLockvane::slot_getSelectedFolder(QString id)
{
    fileListModel_->setCurrentDirectory(id);
}

void MainControllerLockvane::slot_addFilesToVault(QString targetId, QList<QUrl> urls)
{
    if (urls.isEmpty())
        return;
    // A drop is queued even when nothing runs, so that drops leave in the order they came. If an
    // add is running, the call below does nothing and slot_endSyncing() sends this one later.
    heldAdds_ << HeldAdd{targetId, urls};
    sendHeldAdds();
}

void MainControllerLockvane::sendHeldAdds()
{
    // A loop: an add refused at once has ended when sendAdd returns.
    while (!addRunning_ && !heldAdds_.isEmpty())
        sendAdd(heldAdds_.takeFirst());
}

// Settles name clashes before anything is sent. On success urls holds only the items to send, and
// storedNames has one entry for each of them at the same index; an empty entry means that the item
// keeps its own name. On false, when the vault folder cannot be read, neither list has been
// changed.
bool MainControllerLockvane::decideNames(const QString& targetId, QList<QUrl>& urls, QStringList& storedNames)
{
    QList<core::BackupActionController::VaultChild> children;
    if (bridge_.isNull() || !bridge_->vaultChildren(targetId, children))
        return false;
    // The vault folder's names, each with whether it is a file.
    QHash<QString, bool> held;
    for (const core::BackupActionController::VaultChild& child : children)
        held.insert(vaultNameKey(child.name), child.isFile);
    // Collects the names of the whole drop beforehand, so that a free name offered for one item is
    // never the name of another item further down the list.
    QSet<QString> requested;
    for (const QUrl& url : urls)
        if (!droppedTopName(url).isEmpty())
            requested << vaultNameKey(droppedTopName(url));
    // The names the items kept so far get, each with whether it is a file.
    QHash<QString, bool> kept;
    // A name is free only if the vault folder does not hold it, no item of the drop has it, and it
    // was not given to an earlier item as its new name.
    const auto taken = [&](const QString& name) {
        const QString key = vaultNameKey(name);
        return held.contains(key) || requested.contains(key) || kept.contains(key);
    };
    // Minus one means that no answer has been given for all items yet. Once there is one, the
    // remaining clashes take it without a question.
    int forAll = -1;
    QList<QUrl> sent;
    storedNames.clear();
    for (const QUrl& url : urls) {
        const QString name = droppedTopName(url);
        const QString key = vaultNameKey(name);
        // Whatever is not an existing folder counts as a file, even a path that no longer exists.
        const bool isFile = !QFileInfo(QDir::cleanPath(url.toLocalFile())).isDir();
        // Clashes inside the drop count too. With "/a/x.txt" and "/b/x.txt" and no such name in
        // the vault, the first passes here and is noted in kept; the second then finds "X.TXT"
        // there and leads to the question. An item that is no local file has no name to compare
        // and passes unasked.
        if (name.isEmpty() || (!held.contains(key) && !kept.contains(key))) {
            sent << url;
            storedNames << QString();
            if (!name.isEmpty())
                kept.insert(key, isFile);
            continue;
        }
        const bool heldIsFile = held.contains(key) ? held.value(key) : kept.value(key);
        // Worked out before the answer is known, because the question shows this name to the user.
        const QString free = clashes::freeName(name, isFile, taken);
        int answer = forAll;
        if (answer < 0) {
            bool always = false;
            // Merging is offered only when both sides are folders; if either is a file, the
            // question speaks of replacing.
            answer = ask(makeAddClashQuestion(name, !isFile && !heldIsFile, free), &always);
            if (always)
                forAll = answer;
        }
        // The name needs no new entry in kept, since it is already in held or kept: that is why
        // the question came up.
        if (answer == view::ClashQuestion::Replace) {
            sent << url;
            storedNames << QString();
        } else if (answer == view::ClashQuestion::KeepBoth) {
            // Recording the new name makes the next clash in this drop get a different one. An
            // answer other than these two leaves the item out of both lists.
            sent << url;
            storedNames << free;
            kept.insert(vaultNameKey(free), isFile);
        }
    }
    urls = sent;
    return true;
}

void MainControllerLockvane::sendAdd(const HeldAdd& add)
{
    // A copy, because decideNames() removes the skipped items from the list it is given.
    QList<QUrl> urls = add.urls;
    QStringList storedNames;
    // A drop of no local file goes nowhere: the bridge's network drop ends it.
    const bool local = !parser::BackupStartEventParser::droppedValues(urls).isEmpty();
    if (local) {
        // Both early returns below come before addRunning_ is set, so the loop in sendHeldAdds()
        // goes on with the next held drop.
        if (!decideNames(add.targetId, urls, storedNames)) {
            emit signal_dropCompleted(false);
            showError(QLatin1String(kGeneralError));
            return;
        }
        // Every item skipped: nothing to send, nothing to wait for.
        if (parser::BackupStartEventParser::droppedValues(urls).isEmpty()) {
            emit signal_dropCompleted(false);
            return;
        }
    }
    emit signal_showPleaseWait(view::PleaseWaitDrop);
    // Set before the bridge is called, like the model's begin() below, so that an end reported
    // during the call is recognised as the end of this add.
    addRunning_ = true;
    if (local)
        addModel_->begin(urls);
    if (!bridge_.isNull() && bridge_->secureDropItems(add.targetId, urls, storedNames))
        return;
    // Refused: no end will come.
    addModel_->abandon();
    // Undone by hand, in place of the slot_endSyncing() call that would otherwise clear the flag,
    // hide the notice and report the drop as not completed.
    addRunning_ = false;
    emit signal_hidePleaseWait();
    processedCount_ = 0;
    emit signal_dropCompleted(false);
    showError(QLatin1String(kGeneralError));
}

void MainControllerLockvane::stopAdding()
{
    // Drops that still wait are simply forgotten. The running one is only asked to stop:
    // addRunning_ stays set until its end arrives in slot_endSyncing(), and no message follows if
    // that end has the code for stopped.
    heldAdds_.clear();
    if (!addRunning_)
        return;
    addModel_->stopRequested();
    if (!bridge_.isNull())
        bridge_->stopDropping();
}

void MainControllerLockvane::slot_refreshPleaseWait(int count, model::SSEP_syncType_t)
{
    processedCount_ = count;
}

void MainControllerLockvane::slot_initNbFile4PleaseWait()
{
    processedCount_ = 0;
}

// Gives null when there is nothing to tell the user, after a success or a requested stop.
// Otherwise the caller owns the dialog.
view::MessageDialog* MainControllerLockvane::makeAddEndMessage(int code, const QString& detail)
{
    if (code == model::VaultAddModel::kSucceeded || code == model::VaultAddModel::kStopped)
        return nullptr;
    if (code == 772)
        return FlowDialogs::makeMessage(view::QxWindow::Error, QStringLiteral("QT_QJ_ERROR_DROPPED_FROM_NETWORK"),
                                        true);
    // 769 says so; 768, 770 and any other give the general error. Then what
    // is known.
    QString text = core::AppActionController::translate(
        code == model::VaultAddModel::kNoSpace ? QStringLiteral("BCKP_BACKUP_PANEL_STATUS_ERROR_DISK_FULL")
                                               : QLatin1String(kGeneralError));
    if (!detail.isEmpty())
        text += QLatin1Char('\n') + detail;
    // The last argument is false because the text is already translated; where a translation key
    // is passed, it is true.
    return FlowDialogs::makeMessage(view::QxWindow::Error, text, false);
}

void MainControllerLockvane::slot_endSyncing(QString, int code, QString detail)
{
    // Only the end of the add that runs: a restore ends otherwise.
    if (!addRunning_)
        return;
    // Cleared before anything else, so that a second end reported for the same add is ignored,
    // even one that arrives while the message below is open.
    addRunning_ = false;
    processedCount_ = 0;
    // Read again after every add: the list shows what the vault holds now.
    if (code == model::VaultAddModel::kSucceeded) {
        fileListModel_->getFileList();
        emit signal_dropCompleted(true);
        emit signal_hidePleaseWait();
    } else {
        // The notice goes before the modal message, so that it is not left standing while the user
        // reads.
        emit signal_hidePleaseWait();
        fileListModel_->getFileList();
        emit signal_dropCompleted(false);
        const QScopedPointer<view::MessageDialog> message(makeAddEndMessage(code, detail));
        if (message)
            message->exec();
    }
    // Comes last, so the next held drop, with its own notice and questions, starts from here only
    // once the message about this one has been closed.
    sendHeldAdds();
}

void MainControllerLockvane::slot_moveFilesInVault(const QString& pDestID, const QStringList& ids)
{
    if (ids.isEmpty() || bridge_.isNull())
        return;
    // The list is read again only if the bridge accepted the move; a refused one leaves it as it
    // is.
    if (bridge_->moveItems(pDestID, ids))
        fileListModel_->getFileList();
}

void MainControllerLockvane::slot_actionDelete()
{
    // Copies the ids and names out of the list's items before the question opens, since the items
    // may go while its event loop runs.
    const QList<Entry> entries = entriesOf(getLastSelectedItems());
    if (entries.isEmpty())
        return;
    QScopedPointer<view::MessageDialog> question(new view::MessageDialog);
    question->setTypeTitleMessage(view::QxWindow::Warning);
    question->setOKCancelButton(view::QxWindow::OkCancelButtons);
    question->setInfo(QStringLiteral("QT_BACKUP_BCKP_POP_DELETE_CONFIRM"), true);
    if (question->exec() != QDialog::Accepted)
        return;
    emit signal_showPleaseWait(view::PleaseWaitSimple);
    // Set to the full number before the first request, because an end may be reported during
    // deleteItem(). With 3 items of which 1 is refused, the count drops to 2 and the second end
    // hides the notice.
    pendingDeletes_ = entries.size();
    bool refused = false;
    for (const Entry& entry : entries)
        if (bridge_.isNull() || !bridge_->deleteItem(entry.id)) {
            // No end will come for it.
            --pendingDeletes_;
            refused = true;
        }
    if (!refused)
        return;
    // If every item was refused, no end will come to hide the notice. Otherwise it stays up for
    // the deletions still running, while the error is shown.
    if (pendingDeletes_ == 0)
        emit signal_hidePleaseWait();
    showError(QLatin1String(kGeneralError));
}

void MainControllerLockvane::slot_processDeleteActionDone()
{
    // An end with no deletion waited for is ignored; without this check the count would fall below
    // zero.
    if (pendingDeletes_ <= 0)
        return;
    // Only the last end hides the notice and reads the list again, so several deletions cause a
    // single refresh.
    if (--pendingDeletes_ > 0)
        return;
    emit signal_hidePleaseWait();
    fileListModel_->getFileList();
}

void MainControllerLockvane::slot_actionRename()
{
    emit signal_editSelectedItem();
}

void MainControllerLockvane::slot_actionCut()
{
    // Tells slot_actionPaste() that the next paste is a move within the vault. A restore run
    // overwrites this mark and clears it at its end, so a paste after a copy takes the other
    // branch.
    pendingAction_ = CutAction;
    QApplication::clipboard()->setMimeData(prepareMimeData(entriesOf(getLastSelectedItems())),
                                           QClipboard::Clipboard);
}

void MainControllerLockvane::slot_actionPaste()
{
    if (pendingAction_ == CutAction)
        emit signal_pasteInternal();
    else
        emit signal_paste();
}

void MainControllerLockvane::slot_actionManager(bool installed)
{
    const QSharedPointer<core::AppActionController> services = core::AppActionController::getInstance();
    if (services.isNull())
        return;
    // The flag tells the present state, so true leads to removal and false to installation.
    if (installed)
        services->uninstallManagerSoftware();
    else
        services->installManagerSoftware();
}

void MainControllerLockvane::slot_manageResult(core::lastRequestType_t kind, core::RequestResult result)
{
    AbstractMainController::slot_manageResult(kind, result);
    // The base class has handled the answer first. A copy end matters here only while a run has an
    // item under way; any other one must not move the queue on.
    if (kind == core::REQ_COPY_END && restoreRunning_ && !restoring_.isEmpty())
        manageRestore(result.isError());
}

// Dragging items out is not offered on this platform.
void MainControllerLockvane::slot_startDrag(Qt::DropActions) {}

// --- Restore runs.

QList<MainControllerLockvane::Entry> MainControllerLockvane::entriesOf(const QList<model::TreeItem*>& items)
{
    // Plain copies of id, name and kind, which stay valid when the model drops its rows. Null
    // items are passed over, so a missing selection gives an empty list and the calling command
    // does nothing.
    QList<Entry> entries;
    for (const model::TreeItem* item : items)
        if (item != nullptr)
            entries << Entry{item->getId(), item->getName(), item->isFile()};
    return entries;
}

QString MainControllerLockvane::getTempRestorePath() const
{
    const QString path = core::InstallPathSingleton::getTemporaryRestorePath(isVisitPC());
    if (path.isEmpty())
        return path;
    // When this check fails the path is still returned; only the creation of the folder is left
    // out.
    if (isVisitPC()) {
        // On a visited computer only beside the edition's data on the drive.
        const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
        const QString install = core::InstallPathSingleton::getInstallPath();
        if (edition.isNull() || install.isEmpty() ||
            !QFileInfo::exists(childPath(install, edition->getDataFolderName())))
            return path;
    }
    QDir().mkpath(path);
    return path;
}

void MainControllerLockvane::slot_actionCopy()
{
    const QList<Entry> entries = entriesOf(getLastSelectedItems());
    if (entries.isEmpty())
        return;
    // The clipboard is not touched yet: copyToClipboard() fills it at the end of the run, once the
    // files its links point to are there.
    initiateRestoreItem(CopyAction, entries, getTempRestorePath());
}

void MainControllerLockvane::slot_actionRightClickRestore()
{
    const QList<Entry> entries = entriesOf(getLastSelectedItems());
    if (entries.isEmpty())
        return;
    const QString caption =
        core::AppActionController::translate(QStringLiteral("QT_SYNC_EXPORT_SELECT_FOLDER"));
    const QString folder =
        (s_folderChooser ? s_folderChooser : &chooseFolder)(QApplication::activeWindow(), caption);
    // The folder dialog returns an empty string when the user cancels.
    if (folder.isEmpty())
        return;
    initiateRestoreItem(RestoreToFolder, entries, folder);
}

void MainControllerLockvane::slot_actionOpenFileOnDevice()
{
    // Taken now: the list may change while the notice is open.
    const QList<Entry> entries = entriesOf(QList<model::TreeItem*>() << getLastSelectedItem());
    if (entries.isEmpty())
        return;
    QScopedPointer<view::MessageDialog> notice(new view::MessageDialog);
    notice->setOKCancelButton(view::QxWindow::OkButton);
    notice->setTypeTitleMessage(view::QxWindow::PasswordHint);
    notice->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    notice->setInfo(QStringLiteral("QT_QJ_POP_READONLY"), true);
    // exec() returns 0 when the notice is dismissed instead of confirmed; nothing is restored or
    // opened then.
    if (notice->exec() == 0)
        return;
    initiateRestoreItem(OpenOnDevice, entries, getTempRestorePath());
}

void MainControllerLockvane::initiateRestoreItem(PendingAction action, const QList<Entry>& entries,
                                                 const QString& destination)
{
    // One run at a time: a command during a run changes nothing of it.
    if (restoreRunning_ || entries.isEmpty())
        return;
    // Changed only after the check above, so a command refused during a run does not lose the mark
    // of an earlier cut.
    pendingAction_ = action;
    runAction_ = action;
    emit signal_showPleaseWait(view::PleaseWaitSimple);
    restoreRunning_ = true;
    failedItems_.clear();
    restoreCauses_ = 0;
    restored_.clear();
    restoring_.clear();
    restoreQueue_ = entries;
    slot_initNbFile4PleaseWait();
    restoreDestination_ = destination;
    restoreIntoTemporary_ = action != RestoreToFolder;
    // Kept for the whole run, with the items that fail, because placeRestored() must not give one
    // item a free name that another one of the run bears.
    runNames_.clear();
    for (const Entry& entry : entries)
        runNames_ << entry.name;
    if (!restoreIntoTemporary_) {
        // Nothing of the user's is touched before the restored items are
        // known: they go to a folder of the program's own first, on the same
        // file system, and are renamed into place from there.
        chosenFolder_ = destination;
        // A relative destination gets no staging folder. That, like a staging folder that could
        // not be set up, leaves restoreDestination_ empty. An empty path counts as relative, so
        // restoreOneItem() refuses each item and the run ends with all of them reported as not
        // restored.
        staging_.reset(QDir::isRelativePath(destination) ? nullptr : new RestoreStaging(destination));
        restoreDestination_ = staging_ && staging_->isValid() ? staging_->path() : QString();
    }
    // An item that cannot start gets no end from the engine, so its failure is reported here;
    // manageRestore() then goes on with the others.
    if (!restoreOneItem())
        manageRestore(true);
}

// Takes the next item from the queue and asks the engine to restore it. True means that an end
// will come through slot_manageResult(). False means that none will, and the caller must count the
// item as failed itself.
bool MainControllerLockvane::restoreOneItem()
{
    restoring_.clear();
    itemFailed_ = false;
    if (restoreQueue_.isEmpty())
        return false;
    const Entry entry = restoreQueue_.takeFirst();
    // Noted before the checks, so that manageRestore() still finds the name of an item that is
    // refused here.
    restoring_ << entry;
    // Never a relative path, never a name that leaves the folder.
    if (QDir::isRelativePath(restoreDestination_) || !model::FileListModel::isAcceptableName(entry.name) ||
        bridge_.isNull())
        return false;
    const QString target = childPath(restoreDestination_, entry.name);
    if (restoreIntoTemporary_) {
        // The program's own earlier copy.
        bridge_->deleteFileOrFolder(target);
    } else {
        const QFileInfo existing(childPath(chosenFolder_, entry.name));
        // A link is refused whatever it points to; it is tested apart because exists() is false
        // for a broken one. The comparison catches different kinds: where a folder stands and the
        // entry is a file, both sides are true; where a file stands and the entry is a folder,
        // both are false.
        if (existing.isSymLink() || (existing.exists() && existing.isDir() == entry.isFile)) {
            restoreCauses_ |= OtherKindCause;
            return false;
        }
    }
    return bridge_->startRestore(entry.id, restoreDestination_);
}

// Books the result of the item in restoring_ and starts the next one. With three items of which
// the second cannot start, the end of the first books it as restored, the second turn of the loop
// books the second as failed, and the function returns once the third is under way.
void MainControllerLockvane::manageRestore(bool failed)
{
    // A loop, not a recursion: every item that cannot start fails here.
    for (;;) {
        ++processedCount_;
        const Entry entry = restoring_.value(0, Entry{QString(), QString(), false});
        // Two sources of failure: the end itself, or an event that slot_restoreEvent() saw while
        // the item was being restored.
        if (failed || itemFailed_) {
            failedItems_ << entry.name;
        } else if (!restoring_.isEmpty()) {
            restored_ << entry;
            // The temporary copies are read-only.
            if (restoreIntoTemporary_ && entry.isFile)
                QFile::setPermissions(childPath(restoreDestination_, entry.name), QFile::ReadOwner);
        }
        // From here slot_restoreEvent() ignores events until the next item is noted, so a late one
        // is not charged to the wrong item.
        restoring_.clear();
        itemFailed_ = false;
        // This is the only way out of a run: doAction() is reached once, after the last item,
        // whether or not items failed.
        if (restoreQueue_.isEmpty()) {
            doAction();
            return;
        }
        if (restoreOneItem())
            return;
        // The parameter is used again for the item that has just been refused; the next turn books
        // it under its own name.
        failed = true;
    }
}

void MainControllerLockvane::doAction()
{
    // Cleared first: the final step may run a modal dialog.
    const int action = runAction_;
    // Both marks are reset, so a paste after the run is no longer taken for one that follows a
    // cut.
    pendingAction_ = NoAction;
    runAction_ = NoAction;
    restoreRunning_ = false;
    switch (action) {
    case OpenOnDevice:
        openEncryptedFile();
        break;
    case CopyAction:
        copyToClipboard();
        break;
    case RestoreToFolder:
        placeRestored();
        break;
    default:
        displayFilesError(action);
        break;
    }
}

void MainControllerLockvane::placeRestored()
{
    // Moves the restored items from the staging folder to the folder the user chose. All clashes
    // are gathered first, so there is one question for the whole run, asked before any of the
    // user's files is touched.
    const QString staging = restoreDestination_;
    QStringList clashing;
    // Runs parallel to restored_: the entry at index i tells whether item i clashes. The list of
    // paths cannot tell that, since one folder may add several of them.
    QList<bool> hasClash;
    for (const Entry& entry : restored_) {
        const QStringList found =
            clashes::clashes(childPath(staging, entry.name), childPath(chosenFolder_, entry.name), entry.name);
        hasClash << !found.isEmpty();
        clashing << found;
    }
    // Without a clash there is no question, and the items are placed as if the user had chosen to
    // replace.
    int answer = view::ClashQuestion::Replace;
    if (!clashing.isEmpty()) {
        emit signal_hidePleaseWait();
        answer = ask(makeRestoreClashQuestion(clashing));
    }
    // On a refusal nothing is placed and the staged copies are dropped below. The items are not
    // added to failedItems_, so the user's own choice is not reported as an error.
    if (answer != view::ClashQuestion::Refuse) {
        clashes::Unplaced unplaced;
        QSet<QString> given;
        // A new name must be free on the disk, must not belong to an item of this run, even one
        // that failed, and must not have been given out in this loop already.
        const auto taken = [&](const QString& name) {
            return clashes::existsAt(childPath(chosenFolder_, name)) || runNames_.contains(name) ||
                   given.contains(name);
        };
        for (int i = 0; i < restored_.size(); ++i) {
            const Entry& entry = restored_.at(i);
            const QString staged = childPath(staging, entry.name);
            // Only the items that clash get a new name. With the same answer, the others go
            // through the branch below under their own names, with replacing turned off.
            if (hasClash.at(i) && answer == view::ClashQuestion::KeepBoth) {
                const QString free = clashes::freeName(entry.name, entry.isFile, taken);
                given << free;
                if (!clashes::placeAs(staged, childPath(chosenFolder_, free)))
                    unplaced.paths << entry.name;
            } else {
                clashes::place(staged, childPath(chosenFolder_, entry.name),
                               answer == view::ClashQuestion::Replace, entry.name, unplaced);
            }
        }
        failedItems_ << unplaced.paths;
        if (unplaced.otherKind)
            restoreCauses_ |= OtherKindCause;
    }
    // What stayed staged goes with it.
    staging_.reset();
    // If there was a clash, the notice was already hidden before the question and must not be
    // hidden twice.
    displayFilesError(RestoreToFolder, clashing.isEmpty());
}

void MainControllerLockvane::openEncryptedFile()
{
    QString unopened;
    // A run for opening holds a single item, so looking at the first is enough. The list is empty
    // when its restore failed, and then only the error below is shown.
    if (!restored_.isEmpty()) {
        const QString path = childPath(restoreDestination_, restored_.first().name);
        QFile::setPermissions(path, QFile::ReadOwner);
        if (!(s_opener ? s_opener : &openOnDesktop)(QUrl::fromLocalFile(path)))
            unopened = path;
    }
    // Hides the please-wait notice, so it has to come before the message about a missing program.
    displayFilesError(OpenOnDevice);
    if (unopened.isEmpty())
        return;
    // No program of the desktop takes this kind of file: the user opens the
    // copy another way.
    QScopedPointer<view::MessageDialog> message(makeNoProgramMessage(unopened));
    message->exec();
}

view::MessageDialog* MainControllerLockvane::makeNoProgramMessage(const QString& path)
{
    const QString text = core::AppActionController::translate(QStringLiteral("QT_QJ_POP_NO_PROGRAM_TO_OPEN"))
                             .arg(QDir::toNativeSeparators(path));
    return FlowDialogs::makeMessage(view::QxWindow::Warning, text, false);
}

// The caller owns the result; here both callers hand it to the clipboard, which takes it over.
QMimeData* MainControllerLockvane::prepareMimeData(const QList<Entry>& entries) const
{
    auto* data = new core::QxMimeData;
    const QString folder = getTempRestorePath();
    QList<QUrl> urls;
    QStringList ids;
    QString gnome = QStringLiteral("copy");
    for (const Entry& entry : entries) {
        // The id is added before the name is checked, so the ids cover every entry while the links
        // cover only those that can have a file in the temporary folder. The two lists may differ
        // in length.
        ids << entry.id;
        if (folder.isEmpty() || !model::FileListModel::isAcceptableName(entry.name))
            continue;
        const QUrl url = QUrl::fromLocalFile(childPath(folder, entry.name));
        urls << url;
        gnome += QLatin1Char('\n') + url.toString(QUrl::FullyEncoded);
    }
    data->setUrls(urls);
    data->setIds(ids);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome.toUtf8());
    return data;
}

void MainControllerLockvane::copyToClipboard()
{
    // If nothing was restored, the clipboard keeps what it held before.
    if (!restored_.isEmpty())
        QApplication::clipboard()->setMimeData(prepareMimeData(restored_), QClipboard::Clipboard);
    displayFilesError(CopyAction);
}

void MainControllerLockvane::displayFilesError(int action, bool hide)
{
    // False when the caller has already hidden the notice in order to ask a question.
    if (hide)
        emit signal_hidePleaseWait();
    if (failedItems_.isEmpty())
        return;
    QScopedPointer<view::MessageDialog> message(
        action == OpenOnDevice
            ? FlowDialogs::makeMessage(view::QxWindow::Error,
                                       QStringLiteral("QT_BACKUP_BCKP_G_TARGET_NOT_FOUND"), true)
            : makeRestoreEndMessage(failedItems_, restoreCauses_));
    message->exec();
    // Emptied once shown, so that the same failures are not reported a second time.
    failedItems_.clear();
    restoreCauses_ = 0;
}

view::MessageDialog* MainControllerLockvane::makeRestoreEndMessage(const QStringList& notRestored, int causes)
{
    QStringList lines;
    lines << core::AppActionController::translate(
        QStringLiteral("QT_BACKUP_BCKP_RESTORE_PANEL_RESTORE_COMPLETE_WITH_ERROR"));
    QStringList shown;
    for (const QString& path : notRestored)
        shown << QDir::toNativeSeparators(path);
    lines << model::VaultAddModel::namesLine(QStringLiteral("QT_QJ_RESTORE_NOT_RESTORED"), shown);
    // The causes are bits gathered over the whole run, so several lines can follow the names: a
    // full disk and a damaged item give two. They are not tied to single items.
    if (causes & NoSpaceCause)
        lines << core::AppActionController::translate(QStringLiteral("QT_QJ_RESTORE_FAILED_NO_SPACE"));
    if (causes & OtherKindCause)
        lines << core::AppActionController::translate(QStringLiteral("QT_QJ_RESTORE_FAILED_OTHER_KIND"));
    if (causes & DamagedCause)
        lines << core::AppActionController::translate(QStringLiteral("QT_QJ_RESTORE_FAILED_DAMAGED"));
    return FlowDialogs::makeMessage(view::QxWindow::Error, lines.join(QLatin1Char('\n')), false);
}

// Collects while an item is being restored what its end may not tell. itemFailed_ applies to the
// current item and is read by manageRestore(); restoreCauses_ keeps adding up until the closing
// message.
void MainControllerLockvane::slot_restoreEvent(const QDomElement& event, core::lastRequestType_t kind)
{
    // Only the events of the item being restored.
    if (!restoreRunning_ || restoring_.isEmpty())
        return;
    if (kind == core::REQ_FS_EVENT) {
        const QString status = event.firstChildElement(QStringLiteral("status")).text();
        if (core::BackupActionController::isFailedCopy(status))
            itemFailed_ = true;
        if (status == QLatin1String("NOT_COPIED_FULL"))
            restoreCauses_ |= NoSpaceCause;
    } else if (event.attribute(QStringLiteral("type")) == QLatin1String("exception")) {
        // Whatever its copy's events said, an item whose restore raised one
        // did not come back whole.
        itemFailed_ = true;
        // A missing or unreadable code becomes 0, which matches none of the codes below: the item
        // still counts as failed, only without a stated cause.
        const int code =
            event.firstChildElement(QStringLiteral("exception")).attribute(QStringLiteral("code")).toInt();
        if (code == kRestoreNoSpaceCode)
            restoreCauses_ |= NoSpaceCause;
        else if (code == kRestoreUndecipherableCode || code == kRestoreBadDigestCode)
            restoreCauses_ |= DamagedCause;
    }
}

} // namespace controller
} // namespace qx
