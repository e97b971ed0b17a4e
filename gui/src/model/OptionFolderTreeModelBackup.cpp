/*
 * Loads a folder tree level by level from asynchronous engine events and keeps its check boxes in
 * step with the backup rule. InitAllFolderDisplay starts the first read. The two read slots match
 * events to rows through pendingReads, and readEnded passes a finished read on to the
 * initialisation or to the walk toward the first target. During that walk, walkReadId_ and
 * walkStepQueued_ decide whether the end of a read or the queued step makes the next move. Clicks
 * change the rule through the controller, after which refreshFolder asks for the loaded rows'
 * states again.
 */
#include "model/OptionFolderTreeModelBackup.h"

#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "model/BackupOptionsModel.h"
#include "parser/GetChildrenParser.h"

#include <QDomDocument>
#include <QTreeView>

namespace qx {
namespace model {

namespace {

// Goes with every readChildren call. A folder's rows can come in several events, so the info slot
// appends each batch after the rows already there.
const unsigned long kTreeItemsPerEvent = 20;

// Null covers a missing parent, a row out of range and an item of another class, so callers need
// only one test.
TreeItem* treeItemAt(QStandardItem* parent, int row)
{
    return parent != nullptr ? dynamic_cast<TreeItem*>(parent->child(row, 0)) : nullptr;
}

// The first of the item's rows named name: exactly, else ignoring case.
TreeItem* childNamed(QStandardItem* item, const QString& name)
{
    // Two full passes, so that an exact match further down beats an earlier one differing in case:
    // with rows "docs" and "Docs", the name "Docs" gives the second row.
    for (Qt::CaseSensitivity sensitivity : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (int row = 0; row < item->rowCount(); ++row) {
            TreeItem* child = treeItemAt(item, row);
            if (child != nullptr && !child->isPlaceholder() &&
                QString::compare(child->getName(), name, sensitivity) == 0)
                return child;
        }
    }
    return nullptr;
}

} // namespace

// Without a controller nothing is connected; getChildren then ends each read itself, so the
// initialisation still completes.
OptionFolderTreeModelBackup::OptionFolderTreeModelBackup(ETREE_SRC treeSource,
                                                         QSharedPointer<BackupOptionsModel> options,
                                                         QString header, bool isCheckable, bool secondFlag,
                                                         QWidget* /*parent*/)
    : actionController(core::BackupActionController::getInstance()),
      optionsModel(std::move(options)),
      checkable(isCheckable),
      flag(secondFlag),
      byId(isCheckable && (treeSource == ETREE_DEVICE || treeSource == ETREE_ONLINE)),
      headerText(std::move(header))
{
    registerTreeItemMetaTypes();
    source = treeSource;
    if (!actionController.isNull()) {
        connect(actionController.data(), &core::BackupActionController::signal_readChildrenInfo, this,
                &OptionFolderTreeModelBackup::slot_readChildrenInfoReceived);
        connect(actionController.data(), &core::BackupActionController::signal_readChildrenEnd, this,
                &OptionFolderTreeModelBackup::slot_readChildrenEnded);
    }
}

OptionFolderTreeModelBackup::~OptionFolderTreeModelBackup()
{
    // Not null only while the first level is loading. The hidden parent is outside the model, so
    // the model's own cleanup does not reach it.
    delete hiddenParent_;
}

QVariant OptionFolderTreeModelBackup::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole)
        return headerText;
    return AbstractTreeModel::headerData(section, orientation, role);
}

void OptionFolderTreeModelBackup::setHeadetText(const QString& text)
{
    headerText = text;
    // With no columns yet, columnCount() - 1 would be -1; qMax keeps the last section at 0.
    emit headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
}

void OptionFolderTreeModelBackup::setParentWidget(QWidget* widget)
{
    // A widget that is no QTreeView leaves the pointer null, and the walk then runs without
    // expanding a view.
    treeView = qobject_cast<QTreeView*>(widget);
}

