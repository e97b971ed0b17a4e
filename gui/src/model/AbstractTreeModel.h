#pragma once
// The base of the item trees that a tree view shows with check boxes: a
// QStandardItemModel whose rows are TreeItems, with an index of model
// positions by engine item id, and the operations through which a view
// drives clicks, check boxes, lazy loading and expansion, which each
// concrete tree fills in.
//
// setData never stores: a check-state change calls checked(index) and every
// role answers true, so a check box changes only when the concrete tree
// updates its items.
//
// The id index keeps persistent indexes, so an entry stays right when rows
// are inserted or removed before it; a removed row's entry becomes invalid.
// rootItem is the model's invisible root, taken again (and the id index
// emptied) whenever the model is reset, as clear() does.
//
// Threads: the GUI thread only.

#include "model/TreeItem.h"

#include <QHash>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QStandardItemModel>
#include <QString>

namespace qx {
namespace model {

class AbstractTreeModel : public QStandardItemModel {
    Q_OBJECT

  public:
    AbstractTreeModel();
    ~AbstractTreeModel() override;

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Inserts or replaces the entry of the id.
    virtual void addIdIndex(QString id, QModelIndex index);
    // The entry's index; invalid for an id never added or a row since removed.
    virtual QModelIndex getIndexFromId(QString id);
    virtual void itemClicked(TreeItem* item) = 0;
    virtual void itemChecked(TreeItem* item, bool checked) = 0;
    virtual void itemExpanded(TreeItem* item) = 0;
    virtual void stopAction() = 0;
    // Both do nothing here.
    virtual void expandToDepth(int depth, TreeItem* item, bool fromRoot);
    virtual void expandToFirstTarget(TreeItem* item);

  public slots:
    virtual void InitAllFolderDisplay(bool pExpandToFirstTarget) = 0;
    void InitAllFolderDisplay() { InitAllFolderDisplay(true); }
    virtual void slot_expanded(const QModelIndex& pIndex) = 0;
    // itemClicked of the row's item.
    void slot_clicked(const QModelIndex& index);

  public:
    virtual void checked(const QModelIndex& index) = 0;
    virtual void getChildren(TreeItem* item) = 0;
    virtual void getInfo(TreeItem* item) = 0;

  signals:
    void signal_expandItem(QModelIndex index, bool expand);
    void signal_actionStarted(bool pWithStopAction = false);
    void signal_actionEnded();

  protected:
    QStandardItem* rootItem;
    QHash<QString, QPersistentModelIndex> idIndexes;
    ETREE_SRC source = ETREE_LOCALHOST;
};

} // namespace model
} // namespace qx
