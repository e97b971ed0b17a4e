/*
 * Keeps the chosen ids unique by removing an id's old entry before appending it.
 */
#include "model/RestoreModel.h"

namespace qx {
namespace model {

void RestoreModel::addItemId(const QString& fullId)
{
    itemIds_.removeAll(fullId);
    itemIds_ << fullId;
}

void RestoreModel::removeItemId(const QString& fullId)
{
    itemIds_.removeAll(fullId);
}

} // namespace model
} // namespace qx
