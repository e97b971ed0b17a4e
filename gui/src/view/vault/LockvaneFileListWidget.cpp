/*
 * Shows the model's files as a tree and turns mouse, keyboard, clipboard and drop input into
 * signals; it moves and deletes nothing itself. Drops and pastes meet in slot_vaultBoxDropped for
 * URLs and internalDrop for ids, and both get their destination from targetFolderId, which reads
 * the index last stored by a right press or a drop. The selected rows are kept in a list of their
 * own, updated from each selection change and cleared when the folder changes.
 */
#include "view/vault/LockvaneFileListWidget.h"

#include "core/QxMimeData.h"
#include "model/TreeItem.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QSet>

namespace qx {
namespace view {

LockvaneFileListWidget::LockvaneFileListWidget(QSharedPointer<model::FileListModelLockvane> model,
                                               QWidget* parent)
    : QTreeView(parent), model_(model), clipboard_(nullptr), firstClickOfDrag_(false)
{
    // Queued connections can carry these argument types only once they are registered under these
    // names.
    qRegisterMetaType<QModelIndexList>("QModelIndexList");
    qRegisterMetaType<QList<QUrl>>("QList<QUrl>");
    qRegisterMetaType<Qt::DropActions>("Qt::DropActions");
    setObjectName(QStringLiteral("fileListTreeWidget"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // Drags start from the mouse handling below, as a signal.
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setModel(model_.data());
    clipboard_ = QApplication::clipboard();
    if (!model_.isNull()) {
        connect(this, &QAbstractItemView::doubleClicked, model_.data(),
                &model::FileListModelLockvane::slot_doubleClicked);
        // Another folder: the selection of the last one is gone.
        connect(model_.data(), &model::FileListModelLockvane::signal_currentDirChanged, this,
                &LockvaneFileListWidget::slot_reset);
    }
    slot_reset();
}

LockvaneFileListWidget::~LockvaneFileListWidget()
{
    // The view lets go of the model before its last reference may go.
    setModel(nullptr);
}

// The index's internal pointer is read as a TreeItem, so the model must store one in each index it
// creates. Without a valid target the model gets null and still decides which id to answer.
QString LockvaneFileListWidget::targetFolderId()
{
    if (model_.isNull())
        return QString();
    const model::TreeItem* item =
        dropTargetIndex_.isValid() ? static_cast<const model::TreeItem*>(dropTargetIndex_.internalPointer())
                                   : nullptr;
    return model_->setDropDownItem(item);
}

// --- Mouse.

void LockvaneFileListWidget::mousePressEvent(QMouseEvent* event)
{
    // A right press makes the row under it the destination of a later paste; on empty space the
    // index is invalid, which clears the earlier target.
    if (event->button() == Qt::RightButton) {
        dropTargetIndex_ = indexAt(event->pos());
    } else if (event->button() == Qt::LeftButton) {
        pressPosition_ = event->pos();
        firstClickOfDrag_ = true;
    }
    QTreeView::mousePressEvent(event);
}

void LockvaneFileListWidget::mouseMoveEvent(QMouseEvent* event)
{
    // The distance is the sum of both axes: with a start distance of 10, a move of 6 across and 5
    // down (11) starts the drag, while 6 and 3 (9) does not. Clearing the flag limits a press to
    // one start.
    if (firstClickOfDrag_ && (event->buttons() & Qt::LeftButton) &&
        (event->pos() - pressPosition_).manhattanLength() >= QApplication::startDragDistance()) {
        firstClickOfDrag_ = false;
        startDrag(Qt::CopyAction);
        return;
    }
    // No rubber band and no drag-selection once the press began on a row.
    if (indexAt(pressPosition_).isValid())
        return;
    QTreeView::mouseMoveEvent(event);
}

void LockvaneFileListWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // The release position counts here, not the press: a right button let go below the last row
    // reports empty space.
    if (event->button() == Qt::RightButton && !indexAt(event->pos()).isValid())
        emit signal_rightClickEmpty();
    QTreeView::mouseReleaseEvent(event);
}

// Replaces Qt's own drag: whoever receives the signal has to run it. A press on empty space passed
// the distance test too, so the row is checked here.
void LockvaneFileListWidget::startDrag(Qt::DropActions supportedActions)
{
    if (indexAt(pressPosition_).isValid())
        emit signal_dragStarting(supportedActions);
}

void LockvaneFileListWidget::slot_endDrag() {}

// --- Keyboard.

void LockvaneFileListWidget::keyPressEvent(QKeyEvent* event)
{
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_V)
        slot_pasteFromClipboard();
    if (event->key() == Qt::Key_Delete)
        emit signal_delete();
    event->accept();
}

// --- Drag and drop in.

void LockvaneFileListWidget::dragEnterEvent(QDragEnterEvent* event)
{
    QAbstractItemView::dragEnterEvent(event);
    setBackgroundRole(QPalette::Highlight);
    event->acceptProposedAction();
}

void LockvaneFileListWidget::dragMoveEvent(QDragMoveEvent* event)
{
    QTreeView::dragMoveEvent(event);
    // The base class has already set its own verdict on the event, so this one must come after it.
    // The model is asked only about drags from inside; URLs from another program are accepted over
    // any row.
    if (isDragFromInside(event) && (model_.isNull() || !model_->isDropEnabled(indexAt(event->pos())))) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

// Qt gives a null source when the drag comes from another application, so a drag from any widget
// of this program counts as inside.
bool LockvaneFileListWidget::isDragFromInside(const QDropEvent* event) const
{
    return event->source() != nullptr;
}

void LockvaneFileListWidget::dragLeaveEvent(QDragLeaveEvent* event)
{
    QAbstractItemView::dragLeaveEvent(event);
}

void LockvaneFileListWidget::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    const QModelIndex under = indexAt(event->pos());
    const bool carriesIds = data != nullptr && data->hasFormat(core::QxMimeData::IDS_MIME_TYPE);
    // Ids win over URLs when a drag carries both. If the model refuses the target, the drop falls
    // through to the URLs, if there are some, and otherwise to the error signal. The target is
    // stored before either handler runs because both read it through targetFolderId.
    if (carriesIds && isDragFromInside(event) && !model_.isNull() && model_->isDropEnabled(under)) {
        dropTargetIndex_ = under;
        internalDrop(core::QxMimeData::idsOf(*data));
    } else if (data != nullptr && data->hasUrls()) {
        dropTargetIndex_ = under;
        slot_vaultBoxDropped(data->urls());
    } else {
        emit signal_urlErrorDropped();
    }
    setBackgroundRole(QPalette::Dark);
    event->acceptProposedAction();
}

// --- Content.

void LockvaneFileListWidget::slot_vaultBoxDropped(QList<QUrl> pUrlList)
{
    if (pUrlList.isEmpty())
        return;
    emit signal_droppedItem(targetFolderId(), pUrlList);
}

// Serves drops and internal pastes alike. With ids 7 and 9 dropped on folder 9, the signal carries
// target 9 and the list with 7 alone.
void LockvaneFileListWidget::internalDrop(QStringList ids)
{
    if (ids.isEmpty())
        return;
    const QString target = targetFolderId();
    // A folder is never moved into itself.
    ids.removeAll(target);
    emit signal_droppedInternalItem(target, ids);
}

void LockvaneFileListWidget::slot_pasteFromClipboard()
{
    const QMimeData* data = clipboard_ != nullptr ? clipboard_->mimeData(QClipboard::Clipboard) : nullptr;
    if (data != nullptr && data->hasUrls())
        slot_vaultBoxDropped(data->urls());
}

void LockvaneFileListWidget::slot_pasteFromInternal()
{
    const QMimeData* data = clipboard_ != nullptr ? clipboard_->mimeData(QClipboard::Clipboard) : nullptr;
    if (data != nullptr && data->hasFormat(core::QxMimeData::IDS_MIME_TYPE))
        internalDrop(core::QxMimeData::idsOf(*data));
}

// --- Selection.

void LockvaneFileListWidget::selectionChanged(const QItemSelection& selected,
                                              const QItemSelection& deselected)
{
    // Qt reports only what changed, so the full list is carried forward here, with column 0
    // standing for the whole row. From A, B, C, deselecting B and selecting D gives A, C, D: the
    // order of selection is kept.
    QSet<QModelIndex> gone;
    for (const QModelIndex& index : deselected.indexes())
        if (index.column() == 0)
            gone.insert(index);
    if (!gone.isEmpty()) {
        QModelIndexList kept;
        kept.reserve(selectedRows_.size());
        for (const QModelIndex& index : selectedRows_)
            if (!gone.contains(index))
                kept << index;
        selectedRows_.swap(kept);
    }
    for (const QModelIndex& index : selected.indexes())
        if (index.column() == 0)
            selectedRows_ << index;
    QTreeView::selectionChanged(selected, deselected);
    // Sent after the base class has handled the change, with the complete list and not just the
    // difference.
    emit signal_filesListSelected(selectedRows_);
}

// A model reset empties Qt's selection without calling selectionChanged, so the remembered indexes
// have to be dropped by hand. No signal_filesListSelected goes out from here.
void LockvaneFileListWidget::slot_reset()
{
    selectedRows_.clear();
}

// With several rows selected, the one selected earliest is edited, in column 0; with none, nothing
// happens.
void LockvaneFileListWidget::slot_editSelectedItem()
{
    if (!selectedRows_.isEmpty())
        edit(selectedRows_.first());
}

} // namespace view
} // namespace qx
