#pragma once
// The contents of one folder of an engine item tree as a flat list of three
// columns (name, modification date, size): folders first, then files, each
// group in the order the engine sent it. A file with stored versions opens
// a level below it that lists them. The vault edition's list derives from
// this class.
//
// Reading a folder: getFileList(id) empties the list, connects the
// controller's read signals (once) and asks the engine to read the folder's
// children, 20 per "read_item_info" event. Only the events whose "parentId"
// is the folder asked for last are taken, so a read this list gave up (or
// another model's) never mixes in; that read's "read_item_end" disconnects.
// "read_item_begin" empties the list again and starts a 100 ms delay: a read
// that ends before it shows nothing, a longer one emits
// signal_showPleaseWait() once when the delay fires and
// signal_hidePleaseWait() at its end. Each new row is inserted with its own
// notification: a file at the end, a folder after the folders already there.
//
// Rows removed from the list are kept (listeners may still hold the last
// selection) and freed when the next read begins or the model goes.
//
// Versions: a file that has versions answers hasChildren() true and no rows
// until it is opened (slot_expanded, or a view's fetchMore); opening reads
// the versions at once through the engine and inserts them under it. A
// folder never has rows here.
//
// Renaming (setData, edit role, column 0 editable): "", ".", "..", a name
// holding "/" or NUL is refused before the engine; the engine may refuse
// too. A refusal keeps the row's name, answers false and emits
// signal_renameRefused(item, name) for the view to explain it. An accepted
// rename refreshes the item from the engine's answer (its id and URI
// follow the new name).
//
// Texts: the column titles and the please-wait rows come from
// AppActionController::translate.
//
// Threads: the GUI thread only (the read events come through the
// controller's signals from the 20 ms poller; the version read and the
// rename are synchronous engine calls).

#include "model/TreeItem.h"
#include "model/TreeItemMetaType.h"

#include <QAbstractItemModel>
#include <QDomElement>
#include <QList>
#include <QModelIndexList>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace qx {
namespace core {
class BackupActionController;
}

namespace model {

class FileListModel : public QAbstractItemModel {
    Q_OBJECT

  public:
    FileListModel(ETREE_SRC source, QObject* parent = nullptr);
    ~FileListModel() override;

    void setParentWindows(QWidget* window);
    void getFileList(const QString& folderId);
    // Removes every row (one notification); the rows are freed later (see
    // above).
    void clearList();
    // Moves the rows the parser put under item (its standard rows) into its
    // list, with one insertion notification under index (the item's own
    // index when index is invalid).
    void processParsedChildren(TreeItem* item, const QModelIndex& index);
    // Takes the version placeholders ("FOO") out of the file's rows and
    // answers their ids, in order.
    QStringList getUnparsedVersionFile(TreeItem* item);
    bool isDropEnabled(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The folder asked for last; empty before.
    const QString& currentFolderId() const { return readId_; }
    // Whether a name may go to the engine as a new name.
    static bool isAcceptableName(const QString& name);

  public slots:
    virtual void slot_getFileList(TreeItem* item);
    virtual void slot_expanded(const QModelIndex& index);
    virtual void slot_fileSelected(QModelIndex index);
    virtual void slot_filesListSelected(const QModelIndexList& indexes);
    virtual void slot_doubleClicked(QModelIndex index);
    virtual void slot_readChildrenInfoReceived(const QDomElement& event);
    virtual void slot_readChildrenEnded(const QDomElement& event);
    virtual void slot_readChildrenBegan(const QDomElement& event);

  signals:
    void signal_fileSelected(TreeItem* item);
    void signal_filesListSelected(QList<TreeItem*> items);
    void signal_openFileOnDevice();
    void signal_showPleaseWait();
    void signal_hidePleaseWait();
    void signal_renameRefused(TreeItem* item, const QString& name);

  protected:
    void timerEvent(QTimerEvent* event) override;
    TreeItem* itemOf(const QModelIndex& index) const;
    // The event belongs to the read asked for last.
    bool isCurrentRead(const QDomElement& event) const;
    void disconnectReads();

    TreeItem* rootItem;
    QSharedPointer<core::BackupActionController> actionController;
    ETREE_SRC source;
    QPointer<QWidget> parentWindow;
    int pleaseWaitTimer;
    int folderCount;

  private:
    QString readId_;
    QList<TreeItem*> removedRows_;
};

} // namespace model
} // namespace qx