QString OptionFolderTreeModelBackup::engineName(const TreeItem* item) const
{
    return byId ? item->getId() : item->getUri();
}

// Names keep the order of the list, which callers build in row order. Text nodes let the
// serialiser escape characters such as an ampersand in a folder name.
QString OptionFolderTreeModelBackup::urisDocument(const QStringList& uris)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("uris"));
    document.appendChild(root);
    for (const QString& uri : uris) {
        QDomElement element = document.createElement(QStringLiteral("uri"));
        element.appendChild(document.createTextNode(uri));
        root.appendChild(element);
    }
    return document.toString(2);
}

void OptionFolderTreeModelBackup::slot_recursiveDeleteItem()
{
    // The base takes the new invisible root when the model resets.
    clear();
}

void OptionFolderTreeModelBackup::InitAllFolderDisplay(bool pExpandToFirstTarget)
{
    if (busy)
        return;
    busy = true;
    const QString rootId = actionController.isNull() ? QString() : actionController->getRootId(QString(), source);
    delete hiddenParent_;
    hiddenParent_ = new TreeItem(QStringLiteral("ROOT"), true);
    hiddenParent_->setId(rootId + QLatin1Char(':'));
    initializing = true;
    slot_recursiveDeleteItem();
    TreeItem* placeholder = new TreeItem(QStringLiteral("foo"), true);
    placeholder->setName(core::AppActionController::translate(QStringLiteral("QT_SYNC_IHM_PLEASE_WAIT_GENERAL")));
    placeholder->setId(TreeItem::PLACEHOLDER_ID);
    rootItem->appendRow(placeholder);
    expandingToFirstTarget = pExpandToFirstTarget;
    // The old entries point to rows that the reset has just deleted, so they must go before an
    // event can look one up.
    pendingReads.clear();
    walkReadId_.clear();
    walkStepQueued_ = false;
    // Has to come last: a refused read runs through InitAllFolderDisplayEnd within this call,
    // which needs the flags and the placeholder set above and deletes the hidden parent.
    getChildren(hiddenParent_);
}

void OptionFolderTreeModelBackup::getChildren(TreeItem* item)
{
    if (item == nullptr || item->isPlaceholder() || item->isPopulated())
        return;
    const QString id = item->getId();
    if (pendingReads.contains(id))
        return;
    // Entered before the request, so that an event delivered during the call already finds its
    // row.
    pendingReads.insert(id, item);
    if (actionController.isNull() || !actionController->readChildren(id, kTreeItemsPerEvent)) {
        // No events will come for a refused read.
        pendingReads.remove(id);
        // No info event will come to remove the "please wait" row, so it is removed here.
        if (item->rowCount() > 0 && treeItemAt(item, 0) != nullptr && treeItemAt(item, 0)->isPlaceholder())
            item->removeRow(0);
        readEnded(id, item);
    }
}

void OptionFolderTreeModelBackup::slot_expanded(const QModelIndex& index)
{
    getChildren(dynamic_cast<TreeItem*>(itemFromIndex(index)));
}

void OptionFolderTreeModelBackup::slot_readChildrenInfoReceived(const QDomElement& event)
{
    TreeItem* parent = pendingReads.value(event.attribute(QStringLiteral("parentId")));
    if (parent == nullptr)
        return;
    if (TreeItem* first = treeItemAt(parent, 0)) {
        if (first->isPlaceholder())
            parent->removeRow(0);
    }
    // Taken after the placeholder is gone, so it is the row of this batch's first item: 0 for the
    // first event, 20 for the next if the first brought 20 items.
    const int firstRow = parent->rowCount();
    const QList<TreeItem*> items = parser::GetChildrenParser::parseReadChildren(event, false, byId);
    if (items.isEmpty()) {
        // An event without items already marks the folder as read; its pending entry stays until
        // the end event takes it out.
        parent->setPopulated();
        return;
    }
    QStringList uris;
    for (TreeItem* item : items) {
        parent->appendChild(item);
        if (byId)
            item->enableToolTip(false);
        if (checkable) {
            uris << engineName(item);
        } else {
            item->setCheckableItem(false);
            item->setCheckable(false);
        }
    }
    if (checkable && !actionController.isNull())
        actionController->getUriInclusionState(parent, optionsModel, urisDocument(uris), true, firstRow);
}

