/*
 * Answers a view's questions about an engine item by computing text, icon, tool tip, font and
 * check state from the item's fields each time data() is called. Roles without a case of their own
 * fall through to the values the standard item stores. Beside the standard rows it keeps an owned
 * plain list of children, with folders grouped in front, and a set of column values filled on
 * first use. A smaller node type at the end offers the same list and column access without any
 * view roles.
 */
#include "model/TreeItem.h"

#include "branding/BrandingSingleton.h"
#include "core/AppActionController.h"
#include "core/FileUtils.h"

#include <QFont>

namespace qx {
namespace model {

const QString TreeItem::PLACEHOLDER_ID = QStringLiteral("FOO");

TreeItem::TreeItem(const QString& text, bool checkable) : QStandardItem(text)
{
    initialise(checkable);
}

// Only records the parent pointer; the item enters the parent's list through a separate
// addChildren call, and until then row() gives -1.
TreeItem::TreeItem(const QList<QVariant>& data, TreeItem* parent, bool checkable)
    : itemData_(data), parentItem_(parent)
{
    initialise(checkable);
}

TreeItem::TreeItem(const QIcon& icon, const QString& text, bool checkable) : QStandardItem(icon, text)
{
    initialise(checkable);
}

TreeItem::~TreeItem()
{
    // Covers the plain list only, since the standard item's destructor deletes its own rows. A
    // child must therefore sit in one collection, not both, or it would be deleted twice.
    qDeleteAll(children_);
}

void TreeItem::initialise(bool checkable)
{
    setEditable(false);
    checkableItem_ = checkable;
    setCheckable(checkable);
    // The product line is read once per item, at construction. Without an edition the member keeps
    // its default, PRODUCT_LINE_BACKUP, and toolTip() follows that.
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (!edition.isNull())
        productLine_ = edition->getProductLine();
}

QVariant TreeItem::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole: return isPlaceholder() ? QVariant(name_) : QStandardItem::data(role);
    case Qt::DecorationRole: return isPlaceholder() ? QVariant() : decoration();
    case Qt::ToolTipRole: return isPlaceholder() ? QVariant() : toolTip();
    case Qt::FontRole: {
        // An invalid value leaves the view on its own font. Past this test the item is included,
        // which gives bold, or is a placeholder that is not included, which gives italics.
        if (!isPlaceholder() && !included_)
            return QVariant();
        QFont font;
        if (included_)
            font.setWeight(QFont::Bold);
        else
            font.setItalic(true);
        return font;
    }
    case Qt::CheckStateRole: return checkState();
    default: return QStandardItem::data(role);
    }
}

QVariant TreeItem::decoration() const
{
    switch (childItemType_) {
    case ITEM_MAIL: return core::FileUtils::resourceIcon(QStringLiteral(":/res/images/mail.png"));
    case ITEM_CONTACT: return core::FileUtils::resourceIcon(QStringLiteral(":/res/images/contact.png"));
    case ITEM_NOTE: return core::FileUtils::resourceIcon(QStringLiteral(":/res/images/note.png"));
    case ITEM_CALENDAR: return core::FileUtils::resourceIcon(QStringLiteral(":/res/images/calendar.png"));
    case ITEM_BOOKMARK: return core::FileUtils::resourceIcon(QStringLiteral(":/res/images/bookmark.png"));
    case ITEM_FILE:
        return isFile_ ? core::FileUtils::getIconFromFileExtension(name_)
                       : core::FileUtils::getIconFromFileType(core::FOLDER_TYPE);
    // Takes the codes without a case above, ITEM_UNKNOWN among them, which is what a new item
    // holds until setChildItemType is called.
    default: return core::FileUtils::resourceIcon(QStringLiteral(":/res/images/hard_drive_small.png"));
    }
}

namespace {

// The key of the inclusion tool tip for the children state and the item's
// own inclusion.
const char* inclusionKey(int childrenState, bool included)
{
    switch (childrenState) {
    case TreeItem::CHILDREN_MIXED:
        return included ? "QT_BACKUP_BCKP_INCLUDE_SELF_NOT_CHILDREN" : "QT_BACKUP_BCKP_EXCLUDE_SELF_INCLUDE_CHILDREN";
    case TreeItem::CHILDREN_ALL_SAME:
        return included ? "QT_BACKUP_BCKP_INCLUDE_SELF_AND_CHILDREN" : "QT_BACKUP_BCKP_EXCLUDE_SELF_INCLUDE_CHILDREN";
    case TreeItem::CHILDREN_NONE:
        return included ? "QT_BACKUP_BCKP_EXCLUDE_SELF_INCLUDE_CHILDREN" : "QT_BACKUP_BCKP_EXCLUDE";
    default: return "QT_BACKUP_BCKP_EXCLUDE";
    }
}

} // namespace

