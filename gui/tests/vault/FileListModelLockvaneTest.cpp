// The vault's file-list model over the fake engine: entering the vault's
// folder (or staying at the device's root), the path through navigation, the
// path bar's choice, refreshes and drop targets, the flags and drag and
// drop types; under the model tester.
#include "support/QxTest.h"

#include "VaultListFixtures.h"
#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "support/BackupCalls.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using qx::model::FileListModelLockvane;
using qx::model::TreeItem;
using namespace vaultlist;

namespace {

// Lets the tests write expected paths as readable folder names, while the model reports ids; the
// order is kept, outermost folder first.
QStringList pathOf(const QStringList& paths)
{
    QStringList ids;
    for (const QString& path : paths)
        ids << idOf(path);
    return ids;
}

// The folder ids the model asked the engine to list, oldest first. The log keeps growing until
// clearCalls(), so a test that wants the requests of one step clears it beforehand.
QStringList readChildrenCalls()
{
    QStringList ids;
    for (const qx::fake::Call& call : qx::fake::calls("qxBackup_ReadChildren"))
        ids << QString::fromStdWString(call.args.at(0));
    return ids;
}

} // namespace

// Most tests alternate two moves: an action on the model makes it request a folder, which shows in
// the log of qxBackup_ReadChildren calls, and readFolder() then supplies that folder's rows. Path,
// current id and signal are compared after that. The path holds ids from the vault's folder
// downwards; the device's root is not part of it.
class FileListModelLockvaneTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void entersTheVaultFolder();
    void staysAtTheRootWhenTheFirstRowIsNotTheVault_data();
    void staysAtTheRootWhenTheFirstRowIsNotTheVault();
    void navigation_data();
    void navigation();
    void aFileDoubleClickOpensAndLeavesThePath();
    void dropTargets();
    void flagsAndTypes();
    void underTheModelTester();
};

void FileListModelLockvaneTest::init()
{
    // A failed check here makes QtTest skip the test function, so no test runs without the fake
    // device.
    QVERIFY(startFakeDevice());
}

// Runs after the test function has returned, failed or not, when its local models are already
// destroyed.
void FileListModelLockvaneTest::cleanup()
{
    qx::core::ActionControllerLazyFactory::reset();
}

void FileListModelLockvaneTest::entersTheVaultFolder()
{
    FileListModelLockvane model(kVault);
    QSignalSpy paths(&model, &FileListModelLockvane::signal_currentDirChanged);
    // Before any rows arrive the current folder is the root, yet the path is empty.
    QCOMPARE(model.currentId(), kDeviceRoot);
    QCOMPARE(model.getCurrentDirectory(), QStringList());
    // The vault is the first row of the root, so the model enters it without any click and
    // announces the new path once.
    readFolder(QString(), {kVault, "Other", "notes.txt"});
    QCOMPARE(model.currentId(), idOf(kVault));
    QCOMPARE(model.currentName(), kVault);
    QCOMPARE(paths.count(), 1);
    QCOMPARE(paths.at(0).at(0).toStringList(), QStringList(idOf(kVault)));
    readFolder(kVault, {"Docs", "a.txt"});
    QCOMPARE(rowNames(model), QStringList({"Docs", "a.txt"}));
    // Two requests in all: one for the root, and one for the vault's folder that the entry itself
    // made.
    QCOMPARE(readChildrenCalls(), QStringList({kDeviceRoot, idOf(kVault)}));
    // Entered once: a later read of the root changes nothing.
    model.getFileList(kDeviceRoot);
    // The vault is the first row again, but the path must stay one id long rather than gain the
    // vault a second time.
    readFolder(QString(), {kVault});
    QCOMPARE(model.getCurrentDirectory(), QStringList(idOf(kVault)));
}

void FileListModelLockvaneTest::staysAtTheRootWhenTheFirstRowIsNotTheVault_data()
{
    QTest::addColumn<QStringList>("rootRows");
    // The vault is present but second: its position decides, not its presence.
    QTest::newRow("another folder first") << QStringList({"Other", kVault});
    QTest::newRow("a file named as the vault is listed after folders") << QStringList({"x.txt"});
    // There is no first row to compare, and the model must simply stay where it is.
    QTest::newRow("empty root") << QStringList();
}

