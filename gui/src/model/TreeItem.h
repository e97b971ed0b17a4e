#pragma once
// One engine item in an item tree or item list of the program (the folder
// choice of the backup settings, the restore trees, the file lists of the
// restore window and of the vault).
//
// A TreeItem is a QStandardItem that carries the engine's identity of the
// item (full id: DAO identifier, a colon, the item's own identifier; the id
// of its parent; its URI), its display values (name, date and size already
// written for display), its kind, its inclusion in the backup rules and two
// lazy-loading flags, and computes from them what views ask through data():
// text, icon, tool tip, font and check state. The check state is never
// stored: it follows the inclusion fields alone, so a view's click changes
// nothing until the model decides what it means.
//
// A child whose id is "FOO" is a placeholder for children not read yet: it
// shows its name in italics, with no icon, tool tip or check box.
//
// Two separate child collections:
// - the standard item's rows (appendChild, childCount), owned by the
//   standard item, for the tree models over QStandardItemModel;
// - a plain ordered list (addChildren, childFileList, childCountFileList)
//   for the file list: the item owns what is in it and destroys it with
//   itself; removeChild and removeChildren hand items back to the caller
//   without destroying them. With a negative position addChildren keeps
//   folders ahead of files, each group in the order of arrival.
//
// parent(), row() and columnCount() hide the standard item's functions of
// the same names: they answer the parent item of the plain list (never
// owned), the position in its list (0 without one) and 3 (name, date,
// size: the file list's columns, see getItemData).
//
// Texts (tool tips, sizes) come from AppActionController::translate; names
// and ids shown in a tool tip are escaped for rich text.
//
// Threads: the GUI thread only; nothing is locked.

#include "branding/IBranding.h"

#include <QIcon>
#include <QList>
#include <QStandardItem>
#include <QString>
#include <QUrl>
#include <QVariant>

namespace qx {
namespace model {

// The engine tree an item tree or list shows; BackupActionController::getRootId
// names its DAO.
enum ETREE_SRC {
    ETREE_LOCALHOST = 0,        // "LHOSTPFS", the local computer
    ETREE_ONLINE_LOCALHOST = 1, // "OLHOSTPFS", the local computer as the online backup sees it
    ETREE_HOST = 2,             // "HPFS", the computer being backed up
    ETREE_DEVICE = 3,           // "SPFS", the backup device's snapshot (also the vault's items)
    ETREE_ONLINE = 4            // "OSRFS", the online storage
};

class TreeItem : public QStandardItem {
  public:
    // How the item's children stand against the item's own inclusion.
    enum child_include_state_t : int {
        CHILDREN_NONE = 0,     // nothing below differs; also until the engine answered
        CHILDREN_MIXED = 1,    // some children included or excluded on their own
        CHILDREN_ALL_SAME = 2, // included, and no child differs
    };

    // Item type codes (getChildItemType). Everything read from a file DAO
    // is ITEM_FILE; isFile() tells files from folders.
    enum ItemType : unsigned long {
        ITEM_UNKNOWN = 0,
        ITEM_MAIL = 2,
        ITEM_CONTACT = 4,
        ITEM_FOLDER = 8,
        ITEM_NOTE = 32,
        ITEM_CALENDAR = 64,
        ITEM_TASK = 128,
        ITEM_FILE = 512,
        ITEM_BOOKMARK = 1024,
        ITEM_POST = 16384,
    };

    // The id of a placeholder child.
    static const QString PLACEHOLDER_ID;

    // Not editable; the standard item's check box is `checkable`, also kept
    // as the checkable-item flag. Not loaded, not populated, not included,
    // children state 0, not root, tool tip enabled, not a file.
    TreeItem(const QString& text, bool checkable);
    // No text; the file list's column values and the parent item given.
    TreeItem(const QList<QVariant>& data, TreeItem* parent, bool checkable);
    TreeItem(const QIcon& icon, const QString& text, bool checkable);
    ~TreeItem() override;

    TreeItem(const TreeItem&) = delete;
    TreeItem& operator=(const TreeItem&) = delete;

    QVariant data(int role = Qt::UserRole + 1) const override;
    using QStandardItem::setData;
    // A new checkable item with this one's display text, id, parent id, type
    // code, name, has-children, inclusion and root flags; nothing else (no
    // URI, date, size, column values, children, parent item; not a file).
    QStandardItem* clone() const override;

