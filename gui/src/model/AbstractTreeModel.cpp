/*
 * Connects a view's clicks and check boxes to the operations of a concrete tree, and keeps the id
 * index and rootItem in step with model resets.
 */
#include "model/AbstractTreeModel.h"

namespace qx {
namespace model {

AbstractTreeModel::AbstractTreeModel() : rootItem(invisibleRootItem())
{
    // clear() replaces the invisible root item and drops every row.
    connect(this, &QAbstractItemModel::modelReset, this, [this] {
        // The old pointer must not be used after a reset, as clear() deletes the item it named.
        rootItem = invisibleRootItem();
        idIndexes.clear();
    });
}

AbstractTreeModel::~AbstractTreeModel() = default;

bool AbstractTreeModel::setData(const QModelIndex& index, const QVariant& /*value*/, int role)
{
    if (role == Qt::CheckStateRole)
        checked(index);
    return true;
}

void AbstractTreeModel::addIdIndex(QString id, QModelIndex index)
{
    idIndexes.insert(id, QPersistentModelIndex(index));
}

QModelIndex AbstractTreeModel::getIndexFromId(QString id)
{
    return idIndexes.value(id);
}

void AbstractTreeModel::expandToDepth(int, TreeItem*, bool) {}

void AbstractTreeModel::expandToFirstTarget(TreeItem*) {}

void AbstractTreeModel::slot_clicked(const QModelIndex& index)
{
    // An invalid index, or a row that is not a TreeItem, gives null here and the click is ignored.
    if (TreeItem* item = dynamic_cast<TreeItem*>(itemFromIndex(index)))
        itemClicked(item);
}

} // namespace model
} // namespace qx