QVariant TreeItem::toolTip() const
{
    QString body;
    if (productLine_ != branding::IBranding::PRODUCT_LINE_BACKUP)
        body = (childItemType_ == ITEM_FILE ? id_ : name_).toHtmlEscaped();
    else if (checkableItem_ && toolTipEnabled_)
        body = core::AppActionController::translate(QLatin1String(inclusionKey(childrenState_, included_)));
    // An invalid value means no tip; wrapping an empty body would still hand the view a non-empty
    // string.
    if (body.isEmpty())
        return QVariant();
    return QString(QLatin1String("<html>") + body + QLatin1String("</html>"));
}

QVariant TreeItem::checkState() const
{
    // An invalid value makes the view draw no check box at all, which differs from Unchecked, an
    // empty box.
    if (root_ || !checkableItem_ || isPlaceholder())
        return QVariant();
    switch (childrenState_) {
    case CHILDREN_MIXED: return Qt::PartiallyChecked;
    case CHILDREN_ALL_SAME: return included_ ? Qt::Checked : Qt::PartiallyChecked;
    case CHILDREN_NONE: return included_ ? Qt::PartiallyChecked : Qt::Unchecked;
    default: return Qt::Unchecked;
    }
}

QStandardItem* TreeItem::clone() const
{
    // data() already picks name_ for a placeholder, so the copy's text is what the view showed.
    // The constructor reads the product line afresh instead of copying it.
    TreeItem* copy = new TreeItem(data(Qt::DisplayRole).toString(), true);
    copy->id_ = id_;
    copy->idParent_ = idParent_;
    copy->childItemType_ = childItemType_;
    copy->name_ = name_;
    copy->hasChildren_ = hasChildren_;
    copy->included_ = included_;
    copy->childrenState_ = childrenState_;
    copy->root_ = root_;
    return copy;
}

void TreeItem::setSize(QString bytes)
{
    size_ = core::FileUtils::getConvertedSizeWithUnit(bytes, true);
}

void TreeItem::appendChild(TreeItem* child)
{
    appendRow(child);
}

void TreeItem::addChildren(TreeItem* child, int position)
{
    if (position >= 0) {
        // The clamp turns a position past the end into an append. Items placed by position are not
        // counted in folderCount_, whatever their kind.
        children_.insert(qMin(position, children_.size()), child);
    } else if (child->isFile()) {
        children_.append(child);
    } else {
        // folderCount_ is the index just behind the leading folders. Adding folder A, file f and
        // folder B in turn gives A, f and then A, B, f, because B goes in at index 1.
        children_.insert(folderCount_, child);
        ++folderCount_;
    }
}

TreeItem* TreeItem::childFileList(int i) const
{
    return i >= 0 && i < children_.size() ? children_.at(i) : nullptr;
}

void TreeItem::removeChild(int i)
{
    if (i >= 0 && i < children_.size())
        children_.removeAt(i);
}

void TreeItem::removeChildren()
{
    children_.clear();
    // Must go back to 0 together with the list, as the next folder is inserted at this index.
    folderCount_ = 0;
}

int TreeItem::row() const
{
    // A linear search by pointer, so the cost grows with the number of siblings. The cast is
    // needed because the list holds non-const pointers; nothing is modified.
    return parentItem_ ? parentItem_->children_.indexOf(const_cast<TreeItem*>(this)) : 0;
}

QVariant TreeItem::getItemData(int column) const
{
    // Emptiness is the sign that the columns were not taken yet, so name, date and size should be
    // set before the first call. Replacing the values with an empty list makes the next call take
    // them again.
    if (itemData_.isEmpty())
        itemData_ << name_ << date_ << size_;
    return column >= 0 && column < itemData_.size() ? itemData_.at(column) : QVariant();
}

void TreeItem::setItemData(int column, const QVariant& value)
{
    // Before the columns are filled the list is empty, so a value set then is dropped.
    if (column >= 0 && column < itemData_.size())
        itemData_[column] = value;
}

void TreeItem::setItemData(QList<QVariant>& values)
{
    itemData_ = values;
}

FileItem::FileItem(const QList<QVariant>& data, FileItem* parent) : data_(data), parent_(parent) {}

FileItem::~FileItem()
{
    qDeleteAll(children_);
}

void FileItem::appendChild(FileItem* child)
{
    // The child's own parent pointer is not touched; it has to be given to the child's constructor
    // for row() and parent() to agree with this list.
    children_.append(child);
}

FileItem* FileItem::child(int row) const
{
    return row >= 0 && row < children_.size() ? children_.at(row) : nullptr;
}

QVariant FileItem::data(int column) const
{
    return column >= 0 && column < data_.size() ? data_.at(column) : QVariant();
}

int FileItem::row() const
{
    return parent_ ? parent_->children_.indexOf(const_cast<FileItem*>(this)) : 0;
}

} // namespace model
} // namespace qx
