// Tree items: what data() answers per role from the item's fields, the plain
// child list with folders first, the frozen column values, clone, and the
// item-type icons resolving to pictures of the program's resources.
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/FileUtils.h"
#include "fakeengine/FakeEngine.h"
#include "model/TreeItem.h"

#include <QFile>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QStandardItemModel>
#include <QTest>

#include <memory>

using qx::model::FileItem;
using qx::model::TreeItem;

namespace {

// Icons have no comparison of their own, so they are drawn at one size and turned into one pixel
// format, after which QImage can compare them pixel by pixel.
QImage picture(const QVariant& decoration)
{
    return decoration.value<QIcon>().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Takes the same path as the overload above, so that a difference between two pictures comes from
// the icon and not from the drawing.
QImage picture(const QString& resource)
{
    return QIcon(resource).pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The constructor's text is not what getName() is checked by, so the name is set as well: names()
// reads it. The caller owns the item until a parent's list takes it.
TreeItem* folder(const QString& name)
{
    TreeItem* item = new TreeItem(name, true);
    item->setName(name);
    return item;
}

// The file flag has to be set before the item goes into a list, since addChildren() chooses the
// place by it at that moment.
TreeItem* file(const QString& name)
{
    TreeItem* item = folder(name);
    item->setIsFile(true);
    return item;
}

// Reads the plain child list, not the rows of the standard item, which are a separate set of
// children.
QStringList names(const TreeItem& parent)
{
    QStringList list;
    for (int i = 0; i < parent.childCountFileList(); ++i)
        list << parent.childFileList(i)->getName();
    return list;
}

} // namespace

// Checks an item that answers most visible roles from its own fields and leaves the others to
// QStandardItem. It also keeps two sets of children side by side: the plain list filled by
// addChildren() and the standard rows filled by appendChild(). Several tests below tell the two
// apart.
class TreeItemTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void placeholderShowsItsNameInItalicsAndNothingElse();
    void inclusionGivesCheckStateToolTipAndBoldness_data();
    void inclusionGivesCheckStateToolTipAndBoldness();
    void checkBoxAndToolTipOnlyWhereAllowed_data();
    void checkBoxAndToolTipOnlyWhereAllowed();
    void anotherProductLineShowsTheEscapedIdOrName();
    void otherRolesAreTheStandardItems();
    void iconFollowsTypeAndExtension_data();
    void iconFollowsTypeAndExtension();
    void addChildrenKeepsFoldersFirst();
    void childListBoundsAndRemoval();
    void childListOwnsItsItems();
    void columnValuesAreTakenOnceAndKept();
    void sizeIsWrittenWithItsUnit();
    void cloneCopiesIdentityAndInclusionOnly();
    void rowCountsThePlainListNotTheStandardRows();
    void fileItemHoldsColumnsAndChildren();
    void cleanupTestCase();
};

// Resets the fake engine alone. The edition stays as the last test left it until
// cleanupTestCase().
void TreeItemTest::init()
{
    qx::fake::reset();
}

// The item is made checkable and given a file type, both of which would normally bring a check
// box, a tool tip and an icon. Their absence is therefore due to the item being a placeholder.
void TreeItemTest::placeholderShowsItsNameInItalicsAndNothingElse()
{
    TreeItem item("foo", true);
    item.setId("FOO");
    item.setName("FOO");
    item.setChildItemType(TreeItem::ITEM_FILE);
    QCOMPARE(item.data(Qt::DisplayRole).toString(), QString("FOO"));
    QVERIFY(!item.data(Qt::DecorationRole).isValid());
    QVERIFY(!item.data(Qt::ToolTipRole).isValid());
    QVERIFY(!item.data(Qt::CheckStateRole).isValid());
    const QFont font = item.data(Qt::FontRole).value<QFont>();
    QVERIFY(font.italic());
    QVERIFY(font.weight() != QFont::Bold);
    // An included placeholder is bold, not italic.
    item.setIncluded(true);
    QCOMPARE(item.data(Qt::FontRole).value<QFont>().weight(), int(QFont::Bold));
    QVERIFY(!item.data(Qt::FontRole).value<QFont>().italic());
}

// States are 0 for not answered, 1 for mixed and 2 for all the same. Full inclusion, 2 with the
// item itself included, is the one case that gives Checked. The tool tip follows the same pair of
// values, and the last column is its translation key.
void TreeItemTest::inclusionGivesCheckStateToolTipAndBoldness_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("included");
    QTest::addColumn<int>("checkState");
    QTest::addColumn<QString>("key");
    QTest::newRow("mixed, included") << 1 << true << int(Qt::PartiallyChecked)
                                     << "QT_BACKUP_BCKP_INCLUDE_SELF_NOT_CHILDREN";
    QTest::newRow("mixed, excluded") << 1 << false << int(Qt::PartiallyChecked)
                                     << "QT_BACKUP_BCKP_EXCLUDE_SELF_INCLUDE_CHILDREN";
    QTest::newRow("all, included") << 2 << true << int(Qt::Checked) << "QT_BACKUP_BCKP_INCLUDE_SELF_AND_CHILDREN";
    QTest::newRow("all, excluded") << 2 << false << int(Qt::PartiallyChecked)
                                   << "QT_BACKUP_BCKP_EXCLUDE_SELF_INCLUDE_CHILDREN";
    // An included item whose children are not yet known shows a partial box and shares its tool
    // tip with the excluded item that has included children.
    QTest::newRow("not answered, included") << 0 << true << int(Qt::PartiallyChecked)
                                            << "QT_BACKUP_BCKP_EXCLUDE_SELF_INCLUDE_CHILDREN";
    QTest::newRow("not answered, excluded") << 0 << false << int(Qt::Unchecked) << "QT_BACKUP_BCKP_EXCLUDE";
    // A state outside the enum falls back to unchecked and excluded, whatever the item's own flag
    // says.
    QTest::newRow("out of range, included") << 7 << true << int(Qt::Unchecked) << "QT_BACKUP_BCKP_EXCLUDE";
    QTest::newRow("out of range, excluded") << 7 << false << int(Qt::Unchecked) << "QT_BACKUP_BCKP_EXCLUDE";
}