void FileListModelLockvaneTest::staysAtTheRootWhenTheFirstRowIsNotTheVault()
{
    QFETCH(QStringList, rootRows);
    FileListModelLockvane model(kVault);
    QSignalSpy paths(&model, &FileListModelLockvane::signal_currentDirChanged);
    readFolder(QString(), rootRows);
    QCOMPARE(paths.count(), 0);
    QCOMPARE(model.getCurrentDirectory(), QStringList());
    QCOMPARE(model.currentId(), kDeviceRoot);
    QCOMPARE(rowNames(model), rootRows);
    // Only the root was requested, so the model did not even try to enter a folder.
    QCOMPARE(readChildrenCalls(), QStringList(kDeviceRoot));
}

void FileListModelLockvaneTest::navigation_data()
{
    QTest::addColumn<QStringList>("steps"); // "open X", "bar X", "refresh"
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("listed");
    // Each folder is named by its full path, as idOf() is given it: c lies in b, and b in a.
    const QString a = kVault, b = kVault + "/B", c = kVault + "/B/C";
    // Opening B and C makes the path a, b, c; choosing a in the bar cuts it back to one id and
    // lists a again.
    QTest::newRow("A,B,C then the bar chooses A")
        << QStringList({"open B", "open C", "bar " + a}) << QStringList({a}) << a;
    QTest::newRow("A,B then C is opened") << QStringList({"open B", "open C"}) << QStringList({a, b, c}) << c;
    QTest::newRow("the bar chooses B below C")
        << QStringList({"open B", "open C", "bar " + b}) << QStringList({a, b}) << b;
    // The refresh reads B once more, and the path must remain a, b instead of growing to a, b, b.
    QTest::newRow("a refresh keeps the length")
        << QStringList({"open B", "refresh"}) << QStringList({a, b}) << b;
}

void FileListModelLockvaneTest::navigation()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, path);
    QFETCH(QString, listed);
    QSharedPointer<FileListModelLockvane> model = enteredModel({"B", "a.txt"});
    QSignalSpy paths(model.data(), &FileListModelLockvane::signal_currentDirChanged);
    // Follows the folder the model should be asking for, so that the rows below are supplied to
    // the right one. For "open B", "open C" it goes from the vault to its B and then to B/C.
    QString shown = kVault;
    for (const QString& step : steps) {
        if (step.startsWith("open ")) {
            const QString name = step.mid(5);
            model->slot_doubleClicked(rowNamed(*model, name));
            shown += "/" + name;
        } else if (step.startsWith("bar ")) {
            shown = step.mid(4);
            model->setCurrentDirectory(idOf(shown));
        } else {
            model->getFileList();
        }
        // Every folder gets the same rows, so a following "open C" or "open B" finds its row
        // wherever the model stands.
        readFolder(shown, {"C", "B", "c.txt"});
        QVERIFY2(paths.count() > 0, qPrintable(step));
        // The newest signal must carry the path the model reports. It is taken out of the spy, so
        // where a step signals once, the next step's count check needs a signal of its own.
        QCOMPARE(paths.takeLast().at(0).toStringList(), model->getCurrentDirectory());
    }
    QCOMPARE(model->getCurrentDirectory(), pathOf(path));
    QCOMPARE(readChildrenCalls().last(), idOf(listed));
    QCOMPARE(model->currentId(), idOf(listed));
}

