// The item log: the newest-first table under the model tester and a view,
// the row cap, batches against the same lines one by one, replace, the
// first-line and disk-full signals, the data of each role and column, the
// kind and action texts.
#include "support/QxTest.h"

#include "fakeengine/FakeEngine.h"
#include "model/SyncLogModel.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using qx::model::SyncedItem;
using qx::model::SyncLogModel;

namespace {

// Builds a log line that by default is a file with action 257 and no error, so a test names only
// the values it is about.
QSharedPointer<SyncedItem> line(const QString& name, int action = 257, int errorType = 0, int errorCode = 0,
                                const QString& type = "ITEM_FILE")
{
    const auto item = QSharedPointer<SyncedItem>::create();
    item->setName(name);
    item->setActionType(action);
    item->setErrorType(errorType);
    item->setErrorCode(errorCode);
    item->setType(type);
    return item;
}

// Lists the names from the top row down. Row 0 is the newest line, so the expected lists read in
// reverse order of adding.
QStringList names(const SyncLogModel& model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result << model.getAt(row)->getDiplayName();
    return result;
}

// Answers every key as "<key>!" (the fake answers "T(key)" by default).
void translateWithBang()
{
    // The answer is a function, so it is worked out per call from the key in the first argument.
    // It stays in force until the fake is reset.
    qx::fake::setAnswer("qxAPP_Translate", [](const qx::fake::Call& call) {
        return qx::fake::Answer(call.args.at(0) + L"!");
    });
}

} // namespace

class SyncLogModelTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs before each test function, data rows included, so answers and recorded calls of one
    // test do not reach the next.
    void init();
    void underTheModelTesterWithAView();
    void newestFirstWithALoweredCap();
    void aBatchInsertsOnceWhatOneByOneWould_data();
    void aBatchInsertsOnceWhatOneByOneWould();
    void replace();
    void removeOutsideTheRows();
    void firstLineSignalOnceAndAfterClear();
    void diskFullAndErrorFlag_data();
    void diskFullAndErrorFlag();
    void diskFullOncePerRun();
    void dataPerRoleAndColumn();
    void marksAreTheProgramsImages();
    void kindTexts_data();
    void kindTexts();
    void actionTexts_data();
    void actionTexts();
    void localizeRereadsTheTexts();
};

void SyncLogModelTest::init()
{
    qx::fake::reset();
}

void SyncLogModelTest::underTheModelTesterWithAView()
{
    SyncLogModel model;
    model.setMaxRowsForTesting(4);
    // The tester listens to the model's signals and checks rows and indexes on each change. It has
    // to be attached before the first line is added to see them all.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTableView view;
    view.setModel(&model);
    view.resize(400, 200);
    view.show();
    // Six lines against a cap of four leave f5, f4, f3, f2. The odd ones carry an error, so the
    // view gets failed and successful lines to draw.
    for (int i = 0; i < 6; ++i)
        model.add(line(QString("f%1").arg(i), 257, i % 2 ? 770 : 0, i % 2 ? 770 : 0));
    // Takes the place of f5, giving again, f4, f3, f2. Removing row 1 then drops f4, and row 7
    // does not exist, so three lines remain.
    model.replace(line("again"));
    model.remove(1);
    model.remove(7);
    QCOMPARE(names(model), QStringList({"again", "f3", "f2"}));
    model.clear();
    QCOMPARE(model.rowCount(), 0);
    // With no line to replace, replace() acts as an add.
    model.replace(line("alone"));
    QCOMPARE(model.rowCount(), 1);
    // A flat table: nothing below a row.
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    QCOMPARE(model.columnCount(model.index(0, 0)), 0);
    // hasChildren() is public in QAbstractItemModel but private in QAbstractTableModel, so the
    // virtual call goes through a reference to the former.
    QVERIFY(!static_cast<QAbstractItemModel&>(model).hasChildren(model.index(0, 0)));
}

