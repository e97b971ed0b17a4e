/*
 * Draws the log as an item view that computes all positions instead of storing them. The vertical
 * scroll bar's value is the first row shown and rowHeight() turns rows into pixels, while the
 * hidden header columns_ gives the horizontal places. Painting, hit testing and scrolling share
 * these two sources and so agree with each other. Changes of the model or the columns end in
 * relayout, which first brings the scroll ranges up to date and then repaints. The action column
 * is widened separately, as new lines arrive.
 */
#include "view/tray/SyncLogView.h"

#include "model/ModelLazyFactory.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace qx {
namespace view {

SyncLogView::SyncLogView(QWidget* parent)
    : QAbstractItemView(parent), model_(model::ModelLazyFactory::getSyncLogModel()),
      columns_(new QHeaderView(Qt::Horizontal, this)), rows_(new QHeaderView(Qt::Vertical, this))
{
    rows_->hide();
    columns_->hide();
    // As a table's cells: the scroll bar steps by rows, the columns slide by
    // pixels.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(columns_, &QHeaderView::sectionResized, this, &SyncLogView::relayout);
    connect(columns_, &QHeaderView::sectionCountChanged, this, &SyncLogView::relayout);
    // Both headers must exist by now, because setModel lays the view out. The widths below come
    // after it, since a header without a model has no sections to resize.
    setModel(model_.data());
    setViewportMargins(0, 0, 0, 0);
    // The kind column is collapsed to nothing, below the header's usual floor.
    columns_->setMinimumSectionSize(0);
    setColumnWidth(0, 130);
    setColumnWidth(2, 430);
    setColumnWidth(1, 0);
    columns_->setSectionsClickable(false);
    columns_->setSectionsMovable(false);
    columns_->setSectionResizeMode(QHeaderView::Interactive);
    columns_->setStretchLastSection(true);
    setObjectName(QStringLiteral("syncView"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAlternatingRowColors(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractItemView::doubleClicked, this, &SyncLogView::slot_doubleClicked);
    // The action column grows to its longest text (new lines come on top).
    connect(model_.data(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        int widest = columnWidth(0);
        // At most 33 rows of one insertion are looked at, so a large batch stays cheap: with first
        // at 0 and last at 999, rows 0 to 32 are measured.
        for (int row = first; row <= last && row <= first + 32; ++row) {
            // The column never narrows: a text measured once fits already.
            const QModelIndex action = model()->index(row, 0);
            const QString text = action.data().toString();
            if (measuredActions_.contains(text))
                continue;
            measuredActions_.insert(text);
            widest = qMax(widest, sizeHintForIndex(action).width() + 8);
        }
        // For a size hint of 142, widest is 150; with column 0 at 130, grown is 20, and a name
        // column that reads 430 is set to 410. It is not set below 100, however much the action
        // column takes.
        const int grown = widest - columnWidth(0);
        if (grown > 0) {
            // The name column gives the room back, so no scroll bar comes.
            setColumnWidth(0, widest);
            setColumnWidth(2, qMax(100, columnWidth(2) - grown));
        }
    });
}

SyncLogView::~SyncLogView() = default;

// Clears the shared model itself and not just this view, so other users of the same log find it
// empty too.
void SyncLogView::initializeLog()
{
    if (model_)
        model_->clear();
}

void SyncLogView::setModel(QAbstractItemModel* model)
{
    // The base class drops its own connections to the old model, but these were made here and
    // would go on calling relayout for a model no longer shown.
    for (const QMetaObject::Connection& connection : modelConnections_)
        disconnect(connection);
    modelConnections_.clear();
    QAbstractItemView::setModel(model);
    columns_->setModel(model);
    if (model != nullptr) {
        // Inserted rows are told through rowsInserted.
        modelConnections_ << connect(model, &QAbstractItemModel::rowsRemoved, this, &SyncLogView::relayout)
                          << connect(model, &QAbstractItemModel::layoutChanged, this, &SyncLogView::relayout);
    }
    // Needed although the base call already resets the view: at that moment columns_ still had the
    // previous model, so its sections were not yet the new ones.
    relayout();
}

int SyncLogView::columnWidth(int column) const
{
    return columns_->sectionSize(column);
}

void SyncLogView::setColumnWidth(int column, int width)
{
    columns_->resizeSection(column, width);
}

int SyncLogView::rowHeight() const
{
    // At least 1, because rowsInView, indexAt and paintEvent divide by it.
    return std::max(1, rows_->defaultSectionSize());
}

int SyncLogView::firstRow() const
{
    return verticalScrollBar()->value();
}

int SyncLogView::rowsInView() const
{
    // A row cut off at the bottom is not counted: 95 pixels with rows of 30 give 3. The scroll
    // range relies on this to let the last row be shown whole.
    return std::max(1, viewport()->height() / rowHeight());
}

// The ranges go first, since setting them can clamp the scroll bar's value, and painting takes its
// first row from there.
void SyncLogView::relayout()
{
    updateGeometries();
    viewport()->update();
}

void SyncLogView::reset()
{
    QAbstractItemView::reset();
    relayout();
}

void SyncLogView::rowsInserted(const QModelIndex& parent, int first, int last)
{
    QAbstractItemView::rowsInserted(parent, first, last);
    // Rows under another item are not part of this flat list and leave the layout alone.
    if (!parent.isValid())
        relayout();
}

void SyncLogView::updateGeometries()
{
    const QRect area = viewport()->geometry();
    // Hidden, as a table's hidden header: placed and laid out all the same,
    // so that its last column stretches to the viewport.
    columns_->setGeometry(area.left(), area.top(), area.width(), 0);
    // Called by name because the method is protected in QHeaderView. On the same thread it runs at
    // once, so the stretched last column has its new width before length() is read below.
    QMetaObject::invokeMethod(columns_, "updateGeometries");
    const int rows = model() == nullptr ? 0 : model()->rowCount(rootIndex());
    const int shown = rowsInView();
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(shown);
    // With 10 rows and 3 shown the maximum is 7, where rows 7 to 9 fill the view. A log that fits
    // gives 0, which leaves nothing to scroll.
    verticalScrollBar()->setRange(0, std::max(0, rows - shown));
    horizontalScrollBar()->setSingleStep(std::max(1, columns_->defaultSectionSize() / 20));
    horizontalScrollBar()->setPageStep(area.width());
    horizontalScrollBar()->setRange(0, std::max(0, columns_->length() - area.width()));
    // The new range may have moved the value, so the header's offset is set again to keep the
    // columns in step with the scroll bar.
    columns_->setOffset(horizontalScrollBar()->value());
    QAbstractItemView::updateGeometries();
}

// Gives the cell's place in viewport coordinates, whether or not it is in sight: with rows of 30
// and first row 5, row 7 starts at y 60 and row 4 at -30. Indexes of another model or parent, and
// hidden columns, get an empty rectangle.
QRect SyncLogView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() ||
        columns_->isSectionHidden(index.column()))
        return QRect();
    const int height = rowHeight();
    return QRect(columns_->sectionViewportPosition(index.column()), (index.row() - firstRow()) * height,
                 columns_->sectionSize(index.column()), height);
}

void SyncLogView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != model())
        return;
    const int row = index.row();
    const int first = firstRow();
    const int shown = rowsInView();
    int top = first;
    switch (hint) {
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - shown + 1;
        break;
    case PositionAtCenter:
        top = row - shown / 2;
        break;
    // Moves as little as possible. With first 10 and shown 5, row 12 changes nothing, row 8
    // becomes the top row, and row 16 gives top 12, so that it stands last.
    case EnsureVisible:
        if (row < first)
            top = row;
        else if (row >= first + shown)
            top = row - shown + 1;
        break;
    }
    // The scroll bar clamps the value, so a negative top from the bottom or center case becomes
    // row 0.
    verticalScrollBar()->setValue(top);
    const int left = columns_->sectionPosition(index.column());
    const int right = left + columns_->sectionSize(index.column());
    QScrollBar* across = horizontalScrollBar();
    if (left < across->value())
        across->setValue(left);
    else if (right > across->value() + viewport()->width())
        across->setValue(std::min(left, right - viewport()->width()));
}

