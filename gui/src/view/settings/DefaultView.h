#pragma once
// An item view with no item behaviour: the base of small option widgets
// that follow a model's dataChanged() but show no items. Every abstract
// operation of QAbstractItemView answers empty (a null rectangle, an
// invalid index, offsets 0, nothing hidden, an empty region) or does
// nothing.
//
// Threads: the GUI thread only.

#include <QAbstractItemView>

class DefaultView : public QAbstractItemView {
    Q_OBJECT

  public:
    explicit DefaultView(QWidget* parent);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint) override;
    QModelIndex indexAt(const QPoint& point) const override;

  protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
};