void SyncLogModelTest::newestFirstWithALoweredCap()
{
    SyncLogModel model;
    // The default cap is far too high to reach here, hence the lowered one on the next line.
    QCOMPARE(model.maxRows(), 5000000);
    model.setMaxRowsForTesting(3);
    QStringList notices;
    // Both signals write to one list, so the order of removing and inserting can be checked as
    // well as the row numbers.
    connect(&model, &SyncLogModel::rowsAboutToBeRemoved, this,
            [&](const QModelIndex&, int first, int last) { notices << QString("remove %1-%2").arg(first).arg(last); });
    connect(&model, &SyncLogModel::rowsInserted, this,
            [&](const QModelIndex&, int first, int last) { notices << QString("insert %1-%2").arg(first).arg(last); });
    for (const char* name : {"a", "b", "c"})
        model.add(line(name));
    QCOMPARE(names(model), QStringList({"c", "b", "a"}));
    // Forgets the three inserts that filled the table, so only the changes made at the cap are
    // compared.
    notices.clear();
    model.add(line("d"));
    model.add(line("e"));
    // The oldest goes first, then the new line comes on top: never more
    // than the cap.
    QCOMPARE(notices, QStringList({"remove 2-2", "insert 0-0", "remove 2-2", "insert 0-0"}));
    QCOMPARE(names(model), QStringList({"e", "d", "c"}));
}

void SyncLogModelTest::aBatchInsertsOnceWhatOneByOneWould_data()
{
    // Steps: "+<name>" adds, "=<name>" replaces the newest line, "{" and "}"
    // open and end a batch (nested in the outer one), "c" clears.
    QTest::addColumn<int>("cap");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("rows");
    // The signals expected from the batched model during the steps. What the lines in "before"
    // cause is not included.
    QTest::addColumn<QStringList>("notices");
    QTest::newRow("lines") << 100 << QStringList({"+x"}) << QStringList({"+a", "+b", "+c"})
                           << QStringList({"c", "b", "a", "x"}) << QStringList({"insert 0-2"});
    // A replace meets the newest collected line first. The plain a and b never reach the table, so
    // two rows go in and none is removed.
    QTest::newRow("a repeated item replaces the newest collected")
        << 100 << QStringList({"+x"}) << QStringList({"+a", "=a done", "+b", "=b done"})
        << QStringList({"b done", "a done", "x"}) << QStringList({"insert 0-1"});
    // Nothing is collected yet when the replace comes, so it takes the shown y out at once (row 0)
    // and collects "y done", which then goes in together with z.
    QTest::newRow("a repeat of the last line shown replaces it")
        << 100 << QStringList({"+x", "+y"}) << QStringList({"=y done", "+z"}) << QStringList({"z", "y done", "x"})
        << QStringList({"remove 0-0", "insert 0-1"});
    // Two shown plus two collected make four lines for a cap of three, so one old row goes: x at
    // row 1. Then both new lines are inserted together.
    QTest::newRow("the cap drops the oldest rows once")
        << 3 << QStringList({"+x", "+y"}) << QStringList({"+a", "+b"}) << QStringList({"b", "a", "y"})
        << QStringList({"remove 1-1", "insert 0-1"});
    // Four collected lines exceed the cap by themselves. Line a is dropped without being shown,
    // both old rows go, and the three newest are inserted.
    QTest::newRow("more lines than the cap") << 3 << QStringList({"+x", "+y"})
                                             << QStringList({"+a", "+b", "+c", "+d", "=d done"})
                                             << QStringList({"d done", "c", "b"})
                                             << QStringList({"remove 0-1", "insert 0-2"});
    // The inner end inserts a and b together, yet the outer batch keeps collecting: c is replaced
    // before it is shown, so only one more insert follows.
    QTest::newRow("a nested batch shows what came so far")
        << 100 << QStringList() << QStringList({"+a", "{", "+b", "}", "+c", "=c done"})
        << QStringList({"c done", "b", "a"}) << QStringList({"insert 0-1", "insert 0-0"});
    // The clear removes the shown x and forgets the collected a. The batch stays open, so b is
    // still inserted when it ends.
    QTest::newRow("a clear drops the collected lines")
        << 100 << QStringList({"+x"}) << QStringList({"+a", "c", "+b"}) << QStringList({"b"})
        << QStringList({"remove 0-0", "insert 0-0"});
}

