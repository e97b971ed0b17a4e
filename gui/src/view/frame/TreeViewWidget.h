#pragma once
// The tree view over a lazily loaded item tree (the settings panel's folder
// tree, the restore dialog's tree of backed-up items). It owns no logic: a
// click goes to the model's slot_clicked, an expansion (by hand, or asked
// by the model through signal_expandItem) to its slot_expanded, which may
// load the item's children; expandToDepth asks the model to open its tree
// from the root.
//
// The model is any item model with that side: the slots
// slot_clicked(const QModelIndex&) and slot_expanded(const QModelIndex&),
// the signal signal_expandItem(QModelIndex, bool) and
// expandToDepth(int depth, item*, bool fromRoot) (model::AbstractTreeModel
// and its trees). The view keeps it by shared pointer, so the model lives
// at least as long as the view.
//
// Threads: the GUI thread only.

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QSharedPointer>
#include <QTreeView>

#include <functional>

namespace qx {
namespace view {

class TreeViewWidget : public QTreeView {
    Q_OBJECT

  public:
    template <class TreeModel>
    TreeViewWidget(QSharedPointer<TreeModel> model, QWidget* parent = nullptr)
        : QTreeView(parent), m_model(model)
    {
        TreeModel* tree = model.data();
        m_expandToDepth = [tree](int depth) { tree->expandToDepth(depth, nullptr, true); };
        setModel(tree);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        header()->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
        header()->setSectionResizeMode(QHeaderView::Interactive);
        connect(this, &QTreeView::clicked, tree, &TreeModel::slot_clicked);
        connect(this, &QTreeView::expanded, tree, &TreeModel::slot_expanded);
        connect(tree, &TreeModel::signal_expandItem, this, &TreeViewWidget::slot_expandItem);
    }

    // The model's own expansion from its root, to `depth` levels (not
    // QTreeView's).
    void expandToDepth(int depth);

    QSharedPointer<QAbstractItemModel> treeModel() const { return m_model; }

  public slots:
    void slot_expandItem(const QModelIndex& index, bool expand);

  private:
    QSharedPointer<QAbstractItemModel> m_model;
    std::function<void(int)> m_expandToDepth;
};

} // namespace view
} // namespace qx
