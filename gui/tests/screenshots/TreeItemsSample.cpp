/*
 * Builds a tree view over a model with two roots: a home folder filled by the parser from a fixed
 * XML listing, and a Mail root filled by hand. The listing is parsed and appended first, then the
 * inclusion answer is applied to the home item, and only then are the rows under Documents
 * replaced by a single letter. Expanding, collapsing and sizing come last, because the height is
 * worked out from the rows left visible. The view owns the model and the model its items, so the
 * caller has one widget to delete.
 */
#include "TreeItemsSample.h"

#include "branding/BrandingSingleton.h"
#include "model/TreeItem.h"
#include "parser/GetChildrenParser.h"

#include <QDomDocument>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

namespace screenshots {

namespace {

using qx::model::TreeItem;

// The order matters: the four folders come first, and treeItemsSample() picks Documents, Pictures
// and Projects by the positions 0, 2 and 3.
const char kListing[] = R"(<event type="read_item_info" parentId="HPFS:/HOME/ANNA/">
<items>
<item><id>HPFS:/HOME/ANNA/DOCUMENTS/</id><name>Documents</name><parent>HPFS:/HOME/ANNA/</parent><leaf>false</leaf>
<uri>/home/anna/Documents</uri><isIncluded>1</isIncluded><hasChildren>true</hasChildren></item>
<item><id>HPFS:/HOME/ANNA/MUSIC/</id><name>Music</name><parent>HPFS:/HOME/ANNA/</parent><leaf>false</leaf>
<uri>/home/anna/Music</uri><isIncluded>0</isIncluded><hasChildren>true</hasChildren></item>
<item><id>HPFS:/HOME/ANNA/PICTURES/</id><name>Pictures</name><parent>HPFS:/HOME/ANNA/</parent><leaf>false</leaf>
<uri>/home/anna/Pictures</uri><isIncluded>1</isIncluded><hasChildren>true</hasChildren></item>
<item><id>HPFS:/HOME/ANNA/PROJECTS/</id><name>Projects</name><parent>HPFS:/HOME/ANNA/</parent><leaf>false</leaf>
<uri>/home/anna/Projects</uri><isIncluded>0</isIncluded><hasChildren>true</hasChildren></item>
<item><id>HPFS:/HOME/ANNA/BUDGET 2011.XLS</id><name>Budget 2011.xls</name><parent>HPFS:/HOME/ANNA/</parent>
<leaf>true</leaf><uri>/home/anna/Budget 2011.xls</uri><size>48128</size><isIncluded>1</isIncluded></item>
<item><id>HPFS:/HOME/ANNA/HOLIDAY.JPG</id><name>holiday.jpg</name><parent>HPFS:/HOME/ANNA/</parent>
<leaf>true</leaf><uri>/home/anna/holiday.jpg</uri><size>2202009</size><isIncluded>0</isIncluded></item>
<item><id>HPFS:/HOME/ANNA/NOTES.TXT</id><name>notes.txt</name><parent>HPFS:/HOME/ANNA/</parent>
<leaf>true</leaf><uri>/home/anna/notes.txt</uri><size>812</size><isIncluded>1</isIncluded></item>
</items>
</event>)";

// Documents: all of it; Music: nothing; Pictures: itself, no child has its
// own rule yet; Projects: not itself, some of its folders.
const char kInclusion[] = R"(<uris>
<uri included="true" hasChildrenIncluded="false" hasChildrenExcluded="false">/home/anna/Documents</uri>
<uri included="false" hasChildrenIncluded="false" hasChildrenExcluded="false">/home/anna/Music</uri>
<uri included="true" hasChildrenIncluded="true" hasChildrenExcluded="true">/home/anna/Pictures</uri>
<uri included="false" hasChildrenIncluded="true" hasChildrenExcluded="false">/home/anna/Projects</uri>
</uris>)";

// The id is built from the name, so "Inbox" gets "MAIL:Inbox". The item has no parent yet; the
// caller hands it over by appending it.
TreeItem* otherKind(const QString& name, unsigned long type)
{
    TreeItem* item = new TreeItem(name, false);
    item->setName(name);
    item->setId("MAIL:" + name);
    item->setChildItemType(type);
    return item;
}

} // namespace

QWidget* treeItemsSample()
{
    qx::branding::BrandingSingleton::init("LOCKVANEBRELLON", "/Applications/Morvane/MorvaneBackup.app");
    auto* model = new QStandardItemModel;
    TreeItem* home = new TreeItem("anna", true);
    home->setId("HPFS:/HOME/ANNA/");
    home->setName("anna");
    home->setRoot(true);
    home->setChildItemType(TreeItem::ITEM_FILE);
    model->invisibleRootItem()->appendRow(home);

    QDomDocument listing;
    listing.setContent(QString::fromUtf8(kListing));
    for (TreeItem* item : qx::parser::GetChildrenParser::parseReadChildren(listing.documentElement(), false, true))
        home->appendChild(item);
    // Runs after the loop, since the answer names paths such as /home/anna/Music whose items must
    // already hang below home.
    qx::parser::GetChildrenParser::parseUriInclusionStateFS(home, QString::fromUtf8(kInclusion), true, 0);
    // Documents is read; Music still waits for its children.
    TreeItem* documents = static_cast<TreeItem*>(home->child(0));
    // Clears whatever the item holds so far, so that the letter becomes its only child.
    documents->removeRows(0, documents->rowCount());
    TreeItem* letter = new TreeItem("Letter to the bank.doc", true);
    letter->setName("Letter to the bank.doc");
    letter->setIsFile(true);
    letter->setChildItemType(TreeItem::ITEM_FILE);
    letter->setIncluded(true);
    letter->setChildrenIncluded(TreeItem::CHILDREN_ALL_SAME);
    documents->appendChild(letter);

    TreeItem* mail = new TreeItem("Mail", false);
    mail->setName("Mail");
    mail->setRoot(true);
    mail->setChildItemType(TreeItem::ITEM_FOLDER);
    model->invisibleRootItem()->appendRow(mail);
    mail->appendChild(otherKind("Inbox", TreeItem::ITEM_MAIL));
    mail->appendChild(otherKind("Contacts", TreeItem::ITEM_CONTACT));
    mail->appendChild(otherKind("Calendar", TreeItem::ITEM_CALENDAR));
    mail->appendChild(otherKind("Notes", TreeItem::ITEM_NOTE));
    mail->appendChild(otherKind("Bookmarks", TreeItem::ITEM_BOOKMARK));

    auto* view = new QTreeView;
    // setModel() does not take ownership; this parent is what deletes the model along with the
    // view.
    model->setParent(view);
    view->setModel(model);
    view->header()->hide();
    view->expandAll();
    // Pictures and Projects are closed again after expandAll(). This has to precede the count
    // below, which would otherwise include their children.
    view->collapse(static_cast<TreeItem*>(home->child(2))->index());
    view->collapse(static_cast<TreeItem*>(home->child(3))->index());
    // Every shown row, and no empty area below them.
    int rows = 0;
    // indexBelow() steps to the next visible row, across both roots and into open folders, and
    // turns invalid after the last one.
    for (QModelIndex index = model->index(0, 0); index.isValid(); index = view->indexBelow(index))
        ++rows;
    // The first row's height stands for each row. With 15 rows of 20 pixels and a frame of 1, the
    // height is 300 + 2 + 2 = 304.
    view->resize(340, rows * view->sizeHintForRow(0) + 2 * view->frameWidth() + 2);
    return view;
}

} // namespace screenshots