void SyncLogModelTest::aBatchInsertsOnceWhatOneByOneWould()
{
    QFETCH(int, cap);
    QFETCH(QStringList, before);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, notices);
    // Plays the steps on a model. With batched false the braces match no branch and are skipped,
    // so the same list can drive the model that takes lines one by one.
    const auto play = [](SyncLogModel& model, const QStringList& list, bool batched) {
        for (const QString& step : list) {
            if (step == "{" && batched)
                model.beginBatch();
            else if (step == "}" && batched)
                model.endBatch();
            else if (step == "c")
                model.clear();
            else if (step.startsWith('+'))
                model.add(line(step.mid(1)));
            else if (step.startsWith('='))
                model.replace(line(step.mid(1)));
        }
    };
    SyncLogModel batched, oneByOne;
    // Both models start from the same cap and the same rows, added without a batch. The signal
    // handlers are connected later, so these inserts are not recorded.
    for (SyncLogModel* model : {&batched, &oneByOne}) {
        model->setMaxRowsForTesting(cap);
        play(*model, before, false);
    }
    QAbstractItemModelTester tester(&batched, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTableView view;
    view.setModel(&batched);
    view.show();
    QStringList seen;
    connect(&batched, &SyncLogModel::rowsAboutToBeRemoved, this,
            [&](const QModelIndex&, int first, int last) { seen << QString("remove %1-%2").arg(first).arg(last); });
    connect(&batched, &SyncLogModel::rowsInserted, this,
            [&](const QModelIndex&, int first, int last) { seen << QString("insert %1-%2").arg(first).arg(last); });
    // The unbatched model gives the reference result. Its signals are not watched, since it
    // reports each line separately.
    play(oneByOne, steps, false);
    // The row count before the batch. Only a repeat of the last shown line lowers it while the
    // batch is open, by its "remove 0-0"; rows lost to the cap stay until the batch ends.
    const int shown = batched.rowCount();
    batched.beginBatch();
    play(batched, steps, true);
    // Nothing new shows before the batch ends; the lines count already.
    if (!steps.contains("{") && !steps.contains("c"))
        QCOMPARE(batched.rowCount(), shown - int(seen.count("remove 0-0")));
    // lineCount() includes collected lines and already respects the cap: with four collected lines
    // and a cap of three it gives 3, as the unbatched model does.
    QCOMPARE(batched.lineCount(), oneByOne.rowCount());
    batched.endBatch();
    QCOMPARE(names(batched), rows);
    QCOMPARE(names(oneByOne), rows);
    QCOMPARE(seen, notices);
    // Nothing left to insert.
    batched.endBatch();
    QCOMPARE(seen, notices);
}

void SyncLogModelTest::replace()
{
    SyncLogModel model;
    QSignalSpy first(&model, &SyncLogModel::signal_fistItemAdded);
    // On an empty table a replace also counts as the first line and sends the signal.
    model.replace(line("only"));
    QCOMPARE(names(model), QStringList({"only"}));
    QCOMPARE(first.count(), 1);
    model.add(line("second"));
    // The names differ, so replace() does not look for a matching line: it swaps whichever one is
    // newest.
    model.replace(line("second, done"));
    QCOMPARE(names(model), QStringList({"second, done", "only"}));
    QCOMPARE(first.count(), 1);
}

void SyncLogModelTest::removeOutsideTheRows()
{
    SyncLogModel model;
    model.add(line("a"));
    QSignalSpy removed(&model, &SyncLogModel::rowsRemoved);
    // With one row, -1 and 1 are the nearest positions outside it at either end. Both must be
    // ignored without a signal.
    model.remove(-1);
    model.remove(1);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(model.rowCount(), 1);
    model.clear();
    // The first clear reports its removed row, the second finds nothing and stays silent, so the
    // count ends at 1.
    model.clear();
    QCOMPARE(removed.count(), 1);
}

void SyncLogModelTest::firstLineSignalOnceAndAfterClear()
{
    SyncLogModel model;
    QSignalSpy first(&model, &SyncLogModel::signal_fistItemAdded);
    int rowsWhenSignalled = -1;
    // Records the row count at the moment of the signal. The line is already in the table by then,
    // so a receiver can read it.
    connect(&model, &SyncLogModel::signal_fistItemAdded, this, [&] { rowsWhenSignalled = model.rowCount(); });
    model.add(line("a"));
    model.add(line("b"));
    QCOMPARE(first.count(), 1);
    QCOMPARE(rowsWhenSignalled, 1);
    // Clearing arms the signal again, so the next line counts as a first one.
    model.clear();
    model.add(line("c"));
    QCOMPARE(first.count(), 2);
}

void SyncLogModelTest::diskFullAndErrorFlag_data()
{
    QTest::addColumn<int>("errorType");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<bool>("error");
    QTest::newRow("success") << 0 << 0 << false << false;
    QTest::newRow("type 769 code 5") << 769 << 5 << true << true;
    // A code of 769 is enough with type 0, while type 769 needs a fitting code: 5 announces a full
    // disk, 6 only sets the error flag.
    QTest::newRow("code 769, any type") << 0 << 769 << true << true;
    QTest::newRow("full disk as the parsers write it") << 769 << 769 << true << true;
    QTest::newRow("type 769 code 6") << 769 << 6 << false << true;
    QTest::newRow("not copied") << 770 << 770 << false << true;
    // The error flag follows the code and not the type, so a type with code 0 still counts as a
    // success.
    QTest::newRow("type 769 without a code") << 769 << 0 << false << false;
}