void TreeItemTest::inclusionGivesCheckStateToolTipAndBoldness()
{
    QFETCH(int, state);
    QFETCH(bool, included);
    QFETCH(int, checkState);
    QFETCH(QString, key);
    TreeItem item("Documents", true);
    item.setId("HPFS:/HOME/DOCUMENTS/");
    item.setName("Documents");
    item.setIncluded(included);
    // The cast lets the table pass 7, a value without an enumerator, as well as the three real
    // states.
    item.setChildrenIncluded(static_cast<TreeItem::child_include_state_t>(state));
    QCOMPARE(item.data(Qt::DisplayRole).toString(), QString("Documents"));
    QCOMPARE(item.data(Qt::CheckStateRole).toInt(), checkState);
    // The text inside is the key wrapped in T(), so the check depends on the key and not on a
    // language.
    QCOMPARE(item.data(Qt::ToolTipRole).toString(), "<html>T(" + key + ")</html>");
    const QVariant font = item.data(Qt::FontRole);
    // The font is set just for an included item. Otherwise the role is left invalid and the view
    // uses its default.
    QCOMPARE(font.isValid(), included);
    if (included)
        QCOMPARE(font.value<QFont>().weight(), int(QFont::Bold));
}

// An item that is not checkable loses both the box and the tool tip. A root loses the box alone,
// and switching the tool tip off leaves the box.
void TreeItemTest::checkBoxAndToolTipOnlyWhereAllowed_data()
{
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("root");
    QTest::addColumn<bool>("toolTip");
    QTest::addColumn<bool>("hasCheckBox");
    QTest::addColumn<bool>("hasToolTip");
    QTest::newRow("checkable") << true << false << true << true << true;
    QTest::newRow("not checkable") << false << false << true << false << false;
    QTest::newRow("checkable root") << true << true << true << false << true;
    QTest::newRow("tool tip off") << true << false << false << true << false;
}

