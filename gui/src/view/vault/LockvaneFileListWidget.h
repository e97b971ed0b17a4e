#pragma once
// The list of the vault folder open in the vault main window, over the
// vault's file-list model. It never talks to the engine: every gesture
// becomes a signal that carries the engine id of the folder receiving the
// content.
//
// The target folder: the row last right-clicked or dropped on, handed to
// the model's setDropDownItem, which keeps a folder (it becomes the model's
// current folder) and answers the current folder for a file row, empty
// space, or a row that is gone. The target is held by a persistent index:
// when the model frees the rows (a folder change) it is forgotten, so
// content goes to the folder shown; a right-click on a folder and then a
// paste still go into that folder.
//
// Gestures:
// - Ctrl+V with file URLs in the clipboard: signal_droppedItem; Delete (any
//   modifiers): signal_delete. No other key is handled, not even the tree
//   view's own (arrows, Return, Backspace do nothing).
// - Drops: vault ids (QxMimeData "text/id-list") from inside the program on
//   a folder row move items (signal_droppedInternalItem, the target's own id
//   left out); URLs add files (signal_droppedItem); anything else emits
//   signal_urlErrorDropped. An internal drag over a file row is refused.
// - A left press on a row followed by a move of the start-drag distance
//   emits signal_dragStarting(copy) once; shorter moves neither select nor
//   drag. Over empty space the tree view's rubber band works as usual.
// - A right release over empty space emits signal_rightClickEmpty.
//
// The selection: signal_filesListSelected after every change, the column-0
// indexes in the order their rows were selected (linear in the selection
// per change); emptied when the model changes folder (slot_reset).
//
// Threads: the GUI thread only.

#include "model/FileListModelLockvane.h"

#include <QModelIndexList>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QSharedPointer>
#include <QStringList>
#include <QTreeView>
#include <QUrl>

class QClipboard;

namespace qx {
namespace view {

class LockvaneFileListWidget : public QTreeView {
    Q_OBJECT

  public:
    LockvaneFileListWidget(QSharedPointer<model::FileListModelLockvane> model, QWidget* parent = nullptr);
    ~LockvaneFileListWidget() override;

    void internalDrop(QStringList ids);
    const QModelIndexList& selectedRowsInOrder() const { return selectedRows_; }

  signals:
    void signal_droppedItem(QString targetId, QList<QUrl> urls);
    void signal_droppedInternalItem(QString targetId, QStringList ids);
    void signal_rightClickEmpty();
    void signal_urlErrorDropped();
    void signal_delete();
    void signal_dragStarting(Qt::DropActions supportedActions);
    void signal_filesListSelected(QModelIndexList rows);

  public slots:
    void slot_vaultBoxDropped(QList<QUrl> pUrlList);
    void slot_pasteFromClipboard();
    void slot_pasteFromInternal();
    void slot_endDrag();
    void slot_reset();
    void slot_editSelectedItem();

  protected slots:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    // The drag comes from a widget of this program (it has a source).
    virtual bool isDragFromInside(const QDropEvent* event) const;

  private:
    // The id of the folder that receives content (see above).
    QString targetFolderId();

    QSharedPointer<model::FileListModelLockvane> model_;
    QClipboard* clipboard_;
    QPersistentModelIndex dropTargetIndex_;
    QModelIndexList selectedRows_;
    QPoint pressPosition_;
    bool firstClickOfDrag_;
};

} // namespace view
} // namespace qx
