/*
 * Shows the contents of one folder as a list, with the versions of a file as rows below it.
 * getFileList() starts a read; the controller then answers with begin, info and end events, which
 * clear the list, add rows and drop the connections. Events of another folder are ignored by
 * comparing their parent with readId_. Versions are read later, when a file row is opened through
 * slot_expanded() or fetchMore(). A TreeItem has two sets of children: those the parser left in
 * it, counted by childCount(), and those shown, counted by childCountFileList().
 */
#include "model/FileListModel.h"

#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/FileUtils.h"
#include "parser/BackupStartEventParser.h"
#include "parser/GetChildrenParser.h"

#include <QDomDocument>
#include <QTimerEvent>

namespace qx {
namespace model {

namespace {

const int kFileListColumns = 3;
const unsigned long kItemsPerEvent = 20;
// A read that ends within this delay shows no waiting notice at all.
const int kPleaseWaitDelayMs = 100;

} // namespace

// The root is never shown as a row: its three values are the column titles that headerData()
// returns.
FileListModel::FileListModel(ETREE_SRC source, QObject* parent)
    : QAbstractItemModel(parent),
      rootItem(new TreeItem(QList<QVariant>()
                                << core::AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_INSTALL_PANEL_NAME"))
                                << core::AppActionController::translate(
                                       QStringLiteral("QT_BACKUP_BCKP_MAIN_INTERFACE_FILE_MODIF_DATE"))
                                << core::AppActionController::translate(
                                       QStringLiteral("QT_BACKUP_BCKP_MAIN_INTERFACE_FILE_SIZE")),
                            nullptr, true)),
      actionController(core::BackupActionController::getInstance()),
      source(source),
      pleaseWaitTimer(0),
      folderCount(0)
{
    registerTreeItemMetaTypes();
}

FileListModel::~FileListModel()
{
    disconnectReads();
    // Rows taken off the list no longer belong to the root, so they are deleted separately.
    qDeleteAll(removedRows_);
    // Owns the rows still listed.
    delete rootItem;
}

void FileListModel::setParentWindows(QWidget* window)
{
    parentWindow = window;
}

void FileListModel::getFileList(const QString& folderId)
{
    // The old rows are taken off the list but not deleted, so the item whose folder is being
    // opened outlives this call.
    clearList();
    // Set before the read starts, because the slots compare each event with it.
    readId_ = folderId;
    if (actionController.isNull())
        return;
    core::BackupActionController* c = actionController.data();
    // Connected before readChildren() so that its first event is not missed. The unique connection
    // keeps a second call made before the end event from handling each event twice.
    connect(c, &core::BackupActionController::signal_readChildrenBegin, this, &FileListModel::slot_readChildrenBegan,
            Qt::UniqueConnection);
    connect(c, &core::BackupActionController::signal_readChildrenInfo, this,
            &FileListModel::slot_readChildrenInfoReceived, Qt::UniqueConnection);
    connect(c, &core::BackupActionController::signal_readChildrenEnd, this, &FileListModel::slot_readChildrenEnded,
            Qt::UniqueConnection);
    // A refused read sends no events: nothing to wait for.
    if (!actionController->readChildren(folderId, kItemsPerEvent))
        disconnectReads();
}

void FileListModel::disconnectReads()
{
    if (actionController.isNull())
        return;
    // Removes the controller's connections to this model whatever their signal, so one added for
    // another purpose would go too.
    disconnect(actionController.data(), nullptr, this, nullptr);
}

void FileListModel::clearList()
{
    const int rows = rootItem->childCountFileList();
    if (rows > 0) {
        beginRemoveRows(QModelIndex(), 0, rows - 1);
        // The pointers are saved before the root lets go of its children. The rows are deleted
        // when the next read begins or with the model, as others may still hold them.
        for (int row = 0; row < rows; ++row)
            removedRows_.append(rootItem->childFileList(row));
        rootItem->removeChildren();
        endRemoveRows();
    }
    // Folder rows are inserted at this position, so a stale count would point past the end of the
    // emptied list.
    folderCount = 0;
}

bool FileListModel::isCurrentRead(const QDomElement& event) const
{
    // A null readId_ matches nothing; without that test, an event lacking a parentId would pass as
    // equal to it.
    return !readId_.isNull() && event.attribute(QStringLiteral("parentId")) == readId_;
}

void FileListModel::slot_getFileList(TreeItem* item)
{
    if (item != nullptr)
        getFileList(item->getId());
}

void FileListModel::slot_readChildrenBegan(const QDomElement& event)
{
    if (!isCurrentRead(event))
        return;
    // Whoever held the earlier rows has had them until this read began.
    qDeleteAll(removedRows_);
    // The older rows are deleted before clearList() adds the current ones, which therefore last
    // until the following read begins.
    removedRows_.clear();
    clearList();
    // A timer still running from an earlier begin event is stopped, since its id is about to be
    // overwritten.
    if (pleaseWaitTimer != 0)
        killTimer(pleaseWaitTimer);
    pleaseWaitTimer = startTimer(kPleaseWaitDelayMs);
}

void FileListModel::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != pleaseWaitTimer || pleaseWaitTimer == 0) {
        QAbstractItemModel::timerEvent(event);
        return;
    }
    // Qt timers repeat, so this one is stopped after its first shot. The zero also tells
    // slot_readChildrenEnded() that the notice is out and must be hidden.
    killTimer(pleaseWaitTimer);
    pleaseWaitTimer = 0;
    emit signal_showPleaseWait();
}