QModelIndex SyncLogView::indexAt(const QPoint& point) const
{
    // A negative y has to be refused here: integer division rounds toward zero, so -5 / 30 would
    // count as the first visible row.
    if (model() == nullptr || point.y() < 0)
        return QModelIndex();
    const int row = firstRow() + point.y() / rowHeight();
    const int column = columns_->logicalIndexAt(point.x());
    if (row >= model()->rowCount(rootIndex()) || column < 0)
        return QModelIndex();
    return model()->index(row, column, rootIndex());
}

// Works out the target row and keeps the column; actions not listed leave the row as it is.
// Without a current index it counts from row 0, so MoveDown gives row 1. The result is clamped:
// page down from row 18 of 20 with 5 in view gives 23, which becomes 19.
QModelIndex SyncLogView::moveCursor(CursorAction action, Qt::KeyboardModifiers /*modifiers*/)
{
    if (model() == nullptr)
        return QModelIndex();
    const int rows = model()->rowCount(rootIndex());
    if (rows == 0)
        return QModelIndex();
    const QModelIndex current = currentIndex();
    int row = current.isValid() ? current.row() : 0;
    const int column = current.isValid() ? current.column() : 0;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        row -= rowsInView();
        break;
    case MovePageDown:
        row += rowsInView();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    default:
        break;
    }
    return model()->index(std::max(0, std::min(rows - 1, row)), column, rootIndex());
}