void FileListModelLockvaneTest::aFileDoubleClickOpensAndLeavesThePath()
{
    QSharedPointer<FileListModelLockvane> model = enteredModel({"B", "a.txt"});
    QSignalSpy paths(model.data(), &FileListModelLockvane::signal_currentDirChanged);
    QSignalSpy opens(model.data(), &FileListModelLockvane::signal_openFileOnDevice);
    QSignalSpy selected(model.data(), &FileListModelLockvane::signal_fileSelected);
    // Drops the requests made while entering the vault, so the empty list below speaks of the
    // double click alone.
    qx::fake::clearCalls();
    model->slot_doubleClicked(rowNamed(*model, "a.txt"));
    QCOMPARE(opens.count(), 1);
    QCOMPARE(selected.count(), 1);
    // The signal carries a pointer to the model's row; it is read here while no later listing has
    // replaced the rows.
    QCOMPARE(selected.at(0).at(0).value<TreeItem*>()->getName(), QString("a.txt"));
    // A file is not entered: no new path, no request, and the vault's folder stays current.
    QCOMPARE(paths.count(), 0);
    QCOMPARE(readChildrenCalls(), QStringList());
    QCOMPARE(model->currentId(), idOf(kVault));
}

void FileListModelLockvaneTest::dropTargets()
{
    QSharedPointer<FileListModelLockvane> model = enteredModel({"B", "D", "a.txt"});
    model->slot_doubleClicked(rowNamed(*model, "B"));
    // Both the vault and its B hold a folder D, so the id checked below shows that the D inside B
    // is meant.
    readFolder(kVault + "/B", {"C", "D", "b.txt"});
    // A file or none: the current folder.
    QCOMPARE(model->setDropDownItem(nullptr), idOf(kVault + "/B"));
    // The model keeps the TreeItem in the index's internal pointer, which is how a view's row
    // becomes the argument of setDropDownItem().
    const auto* file = static_cast<const TreeItem*>(rowNamed(*model, "b.txt").internalPointer());
    QCOMPARE(model->setDropDownItem(file), idOf(kVault + "/B"));
    // A folder row D becomes current; the add run's refresh lists it.
    const auto* folder = static_cast<const TreeItem*>(rowNamed(*model, "D").internalPointer());
    QCOMPARE(model->setDropDownItem(folder), idOf(kVault + "/B/D"));
    // Only the current folder has moved: the path still ends at B, and gains D when getFileList()
    // runs below.
    QCOMPARE(model->getCurrentDirectory(), pathOf({kVault, kVault + "/B"}));
    qx::fake::clearCalls();
    model->getFileList();
    QCOMPARE(readChildrenCalls(), QStringList(idOf(kVault + "/B/D")));
    QCOMPARE(model->getCurrentDirectory(), pathOf({kVault, kVault + "/B", kVault + "/B/D"}));
    // The next read frees the rows; the current folder is the copied id.
    readFolder(kVault + "/B/D", {"x.txt"});
    QCOMPARE(model->currentName(), QString("D"));
    QCOMPARE(rowNames(*model), QStringList("x.txt"));
}

void FileListModelLockvaneTest::flagsAndTypes()
{
    QSharedPointer<FileListModelLockvane> model = enteredModel({"B", "a.txt"});
    const Qt::ItemFlags expected(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled |
                                 Qt::ItemIsEnabled);
    // Folder and file rows get the same flags in every column, so a file accepts a drop too;
    // dropTargets() shows that it then goes to the current folder.
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            QCOMPARE(model->flags(model->index(row, column)), expected);
    QCOMPARE(model->flags(QModelIndex()), Qt::ItemFlags());
    QCOMPARE(model->mimeTypes(), QStringList("text/uri-list"));
    QCOMPARE(int(model->supportedDropActions()), 0x8003);
    QCOMPARE(int(model->supportedDragActions()), 0xff);
}

void FileListModelLockvaneTest::underTheModelTester()
{
    FileListModelLockvane model(kVault);
    // Attached before the first read, so it watches every reset and row change that follows and
    // reports a broken model rule as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    readFolder(QString(), {kVault});
    readFolder(kVault, {"B", "a.txt", "b.txt"});
    model.slot_doubleClicked(rowNamed(model, "B"));
    readFolder(kVault + "/B", {"C"});
    // Goes back up by the path, so the tester also sees a listing replaced by its parent's, with
    // the row count going from one to two.
    model.setCurrentDirectory(idOf(kVault));
    readFolder(kVault, {"B", "a.txt"});
    QCOMPARE(rowNames(model), QStringList({"B", "a.txt"}));
}

QX_TEST_CLASS(FileListModelLockvaneTest)
#include "FileListModelLockvaneTest.moc"