void SyncLogModelTest::diskFullAndErrorFlag()
{
    QFETCH(int, errorType);
    QFETCH(int, errorCode);
    QFETCH(bool, diskFull);
    QFETCH(bool, error);
    SyncLogModel model;
    QSignalSpy full(&model, &SyncLogModel::signal_diskFull);
    // The action is 265 in every row, the success row included, so the result depends on the error
    // type and code alone.
    model.add(line("x", 265, errorType, errorCode));
    QCOMPARE(full.count(), diskFull ? 1 : 0);
    QCOMPARE(model.hasError(), error);
}

void SyncLogModelTest::diskFullOncePerRun()
{
    SyncLogModel model;
    QSignalSpy full(&model, &SyncLogModel::signal_diskFull);
    int rowsWhenSignalled = -1;
    // Keeps the count from the latest signal. It is compared after the first announcement, before
    // any later one can overwrite it.
    connect(&model, &SyncLogModel::signal_diskFull, this, [&] { rowsWhenSignalled = model.rowCount(); });
    model.add(line("a", 265, 769, 769));
    model.add(line("b", 265, 769, 769));
    // Neither a second failed line nor a replaced one announces the full disk again within the
    // same run.
    model.replace(line("b", 265, 769, 769));
    QCOMPARE(full.count(), 1);
    // Announced before its line is inserted.
    QCOMPARE(rowsWhenSignalled, 0);
    // The error flag staying up does not announce it again.
    model.setError(true);
    model.add(line("c", 265, 769, 769));
    QCOMPARE(full.count(), 1);
    // The progress window clears the flag after each run.
    model.setError(false);
    QVERIFY(!model.hasError());
    model.add(line("d", 265, 769, 769));
    model.add(line("e", 265, 769, 769));
    QCOMPARE(full.count(), 2);
    // A clear arms the announcement again too, without setError(false).
    model.clear();
    model.add(line("f", 265, 769, 769));
    QCOMPARE(full.count(), 3);
}