void TreeItemTest::checkBoxAndToolTipOnlyWhereAllowed()
{
    QFETCH(bool, checkable);
    QFETCH(bool, root);
    QFETCH(bool, toolTip);
    QFETCH(bool, hasCheckBox);
    QFETCH(bool, hasToolTip);
    TreeItem item("Music", checkable);
    item.setRoot(root);
    item.enableToolTip(toolTip);
    // Full inclusion would show a checked box, so a missing one comes from the flags under test
    // and not from the state.
    item.setIncluded(true);
    item.setChildrenIncluded(TreeItem::CHILDREN_ALL_SAME);
    QCOMPARE(item.data(Qt::CheckStateRole).isValid(), hasCheckBox);
    QCOMPARE(item.data(Qt::ToolTipRole).isValid(), hasToolTip);
    QCOMPARE(item.isCheckable(), checkable);
    QVERIFY(!item.isEditable());
    // The flag alone changes, never the standard item's own box.
    item.setCheckableItem(!checkable);
    QCOMPARE(item.isCheckable(), checkable);
    // After the flip, the row that started as not checkable gains its box. The other rows lose
    // theirs or, for the root, still have none.
    QCOMPARE(item.data(Qt::CheckStateRole).isValid(), !checkable && !root);
}

void TreeItemTest::anotherProductLineShowsTheEscapedIdOrName()
{
    const QSharedPointer<edition::TestEdition> line = edition::makeTest();
    // Has to come before the constructor below, which stores the product line in the item.
    line->productLine = qx::branding::IBranding::PRODUCT_LINE_SYNC;
    // The product line is read when the item is made.
    TreeItem file("a<b>.txt", false);
    // Switching back at once shows that the item keeps its line: all the tool tips of this file
    // below still follow the sync rules.
    line->productLine = qx::branding::IBranding::PRODUCT_LINE_BACKUP;
    file.setId("SPFS:/A<B>&C.TXT/");
    file.setName("a<b>&c.txt");
    file.setChildItemType(TreeItem::ITEM_FILE);
    // In this product line, neither the switched-off tool tip nor the missing check box suppresses
    // the text.
    file.enableToolTip(false);
    // A file shows its id and a mail item its name. Both are escaped because the text goes inside
    // html tags: < becomes &lt; and & becomes &amp;.
    QCOMPARE(file.data(Qt::ToolTipRole).toString(), QString("<html>SPFS:/A&lt;B&gt;&amp;C.TXT/</html>"));
    file.setChildItemType(TreeItem::ITEM_MAIL);
    QCOMPARE(file.data(Qt::ToolTipRole).toString(), QString("<html>a&lt;b&gt;&amp;c.txt</html>"));
    file.setName(QString());
    // With no name to show, the role is invalid and not an empty pair of tags.
    QVERIFY(!file.data(Qt::ToolTipRole).isValid());
    // An item made afterwards belongs to product line 1 again.
    TreeItem other("x", false);
    other.setName("x");
    QVERIFY(!other.data(Qt::ToolTipRole).isValid());
}

