// The file list over the fake engine, its read events going through the
// controller's poller and dispatch: please-wait only for slow reads, folders
// ahead of files, only the last folder asked for, versions read when a file
// is opened (also by a view), double clicks, renames (accepted, refused by
// the engine, refused names) and drops; under the model tester with a view.
#include "support/QxTest.h"
#include "support/BackupCalls.h"
#include "support/EventFixtures.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "fakeengine/FakeEngine.h"
#include "model/FileListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

using qx::core::BackupActionController;
using qx::model::FileListModel;
using qx::model::TreeItem;

namespace {

// Ends in a slash because the helpers append names directly: "Docs" becomes SPFS:/HOME/U/DOCS/,
// which is also the parent id used when that folder is opened.
const QString kListFolder = "SPFS:/HOME/U/";

// The id carries the name in upper case and the name element keeps it as given, so a test can tell
// which of the two the model shows or sends.
QString listedFolder(const QString& name)
{
    return QString("<item><id>%1%2/</id><name>%3</name><parent>%1</parent><leaf>false</leaf>"
                   "<uri>/home/u/%3</uri><hasChildren>true</hasChildren></item>")
        .arg(kListFolder, name.toUpper(), name);
}

// The size of 2048 is what headersAndColumns expects to see as 2.0 KB. With no versions the
// versions element is there but empty, which makes a file that cannot be opened.
QString listedFile(const QString& name, int versions = 0)
{
    QString ids;
    // The number is the last digit of the day, so version 2 gets the id ending in 20110302T120000.
    // This holds for 1 to 9; a tenth would make the date a digit too long.
    for (int v = 1; v <= versions; ++v)
        ids += QString("<id>%1%2/2011030%3T120000</id>").arg(kListFolder, name.toUpper()).arg(v);
    return QString("<item><id>%1%2/</id><name>%3</name><parent>%1</parent><leaf>true</leaf>"
                   "<uri>/home/u/%3</uri><size>2048</size><lastModification>20110305T140709</lastModification>"
                   "<versions>%4</versions></item>")
        .arg(kListFolder, name.toUpper(), name, ids);
}

// Leaving out the items gives a null string and an event without an items element, as begin and
// end events are sent. An empty string that is not null would still write an empty element.
QString readEvent(const char* type, const QString& parent, const QString& items = QString())
{
    const QString body = items.isNull() ? QString() : "<items>" + items + "</items>";
    return QString("<event type=\"%1\" parentId=\"%2\">%3</event>").arg(type, parent, body);
}

// The events through one poller tick of the controller.
void deliver(const QStringList& events)
{
    // All the events travel in one batch and are handled before this returns, so a test can check
    // the model on the next line.
    qx::test::replay(*BackupActionController::getInstance(), {"<events>" + events.join("") + "</events>"});
}

// Begin, items and end arrive in the same tick, which makes this the quick read: the event loop
// gets no chance to run a delay in between.
void readWhole(const QString& parent, const QString& items)
{
    deliver({readEvent("read_item_begin", parent), readEvent("read_item_info", parent, items),
             readEvent("read_item_end", parent)});
}

QStringList rowNames(const FileListModel& model, const QModelIndex& parent = QModelIndex())
{
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row)
        names << model.data(model.index(row, 0, parent)).toString();
    return names;
}

// Looks through the top level only. A name not found gives an invalid index, for which the model
// has no text or children, so a check on it tends to fail instead of crashing.
QModelIndex rowNamed(const FileListModel& model, const QString& name)
{
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.data(model.index(row, 0)).toString() == name)
            return model.index(row, 0);
    return QModelIndex();
}

// The expected lists in these tests hold the read and rename calls and leave out
// qxBackup_GetLastError.
QStringList listCalls()
{
    return qx::test::backupCalls({"qxBackup_GetLastError"});
}

} // namespace

class FileListModelTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void underTheModelTesterWithAView();
    void headersAndColumns();
    void aQuickReadShowsNoPleaseWait();
    void aSlowReadShowsAndHidesPleaseWaitOnce();
    void foldersComeFirstInArrivalOrder();
    void overlappingReadsKeepTheLastFolder();
    void aRefusedReadListensToNothing();
    void versionsBeforeAndAfterOpening();
    void aViewOpensAFileThroughFetchMore();
    void doubleClicks();
    void selections();
    void renameAccepted();
    void renameRefusedByTheEngine();
    void refusedNames_data();
    void refusedNames();
    void dropsOnFoldersOnly();
};