void SyncLogModelTest::dataPerRoleAndColumn()
{
    SyncLogModel model;
    model.add(line("/home/user/a.txt", 257, 0, 0, "ITEM_FILE"));
    model.add(line("/home/user/b.txt", 265, 769, 769, "ITEM_FILE"));
    // The failed line was added last, so it is row 0 and the successful one has moved down to row
    // 1.
    const QModelIndex failed = model.index(0, 0);
    const QModelIndex ok = model.index(1, 0);

    // Without a role, data() answers the display text: the action in column 0, the kind in column
    // 1, the name in column 2. For the failed line the action text is the disk-full one.
    QCOMPARE(model.data(ok).toString(), QString("T(QT_BACKUP_BCKP_BACKUP_PANEL_STATUS_BACKEDUP)"));
    QCOMPARE(model.data(failed).toString(), QString("T(BCKP_BACKUP_PANEL_STATUS_ERROR_DISK_FULL)"));
    QCOMPARE(model.data(ok.siblingAtColumn(1)).toString(), QString("T(QT_ITEM_FILE)"));
    QCOMPARE(model.data(ok.siblingAtColumn(2)).toString(), QString("/home/user/a.txt"));

    // Only column 0 has a mark, and columns 0 and 1 set their alignment. Every other combination
    // here must give an invalid value, which leaves the view to its defaults.
    for (const QModelIndex& index : {ok, failed}) {
        const QVariant mark = model.data(index, Qt::DecorationRole);
        QCOMPARE(mark.userType(), int(QMetaType::QPixmap));
        QCOMPARE(mark.value<QPixmap>().size(), QSize(20, 20));
        QCOMPARE(model.data(index, Qt::TextAlignmentRole).toInt(), 132);
        QCOMPARE(model.data(index.siblingAtColumn(1), Qt::TextAlignmentRole).toInt(), 132);
        QVERIFY(!model.data(index.siblingAtColumn(2), Qt::TextAlignmentRole).isValid());
        QVERIFY(!model.data(index.siblingAtColumn(1), Qt::DecorationRole).isValid());
        QVERIFY(!model.data(index.siblingAtColumn(2), Qt::DecorationRole).isValid());
        QVERIFY(!model.data(index, Qt::ToolTipRole).isValid());
        QVERIFY(!model.data(index, Qt::EditRole).isValid());
    }
    // The pixmaps are compared as images because QPixmap has no equality operator.
    QVERIFY(model.data(ok, Qt::DecorationRole).value<QPixmap>().toImage() !=
            model.data(failed, Qt::DecorationRole).value<QPixmap>().toImage());

    QVERIFY(!model.data(QModelIndex()).isValid());
    // Two lines fill rows 0 and 1, so row 2 is the first one past the end.
    QVERIFY(!model.data(model.index(2, 0)).isValid());
    // An index from another model has a fitting row and column here, but must not be answered with
    // this model's line.
    SyncLogModel other;
    other.add(line("elsewhere"));
    QVERIFY(!model.data(other.index(0, 0)).isValid());
    // Goes one section past the three columns. No section has a header text or alignment in either
    // direction.
    for (int section = 0; section < 4; ++section) {
        QVERIFY(!model.headerData(section, Qt::Horizontal).isValid());
        QVERIFY(!model.headerData(section, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(section, Qt::Horizontal, Qt::TextAlignmentRole).isValid());
    }
    QCOMPARE(model.columnCount(), 3);
}

void SyncLogModelTest::marksAreTheProgramsImages()
{
    SyncLogModel model;
    model.add(line("ok"));
    model.add(line("failed", 264, 770, 770));
    // The images must load before they are compared: if a path were missing, both sides could be
    // null images, and those compare equal.
    for (const char* path : {":/res/images/backup-valid.png", ":/res/images/error.png"}) {
        const QImage image(QString::fromLatin1(path));
        QVERIFY2(!image.isNull(), path);
    }
    const auto expected = [](const char* path) {
        // The same size and the same fast scaling as the model's marks are needed, as smooth
        // scaling would give other pixels and the comparison is exact.
        return QPixmap(QString::fromLatin1(path)).scaled(20, 20, Qt::IgnoreAspectRatio, Qt::FastTransformation).toImage();
    };
    QCOMPARE(model.data(model.index(1, 0), Qt::DecorationRole).value<QPixmap>().toImage(),
             expected(":/res/images/backup-valid.png"));
    QCOMPARE(model.data(model.index(0, 0), Qt::DecorationRole).value<QPixmap>().toImage(),
             expected(":/res/images/error.png"));
}

void SyncLogModelTest::kindTexts_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("key");
    QTest::newRow("bookmark") << "ITEM_BOOKMARK" << 1024 << "QT_ITEM_BOOKMARK";
    QTest::newRow("calendar") << "ITEM_CALENDAR" << 64 << "QT_ITEM_CALENDAR";
    QTest::newRow("contact") << "ITEM_CONTACT" << 4 << "QT_ITEM_CONTACT";
    QTest::newRow("file") << "ITEM_FILE" << 512 << "QT_ITEM_FILE";
    QTest::newRow("folder") << "ITEM_FOLDER" << 8 << "QT_ITEM_FOLDER";
    // The kind is found as a part of the text, so further letters after the known word do no harm.
    QTest::newRow("mail, more capitals after") << "ITEM_MAILBOX" << 2 << "QT_ITEM_MAIL";
    QTest::newRow("notes") << "ITEM_NOTES" << 32 << "QT_ITEM_NOTE";
    QTest::newRow("post") << "ITEM_POST" << 16384 << "QT_ITEM_POST";
    QTest::newRow("task") << "ITEM_TASK" << 128 << "QT_ITEM_TASK";
    QTest::newRow("inside a longer text") << "mail:ITEM_CONTACT;x" << 4 << "QT_ITEM_CONTACT";
    // ITEM_TASK stands first in the text, yet the calendar wins: the order of the model's table
    // decides, not the position in the text.
    QTest::newRow("first word of the table wins") << "ITEM_TASK ITEM_CALENDAR" << 64 << "QT_ITEM_CALENDAR";
    // The search minds upper and lower case. A text without a known word gets code 0, which has
    // the unknown-error text.
    QTest::newRow("small letters") << "item_file" << 0 << "QT_SYNC_OS_UNKNOWN_ERROR";
    QTest::newRow("empty") << "" << 0 << "QT_SYNC_OS_UNKNOWN_ERROR";
}