    const QString& getId() const { return id_; }
    void setId(QString id) { id_ = std::move(id); }
    const QString& getIdParent() const { return idParent_; }
    void setIdParent(QString id) { idParent_ = std::move(id); }
    const QString& getName() const { return name_; }
    void setName(QString name) { name_ = std::move(name); }
    const QString& getUri() const { return uri_; }
    void setUri(QString uri) { uri_ = std::move(uri); }
    const QString& getDate() const { return date_; }
    void setDate(QString date) { date_ = std::move(date); }
    const QString& getSize() const { return size_; }
    // Stores the engine's byte count written with its unit; "" stays "".
    void setSize(QString bytes);
    unsigned long getChildItemType() const { return childItemType_; }
    void setChildItemType(unsigned long type) { childItemType_ = type; }
    bool isFile() const { return isFile_; }
    void setIsFile(bool isFile) { isFile_ = isFile; }
    bool hasChildren() const { return hasChildren_; }
    void setChildren(bool hasChildren) { hasChildren_ = hasChildren; }
    bool isIncluded() const { return included_; }
    void setIncluded(bool included) { included_ = included; }
    child_include_state_t hasChildrenIncluded() const { return childrenState_; }
    void setChildrenIncluded(child_include_state_t state) { childrenState_ = state; }
    bool isRoot() const { return root_; }
    void setRoot(bool root) { root_ = root; }
    bool isCheckableItem() const { return checkableItem_; }
    // The flag only; the standard item's own check box stays as it is.
    void setCheckableItem(bool checkable) { checkableItem_ = checkable; }
    void enableToolTip(bool enabled) { toolTipEnabled_ = enabled; }
    TreeItem* parent() const { return parentItem_; }
    void setParent(TreeItem* parent) { parentItem_ = parent; }
    const QUrl& getLockvaneFileUrl() const { return fileUrl_; }
    void setFileUrl(QUrl url) { fileUrl_ = std::move(url); }
    bool isPopulated() const { return populated_; }
    void setPopulated() { populated_ = true; }
    void clearPopulated() { populated_ = false; }
    bool isLoaded() const { return loaded_; }
    void setLoaded() { loaded_ = true; }
    void clearLoaded() { loaded_ = false; }
    bool isPlaceholder() const { return id_ == PLACEHOLDER_ID; }

    int columnCount() const { return 3; }
    // The standard item's rows.
    int childCount() const { return rowCount(); }
    // A new last row; the standard item owns it from then on.
    void appendChild(TreeItem* child);

    // The plain child list. A position of 0 or more inserts there (a
    // position past the end appends); a negative one appends a file, and
    // puts a folder after the folders already at the front.
    void addChildren(TreeItem* child, int position = -1);
    TreeItem* childFileList(int i) const;
    int childCountFileList() const { return children_.size(); }
    // Takes the item out of the list (not destroyed; the folder count stays).
    void removeChild(int i);
    // Empties the list without destroying its items.
    void removeChildren();
    // The position in the parent item's list; 0 without a parent item.
    int row() const;

    // The file list's value of a column: name, date, size, taken once on
    // first use and kept (later field changes do not reach them). Invalid
    // outside the columns.
    QVariant getItemData(int column) const;
    // Replaces an existing column's value; other columns are ignored.
    void setItemData(int column, const QVariant& value);
    void setItemData(QList<QVariant>& values);

  private:
    void initialise(bool checkable);
    QVariant decoration() const;
    QVariant toolTip() const;
    QVariant checkState() const;

    QList<TreeItem*> children_;
    mutable QList<QVariant> itemData_;
    TreeItem* parentItem_ = nullptr;
    QString id_;
    QString idParent_;
    unsigned long childItemType_ = ITEM_UNKNOWN;
    bool root_ = false;
    QString name_;
    QString uri_;
    QUrl fileUrl_;
    QString date_;
    QString size_;
    int folderCount_ = 0;
    bool included_ = false;
    bool hasChildren_ = false;
    bool isFile_ = false;
    child_include_state_t childrenState_ = CHILDREN_NONE;
    bool populated_ = false;
    bool loaded_ = false;
    bool checkableItem_ = false;
    branding::IBranding::ProductLine productLine_ = branding::IBranding::PRODUCT_LINE_BACKUP;
    bool toolTipEnabled_ = true;
};

// A minimal tree node: column values and owned children.
class FileItem {
  public:
    explicit FileItem(const QList<QVariant>& data, FileItem* parent = nullptr);
    virtual ~FileItem();

    FileItem(const FileItem&) = delete;
    FileItem& operator=(const FileItem&) = delete;

    // Takes ownership.
    void appendChild(FileItem* child);
    FileItem* child(int row) const;
    int childCount() const { return children_.size(); }
    int columnCount() const { return data_.size(); }
    QVariant data(int column) const;
    int row() const;
    FileItem* parent() const { return parent_; }

  private:
    QList<FileItem*> children_;
    QList<QVariant> data_;
    FileItem* parent_;
};

} // namespace model
} // namespace qx
