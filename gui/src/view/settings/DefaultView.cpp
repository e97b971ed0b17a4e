/*
 * Answers the item-view operations with fixed empty values, so no position, scroll request or
 * selection leads to an item. What a subclass shows comes from its own child widgets.
 */
#include "view/settings/DefaultView.h"

DefaultView::DefaultView(QWidget* parent) : QAbstractItemView(parent) {}

QRect DefaultView::visualRect(const QModelIndex&) const
{
    return QRect();
}

void DefaultView::scrollTo(const QModelIndex&, ScrollHint) {}

QModelIndex DefaultView::indexAt(const QPoint&) const
{
    return QModelIndex();
}

QModelIndex DefaultView::moveCursor(CursorAction, Qt::KeyboardModifiers)
{
    // QAbstractItemView ignores an invalid index here, so cursor keys move no current item.
    return QModelIndex();
}

int DefaultView::horizontalOffset() const
{
    return 0;
}

int DefaultView::verticalOffset() const
{
    return 0;
}

bool DefaultView::isIndexHidden(const QModelIndex&) const
{
    return false;
}

void DefaultView::setSelection(const QRect&, QItemSelectionModel::SelectionFlags) {}

QRegion DefaultView::visualRegionForSelection(const QItemSelection&) const
{
    return QRegion();
}