// The order matters: the engine and the controllers are reset and the edition is chosen before the
// controller is asked for. The call log is emptied last, so that calls made while it starts do not
// turn up in listCalls().
void FileListModelTest::init()
{
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    edition::makeTest();
    QVERIFY(!BackupActionController::getInstance().isNull());
    qx::fake::clearCalls();
}

// Qt Test runs this after a failed test too, so a controller does not carry over into whatever
// runs next in the process.
void FileListModelTest::cleanup()
{
    qx::core::ActionControllerLazyFactory::reset();
}

void FileListModelTest::underTheModelTesterWithAView()
{
    // Set before the view opens anything: expandAll() makes the model read the versions of a.txt,
    // and the rows get their names from this answer.
    qx::fake::setAnswer("qxBackup_ReadItems",
                        qx::fake::Answer(("<items>" + listedFile("v1.txt") + listedFile("v2.txt") + "</items>")
                                             .toStdWString()));
    FileListModel model(qx::model::ETREE_DEVICE);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTreeView view;
    view.setModel(&model);
    view.resize(500, 300);
    view.show();
    model.getFileList(kListFolder);
    // Two item events, each mixing a file and a folder. Music arrives after a.txt is already
    // listed and still has to go in above it, with the tester and the view watching.
    deliver({readEvent("read_item_begin", kListFolder),
             readEvent("read_item_info", kListFolder, listedFile("a.txt", 2) + listedFolder("Docs")),
             readEvent("read_item_info", kListFolder, listedFolder("Music") + listedFile("b.txt"))});
    QCOMPARE(rowNames(model), QStringList({"Docs", "Music", "a.txt", "b.txt"}));
    view.expandAll();
    // The view may put off its layout, and with it the fetching of children, until the event loop
    // runs.
    QCoreApplication::processEvents();
    QCOMPARE(rowNames(model, rowNamed(model, "a.txt")), QStringList({"v1.txt", "v2.txt"}));
    deliver({readEvent("read_item_end", kListFolder)});
    model.getFileList(kListFolder + "DOCS/");
    // The old rows go as soon as another folder is asked for, before any event for it has come.
    QCOMPARE(model.rowCount(), 0);
    readWhole(kListFolder + "DOCS/", listedFile("c.txt"));
    QCOMPARE(rowNames(model), QStringList({"c.txt"}));
}

