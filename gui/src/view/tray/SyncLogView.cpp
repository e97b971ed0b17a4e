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
    connect(this, &QTableView::doubleClicked, this, &SyncLogView::slot_doubleClicked);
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