void SyncLogModelTest::kindTexts()
{
    QFETCH(QString, type);
    QFETCH(int, code);
    QFETCH(QString, key);
    SyncLogModel model;
    model.add(line("x", 257, 0, 0, type));
    // The type is set as text but read back as a number, and that number is what
    // typeToTranslatedTag() takes.
    QCOMPARE(model.getAt(0)->getType(), code);
    QCOMPARE(model.typeToTranslatedTag(code), "T(" + key + ")");
    QCOMPARE(model.data(model.index(0, 1)).toString(), "T(" + key + ")");
}

void SyncLogModelTest::actionTexts_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("key");
    // Pairs each action with its translation key. The last three, 0, -1 and 273, have no text of
    // their own and fall back to the unknown-error one.
    const struct {
        int action;
        const char* key;
    } rows[] = {{1, "QT_SYNC_DIALOG_LOG_COPY"},
                {2, "QT_SYNC_DIALOG_LOG_UPDATE"},
                {4, "QT_SYNC_DIALOG_LOG_REMOVE"},
                {16, "QT_SYNC_BUTTON_FIND"},
                {32, "QT_SYNC_DIALOG_LOG_MOVE"},
                {64, "menus.menuPrincipal.download"},
                {128, "QT_SYNC_ACTION_INSTALL"},
                {256, "QT_BACKUP_BCKP_BACKUP_PANEL_STATUS_BACKINGUP"},
                {257, "QT_BACKUP_BCKP_BACKUP_PANEL_STATUS_BACKEDUP"},
                {258, "QT_BACKUP_BCKP_BACKUP_PANEL_STATUS_UPDATED"},
                {259, "QT_BACKUP_BCKP_BACKUP_PANEL_STATUS_UPDATING"},
                {260, "QT_BCKP_ACTION_DELETING"},
                {261, "QT_BCKP_ACTION_DELETED"},
                {262, "QT_BACKUP_BCKP_BACKUP_PANEL_STATUS_MOVING"},
                {263, "QT_BACKUP_BCKP_BACKUP_PANEL_STATUS_MOVED"},
                {264, "BCKP_BACKUP_PANEL_STATUS_ERROR"},
                {265, "BCKP_BACKUP_PANEL_STATUS_ERROR_DISK_FULL"},
                {272, "QT_BCKP_HASH_ERROR"},
                {0, "QT_SYNC_OS_UNKNOWN_ERROR"},
                {-1, "QT_SYNC_OS_UNKNOWN_ERROR"},
                {273, "QT_SYNC_OS_UNKNOWN_ERROR"}};
    // The action number names the data row, so a failure shows at once which action has the wrong
    // text.
    for (const auto& row : rows)
        QTest::newRow(qPrintable(QString::number(row.action))) << row.action << QString::fromLatin1(row.key);
}

void SyncLogModelTest::actionTexts()
{
    QFETCH(int, action);
    QFETCH(QString, key);
    SyncLogModel model;
    model.add(line("x", action));
    // The direct lookup and the text in column 0 must agree for the same action.
    QCOMPARE(model.actionToTranslatedTag(action), "T(" + key + ")");
    QCOMPARE(model.data(model.index(0, 0)).toString(), "T(" + key + ")");
}

void SyncLogModelTest::localizeRereadsTheTexts()
{
    SyncLogModel model;
    model.add(line("x", 258));
    // Drops the calls recorded so far, so the empty list checked below speaks for data() alone.
    qx::fake::clearCalls();
    translateWithBang();
    // Nothing is translated while drawing.
    QCOMPARE(model.data(model.index(0, 0)).toString(), QString("T(QT_BACKUP_BCKP_BACKUP_PANEL_STATUS_UPDATED)"));
    QVERIFY(qx::fake::calls("qxAPP_Translate").empty());
    // Reads all texts again. Lines already in the table change with them, as the checks on both
    // columns show, so nothing has to be added anew.
    model.slot_localize();
    // The total fits the keys tested above: 18 actions, 9 kinds and the shared unknown-error text
    // make 28. Adding a text to the model changes this number.
    QCOMPARE(int(qx::fake::calls("qxAPP_Translate").size()), 28);
    QCOMPARE(model.data(model.index(0, 0)).toString(), QString("QT_BACKUP_BCKP_BACKUP_PANEL_STATUS_UPDATED!"));
    QCOMPARE(model.data(model.index(0, 1)).toString(), QString("QT_ITEM_FILE!"));
    QCOMPARE(model.typeToTranslatedTag(0), QString("QT_SYNC_OS_UNKNOWN_ERROR!"));
}

QX_TEST_CLASS(SyncLogModelTest)
#include "SyncLogModelTest.moc"