void FileListModel::slot_readChildrenInfoReceived(const QDomElement& event)
{
    if (!isCurrentRead(event))
        return;
    const QList<TreeItem*> items = parser::GetChildrenParser::parseReadChildren(event, true, false);
    int rows = rootItem->childCountFileList();
    for (TreeItem* item : items) {
        item->setParent(rootItem);
        if (item->childCount() > 0) {
            // Its versions wait as placeholders until the row is opened.
            item->clearPopulated();
            item->setChildren(true);
        }
        // Folders stay above files: with two folders and three files listed, a new folder goes to
        // row 2 and a new file to row 5.
        const int row = item->isFile() ? rows : folderCount;
        beginInsertRows(QModelIndex(), row, row);
        if (!item->isFile())
            ++folderCount;
        // Must put the item at the row just announced, or views and model would disagree.
        rootItem->addChildren(item);
        endInsertRows();
        // Counts folders and files alike, so the next file in this event lands at the end.
        ++rows;
    }
}

void FileListModel::slot_readChildrenEnded(const QDomElement& event)
{
    if (!isCurrentRead(event))
        return;
    disconnectReads();
    // A timer still running means that the notice was not shown, so there is nothing to hide.
    if (pleaseWaitTimer != 0) {
        killTimer(pleaseWaitTimer);
        pleaseWaitTimer = 0;
        return;
    }
    emit signal_hidePleaseWait();
}

// Takes the placeholder rows out of the item and returns their ids, which slot_expanded() uses to
// request the real versions. Children with another name stay where they are.
QStringList FileListModel::getUnparsedVersionFile(TreeItem* item)
{
    QStringList ids;
    if (item == nullptr)
        return ids;
    for (int row = 0; row < item->childCount();) {
        TreeItem* child = dynamic_cast<TreeItem*>(item->child(row));
        if (child != nullptr && child->getName() == TreeItem::PLACEHOLDER_ID) {
            // The id is copied before removeRow() deletes the child.
            ids << child->getId();
            item->removeRow(row);
            row = 0;
        } else {
            ++row;
        }
    }
    return ids;
}

void FileListModel::slot_expanded(const QModelIndex& index)
{
    TreeItem* item = itemOf(index);
    // A populated item is left alone, so opening a row again doesn't add its versions twice.
    if (item == nullptr || item->isPopulated())
        return;
    const QStringList ids = getUnparsedVersionFile(item);
    if (ids.isEmpty() || actionController.isNull())
        return;
    const QString request =
        parser::BackupStartEventParser::serializeReadItemRequest(ids, QStringLiteral("children"));
    // The answer comes back as the return value, unlike the folder read with its events, so the
    // rows can be added in this same call.
    const QString answer = actionController->readItems(request, 0, QString());
    parser::GetChildrenParser::parseFS(item, answer, true, false);
    // Set before the rows are announced, because rowCount() gives 0 for a file not yet populated.
    item->setPopulated();
    processParsedChildren(item, index);
}

void FileListModel::processParsedChildren(TreeItem* item, const QModelIndex& index)
{
    const int count = item->childCount();
    // Without this test an empty answer would announce a range that ends before it starts.
    if (count <= 0)
        return;
    const QModelIndex parent = index.isValid() ? index : createIndex(item->row(), 0, item);
    // New rows follow those already shown: with two shown and three parsed, rows 2 to 4 are
    // announced.
    const int first = item->childCountFileList();
    beginInsertRows(parent, first, first + count - 1);
    // The parser's rows move into the item's list, which owns them from now.
    while (item->childCount() > 0) {
        // takeRow() removes the row without deleting it, so the loop comes to an end and the child
        // can be handed on.
        const QList<QStandardItem*> taken = item->takeRow(0);
        TreeItem* child = dynamic_cast<TreeItem*>(taken.value(0));
        if (child == nullptr) {
            qDeleteAll(taken);
            continue;
        }
        child->setParent(item);
        item->addChildren(child, item->childCountFileList());
    }
    endInsertRows();
}

bool FileListModel::isDropEnabled(const QModelIndex& index)
{
    // Folders alone accept a drop; an index that is invalid or of another model does not.
    const TreeItem* item = itemOf(index);
    return item != nullptr && !item->isFile();
}

void FileListModel::slot_fileSelected(QModelIndex index)
{
    // An invalid index sends a null item, so receivers must expect one.
    emit signal_fileSelected(itemOf(index));
}

void FileListModel::slot_filesListSelected(const QModelIndexList& indexes)
{
    QList<TreeItem*> items;
    // Indexes without an item are skipped here, so the list holds no null. Several columns of one
    // row give the same item several times.
    for (const QModelIndex& index : indexes)
        if (TreeItem* item = itemOf(index))
            items << item;
    emit signal_filesListSelected(items);
}

