#pragma once
// The folder tree in which the user chooses what a backup rule covers (the
// settings panel: the computer as the local or the online backup sees it)
// or what to restore (the online storage). Rows are TreeItems; each has a
// three-state check box that the engine computes from the rule's targets
// (getUriInclusionState), and a click asks the engine to include or exclude
// that folder, which rewrites the targets of the options model.
//
// Lazy loading: a folder's children are read only when it is opened
// (slot_expanded), through the controller's asynchronous read; its
// "read_item_info" and "read_item_end" events carry the folder's id as
// "parentId". The tree keeps the reads it asked for (by id) and ignores
// every other event, so several trees may share one controller. An item
// whose read is pending is not asked again. A read the engine refuses ends
// at once, like a read without children. Until its children arrive an
// openable folder holds a "please wait" row (id "FOO"): no check box,
// clicks ignored.
//
// Initialisation (InitAllFolderDisplay): the tree is busy from there until
// it reports itself initialised; a second initialisation meanwhile does
// nothing. The first level is read under a hidden parent (the source's
// root id and ":"), then moved to the top. Unless told otherwise, the tree
// then opens itself along the path of the rule's first target: it starts at
// the top row whose folder holds the target most closely (by URI; else the
// first top row, standing for the path's first part), then each level's
// child whose
// name matches the next part (exactly first, else ignoring case: siblings
// may differ by case alone) is opened in turn, one queued step per read.
// The walk follows only the reads it asked for (a user's expansion ending
// meanwhile does not move it), keeps its row as a persistent index across
// each queued step, and stops where the path is used up, no child matches,
// or its row went away: signal_treeInitialized(item) (the last folder
// read). Without a walk: signal_treeInitialized(). Either ends the busy
// state. If the engine never ends a read the walk waits on, the tree stays
// busy.
//
// byId (a checkable tree of the backup device or the online storage):
// folders are named to the engine by id rather than URI, files are listed
// too, tool tips are off, and the model never expands its view.
//
// refreshFolder asks the engine again for the inclusion state of every
// loaded row (a given item and its loaded rows, or the whole tree): one
// request per level of folders, naming every row of the level (and the
// placeholders below them) in one uris document as a read's rows are asked,
// the deepest level first, then one dataChanged per parent's rows. The engine's answer for a
// row depends only on the rule's targets and the row, so the states are
// those of one request per row.
//
// Threads: the GUI thread only.

#include "model/AbstractTreeModel.h"
#include "model/TreeItemMetaType.h"

#include <QDomElement>
#include <QList>
#include <QMap>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class QTreeView;
class QWidget;

namespace qx {
namespace core {
class BackupActionController;
}

namespace model {

class BackupOptionsModel;

class OptionFolderTreeModelBackup : public AbstractTreeModel {
    Q_OBJECT

  public:
    OptionFolderTreeModelBackup(ETREE_SRC source, QSharedPointer<BackupOptionsModel> options, QString headerText,
                                bool checkable, bool flag, QWidget* parent = nullptr);
    ~OptionFolderTreeModelBackup() override;

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void itemClicked(TreeItem* item) override;
    void itemChecked(TreeItem*, bool) override {}
    void itemExpanded(TreeItem*) override {}
    void stopAction() override {}
    void expandToDepth(int depth, TreeItem* item, bool fromRoot) override;
    using AbstractTreeModel::expandToFirstTarget;
    void checked(const QModelIndex& index) override;
    void getChildren(TreeItem* item) override;
    void getInfo(TreeItem*) override {}

    virtual void refreshFolder(TreeItem* item);
    // The view the tree expands while it opens itself (not owned).
    virtual void setParentWidget(QWidget* widget);
    virtual void setHeadetText(const QString& text);
    virtual void expandToFirstTarget();
    virtual void InitAllFolderDisplayEnd(TreeItem* hiddenParent);

    // The tree is loading its first level or opening toward the target.
    bool isBusy() const { return busy; }
    // The inclusion request's document naming the URIs (or ids).
    static QString urisDocument(const QStringList& uris);

    using AbstractTreeModel::InitAllFolderDisplay;

  public slots:
    void InitAllFolderDisplay(bool pExpandToFirstTarget) override;
    void slot_expanded(const QModelIndex& index) override;
    virtual void slot_recursiveDeleteItem();
    virtual void slot_readChildrenInfoReceived(const QDomElement& event);
    virtual void slot_readChildrenEnded(const QDomElement& event);

  signals:
    void signal_folderChecked();
    void signal_itemSelected(TreeItem* item);
    void signal_treeInitialized(TreeItem* item);
    void signal_treeInitialized();
    void signal_expandNextItem(const QModelIndex& index);
    void signal_clearModel(TreeItem* item);
    void signal_removeRow(TreeItem* item, int row);
    void signal_InitReadChildrenEnded();

  private slots:
    // One queued step of the walk: opens the row of targetIndex.
    void slot_expandNextItem(const QModelIndex&);

  private:
    // The read of the item ended (or was refused): the item is populated,
    // then the initialisation or the walk goes on.
    void readEnded(const QString& id, TreeItem* item);
    // The walk's read of item ended: the next part of the path, or the end.
    void continueWalk(TreeItem* item);
    void completeWalk(TreeItem* item);
    // What names the item to the engine.
    QString engineName(const TreeItem* item) const;
    // The parent's rows up to the first that is no tree item.
    QList<TreeItem*> loadedRowsOf(QStandardItem* parent) const;

    QSharedPointer<core::BackupActionController> actionController;
    QSharedPointer<BackupOptionsModel> optionsModel;
    bool checkable;
    bool flag;
    bool byId;
    bool expandingToFirstTarget = false;
    bool initializing = false;
    // Set from the start of InitAllFolderDisplay until the tree reports
    // itself initialised.
    bool busy = false;
    QPointer<QTreeView> treeView;
    QMap<QString, TreeItem*> pendingReads;
    QPersistentModelIndex targetIndex;
    QStringList targetPath;
    QString headerText;
    // The read the walk waits for, and whether the queued step that opens
    // its row is still to run.
    QString walkReadId_;
    bool walkStepQueued_ = false;
    // The first level's parent while it loads (owned; not in the model).
    TreeItem* hiddenParent_ = nullptr;
};

} // namespace model
} // namespace qx
