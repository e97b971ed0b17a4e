// The tree view over a lazily loaded tree: a plain item model with the tree
// models' side (click and expansion slots, the expansion request, the
// expansion to a depth), checked by Qt's model tester while it loads.
#include "support/QxTest.h"

#include "view/frame/TreeViewWidget.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

using qx::view::TreeViewWidget;

namespace {

// Folders whose children are read when they first open: until then each
// holds one placeholder row.
class LazyTree : public QStandardItemModel {
    Q_OBJECT

  public:
    LazyTree()
    {
        // Tests address these folders by row: Documents is row 0, Pictures row 1.
        for (const char* name : {"Documents", "Pictures"})
            invisibleRootItem()->appendRow(folder(name));
    }

    // Records what the view passed, then opens only Documents, and only from depth 2 on. The tests
    // can so tell the model's decision from an expansion the view makes by itself.
    virtual void expandToDepth(int depth, QStandardItem* from, bool fromRoot)
    {
        depthAsked = depth;
        fromAsked = from;
        fromRootAsked = fromRoot;
        if (depth >= 2)
            emit signal_expandItem(index(0, 0), true);
    }

    // One entry is added per call, duplicates included, so the lists show how often the view
    // called. Persistent indexes stay right while rows are removed and added.
    QList<QPersistentModelIndex> expanded;
    QList<QPersistentModelIndex> clicked;
    int depthAsked = -1;
    // An address no item has, so a null pointer passed by the view differs from no call at all. It
    // is only compared and must not be dereferenced.
    QStandardItem* fromAsked = reinterpret_cast<QStandardItem*>(1);
    bool fromRootAsked = false;

  public slots:
    void slot_clicked(const QModelIndex& index) { clicked << index; }
    void slot_expanded(const QModelIndex& index)
    {
        expanded << index;
        // The index must be a valid one of this model, since the item is used without a check.
        QStandardItem* item = itemFromIndex(index);
        // A single "..." child marks a folder not read yet. The first expansion swaps it for "a"
        // and "b"; a second one finds two rows and changes nothing.
        if (item->rowCount() == 1 && item->child(0)->text() == QLatin1String("...")) {
            item->removeRow(0);
            item->appendRow(folder("a"));
            item->appendRow(folder("b"));
        }
    }

  signals:
    void signal_expandItem(QModelIndex index, bool expand);

  private:
    static QStandardItem* folder(const char* name)
    {
        // The caller must append the returned item, because ownership passes to the parent item
        // that takes it.
        auto* item = new QStandardItem(QString::fromLatin1(name));
        item->appendRow(new QStandardItem(QStringLiteral("...")));
        return item;
    }
};

} // namespace

class TreeViewWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void showsItsModelWithScrollingHeader();
    void aHandExpansionReachesTheModelOnce();
    void anAskedExpansionReachesTheModelOnce();
    void aClickReachesTheModel();
    void expandToDepthAsksTheModelFromItsRoot();
    void theViewKeepsItsModel();

  private:
    // Shared, because the view holds a reference too.
    QSharedPointer<LazyTree> m_tree;
    QScopedPointer<QAbstractItemModelTester> m_tester;
    QScopedPointer<TreeViewWidget> m_view;
};

void TreeViewWidgetTest::init()
{
    m_tree.reset(new LazyTree);
    // In this mode a broken model rule fails the running test. The tester is attached before the
    // view, so it also watches what the view sets off.
    m_tester.reset(
        new QAbstractItemModelTester(m_tree.data(), QAbstractItemModelTester::FailureReportingMode::QtTest));
    m_view.reset(new TreeViewWidget(m_tree));
    m_view->resize(300, 200);
    m_view->show();
    // Clicks and visualRect() need a view that is laid out on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.data()));
}

void TreeViewWidgetTest::cleanup()
{
    // The tester holds a plain pointer to the tree, so it goes before the tree does. Pointers a
    // test has already reset are null and resetting them again does nothing.
    m_view.reset();
    m_tester.reset();
    m_tree.reset();
}

void TreeViewWidgetTest::showsItsModelWithScrollingHeader()
{
    QCOMPARE(m_view->model(), m_tree.data());
    QCOMPARE(m_view->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(m_view->header()->horizontalScrollMode(), QAbstractItemView::ScrollPerItem);
    QCOMPARE(m_view->header()->sectionResizeMode(0), QHeaderView::Interactive);
}

void TreeViewWidgetTest::aHandExpansionReachesTheModelOnce()
{
    const QModelIndex documents = m_tree->index(0, 0);
    m_view->setCurrentIndex(documents);
    // The Right key opens the current row if it is closed. The viewport passes the key up to the
    // view.
    QTest::keyClick(m_view->viewport(), Qt::Key_Right);
    QVERIFY(m_view->isExpanded(documents));
    // A list of exactly one entry: a second report of the same expansion would make it two.
    QCOMPARE(m_tree->expanded, QList<QPersistentModelIndex>{documents});
    QCOMPARE(m_tree->rowCount(documents), 2);
}

void TreeViewWidgetTest::anAskedExpansionReachesTheModelOnce()
{
    const QModelIndex pictures = m_tree->index(1, 0);
    // The request goes in a circle: the model asks, the view opens the row, and that expansion
    // comes back to slot_expanded, which loads the children.
    emit m_tree->signal_expandItem(pictures, true);
    QVERIFY(m_view->isExpanded(pictures));
    QCOMPARE(m_tree->expanded, QList<QPersistentModelIndex>{pictures});
    QCOMPARE(m_tree->rowCount(pictures), 2);
    emit m_tree->signal_expandItem(pictures, false);
    QVERIFY(!m_view->isExpanded(pictures));
    // Closing a row is not reported as an expansion, so the count stays at 1.
    QCOMPARE(m_tree->expanded.size(), 1);
}

void TreeViewWidgetTest::aClickReachesTheModel()
{
    const QModelIndex pictures = m_tree->index(1, 0);
    // visualRect() is in viewport coordinates, so the click goes to the viewport. The centre of
    // the row is clear of the arrow that would open it.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      m_view->visualRect(pictures).center());
    QCOMPARE(m_tree->clicked, QList<QPersistentModelIndex>{pictures});
}

void TreeViewWidgetTest::expandToDepthAsksTheModelFromItsRoot()
{
    m_view->expandToDepth(1);
    QCOMPARE(m_tree->depthAsked, 1);
    // A null item together with the root flag means the whole tree.
    QCOMPARE(m_tree->fromAsked, nullptr);
    QVERIFY(m_tree->fromRootAsked);
    // QTreeView's own expandToDepth would open rows itself. The empty list shows that the view
    // leaves this to the model.
    QVERIFY(m_tree->expanded.isEmpty());
    // The model opens what it decides, through its expansion request.
    m_view->expandToDepth(2);
    QVERIFY(m_view->isExpanded(m_tree->index(0, 0)));
    QCOMPARE(m_tree->expanded.size(), 1);
}

void TreeViewWidgetTest::theViewKeepsItsModel()
{
    QPointer<LazyTree> watch(m_tree.data());
    // The tester goes first because it points to the model. After the next line only the view's
    // reference keeps the model alive, and resetting the view frees it.
    m_tester.reset();
    m_tree.reset();
    QVERIFY(!watch.isNull());
    QCOMPARE(m_view->treeModel().data(), watch.data());
    m_view.reset();
    QVERIFY(watch.isNull());
}

QX_TEST_CLASS(TreeViewWidgetTest)
#include "TreeViewWidgetTest.moc"
