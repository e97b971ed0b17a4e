// The vault's file list as the user handles it (offscreen): the folder that
// receives pasted and dropped content (right-clicks on empty space, files
// and folders; drops on each; a paste after moving to another folder), the
// keys (Ctrl+V, Delete, Backspace), the drag distance, internal drops of
// vault ids, drops that carry nothing usable, and the selection's order.
#include "support/QxTest.h"

#include "VaultListFixtures.h"
#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/QxMimeData.h"
#include "view/vault/LockvaneFileListWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using qx::model::FileListModelLockvane;
using qx::view::LockvaneFileListWidget;
using namespace vaultlist;

namespace {

// The list, its drags counted as coming from the program when asked.
class FileList : public LockvaneFileListWidget {
  public:
    using LockvaneFileListWidget::LockvaneFileListWidget;
    // Off for a new list, so drops count as coming from another program until a test sets it, as
    // internalDrops() does.
    bool fromInside = false;

  protected:
    // A drop event built by hand has no QDrag behind it, so its source() is null and could not
    // show an inside drag; the flag answers in its place.
    bool isDragFromInside(const QDropEvent*) const override { return fromInside; }
};

// A drag entering the list's viewport at pos, then moving there; answers
// whether the move was accepted.
bool dragOver(QWidget* viewport, const QPoint& pos, const QMimeData* data)
{
    // QApplication hands a move or a drop to the widget that accepted the enter before it. Without
    // this event the move, and a drop sent after dragOver(), would reach nobody.
    QDragEnterEvent enter(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    // Qt creates drop events ignored, so isAccepted() turns true only when a handler accepts this
    // very move; the enter's own answer is not reported.
    QDragMoveEvent move(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    return move.isAccepted();
}

// No test creates these files: the checks compare the URLs a signal carries, not what lies behind
// them.
const QList<QUrl> kUrls = {QUrl::fromLocalFile("/home/u/a.txt"), QUrl::fromLocalFile("/home/u/b.txt")};

} // namespace

// Each test runs on the fresh list and model that init() builds. Mouse and drag events go to the
// viewport, whose coordinates visualRect() gives, while keys go to the list itself. Results are
// read from signals, so a spy must exist before the gesture it watches.
class LockvaneFileListWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void targetOfARightClickThenPaste_data();
    void targetOfARightClickThenPaste();
    void targetOfADrop_data();
    void targetOfADrop();
    void aPasteAfterMovingToAnotherFolder();
    void keys();
    void dragDistance();
    void internalDrops();
    void unusableDrops();
    void emptyUrlListsEmitNothing();
    void selectionInOrder();

  private:
    QPoint centreOf(const QString& name) const;
    QString pressRightAndRelease(const QString& name);

    // The model list_ is built on; tests use it to find rows, build indexes and read the current
    // folder's id.
    QSharedPointer<FileListModelLockvane> model_;
    // Built anew for each test, so a remembered right-click, a half-done drag or a selection
    // cannot pass into the next one.
    QScopedPointer<FileList> list_;
};

// When a check in init() fails, Qt Test skips the test function, so no test goes on without the
// fake device or with an unexposed window.
void LockvaneFileListWidgetTest::init()
{
    QVERIFY(startFakeDevice());
    model_ = enteredModel({"D", "E", "a.txt", "b.txt"});
    list_.reset(new FileList(model_));
    // centreOf() relies on this size: its empty point (250, 380) has to fall inside the list and
    // below the four rows.
    list_->resize(500, 400);
    list_->show();
    QVERIFY(QTest::qWaitForWindowExposed(list_.data()));
    // The clipboard outlives the list, so URLs left by an earlier test could otherwise be pasted
    // in the next.
    QApplication::clipboard()->clear();
}

// The view goes before the model it shows; the controllers are dropped last, so the next init()
// does not start with the ones used here.
void LockvaneFileListWidgetTest::cleanup()
{
    list_.reset();
    model_.reset();
    qx::core::ActionControllerLazyFactory::reset();
}

// Finds the row by its displayed text at the moment of the call, so the point fits the folder now
// shown. The first match wins. An unknown name gives (0, 0), which is still a point of the
// viewport, so names must match exactly.
QPoint LockvaneFileListWidgetTest::centreOf(const QString& name) const
{
    if (name.isEmpty())
        return QPoint(250, 380); // below the rows
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex index = model_->index(row, 0);
        if (model_->data(index).toString() == name)
            return list_->visualRect(index).center();
    }
    return QPoint();
}