void TreeItemTest::otherRolesAreTheStandardItems()
{
    TreeItem item("Pictures", true);
    item.setData(QString("status"), Qt::StatusTipRole);
    item.setData(42, Qt::UserRole + 3);
    QCOMPARE(item.data(Qt::StatusTipRole).toString(), QString("status"));
    QCOMPARE(item.data(Qt::UserRole + 3).toInt(), 42);
    // The check state stored by a view is not what the item shows.
    item.setData(Qt::Checked, Qt::CheckStateRole);
    // The box is computed from the inclusion fields, which are untouched here: not included and
    // children not answered, hence Unchecked.
    QCOMPARE(item.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

// Type 512 is the one type here that looks at the item further: a file is sorted by its extension,
// without regard to case, and a folder ignores the extension in its name. The other types go
// straight to a picture, and those without one of their own get the small hard drive, even the
// task that is a file named x.txt.
void TreeItemTest::iconFollowsTypeAndExtension_data()
{
    QTest::addColumn<qulonglong>("type");
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("resource");
    QTest::newRow("mail") << qulonglong(2) << false << "m" << ":/res/images/mail.png";
    QTest::newRow("contact") << qulonglong(4) << false << "c" << ":/res/images/contact.png";
    QTest::newRow("note") << qulonglong(32) << false << "n" << ":/res/images/note.png";
    QTest::newRow("calendar") << qulonglong(64) << false << "c" << ":/res/images/calendar.png";
    QTest::newRow("bookmark") << qulonglong(1024) << false << "b" << ":/res/images/bookmark.png";
    QTest::newRow("file by extension") << qulonglong(512) << true << "song.MP3" << ":/res/images/music.png";
    QTest::newRow("file of no family") << qulonglong(512) << true << "data.bin" << ":/res/images/unknown.png";
    QTest::newRow("folder named like a file") << qulonglong(512) << false << "movie.avi"
                                              << ":/res/images/folder_blu.png";
    QTest::newRow("unknown") << qulonglong(0) << false << "x" << ":/res/images/hard_drive_small.png";
    QTest::newRow("folder code") << qulonglong(8) << false << "x" << ":/res/images/hard_drive_small.png";
    QTest::newRow("task") << qulonglong(128) << true << "x.txt" << ":/res/images/hard_drive_small.png";
    QTest::newRow("post") << qulonglong(16384) << false << "x" << ":/res/images/hard_drive_small.png";
}

void TreeItemTest::iconFollowsTypeAndExtension()
{
    QFETCH(qulonglong, type);
    QFETCH(bool, isFile);
    QFETCH(QString, name);
    QFETCH(QString, resource);
    // Two missing pictures would compare as equal, so the expected resource must exist and give an
    // image first.
    QVERIFY2(QFile::exists(resource), qPrintable(resource));
    QVERIFY(!picture(resource).isNull());
    TreeItem item(name, true);
    item.setName(name);
    item.setIsFile(isFile);
    item.setChildItemType(type);
    QCOMPARE(picture(item.data(Qt::DecorationRole)), picture(resource));
}

// Without a position, a folder goes behind the last folder and a file to the end. So A, f, then B
// gives A, B, f: one folder is counted when B arrives, and it is put at index 1.
void TreeItemTest::addChildrenKeepsFoldersFirst()
{
    TreeItem parent("p", false);
    parent.addChildren(folder("A"));
    parent.addChildren(file("f"));
    parent.addChildren(folder("B"));
    // Position -1 means no explicit place, so the file goes to the end as by default.
    parent.addChildren(file("g"), -1);
    QCOMPARE(names(parent), QStringList({"A", "B", "f", "g"}));
    // An explicit position is taken as it is, past the end as the end.
    parent.addChildren(file("first"), 0);
    parent.addChildren(file("last"), 99);
    QCOMPARE(names(parent), QStringList({"first", "A", "B", "f", "g", "last"}));

    TreeItem other("q", false);
    other.addChildren(folder("C"));
    other.addChildren(file("h"));
    // The items are deleted by hand because removeChildren() empties the list without deleting
    // them. Until that call, the list holds dangling pointers and must not be read.
    for (int i = other.childCountFileList() - 1; i >= 0; --i)
        delete other.childFileList(i);
    other.removeChildren();
    QCOMPARE(other.childCountFileList(), 0);
    other.addChildren(file("i"));
    other.addChildren(folder("D"));
    // Clearing the list also clears the count of folders: D goes to index 0. With the old count of
    // 1 it would have landed behind i.
    QCOMPARE(names(other), QStringList({"D", "i"}));
}

void TreeItemTest::childListBoundsAndRemoval()
{
    TreeItem parent("p", false);
    parent.addChildren(folder("A"));
    parent.addChildren(file("f"));
    // An index below zero or equal to the count gives a null pointer, so callers can ask without
    // checking the range first.
    QCOMPARE(parent.childFileList(-1), nullptr);
    QCOMPARE(parent.childFileList(parent.childCountFileList()), nullptr);
    // removeChild() takes the item off the list but does not delete it, so ownership has to be
    // taken here.
    std::unique_ptr<TreeItem> taken(parent.childFileList(0));
    parent.removeChild(0);
    // Positions outside the list are ignored.
    parent.removeChild(5);
    parent.removeChild(-1);
    QCOMPARE(names(parent), QStringList({"f"}));
    // The folder count stays: a new folder goes after the one taken out.
    parent.addChildren(folder("B"));
    QCOMPARE(names(parent), QStringList({"f", "B"}));
}

void TreeItemTest::childListOwnsItsItems()
{
    // Destroying the parent destroys the listed items, and the standard
    // rows; an item removed first is left alone (the sanitizer run checks
    // there is neither a leak nor a double free).
    TreeItem* parent = new TreeItem("p", false);
    parent->addChildren(folder("A"));
    TreeItem* kept = file("kept");
    parent->addChildren(kept);
    // The file stands at index 1, behind the folder, and from here on it belongs to the test.
    parent->removeChild(1);
    parent->appendChild(folder("row"));
    // Both counts speak of the standard rows. The item just appended is there, not in the plain
    // list.
    QCOMPARE(parent->childCount(), 1);
    QCOMPARE(parent->rowCount(), 1);
    delete parent;
    QCOMPARE(kept->getName(), QString("kept"));
    delete kept;
}

void TreeItemTest::columnValuesAreTakenOnceAndKept()
{
    TreeItem item("report.txt", true);
    item.setName("report.txt");
    item.setDate("03/15/2011 - 02:25:30 pm");
    // The size is given as a plain number of bytes and written with a unit when read: 2048 / 1024
    // = 2.0.
    item.setSize("2048");
    QCOMPARE(item.columnCount(), 3);
    // The first read fills all three columns from the name, date and size. The fields therefore
    // have to be set before it, and the later setName() no longer shows in column 0.
    QCOMPARE(item.getItemData(0).toString(), QString("report.txt"));
    QCOMPARE(item.getItemData(1).toString(), QString("03/15/2011 - 02:25:30 pm"));
    QCOMPARE(item.getItemData(2).toString(), QString("2.0 T(QT_BACKUP_BCKP_G_KB)"));
    QVERIFY(!item.getItemData(3).isValid());
    QVERIFY(!item.getItemData(-1).isValid());
    item.setName("renamed.txt");
    QCOMPARE(item.getItemData(0).toString(), QString("report.txt"));
    item.setItemData(0, QString("renamed.txt"));
    // Writing past the last column is ignored and does not make the list longer.
    item.setItemData(5, QString("ignored"));
    QCOMPARE(item.getItemData(0).toString(), QString("renamed.txt"));
    QVERIFY(!item.getItemData(5).isValid());
    QList<QVariant> values{QString("a"), QString("b")};
    // Replaces the whole list, so with two values column 2 is gone and answers with an invalid
    // variant.
    item.setItemData(values);
    QCOMPARE(item.getItemData(1).toString(), QString("b"));
    QVERIFY(!item.getItemData(2).isValid());

    // The values-list constructor starts from the values given.
    TreeItem listed(QList<QVariant>{QString("x")}, &item, false);
    QCOMPARE(listed.getItemData(0).toString(), QString("x"));
    // Values given to the constructor count as already taken, so missing columns are not filled
    // from the fields.
    QVERIFY(!listed.getItemData(1).isValid());
    // The parent is just a pointer here: the item is not put in the parent's list, which would
    // otherwise delete this stack object.
    QCOMPARE(listed.parent(), &item);
    // The displayed text comes from the name, which was not set, and not from column 0.
    QCOMPARE(listed.data(Qt::DisplayRole).toString(), QString());
}

void TreeItemTest::sizeIsWrittenWithItsUnit()
{
    TreeItem item("x", false);
    // 1073741824 is 1024 * 1024 * 1024, so the size is exactly 1.0 of the largest unit tested
    // here.
    item.setSize("1073741824");
    QCOMPARE(item.getSize(), QString("1.0 T(QT_BACKUP_BCKP_G_GB)"));
    item.setSize(QString());
    // An absent size stays empty and does not turn into a zero with a unit.
    QCOMPARE(item.getSize(), QString());
}

// Sets every field to something other than its default, so that each check below can tell a copied
// field from one left alone.
void TreeItemTest::cloneCopiesIdentityAndInclusionOnly()
{
    TreeItem item("photo.jpg", false);
    item.setId("SPFS:/HOME/PHOTO.JPG");
    item.setIdParent("SPFS:/HOME/");
    item.setName("photo.jpg");
    item.setUri("/home/photo.jpg");
    item.setSize("10");
    item.setDate("d");
    item.setIsFile(true);
    item.setChildItemType(TreeItem::ITEM_FILE);
    item.setChildren(true);
    item.setIncluded(true);
    item.setChildrenIncluded(TreeItem::CHILDREN_MIXED);
    item.setRoot(true);
    item.setPopulated();
    // clone() returns a new QStandardItem pointer owned by the caller. The cast makes sure it is a
    // TreeItem and not a plain standard item.
    std::unique_ptr<TreeItem> copy(dynamic_cast<TreeItem*>(item.clone()));
    QVERIFY(copy);
    QCOMPARE(copy->text(), QString("photo.jpg"));
    // The source was made with false, yet the clone is checkable: this flag is not taken over from
    // the source.
    QVERIFY(copy->isCheckable());
    QVERIFY(copy->isCheckableItem());
    QCOMPARE(copy->getId(), item.getId());
    QCOMPARE(copy->getIdParent(), item.getIdParent());
    QCOMPARE(copy->getName(), item.getName());
    QCOMPARE(copy->getChildItemType(), item.getChildItemType());
    // A flag set by setChildren(), not a count: neither the source nor the clone has an actual
    // child here.
    QVERIFY(copy->hasChildren());
    QVERIFY(copy->isIncluded());
    QCOMPARE(copy->hasChildrenIncluded(), TreeItem::CHILDREN_MIXED);
    QVERIFY(copy->isRoot());
    // From here on come the fields the clone leaves at their defaults: uri, size, date, the file
    // flag and the populated flag. Code that needs them must set them on the copy.
    QVERIFY(copy->getUri().isEmpty());
    QVERIFY(copy->getSize().isEmpty());
    QVERIFY(copy->getDate().isEmpty());
    QVERIFY(!copy->isFile());
    QVERIFY(!copy->isPopulated());
    QCOMPARE(copy->parent(), nullptr);

    // A placeholder's clone takes its displayed name as text.
    TreeItem placeholder("foo", true);
    placeholder.setId("FOO");
    placeholder.setName("please wait");
    std::unique_ptr<QStandardItem> placeholderCopy(placeholder.clone());
    QCOMPARE(placeholderCopy->text(), QString("please wait"));
}

void TreeItemTest::rowCountsThePlainListNotTheStandardRows()
{
    QStandardItemModel model;
    TreeItem* top = new TreeItem("top", false);
    // Puts another row in front, so that the standard row of top is 1 and differs from the 0 its
    // own row() gives.
    model.appendRow(new TreeItem("before", false));
    model.appendRow(top);
    TreeItem* row = new TreeItem("row", false);
    top->appendChild(new TreeItem("first", false));
    top->appendChild(row);
    QCOMPARE(top->childCount(), 2);
    QCOMPARE(row->QStandardItem::row(), 1);
    // row() hides the version of QStandardItem and looks in the plain list of the parent set by
    // setParent(). appendChild() sets no such parent, so the answer is 0 although the standard row
    // is 1.
    QCOMPARE(row->row(), 0);
    QCOMPARE(row->parent(), nullptr);
    QCOMPARE(top->QStandardItem::row(), 1);
    QCOMPARE(top->row(), 0);

    TreeItem parent("p", false);
    TreeItem* a = folder("a");
    TreeItem* b = file("b");
    // setParent() and addChildren() are separate steps, and row() needs both: the first tells
    // where to look, the second puts the item there.
    a->setParent(&parent);
    b->setParent(&parent);
    parent.addChildren(b);
    parent.addChildren(a);
    // The file was added first, but the folder is placed before it, so row() follows the sorted
    // list and not the order of the calls.
    QCOMPARE(a->row(), 0);
    QCOMPARE(b->row(), 1);
}

void TreeItemTest::fileItemHoldsColumnsAndChildren()
{
    FileItem root(QList<QVariant>{QString("name"), QString("size")});
    // Naming the parent in the constructor does not add the item to it. The appendChild() calls
    // below do that.
    FileItem* first = new FileItem(QList<QVariant>{QString("a")}, &root);
    FileItem* second = new FileItem(QList<QVariant>{QString("b"), 2}, &root);
    root.appendChild(first);
    root.appendChild(second);
    QCOMPARE(root.childCount(), 2);
    // The number of columns is the number of values the item was made with, two here.
    QCOMPARE(root.columnCount(), 2);
    QCOMPARE(root.child(1), second);
    QCOMPARE(root.child(2), nullptr);
    QCOMPARE(root.child(-1), nullptr);
    QCOMPARE(second->data(1).toInt(), 2);
    QVERIFY(!second->data(2).isValid());
    QCOMPARE(second->row(), 1);
    // An item without a parent answers 0, as the root of a model has no position among siblings.
    QCOMPARE(root.row(), 0);
    QCOMPARE(second->parent(), &root);
}

// Runs once after the last test. The edition sits in a singleton that outlives the test object, so
// the one installed by the product line test is taken out here.
void TreeItemTest::cleanupTestCase()
{
    qx::branding::BrandingSingleton::setBrandingForTesting(QSharedPointer<qx::branding::IBranding>());
}

// The class has Q_OBJECT and is declared in this .cpp, so the moc output is included after it.
QX_TEST_CLASS(TreeItemTest)
#include "TreeItemTest.moc"