int SyncLogView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int SyncLogView::verticalOffset() const
{
    // In pixels, as the base class expects, although the scroll bar counts rows.
    return firstRow() * rowHeight();
}

bool SyncLogView::isIndexHidden(const QModelIndex& index) const
{
    return columns_->isSectionHidden(index.column());
}

void SyncLogView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags)
{
    if (selectionModel() == nullptr || model() == nullptr)
        return;
    const QRect area = rect.normalized();
    const QModelIndex from = indexAt(area.topLeft());
    const QModelIndex to = indexAt(area.bottomRight());
    // If either corner lies off the cells, the selection stays as it was.
    if (!from.isValid() || !to.isValid())
        return;
    selectionModel()->select(QItemSelection(from, to), flags);
}

QRegion SyncLogView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    for (const QItemSelectionRange& range : selection)
        if (range.isValid() && range.parent() == rootIndex())
            region += visualRect(range.topLeft()).united(visualRect(range.bottomRight()));
    return region;
}

QStyleOptionViewItem SyncLogView::viewOptions() const
{
    QStyleOptionViewItem option = QAbstractItemView::viewOptions();
    option.showDecorationSelected = true;
    return option;
}

// Visits just the rows that the exposed area touches, so the cost does not grow with the log. With
// rows of 30, first row 100 and an exposed strip from y 45 to 100, it draws rows 101 to 103. In an
// empty model last is -1 and the loop does not run.
void SyncLogView::paintEvent(QPaintEvent* event)
{
    if (model() == nullptr)
        return;
    const QStyleOptionViewItem base = viewOptions();
    QPainter painter(viewport());
    const QRect area = event->rect();
    const int height = rowHeight();
    const int rows = model()->rowCount(rootIndex());
    const int first = firstRow() + std::max(0, area.top()) / height;
    const int last = std::min(rows - 1, firstRow() + std::max(0, area.bottom()) / height);
    const int columns = columns_->count();
    for (int row = first; row <= last; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Zero width is tested apart from the hidden flag, because column 1 is collapsed by
            // resizing and not by hiding.
            if (columns_->isSectionHidden(column) || columns_->sectionSize(column) <= 0)
                continue;
            const QModelIndex index = model()->index(row, column, rootIndex());
            QStyleOptionViewItem option = base;
            option.rect = visualRect(index);
            if (!option.rect.intersects(area))
                continue;
            if (selectionModel() != nullptr && selectionModel()->isSelected(index))
                option.state |= QStyle::State_Selected;
            // In an enabled view each item's own flag decides between normal and disabled colours;
            // in a disabled view the base options already hold for all cells.
            if (base.state & QStyle::State_Enabled) {
                if ((model()->flags(index) & Qt::ItemIsEnabled) == 0) {
                    option.state &= ~QStyle::State_Enabled;
                    option.palette.setCurrentColorGroup(QPalette::Disabled);
                } else {
                    option.palette.setCurrentColorGroup(QPalette::Normal);
                }
            }
            if (index == currentIndex() && (hasFocus() || viewport()->hasFocus()))
                option.state |= QStyle::State_HasFocus;
            // The row panel goes first, since the delegate paints the cell's content over it.
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
            itemDelegate(index)->paint(&painter, option, index);
        }
    }
}

// The vertical distance is not needed, as painting reads the first row from the scroll bar. A
// horizontal move must reach the header's offset, from which visualRect takes its x positions.
void SyncLogView::scrollContentsBy(int dx, int /*dy*/)
{
    if (dx != 0)
        columns_->setOffset(horizontalScrollBar()->value());
    viewport()->update();
}

QSize SyncLogView::viewportSizeHint() const
{
    const int rows = model() == nullptr ? 0 : model()->rowCount(rootIndex());
    // The row count is capped at 65536 to keep the product within an int: rows of 30 pixels give
    // at most 1966080.
    return QSize(columns_->length(), std::min(rows, 1 << 16) * rowHeight());
}

void SyncLogView::changeEvent(QEvent* event)
{
    // Texts measured in another font are measured again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        measuredActions_.clear();
    QAbstractItemView::changeEvent(event);
}

// Does nothing here; as the slot is virtual, the connection made in the constructor reaches an
// override in a subclass.
void SyncLogView::slot_doubleClicked(const QModelIndex&) {}

} // namespace view
} // namespace qx
