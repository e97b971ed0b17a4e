#include "view/tray/SyncLogView.h"

#include "model/ModelLazyFactory.h"

#include <QHeaderView>

namespace qx {
namespace view {

SyncLogView::SyncLogView(QWidget* parent) : QTableView(parent), model_(model::ModelLazyFactory::getSyncLogModel())
{
    setModel(model_.data());
    setViewportMargins(0, 0, 0, 0);
    // The kind column is collapsed to nothing, below the header's usual floor.
    horizontalHeader()->setMinimumSectionSize(0);
    setColumnWidth(0, 130);
    setColumnWidth(2, 430);
    setColumnWidth(1, 0);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->hide();
    setObjectName(QStringLiteral("syncView"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAlternatingRowColors(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setShowGrid(false);
    setSortingEnabled(false);
    setFocusPolicy(Qt::NoFocus);
    // The model has no header texts: no empty band above the lines.
    horizontalHeader()->hide();
    connect(this, &QTableView::doubleClicked, this, &SyncLogView::slot_doubleClicked);
    // The action column grows to its longest text (new lines come on top).
    connect(model_.data(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        int widest = columnWidth(0);
        for (int row = first; row <= last && row <= first + 32; ++row)
            widest = qMax(widest, sizeHintForIndex(model()->index(row, 0)).width() + 8);
        const int grown = widest - columnWidth(0);
        if (grown > 0) {
            // The name column gives the room back, so no scroll bar comes.
            setColumnWidth(0, widest);
            setColumnWidth(2, qMax(100, columnWidth(2) - grown));
        }
    });
}

SyncLogView::~SyncLogView() = default;

void SyncLogView::initializeLog()
{
    if (model_)
        model_->clear();
}

void SyncLogView::slot_doubleClicked(const QModelIndex&) {}

} // namespace view
} // namespace qx
