#pragma once
// The progress window's item table over the process-wide item log
// (ModelLazyFactory::getSyncLogModel): newest line first, the action with
// its mark, the item kind column collapsed, the item's name; no header, no
// grid, no selection, no focus. Item names come from the engine and show as
// plain text.
//
// Every row has the same height, so the view keeps nothing per row: a row's
// place is its number times the row height. A QTableView keeps a header
// section per row and moves them all when lines come on top, which on a run
// of a million items costs more than the lines themselves. The rows are
// drawn as a QTableView without grid draws its cells (the same delegate,
// panel and options), at the height its rows would have (the default section
// size of a vertical header in this view's style), and the columns are laid
// out by a hidden horizontal header as a QTableView's are. The vertical
// scroll bar steps by rows.
//
// Threads: the GUI thread only.

#include "model/SyncLogModel.h"

#include <QAbstractItemView>
#include <QList>
#include <QSet>
#include <QString>
#include <QSharedPointer>

class QHeaderView;

namespace qx {
namespace view {

class SyncLogView : public QAbstractItemView {
    Q_OBJECT

  public:
    explicit SyncLogView(QWidget* parent = nullptr);
    ~SyncLogView() override;

    // Empties the log.
    void initializeLog();

    void setModel(QAbstractItemModel* model) override;

    // The columns' layout (hidden; the model has no header texts).
    QHeaderView* horizontalHeader() const { return columns_; }
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    // The height of every row.
    int rowHeight() const;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

  public slots:
    virtual void slot_doubleClicked(const QModelIndex& index);
    void reset() override;

  protected slots:
    void rowsInserted(const QModelIndex& parent, int first, int last) override;
    void updateGeometries() override;

  protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    QStyleOptionViewItem viewOptions() const override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    QSize viewportSizeHint() const override;
    void changeEvent(QEvent* event) override;

  private:
    // The first row shown at the top (the vertical scroll bar steps by rows).
    int firstRow() const;
    // Rows that fit whole in the viewport (at least 1).
    int rowsInView() const;
    // Scroll ranges and a repaint, after the rows or the columns changed.
    void relayout();

    QSharedPointer<model::SyncLogModel> model_;
    QList<QMetaObject::Connection> modelConnections_;
    // The action texts whose width the action column has taken.
    QSet<QString> measuredActions_;
    QHeaderView* columns_ = nullptr;
    // Never given a model: only asked its default section size.
    QHeaderView* rows_ = nullptr;
};

} // namespace view
} // namespace qx