// A full right click, with an empty name meaning the empty space. QTest sends the press and the
// release but no context menu event, so what the list does here comes from the mouse events alone.
QString LockvaneFileListWidgetTest::pressRightAndRelease(const QString& name)
{
    QTest::mousePress(list_->viewport(), Qt::RightButton, Qt::NoModifier, centreOf(name));
    QTest::mouseRelease(list_->viewport(), Qt::RightButton, Qt::NoModifier, centreOf(name));
    return name;
}

void LockvaneFileListWidgetTest::targetOfARightClickThenPaste_data()
{
    QTest::addColumn<QString>("clicked"); // "" is empty space
    QTest::addColumn<QString>("target");
    // Expected count of signal_rightClickEmpty: 1 for empty space, 0 when a row, file or folder,
    // is under the pointer.
    QTest::addColumn<int>("emptyClicks");
    QTest::newRow("empty space") << "" << kVault << 1;
    // A file cannot receive content, so the folder shown stays the target.
    QTest::newRow("a file") << "a.txt" << kVault << 0;
    QTest::newRow("a folder") << "E" << kVault + "/E" << 0;
}

// The click sets the target and the paste uses it. For "E": no signal_rightClickEmpty, then one
// signal_droppedItem with the id of E and both URLs in their order.
void LockvaneFileListWidgetTest::targetOfARightClickThenPaste()
{
    QFETCH(QString, clicked);
    QFETCH(QString, target);
    QFETCH(int, emptyClicks);
    QSignalSpy empty(list_.data(), &LockvaneFileListWidget::signal_rightClickEmpty);
    QSignalSpy dropped(list_.data(), &LockvaneFileListWidget::signal_droppedItem);
    pressRightAndRelease(clicked);
    QCOMPARE(empty.count(), emptyClicks);
    // On the heap because the clipboard takes ownership of the data; the drop tests keep theirs on
    // the stack, as events do not own it.
    auto* data = new QMimeData;
    data->setUrls(kUrls);
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(list_.data(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(dropped.count(), 1);
    QCOMPARE(dropped.at(0).at(0).toString(), idOf(target));
    QCOMPARE(dropped.at(0).at(1).value<QList<QUrl>>(), kUrls);
    // The model's current id names the same folder as the signal. For E this holds although E was
    // clicked but not opened.
    QCOMPARE(model_->currentId(), idOf(target));
}

void LockvaneFileListWidgetTest::targetOfADrop_data()
{
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("target");
    QTest::newRow("empty space") << "" << kVault;
    // As with the right-click, a file row stands for the folder that contains it.
    QTest::newRow("a file row") << "b.txt" << kVault;
    QTest::newRow("a folder row") << "D" << kVault + "/D";
}

// The right-click on E sets a target first, so the row for D passes only if the drop itself
// replaces E by D, and the other two only if it goes back to the vault's own folder.
void LockvaneFileListWidgetTest::targetOfADrop()
{
    QFETCH(QString, on);
    QFETCH(QString, target);
    QSignalSpy dropped(list_.data(), &LockvaneFileListWidget::signal_droppedItem);
    // An earlier right-click elsewhere does not count: the drop sets it.
    pressRightAndRelease("E");
    QMimeData data;
    data.setUrls(kUrls);
    // The move must be accepted on a file row and on empty space too, not just on folders. Its
    // enter event also prepares the drop sent next.
    QVERIFY(dragOver(list_->viewport(), centreOf(on), &data));
    QDropEvent drop(centreOf(on), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list_->viewport(), &drop);
    QCOMPARE(dropped.count(), 1);
    QCOMPARE(dropped.at(0).at(0).toString(), idOf(target));
}

// Checks that the target follows the folder shown and is not left on a row of the folder before.
void LockvaneFileListWidgetTest::aPasteAfterMovingToAnotherFolder()
{
    QSignalSpy dropped(list_.data(), &LockvaneFileListWidget::signal_droppedItem);
    auto* data = new QMimeData;
    data->setUrls(kUrls);
    QApplication::clipboard()->setMimeData(data);
    // Right-click on D, then a paste from the menu: into D.
    pressRightAndRelease("D");
    // Called directly, without a key press, so the slot must find the clicked folder by itself.
    list_->slot_pasteFromClipboard();
    // takeFirst() empties the spy, so the later takeFirst() reads the second paste and not this
    // one again.
    QCOMPARE(dropped.takeFirst().at(0).toString(), idOf(kVault + "/D"));
    // Right-click on E, then into E by double-click: its rows are freed, the
    // paste goes to the folder shown.
    pressRightAndRelease("E");
    QTest::mouseDClick(list_->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf("E"));
    QCOMPARE(model_->currentId(), idOf(kVault + "/E"));
    // Two entries: the vault's folder and E below it.
    QCOMPARE(model_->getCurrentDirectory().size(), 2);
    // From here the model holds E's own rows, F and e.txt. A target kept as a pointer or index to
    // the old row E would now be stale.
    readFolder(kVault + "/E", {"F", "e.txt"});
    QTest::keyClick(list_.data(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(dropped.takeFirst().at(0).toString(), idOf(kVault + "/E"));
}

// Ctrl+V without URLs on the clipboard emits nothing. Delete counts with or without Ctrl, giving
// 2, and Backspace leaves that count alone.
void LockvaneFileListWidgetTest::keys()
{
    QSignalSpy deletes(list_.data(), &LockvaneFileListWidget::signal_delete);
    QSignalSpy dropped(list_.data(), &LockvaneFileListWidget::signal_droppedItem);
    QApplication::clipboard()->setText("plain text");
    QTest::keyClick(list_.data(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(dropped.count(), 0);
    QTest::keyClick(list_.data(), Qt::Key_Delete);
    QTest::keyClick(list_.data(), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(deletes.count(), 2);
    QTest::keyClick(list_.data(), Qt::Key_Backspace);
    QCOMPARE(deletes.count(), 2);
    // The tree view's own keys do nothing either.
    list_->setCurrentIndex(model_->index(0, 0));
    // A plain QTreeView would move the current row from 0 to 1 here.
    QTest::keyClick(list_.data(), Qt::Key_Down);
    QCOMPARE(list_->currentIndex().row(), 0);
}

// One press, three moves: the first stays below the drag distance, the second passes it, the third
// must not start a second drag during the same press.
void LockvaneFileListWidgetTest::dragDistance()
{
    QSignalSpy drags(list_.data(), &LockvaneFileListWidget::signal_dragStarting);
    const QPoint start = centreOf("a.txt");
    QTest::mousePress(list_->viewport(), Qt::LeftButton, Qt::NoModifier, start);
    // Read from Qt rather than fixed, as the platform may set it. With 10 pixels, the short move
    // goes 9 down.
    const int distance = QApplication::startDragDistance();
    // Shorter: no drag, and no other row selected.
    QMouseEvent shortMove(QEvent::MouseMove, start + QPoint(0, distance - 1), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(list_->viewport(), &shortMove);
    QCOMPARE(drags.count(), 0);
    // In a move event the button is NoButton, and the held left button goes into the button state;
    // without it this would be mere hovering.
    QMouseEvent farMove(QEvent::MouseMove, centreOf("b.txt"), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list_->viewport(), &farMove);
    QApplication::sendEvent(list_->viewport(), &farMove);
    QCOMPARE(drags.count(), 1);
    QCOMPARE(drags.at(0).at(0).value<Qt::DropActions>(), Qt::DropActions(Qt::CopyAction));
    // The pointer has reached b.txt, where a tree view could extend the selection; a.txt must
    // remain the one row selected.
    QCOMPARE(list_->selectedRowsInOrder().size(), 1);
    QTest::mouseRelease(list_->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf("b.txt"));
}

// The data carries ids and URLs at once, so the test shows which of the two is used: the ids on a
// folder, the URLs on a file row.
void LockvaneFileListWidgetTest::internalDrops()
{
    QSignalSpy moved(list_.data(), &LockvaneFileListWidget::signal_droppedInternalItem);
    QSignalSpy dropped(list_.data(), &LockvaneFileListWidget::signal_droppedItem);
    list_->fromInside = true;
    qx::core::QxMimeData data;
    data.setIds({idOf(kVault + "/a.txt"), idOf(kVault + "/D")});
    data.setUrls(kUrls);
    // A file is no target for vault ids, so the move is refused there; over the folder D the same
    // data is accepted.
    QVERIFY(!dragOver(list_->viewport(), centreOf("a.txt"), &data));
    QVERIFY(dragOver(list_->viewport(), centreOf("D"), &data));
    QDropEvent drop(centreOf("D"), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list_->viewport(), &drop);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0).at(0).toString(), idOf(kVault + "/D"));
    // D is not moved into itself.
    QCOMPARE(moved.at(0).at(1).toStringList(), QStringList(idOf(kVault + "/a.txt")));
    // The URLs in the same data must not be brought in as well, or a.txt would be both moved and
    // imported.
    QCOMPARE(dropped.count(), 0);
    // Its only id being the target's, the list goes empty but still goes.
    list_->internalDrop(QStringList(idOf(kVault + "/D")));
    QCOMPARE(moved.count(), 2);
    QCOMPARE(moved.at(1).at(1).toStringList(), QStringList());
    // Released on a file row, the same data brings its URLs in.
    dragOver(list_->viewport(), centreOf("a.txt"), &data);
    QDropEvent onFile(centreOf("a.txt"), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list_->viewport(), &onFile);
    QCOMPARE(moved.count(), 2);
    QCOMPARE(dropped.count(), 1);
}

// Plain text is accepted while it hovers; the refusal comes at the drop, as one
// signal_urlErrorDropped and no signal_droppedItem.
void LockvaneFileListWidgetTest::unusableDrops()
{
    QSignalSpy errors(list_.data(), &LockvaneFileListWidget::signal_urlErrorDropped);
    QSignalSpy dropped(list_.data(), &LockvaneFileListWidget::signal_droppedItem);
    QMimeData text;
    text.setText("plain text");
    QVERIFY(dragOver(list_->viewport(), centreOf("D"), &text));
    QDropEvent drop(centreOf("D"), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list_->viewport(), &drop);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(dropped.count(), 0);
}

// Both entries are called directly with empty lists. Counts cannot be negative, so a sum of 0
// means that neither signal was sent.
void LockvaneFileListWidgetTest::emptyUrlListsEmitNothing()
{
    QSignalSpy dropped(list_.data(), &LockvaneFileListWidget::signal_droppedItem);
    QSignalSpy moved(list_.data(), &LockvaneFileListWidget::signal_droppedInternalItem);
    list_->slot_vaultBoxDropped(QList<QUrl>());
    list_->internalDrop(QStringList());
    QCOMPARE(dropped.count() + moved.count(), 0);
}

// Rows 3, 1 and 2 are selected, then 3 is taken out. Each of the four changes emits once, and the
// last signal carries the whole remaining selection, rows 1 and 2, not just the change.
void LockvaneFileListWidgetTest::selectionInOrder()
{
    QSignalSpy selected(list_.data(), &LockvaneFileListWidget::signal_filesListSelected);
    QItemSelectionModel* selection = list_->selectionModel();
    // Rows extends each call to all columns; the list still reports one index per row, that of
    // column 0.
    const auto rows = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    selection->select(model_->index(3, 0), rows);
    selection->select(model_->index(1, 0), rows);
    selection->select(model_->index(2, 0), rows);
    selection->select(model_->index(3, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    QCOMPARE(selected.count(), 4);
    const QModelIndexList last = selected.last().at(0).value<QModelIndexList>();
    QCOMPARE(last, QModelIndexList({model_->index(1, 0), model_->index(2, 0)}));
    // Another folder: forgotten.
    model_->setCurrentDirectory(idOf(kVault + "/D"));
    QVERIFY(list_->selectedRowsInOrder().isEmpty());
}

// The .moc file is included below because a Q_OBJECT class declared in a .cpp file needs its
// meta-object code in the same translation unit.
QX_TEST_CLASS(LockvaneFileListWidgetTest)
#include "LockvaneFileListWidgetTest.moc"
