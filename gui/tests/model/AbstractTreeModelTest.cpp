// The tree model base under Qt's model tester: the id index follows rows
// that move, setData stores nothing and hands check-box changes to the
// concrete tree, a click reaches it with the row's item, and clear() gives
// a fresh root.
#include "support/QxTest.h"

#include "fakeengine/FakeEngine.h"
#include "model/AbstractTreeModel.h"
#include "view/frame/TreeViewWidget.h"

#include <QAbstractItemModelTester>
#include <QTest>

#include <memory>

using qx::model::AbstractTreeModel;
using qx::model::TreeItem;

namespace {

// A concrete tree that records what the base hands it.
class RecordingTree : public AbstractTreeModel {
  public:
    // What reached the tree, in order, as a verb and the row. Clicks and expansions give the
    // item's id, check-box changes the displayed text; the helper item() makes the two the same.
    QStringList calls;
    QStandardItem* root() const { return rootItem; }
    int indexCount() const { return idIndexes.size(); }

    void itemClicked(TreeItem* item) override { calls << "clicked " + item->getId(); }
    void itemChecked(TreeItem*, bool) override {}
    void itemExpanded(TreeItem* item) override { calls << "expanded " + item->getId(); }
    void stopAction() override {}
    void InitAllFolderDisplay(bool) override {}
    // An index without an item gives a null pointer, and the cast of null is null again, so such
    // an index records nothing.
    void slot_expanded(const QModelIndex& index) override
    {
        if (TreeItem* item = dynamic_cast<TreeItem*>(itemFromIndex(index)))
            itemExpanded(item);
    }
    // Sends the signal in the tree's name, so a test can play a tree that asks its view to open or
    // close a row.
    void askToExpand(const QModelIndex& index, bool expand) { emit signal_expandItem(index, expand); }
    void checked(const QModelIndex& index) override { calls << "checked " + index.data().toString(); }
    void getChildren(TreeItem*) override {}
    void getInfo(TreeItem*) override {}
};

// Gives the row one text as both id and name, so either can be used to recognise it. The caller
// owns the result until a model or a parent row takes it in, which then deletes it.
TreeItem* item(const QString& id)
{
    TreeItem* row = new TreeItem(id, true);
    row->setId(id);
    row->setName(id);
    return row;
}

} // namespace

class AbstractTreeModelTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void anIdsIndexStaysRightWhenRowsMove();
    void setDataStoresNothingAndReportsCheckBoxes();
    void aClickReachesTheTreeWithItsItem();
    void clearTakesTheNewRoot();
    void theTreeViewDrivesTheModel();
};

void AbstractTreeModelTest::init()
{
    qx::fake::reset();
}

void AbstractTreeModelTest::anIdsIndexStaysRightWhenRowsMove()
{
    RecordingTree tree;
    // Checks the model's consistency at each change and reports a breach as a failure of the
    // running test. It is declared after the tree, so it goes before the tree does.
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::QtTest);
    TreeItem* home = item("HPFS:/HOME/");
    tree.root()->appendRow(home);
    TreeItem* music = item("HPFS:/HOME/MUSIC/");
    home->appendChild(item("HPFS:/HOME/A/"));
    home->appendChild(music);
    // The indexes are handed over while home is row 0 and music row 1. The inserts below move
    // both, so an index stored as plain row numbers would then point to the wrong rows.
    tree.addIdIndex(home->getId(), home->index());
    tree.addIdIndex(music->getId(), music->index());
    // An unknown id is answered with an invalid index.
    QVERIFY(!tree.getIndexFromId("HPFS:/NEVER/").isValid());

    // Rows inserted above both.
    tree.root()->insertRow(0, item("HPFS:/ETC/"));
    home->insertRow(0, item("HPFS:/HOME/0/"));
    QCOMPARE(tree.getIndexFromId(home->getId()), home->index());
    QCOMPARE(tree.getIndexFromId(music->getId()), music->index());
    // Music was row 1 under home and one row went in above it. The literal number shows that it
    // really moved, which the comparison with its own index alone would not.
    QCOMPARE(tree.getIndexFromId(music->getId()).row(), 2);

    // The second index of an id replaces the first; a removed row's entry
    // is invalid.
    tree.addIdIndex(music->getId(), home->index());
    QCOMPARE(tree.getIndexFromId(music->getId()), home->index());
    // Removing home deletes its item and those below it, so neither pointer may be used
    // afterwards; the ids are written out below for that reason. Music's entry had just been set
    // to home's row, so it becomes invalid too.
    tree.root()->removeRow(home->index().row());
    QVERIFY(!tree.getIndexFromId("HPFS:/HOME/").isValid());
    QVERIFY(!tree.getIndexFromId("HPFS:/HOME/MUSIC/").isValid());
}