void FileListModelTest::headersAndColumns()
{
    FileListModel model(qx::model::ETREE_DEVICE);
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("T(QT_BACKUP_BCKP_INSTALL_PANEL_NAME)"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(),
             QString("T(QT_BACKUP_BCKP_MAIN_INTERFACE_FILE_MODIF_DATE)"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QString("T(QT_BACKUP_BCKP_MAIN_INTERFACE_FILE_SIZE)"));
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    model.getFileList(kListFolder);
    readWhole(kListFolder, listedFile("a.txt") + listedFolder("Docs"));
    const QModelIndex file = rowNamed(model, "a.txt");
    // 2048 / 1024 gives 2.0, followed by the unit's translation key.
    QCOMPARE(model.data(file.sibling(file.row(), 2)).toString(), QString("2.0 T(QT_BACKUP_BCKP_G_KB)"));
    QVERIFY(!model.data(file, Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(!model.data(rowNamed(model, "Docs"), Qt::DecorationRole).value<QIcon>().isNull());
    // The icon belongs to the name column; the others give no decoration at all.
    QVERIFY(!model.data(file.sibling(file.row(), 1), Qt::DecorationRole).isValid());
    QVERIFY(model.flags(file) & Qt::ItemIsEditable);
    // Renaming is the one edit offered, so the date and size columns must not open an editor.
    QVERIFY(!(model.flags(file.sibling(file.row(), 1)) & Qt::ItemIsEditable));
}

void FileListModelTest::aQuickReadShowsNoPleaseWait()
{
    FileListModel model(qx::model::ETREE_DEVICE);
    QSignalSpy shown(&model, &FileListModel::signal_showPleaseWait);
    QSignalSpy hidden(&model, &FileListModel::signal_hidePleaseWait);
    model.getFileList(kListFolder);
    readWhole(kListFolder, listedFile("a.txt"));
    // Whatever the event loop does afterwards, the delay is gone.
    QTest::qWait(150);
    QCOMPARE(shown.count(), 0);
    // Hiding is not signalled either: a listener gets a hide only after a show.
    QCOMPARE(hidden.count(), 0);
    QCOMPARE(rowNames(model), QStringList({"a.txt"}));
}

void FileListModelTest::aSlowReadShowsAndHidesPleaseWaitOnce()
{
    FileListModel model(qx::model::ETREE_DEVICE);
    QSignalSpy shown(&model, &FileListModel::signal_showPleaseWait);
    QSignalSpy hidden(&model, &FileListModel::signal_hidePleaseWait);
    model.getFileList(kListFolder);
    // There is no end event, so the read stays open and the delay can run out.
    deliver({readEvent("read_item_begin", kListFolder), readEvent("read_item_info", kListFolder, listedFile("a.txt"))});
    // Keeps the event loop running until the signal comes, so the test does not depend on the
    // exact length of the delay.
    QTRY_COMPARE(shown.count(), 1);
    QCOMPARE(hidden.count(), 0);
    deliver({readEvent("read_item_info", kListFolder, listedFile("b.txt")), readEvent("read_item_end", kListFolder)});
    // The end event hides the notice at once; the event loop does not have to run first.
    QCOMPARE(hidden.count(), 1);
    QTest::qWait(150);
    // The second wait shows that the items and the end that came later did not start another
    // delay.
    QCOMPARE(shown.count(), 1);
    QCOMPARE(hidden.count(), 1);
}

void FileListModelTest::foldersComeFirstInArrivalOrder()
{
    FileListModel model(qx::model::ETREE_DEVICE);
    // Connected before the read, since the order of the notices is checked as well as the final
    // rows.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.getFileList(kListFolder);
    readWhole(kListFolder, listedFile("f1") + listedFolder("d1") + listedFile("f2") + listedFolder("d2"));
    QCOMPARE(rowNames(model), QStringList({"d1", "d2", "f1", "f2"}));
    // One notification per row, each where the row went.
    QStringList positions;
    for (const QList<QVariant>& signal : inserted)
        positions << QString("%1-%2").arg(signal.at(1).toInt()).arg(signal.at(2).toInt());
    // f1 goes in at 0, then d1 at 0 ahead of it. f2 is appended at 2, and d2 goes to 1, after the
    // folder already there and before f1. A view keeps its own row positions from these numbers,
    // so a wrong one would put it out of step with the model.
    QCOMPARE(positions, QStringList({"0-0", "0-0", "2-2", "1-1"}));
}

void FileListModelTest::overlappingReadsKeepTheLastFolder()
{
    FileListModel model(qx::model::ETREE_DEVICE);
    const QString first = kListFolder + "DOCS/";
    const QString last = kListFolder + "MUSIC/";
    model.getFileList(first);
    deliver({readEvent("read_item_begin", first), readEvent("read_item_info", first, listedFile("doc.txt"))});
    // Asked for while the first read is still open. The first folder's row disappears at once, and
    // what still arrives for it must be ignored.
    model.getFileList(last);
    QCOMPARE(model.rowCount(), 0);
    // The two reads are interleaved on purpose. Events are told apart by their parent id: late.txt
    // belongs to the first folder and must not appear among the rows of the last.
    deliver({readEvent("read_item_begin", last), readEvent("read_item_info", first, listedFile("late.txt")),
             readEvent("read_item_end", first), readEvent("read_item_info", last, listedFile("song.ogg"))});
    // The first read's end did not cut the last one off.
    deliver({readEvent("read_item_info", last, listedFile("tune.ogg")), readEvent("read_item_end", last)});
    QCOMPARE(rowNames(model), QStringList({"song.ogg", "tune.ogg"}));
    QCOMPARE(model.currentFolderId(), last);
    // Both reads did go to the engine, each once. The first was not held back or repeated; its
    // results are just no longer taken.
    QCOMPARE(listCalls(), QStringList({"qxBackup_ReadChildren(" + first + ",20)",
                                       "qxBackup_ReadChildren(" + last + ",20)"}));
    // After its end the list takes no more read events.
    readWhole(last, listedFile("again.txt"));
    QCOMPARE(rowNames(model), QStringList({"song.ogg", "tune.ogg"}));
}

void FileListModelTest::aRefusedReadListensToNothing()
{
    // The engine answers the request itself with an error, so no read has begun as far as the
    // model is concerned.
    qx::fake::setAnswer("qxBackup_ReadChildren", qx::fake::Answer::error(L"1", L"ERROR", L"unknown item"));
    FileListModel model(qx::model::ETREE_DEVICE);
    QSignalSpy shown(&model, &FileListModel::signal_showPleaseWait);
    model.getFileList(kListFolder);
    // The parent id matches the folder asked for, yet the events must be ignored because the
    // request was refused.
    readWhole(kListFolder, listedFile("a.txt"));
    QCOMPARE(model.rowCount(), 0);
    QTest::qWait(150);
    // A refused read must not leave a delay running, or the notice would appear with no end event
    // to hide it.
    QCOMPARE(shown.count(), 0);
}

void FileListModelTest::versionsBeforeAndAfterOpening()
{
    // Both versions come back in a single answer. The names are the same, so the checks below go
    // by the number of rows and their parent.
    qx::fake::setAnswer("qxBackup_ReadItems",
                        qx::fake::Answer(("<items>" + listedFile("a.txt") + listedFile("a.txt") + "</items>")
                                             .toStdWString()));
    FileListModel model(qx::model::ETREE_DEVICE);
    model.getFileList(kListFolder);
    readWhole(kListFolder, listedFile("a.txt", 2) + listedFile("b.txt"));
    const QModelIndex versioned = rowNamed(model, "a.txt");
    const QModelIndex plain = rowNamed(model, "b.txt");
    // Before opening there are no child rows, but hasChildren() and canFetchMore() already say yes
    // because the listing named two versions. A view needs this to offer the file for opening; a
    // file without versions answers no to both.
    QCOMPARE(model.rowCount(versioned), 0);
    QVERIFY(model.hasChildren(versioned));
    QVERIFY(model.canFetchMore(versioned));
    QVERIFY(!model.hasChildren(plain));
    QVERIFY(!model.canFetchMore(plain));
    // Drops the folder read from the log, so the list compared below holds the version read alone.
    qx::fake::clearCalls();

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.slot_expanded(versioned);
    // The ids of both versions go out together in one request, in the order in which they were
    // listed.
    QCOMPARE(listCalls(), QStringList({"qxBackup_ReadItems(<children><id>SPFS:/HOME/U/A.TXT/20110301T120000</id>"
                                       "<id>SPFS:/HOME/U/A.TXT/20110302T120000</id></children>,0)"}));
    QCOMPARE(model.rowCount(versioned), 2);
    // One notice covers both rows, with the file's own index as the parent.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.first().at(0).toModelIndex(), versioned);
    QCOMPARE(model.parent(model.index(1, 0, versioned)), versioned);
    // Once the versions are in, there must be nothing more to fetch; otherwise a view would ask
    // again each time it lays out the file.
    QVERIFY(!model.canFetchMore(versioned));
    // Opened once: read once.
    qx::fake::clearCalls();
    model.slot_expanded(versioned);
    // A file without versions can be told it was expanded too, and that must not reach the engine.
    model.slot_expanded(plain);
    QCOMPARE(listCalls(), QStringList());
    QCOMPARE(model.rowCount(plain), 0);
}

void FileListModelTest::aViewOpensAFileThroughFetchMore()
{
    // The name differs from the file's own, so the row checked below can only have come from this
    // answer.
    qx::fake::setAnswer("qxBackup_ReadItems",
                        qx::fake::Answer(("<items>" + listedFile("old a.txt") + "</items>").toStdWString()));
    FileListModel model(qx::model::ETREE_DEVICE);
    QTreeView view;
    view.setModel(&model);
    view.show();
    model.getFileList(kListFolder);
    readWhole(kListFolder, listedFile("a.txt", 1));
    const QModelIndex versioned = rowNamed(model, "a.txt");
    // The slot is not called and nothing connects the view's expanded signal to it, so the
    // versions have to arrive through canFetchMore() and fetchMore().
    view.expand(versioned);
    QCoreApplication::processEvents();
    QCOMPARE(rowNames(model, versioned), QStringList({"old a.txt"}));
}

void FileListModelTest::doubleClicks()
{
    FileListModel model(qx::model::ETREE_DEVICE);
    model.getFileList(kListFolder);
    readWhole(kListFolder, listedFolder("Docs") + listedFile("a.txt"));
    QSignalSpy selected(&model, &FileListModel::signal_fileSelected);
    QSignalSpy opened(&model, &FileListModel::signal_openFileOnDevice);
    QStringList order;
    // Each spy counts one signal, which does not show which came first, so both signals also write
    // to a shared list.
    connect(&model, &FileListModel::signal_fileSelected, [&order] { order << "selected"; });
    connect(&model, &FileListModel::signal_openFileOnDevice, [&order] { order << "open"; });
    qx::fake::clearCalls();

    model.slot_doubleClicked(rowNamed(model, "a.txt"));
    // The selection is announced before the open request, so a listener that remembers the
    // selected item already has it when asked to open the file.
    QCOMPARE(order, QStringList({"selected", "open"}));
    QCOMPARE(selected.first().at(0).value<TreeItem*>()->getName(), QString("a.txt"));
    QCOMPARE(rowNames(model), QStringList({"Docs", "a.txt"}));
    QCOMPARE(listCalls(), QStringList());

    // A folder is announced as selected and then read in place of the current list. The open count
    // stays at 1, from the file above.
    model.slot_doubleClicked(rowNamed(model, "Docs"));
    QCOMPARE(opened.count(), 1);
    QCOMPARE(selected.count(), 2);
    // The pointer is taken from the signal and used again after the list has been emptied, so the
    // model must not delete the item along with its row.
    TreeItem* folder = selected.last().at(0).value<TreeItem*>();
    QCOMPARE(listCalls(), QStringList({"qxBackup_ReadChildren(SPFS:/HOME/U/DOCS/,20)"}));
    QCOMPARE(model.rowCount(), 0);
    // The folder's item outlives the list it left, for whoever got it.
    QCOMPARE(folder->getName(), QString("Docs"));
    readWhole(kListFolder + "DOCS/", listedFile("inner.txt"));
    QCOMPARE(rowNames(model), QStringList({"inner.txt"}));

    // An invalid index still gives a selection signal, carrying a null item. Whoever connects to
    // it has to expect null.
    model.slot_doubleClicked(QModelIndex());
    QCOMPARE(selected.count(), 3);
    QCOMPARE(selected.last().at(0).value<TreeItem*>(), static_cast<TreeItem*>(nullptr));
}

void FileListModelTest::selections()
{
    FileListModel model(qx::model::ETREE_DEVICE);
    model.getFileList(kListFolder);
    readWhole(kListFolder, listedFolder("Docs") + listedFile("a.txt"));
    QSignalSpy many(&model, &FileListModel::signal_filesListSelected);
    // Row 1 is a.txt, since the folder is listed first. The invalid index is left out, the index
    // in column 2 stands for its whole row, and the result keeps the order given and not that of
    // the list.
    model.slot_filesListSelected({model.index(1, 0), QModelIndex(), model.index(0, 2)});
    const QList<TreeItem*> items = many.first().at(0).value<QList<TreeItem*> >();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0)->getName(), QString("a.txt"));
    QCOMPARE(items.at(1)->getName(), QString("Docs"));
}

void FileListModelTest::renameAccepted()
{
    // The engine's answer describes the renamed item, including its new id, and the model takes
    // both from there.
    qx::fake::setAnswer("qxBackup_RenameItem",
                        qx::fake::Answer(("<items>" + listedFile("renamed.txt") + "</items>").toStdWString()));
    FileListModel model(qx::model::ETREE_DEVICE);
    model.getFileList(kListFolder);
    readWhole(kListFolder, listedFile("a.txt"));
    const QModelIndex file = model.index(0, 0);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy refused(&model, &FileListModel::signal_renameRefused);
    qx::fake::clearCalls();
    QVERIFY(model.setData(file, "renamed.txt", Qt::EditRole));
    QCOMPARE(listCalls(), QStringList({"qxBackup_RenameItem(SPFS:/HOME/U/A.TXT/,renamed.txt)"}));
    QCOMPARE(model.data(file).toString(), QString("renamed.txt"));
    // The index from before the rename is still good because the row stayed where it was; its
    // internal pointer is the item itself.
    TreeItem* item = static_cast<TreeItem*>(file.internalPointer());
    // The id has to follow the name. With the old one kept, the next request for this file would
    // name an item that no longer exists.
    QCOMPARE(item->getId(), QString("SPFS:/HOME/U/RENAMED.TXT/"));
    // One change notice and no refusal: a rename ends in one or the other.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(refused.count(), 0);
}

void FileListModelTest::renameRefusedByTheEngine()
{
    qx::fake::setAnswer("qxBackup_RenameItem", qx::fake::Answer::error(L"17", L"ERROR", L"exists"));
    FileListModel model(qx::model::ETREE_DEVICE);
    model.getFileList(kListFolder);
    readWhole(kListFolder, listedFile("a.txt"));
    QSignalSpy refused(&model, &FileListModel::signal_renameRefused);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(!model.setData(model.index(0, 0), "b.txt", Qt::EditRole));
    // The row keeps its old name, because the new one is taken over only after the engine has
    // accepted it.
    QCOMPARE(model.data(model.index(0, 0)).toString(), QString("a.txt"));
    QCOMPARE(refused.count(), 1);
    // The second argument is the name that was turned down, so the view can quote it.
    QCOMPARE(refused.first().at(1).toString(), QString("b.txt"));
    QCOMPARE(changed.count(), 0);
    // Cleared: the next request is not refused on its account.
    QCOMPARE(qx::test::pendingBackupError(), QString());
}

void FileListModelTest::refusedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::newRow("empty") << "" << int(Qt::EditRole);
    QTest::newRow("dot") << "." << int(Qt::EditRole);
    QTest::newRow("dot dot") << ".." << int(Qt::EditRole);
    QTest::newRow("slash") << "a/b.txt" << int(Qt::EditRole);
    // Joined from three parts because a plain literal would end at the NUL. The string is three
    // characters long, and the NUL in the middle must be noticed.
    QTest::newRow("nul") << QString("a") + QChar(0) + "b" << int(Qt::EditRole);
    // The name itself is fine, so this row fails for its role alone.
    QTest::newRow("display role") << "fine.txt" << int(Qt::DisplayRole);
}