void OptionFolderTreeModelBackup::slot_readChildrenEnded(const QDomElement& event)
{
    const QString id = event.attribute(QStringLiteral("parentId"));
    TreeItem* item = pendingReads.take(id);
    if (item != nullptr)
        readEnded(id, item);
}

void OptionFolderTreeModelBackup::readEnded(const QString& id, TreeItem* item)
{
    // Set before anything else goes on, since getChildren and the walk's step both use it to tell
    // whether a read is still needed.
    item->setPopulated();
    if (initializing) {
        if (item == hiddenParent_)
            InitAllFolderDisplayEnd(item);
        return;
    }
    // A read that ends before the walk's queued step ran is taken up by
    // that step.
    if (expandingToFirstTarget && id == walkReadId_ && !walkStepQueued_)
        continueWalk(item);
}

void OptionFolderTreeModelBackup::InitAllFolderDisplayEnd(TreeItem* hiddenParent)
{
    TreeItem* first = treeItemAt(rootItem, 0);
    if (first != nullptr && first->isPlaceholder())
        rootItem->removeRow(0);
    // takeRow hands the row over to the caller, so the moved rows survive the deletion of the
    // hidden parent below. The index stays 0 because the remaining rows move up.
    while (hiddenParent->rowCount() > 0 && treeItemAt(hiddenParent, 0) != nullptr)
        rootItem->appendRow(hiddenParent->takeRow(0));
    // Cleared before the walk starts, as readEnded would otherwise drop the reads the walk waits
    // for.
    initializing = false;
    // The member is cleared before any signal goes out: a receiver may start a new initialisation,
    // which deletes hiddenParent_ and makes another. The local pointer is then still deleted just
    // once.
    if (hiddenParent == hiddenParent_)
        hiddenParent_ = nullptr;
    if (expandingToFirstTarget) {
        expandToFirstTarget();
    } else {
        busy = false;
        emit signal_treeInitialized();
    }
    delete hiddenParent;
}