void AbstractTreeModelTest::setDataStoresNothingAndReportsCheckBoxes()
{
    RecordingTree tree;
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::QtTest);
    TreeItem* documents = item("Documents");
    tree.root()->appendRow(documents);
    const QModelIndex index = documents->index();
    // The state before the calls is kept as the measure, so the test does not depend on what a new
    // item starts with.
    const Qt::CheckState before = static_cast<Qt::CheckState>(index.data(Qt::CheckStateRole).toInt());
    // setData() answers true for each role, although nothing is stored. Only the check-box role is
    // reported to the tree, even with a value that is no check state, and gives the first of the
    // two recorded calls.
    for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::CheckStateRole), int(Qt::UserRole)})
        QVERIFY(tree.setData(index, QString("changed"), role));
    QVERIFY(tree.setData(index, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(index.data().toString(), QString("Documents"));
    QVERIFY(!index.data(Qt::UserRole).isValid());
    QCOMPARE(index.data(Qt::CheckStateRole).toInt(), int(before));
    QCOMPARE(tree.calls, QStringList({"checked Documents", "checked Documents"}));
}

void AbstractTreeModelTest::aClickReachesTheTreeWithItsItem()
{
    RecordingTree tree;
    TreeItem* documents = item("SPFS:/DOCUMENTS/");
    tree.root()->appendRow(documents);
    tree.slot_clicked(documents->index());
    // An invalid index has no item and must be passed over: the list below holds the first click
    // only.
    tree.slot_clicked(QModelIndex());
    QCOMPARE(tree.calls, QStringList({"clicked SPFS:/DOCUMENTS/"}));
}

void AbstractTreeModelTest::clearTakesTheNewRoot()
{
    RecordingTree tree;
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::QtTest);
    TreeItem* old = item("LHOSTPFS:");
    tree.root()->appendRow(old);
    tree.addIdIndex(old->getId(), old->index());
    // Deletes the old items, so the pointer old is not used after this line.
    tree.clear();
    // Clearing replaces the invisible root of the model. If rootItem still held the former one,
    // the rows appended below would go to a deleted item.
    QCOMPARE(tree.root(), tree.invisibleRootItem());
    QCOMPARE(tree.indexCount(), 0);
    TreeItem* fresh = item("LHOSTPFS:");
    tree.root()->appendRow(fresh);
    QCOMPARE(tree.rowCount(), 1);
    // The cast gives both sides the same type, which QCOMPARE needs for its comparison.
    QCOMPARE(tree.itemFromIndex(tree.index(0, 0)), static_cast<QStandardItem*>(fresh));
}

void AbstractTreeModelTest::theTreeViewDrivesTheModel()
{
    const QSharedPointer<RecordingTree> tree(new RecordingTree);
    TreeItem* home = item("HPFS:/HOME/");
    tree->root()->appendRow(home);
    // The child gives home something to open, so expanding it has a meaning in the view.
    home->appendChild(item("HPFS:/HOME/A/"));
    qx::view::TreeViewWidget view(tree);
    // A click and an expansion by hand reach the tree with their item; the
    // tree's own request opens and closes the row.
    emit view.clicked(home->index());
    view.expand(home->index());
    QVERIFY(view.isExpanded(home->index()));
    view.collapse(home->index());
    // Goes the whole way round: the tree's signal makes the view open the row, and the view's
    // opening comes back to the tree as an expansion.
    tree->askToExpand(home->index(), true);
    QVERIFY(view.isExpanded(home->index()));
    tree->askToExpand(home->index(), false);
    QVERIFY(!view.isExpanded(home->index()));
    // The two expansions come from the view.expand() call and from the tree's own request. Neither
    // way of closing the row leaves an entry.
    QCOMPARE(tree->calls, QStringList({"clicked HPFS:/HOME/", "expanded HPFS:/HOME/", "expanded HPFS:/HOME/"}));
}

QX_TEST_CLASS(AbstractTreeModelTest)
#include "AbstractTreeModelTest.moc"
