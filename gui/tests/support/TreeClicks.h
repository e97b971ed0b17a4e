#pragma once
// A user's click on a row's check box in a tree view: where the view's style
// draws the box, after scrolling the row into view.

#include <QModelIndex>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeView>

namespace qx {
namespace test {

inline void clickCheckBox(QTreeView& view, const QModelIndex& index)
{
    view.scrollTo(index);
    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    option.rect = view.visualRect(index);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = index.data().toString();
    const QRect box = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

} // namespace test
} // namespace qx
