/*
 * Steers the base model through one folder at a time: makeCurrent() records the folder,
 * checkIdThatComposePath() fits the path to it, and the base's getFileList(id) reads it.
 * Construction starts a read of the device's root with enteringVault_ set; its end either leads
 * into the vault's folder or leaves the root shown. Listing through getFileList() or
 * double-clicking a folder drops the flag, so a late root read can't pull the list away.
 */
#include "model/FileListModelLockvane.h"

#include "core/BackupActionController.h"

namespace qx {
namespace model {

FileListModelLockvane::FileListModelLockvane(const QString& vaultName, QObject* parent)
    : FileListModel(ETREE_DEVICE, parent), vaultName_(vaultName), enteringVault_(false)
{
    initFolderDisplay();
}

FileListModelLockvane::~FileListModelLockvane() = default;

void FileListModelLockvane::makeCurrent(const QString& id, const QString& name)
{
    currentId_ = id;
    currentName_ = name;
}

void FileListModelLockvane::initFolderDisplay()
{
    QString rootId =
        actionController.isNull() ? QString() : actionController->getRootId(QString(), ETREE_DEVICE);
    // The engine answers a read of the DAO's root ("SPFS") under the parent
    // "SPFS:": asked in that form, the read's events are recognised.
    if (!rootId.isEmpty() && !rootId.contains(QLatin1Char(':')))
        rootId += QLatin1Char(':');
    makeCurrent(rootId, QStringLiteral("ROOT"));
    enteringVault_ = true;
    // Calls the base directly, because this class's getFileList() would clear enteringVault_ and
    // put the root's id in the path.
    FileListModel::getFileList(rootId);
}

void FileListModelLockvane::slot_readChildrenEnded(const QDomElement& event)
{
    const bool rootRead = enteringVault_ && isCurrentRead(event);
    // The base must finish the root read before the vault's folder is asked for, since this event
    // then no longer belongs to the current read.
    FileListModel::slot_readChildrenEnded(event);
    if (rootRead)
        slot_initAfterProcessDone();
}

void FileListModelLockvane::slot_initAfterProcessDone()
{
    enteringVault_ = false;
    // Only row 0 counts, and letter case matters: for a vault "Data", a first row "data" leaves
    // the root shown.
    const TreeItem* first = itemOf(index(0, 0));
    if (first == nullptr || first->getName() != vaultName_)
        return;
    makeCurrent(first->getId(), first->getName());
    getFileList();
}

void FileListModelLockvane::checkIdThatComposePath()
{
    // From [A, B, C], making B current gives at = 1 and erases from position 2, leaving [A, B]; a
    // new D gives [A, B, C, D].
    const int at = pathIds_.indexOf(currentId_);
    if (at >= 0)
        pathIds_.erase(pathIds_.begin() + at + 1, pathIds_.end());
    else
        pathIds_.append(currentId_);
    emit signal_currentDirChanged(pathIds_);
}

void FileListModelLockvane::getFileList()
{
    // A later listing replaces the root's: the vault is no longer looked for.
    enteringVault_ = false;
    checkIdThatComposePath();
    FileListModel::getFileList(currentId_);
}

void FileListModelLockvane::setCurrentDirectory(const QString& id)
{
    makeCurrent(id, QStringLiteral("fake"));
    getFileList();
}

QString FileListModelLockvane::setDropDownItem(const TreeItem* item)
{
    if (item != nullptr && !item->isFile())
        makeCurrent(item->getId(), item->getName());
    return currentId_;
}

void FileListModelLockvane::slot_doubleClicked(QModelIndex pSelectedFile)
{
    const TreeItem* item = itemOf(pSelectedFile);
    if (item != nullptr && !item->isFile()) {
        enteringVault_ = false;
        makeCurrent(item->getId(), item->getName());
        checkIdThatComposePath();
    }
    FileListModel::slot_doubleClicked(pSelectedFile);
}

QStringList FileListModelLockvane::mimeTypes() const
{
    return QStringList(QStringLiteral("text/uri-list"));
}

Qt::DropActions FileListModelLockvane::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::TargetMoveAction;
}

Qt::DropActions FileListModelLockvane::supportedDragActions() const
{
    return Qt::DropActions(0xff);
}

Qt::ItemFlags FileListModelLockvane::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without the editable flag views offer no rename, though the base's setData() is still
    // inherited.
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
}

} // namespace model
} // namespace qx