void FileListModelTest::refusedNames()
{
    QFETCH(QString, name);
    QFETCH(int, role);
    FileListModel model(qx::model::ETREE_DEVICE);
    model.getFileList(kListFolder);
    readWhole(kListFolder, listedFile("a.txt"));
    QSignalSpy refused(&model, &FileListModel::signal_renameRefused);
    qx::fake::clearCalls();
    QVERIFY(!model.setData(model.index(0, 0), name, role));
    // The names are turned down before the engine is asked, so not a single call may be logged.
    QCOMPARE(listCalls(), QStringList());
    QCOMPARE(model.data(model.index(0, 0)).toString(), QString("a.txt"));
    // A name is refused for the view to explain; another role is no rename.
    QCOMPARE(refused.count(), role == Qt::EditRole ? 1 : 0);
}

void FileListModelTest::dropsOnFoldersOnly()
{
    FileListModel model(qx::model::ETREE_DEVICE);
    model.getFileList(kListFolder);
    readWhole(kListFolder, listedFolder("Docs") + listedFile("a.txt"));
    QVERIFY(model.isDropEnabled(rowNamed(model, "Docs")));
    QVERIFY(!model.isDropEnabled(rowNamed(model, "a.txt")));
    // An invalid index, which a view gives for the empty area below the rows, takes no drop
    // either.
    QVERIFY(!model.isDropEnabled(QModelIndex()));
}

QX_TEST_CLASS(FileListModelTest)

#include "FileListModelTest.moc"