void OptionFolderTreeModelBackup::expandToFirstTarget()
{
    QString target;
    if (!optionsModel.isNull()) {
        const QDomNodeList targets = optionsModel->getTargets();
        for (int i = 0; i < targets.count() && target.isNull(); ++i)
            if (targets.at(i).isElement())
                target = targets.at(i).toElement().text();
    }
    // "/home/user/docs" splits into an empty part, "home", "user" and "docs"; the empty one is
    // dropped. Without a target the list ends up empty, and the walk opens the first row and stops
    // there.
    targetPath = target.split(QLatin1Char('/'));
    if (!targetPath.isEmpty() && targetPath.first().isEmpty())
        targetPath.removeFirst();
    TreeItem* first = treeItemAt(rootItem, 0);
    // The computer's top rows are places (the home folder, the system's
    // root, mounted volumes): the walk starts at the one whose folder holds
    // the target most closely, and goes on with the rest of the path.
    int deepest = -1;
    for (int row = 0; !byId && row < rootItem->rowCount(); ++row) {
        TreeItem* top = treeItemAt(rootItem, row);
        if (top == nullptr)
            break;
        QString uri = top->getUri();
        // Trailing slashes would spoil the comparison and the length used below; a lone "/" is
        // kept.
        while (uri.size() > 1 && uri.endsWith(QLatin1Char('/')))
            uri.chop(1);
        // The added slash makes the match end at a folder boundary: "/home/us" does not hold
        // "/home/user". The root already ends in one.
        const bool holds = !uri.isEmpty() && (target == uri || target.startsWith(uri == QLatin1String("/")
                                                                                    ? uri
                                                                                    : uri + QLatin1Char('/')));
        // With top rows "/" and "/home/user" and the target "/home/user/docs", the root holds it
        // with length 1, then the second row wins with length 10 and leaves "docs" as the path to
        // follow.
        if (holds && uri.size() > deepest) {
            deepest = uri.size();
            first = top;
            targetPath = target.mid(uri.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
            // Stands for the part the first row consumes below.
            targetPath.prepend(QString());
        }
    }
    if (first == nullptr) {
        expandingToFirstTarget = false;
        busy = false;
        emit signal_treeInitialized();
        return;
    }
    // Queued, so each further step runs from the event loop instead of nesting in the previous
    // one; unique, so a repeated call before the walk completes does not double the steps.
    connect(this, &OptionFolderTreeModelBackup::signal_expandNextItem, this,
            &OptionFolderTreeModelBackup::slot_expandNextItem,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    targetIndex = QPersistentModelIndex(indexFromItem(first));
    walkReadId_ = first->getId();
    if (!targetPath.isEmpty())
        targetPath.removeFirst();
    // Raised before the view expands: if that expansion leads to a read that ends at once,
    // readEnded sees the flag and leaves the move to the step.
    walkStepQueued_ = true;
    if (treeView && !byId)
        treeView->setExpanded(targetIndex, true);
    slot_expandNextItem(targetIndex);
}

void OptionFolderTreeModelBackup::slot_expandNextItem(const QModelIndex&)
{
    // A step posted before completeWalk can still be delivered after the disconnect; it is dropped
    // here.
    if (!expandingToFirstTarget || !walkStepQueued_)
        return;
    walkStepQueued_ = false;
    // The delivered index may be stale: the persistent one follows the row.
    TreeItem* item = targetIndex.isValid() ? dynamic_cast<TreeItem*>(itemFromIndex(targetIndex)) : nullptr;
    if (item == nullptr || item->getId() != walkReadId_) {
        // The row has gone or another one has taken its place, so the signal carries a null item.
        completeWalk(nullptr);
        return;
    }
    if (item->isPopulated()) {
        // Read already (opened by hand, or its read ended before this step):
        // nothing to wait for.
        continueWalk(item);
        return;
    }
    // A read under way (the view's expansion asked) moves the walk when it
    // ends; otherwise this one will.
    getChildren(item);
}

// Called with a folder whose rows are loaded. A path part is removed only once a child matches it,
// so the item passed to completeWalk is the deepest folder reached.
void OptionFolderTreeModelBackup::continueWalk(TreeItem* item)
{
    if (targetPath.isEmpty()) {
        completeWalk(item);
        return;
    }
    TreeItem* next = childNamed(item, targetPath.first());
    if (next == nullptr) {
        completeWalk(item);
        return;
    }
    targetIndex = QPersistentModelIndex(indexFromItem(next));
    walkReadId_ = next->getId();
    walkStepQueued_ = true;
    if (treeView && !byId)
        treeView->setExpanded(targetIndex, true);
    targetPath.removeFirst();
    emit signal_expandNextItem(targetIndex);
}

void OptionFolderTreeModelBackup::completeWalk(TreeItem* item)
{
    // All walk state is reset before the signal, so that a receiver may start a new
    // initialisation, which a raised busy flag would refuse.
    expandingToFirstTarget = false;
    walkStepQueued_ = false;
    walkReadId_.clear();
    disconnect(this, &OptionFolderTreeModelBackup::signal_expandNextItem, this,
               &OptionFolderTreeModelBackup::slot_expandNextItem);
    busy = false;
    emit signal_treeInitialized(item);
}

void OptionFolderTreeModelBackup::checked(const QModelIndex& index)
{
    TreeItem* item = dynamic_cast<TreeItem*>(itemFromIndex(index));
    if (item == nullptr || item->isPlaceholder() || actionController.isNull())
        return;
    const QString name = engineName(item);
    const int state = item->data(Qt::CheckStateRole).toInt();
    // A partly covered folder counts as covered, so a click on it excludes it.
    if (state == Qt::Checked || state == Qt::PartiallyChecked)
        actionController->excludeTargetFolder(item, optionsModel, name);
    else
        actionController->includeTargetFolder(item, optionsModel, name);
    // The whole tree is asked again, as a changed target can also alter the state of folders above
    // and below the clicked one.
    refreshFolder(nullptr);
    emit signal_folderChecked();
}

void OptionFolderTreeModelBackup::refreshFolder(TreeItem* item)
{
    if (actionController.isNull())
        return;
    // The loaded rows level by level: the item itself first when given
    // (the whole tree otherwise), then its rows, their rows, and so on. A
    // placeholder goes with its folder's level: it has no rows of its own.
    QList<QList<TreeItem*> > levels;
    QList<TreeItem*> level;
    if (item != nullptr)
        level << item;
    else
        level = loadedRowsOf(rootItem);
    while (!level.isEmpty()) {
        // Suppose top rows A and B, where A has the child A1 and B only a placeholder. The first
        // level becomes A, B and the placeholder, the second A1; A1 is then asked before the
        // others.
        QList<TreeItem*> asked = level, below;
        for (TreeItem* row : level)
            for (TreeItem* child : loadedRowsOf(row))
                (child->isPlaceholder() ? asked : below) << child;
        levels << asked;
        level = below;
    }
    // The deepest level first, as children were refreshed before their
    // parents: one request names every row of a level.
    for (int depth = levels.size() - 1; depth >= 0; --depth) {
        const QList<TreeItem*>& rows = levels.at(depth);
        QStringList names;
        for (const TreeItem* row : rows)
            names << engineName(row);
        actionController->getUriInclusionState(rows, optionsModel, urisDocument(names));
        // One notice per parent: a level holds each parent's rows together.
        for (int first = 0; first < rows.size();) {
            int last = first;
            // dataChanged needs both corners under one parent. Top rows report a null parent and
            // so form a run of their own.
            while (last + 1 < rows.size() && rows.at(last + 1)->QStandardItem::parent() ==
                                                 rows.at(first)->QStandardItem::parent())
                ++last;
            emit dataChanged(indexFromItem(rows.at(first)), indexFromItem(rows.at(last)));
            first = last + 1;
        }
    }
}

QList<TreeItem*> OptionFolderTreeModelBackup::loadedRowsOf(QStandardItem* parent) const
{
    QList<TreeItem*> rows;
    for (int row = 0; parent != nullptr && row < parent->rowCount(); ++row) {
        TreeItem* child = treeItemAt(parent, row);
        if (child == nullptr)
            break;
        rows << child;
    }
    return rows;
}

// Depth 2 signals the start's loaded rows, depth 3 their rows as well; a depth below 2 ends the
// recursion. Nothing is read here, only signalled.
void OptionFolderTreeModelBackup::expandToDepth(int depth, TreeItem* item, bool fromRoot)
{
    QStandardItem* start = fromRoot ? rootItem : item;
    if (start == nullptr || depth < 2)
        return;
    for (int n = depth - 1; n >= 1; --n) {
        for (int row = 0; row < start->rowCount(); ++row) {
            TreeItem* child = treeItemAt(start, row);
            if (child == nullptr)
                continue;
            emit signal_expandItem(indexFromItem(child), true);
            expandToDepth(n, child, false);
        }
    }
}

void OptionFolderTreeModelBackup::itemClicked(TreeItem* item)
{
    if (item != nullptr && !item->isPlaceholder())
        emit signal_itemSelected(item);
}

} // namespace model
} // namespace qx
