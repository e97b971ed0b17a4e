/*
 * Hands depth expansion to the model; rows opened here report back through its slot_expanded.
 */
#include "view/frame/TreeViewWidget.h"

namespace qx {
namespace view {

void TreeViewWidget::expandToDepth(int depth)
{
    m_expandToDepth(depth);
}

void TreeViewWidget::slot_expandItem(const QModelIndex& index, bool expand)
{
    setExpanded(index, expand);
}

} // namespace view
} // namespace qx