void FileListModel::slot_doubleClicked(QModelIndex index)
{
    TreeItem* item = itemOf(index);
    // Sent first because signal_openFileOnDevice() carries no item of its own.
    emit signal_fileSelected(item);
    if (item == nullptr)
        return;
    if (item->isFile())
        emit signal_openFileOnDevice();
    else
        slot_getFileList(item);
}

TreeItem* FileListModel::itemOf(const QModelIndex& index) const
{
    // The pointer inside an index of another model may be no TreeItem at all, so the cast must not
    // be reached with one.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<TreeItem*>(index.internalPointer());
}

QModelIndex FileListModel::index(int row, int column, const QModelIndex& parent) const
{
    // Checks row and column against rowCount() and columnCount(), so the versions of an unopened
    // file get no index.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    const TreeItem* parentItem = parent.isValid() ? itemOf(parent) : rootItem;
    TreeItem* child = parentItem != nullptr ? parentItem->childFileList(row) : nullptr;
    return child != nullptr ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex FileListModel::parent(const QModelIndex& index) const
{
    const TreeItem* item = itemOf(index);
    if (item == nullptr)
        return QModelIndex();
    TreeItem* parentItem = item->parent();
    // Rows of the list have the root as parent, which views know as the invalid index.
    if (parentItem == nullptr || parentItem == rootItem)
        return QModelIndex();
    return createIndex(parentItem->row(), 0, parentItem);
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    // Children hang below column 0 alone; the invalid index has column -1 and passes.
    if (parent.column() > 0)
        return 0;
    if (!parent.isValid())
        return rootItem->childCountFileList();
    const TreeItem* item = itemOf(parent);
    // Versions count once read; a folder's contents are another list.
    if (item == nullptr || !item->isFile() || !item->isPopulated())
        return 0;
    return item->childCountFileList();
}

int FileListModel::columnCount(const QModelIndex&) const
{
    return kFileListColumns;
}

bool FileListModel::hasChildren(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return false;
    if (!parent.isValid())
        return rootItem->childCountFileList() > 0;
    const TreeItem* item = itemOf(parent);
    if (item == nullptr || !item->isFile())
        return false;
    // Before the versions are read, the flag set by slot_readChildrenInfoReceived() answers, so a
    // view can offer to open a row whose rowCount() is still 0.
    return item->isPopulated() ? item->childCountFileList() > 0 : item->hasChildren();
}

bool FileListModel::canFetchMore(const QModelIndex& parent) const
{
    // True while a file still holds parsed children, such as its placeholders, that have not been
    // shown.
    const TreeItem* item = itemOf(parent);
    return item != nullptr && parent.column() == 0 && item->isFile() && !item->isPopulated() &&
           item->childCount() > 0;
}

void FileListModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        slot_expanded(parent);
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    const TreeItem* item = itemOf(index);
    if (item == nullptr)
        return QVariant();
    // An editor starts with the same text as the one shown.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return item->getItemData(index.column());
    if (role == Qt::DecorationRole && index.column() == 0)
        return item->isFile() ? core::FileUtils::getIconFromFileExtension(item->getName())
                              : core::FileUtils::getIconFromFileType(core::FOLDER_TYPE);
    return QVariant();
}

bool FileListModel::isAcceptableName(const QString& name)
{
    // Refuses what cannot name a single entry of a folder: the two dot names, a path separator or
    // a null character. "a.b" passes, "a/b" does not.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool FileListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole)
        return false;
    TreeItem* item = itemOf(index);
    if (item == nullptr)
        return false;
    const QString name = value.toString();
    // Refused before the controller is asked; the signal carries the rejected text so that a
    // receiver can tell the user.
    if (!isAcceptableName(name) || actionController.isNull()) {
        emit signal_renameRefused(item, name);
        return false;
    }
    const QString answer = actionController->renameItem(item->getId(), name);
    QDomDocument document;
    document.setContent(answer);
    // The "items" element may be the root of the answer or lie deeper in it. An answer that cannot
    // be parsed gives a null element and ends as a refusal below.
    const QDomElement items = document.documentElement().tagName() == QLatin1String("items")
                                  ? document.documentElement()
                                  : document.elementsByTagName(QStringLiteral("items")).item(0).toElement();
    if (items.isNull()) {
        emit signal_renameRefused(item, name);
        return false;
    }
    // The item is updated in place from the answer, so indexes that point to it stay valid.
    parser::GetChildrenParser::parseFSItem(items.firstChildElement(), item, true, true);
    // Set after the parse, so the edited column ends up with the value the user entered.
    item->setItemData(index.column(), value);
    emit dataChanged(index, index);
    return true;
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The titles were translated when the root was made, so they keep the language of that moment.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return rootItem->getItemData(section);
    return QVariant();
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    const TreeItem* item = itemOf(index);
    // Items of the list are renamed by their name; versions are not.
    if (item != nullptr && index.column() == 0 && item->parent() == rootItem)
        result |= Qt::ItemIsEditable;
    return result;
}

} // namespace model
} // namespace qx
