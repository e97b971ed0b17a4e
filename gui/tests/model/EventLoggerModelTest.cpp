// The event logs: a line's texts and picture by level and kind, the table
// under the model tester with a view, its columns, headers and roles, the
// lowered row cap, the newest item lines kept beside every other line, and
// the tab-separated export (empty model, fields that
// hold separators, a folder on a read-only tmpfs).
#include "support/QxTest.h"
#include "engine/OverEngine.h"

#include "core/AppActionController.h"
#include "core/LanguageUtils.h"
#include "fakeengine/FakeEngine.h"
#include "model/EventLoggerModel.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTableView>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mount.h>

using qx::model::EventLoggerItemModel;
using qx::model::EventLoggerModel;

namespace {

// Level and kind come in as plain ints and are cast, so a test can pass values such as 7 and 5 as
// well as the named ones. The default date is the same moment that englishDate() converts; change
// one and the other has to follow.
QSharedPointer<EventLoggerItemModel> logLine(int level, int kind, const QString& message, const QString& data,
                                             const QDateTime& when = QDateTime(QDate(2011, 3, 5), QTime(14, 7, 9)))
{
    QSharedPointer<EventLoggerItemModel> line(new EventLoggerItemModel);
    line->setLevel(static_cast<EventLoggerItemModel::level_t>(level));
    line->setType(static_cast<EventLoggerItemModel::type_t>(kind));
    line->setMessage(message);
    line->setData(data);
    line->setDateTime(when);
    return line;
}

// A file that cannot be opened gives "(missing)" instead of empty bytes. exportOfAnEmptyModel
// depends on this: it expects empty bytes, and an absent file must not pass for an empty one.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The expected text comes from the program's own converter, so the tests check that a line's date
// lands in the right column or field, not how it is spelled.
QString englishDate()
{
    return qx::core::LanguageUtils::convertDateInLanguage(QDateTime(QDate(2011, 3, 5), QTime(14, 7, 9)), "");
}

// Prints the reason and returns 1, so that a failed check in readOnlyExportChild can leave with
// one return statement. The child's other results are 0 for success and kNoMounts when mounting
// was not possible.
int exportFailure(const QString& what)
{
    std::printf("%s\n", what.toLocal8Bit().constData());
    return 1;
}

// In a mount namespace of its own: an export into a folder of a read-only
// tmpfs fails and leaves the file there as it was.
int readOnlyExportChild(int, char**)
{
    const QString folder = qx::test::scratchRoot() + "/readonly";
    QDir().mkpath(folder);
    // A refused mount is reported as kNoMounts and not as a failure: without the right to mount,
    // nothing has been learned about the export.
    if (::mount("none", folder.toLocal8Bit().constData(), "tmpfs", 0, "size=1m,mode=0755") != 0) {
        std::printf("cannot mount a tmpfs: %s\n", std::strerror(errno));
        return qx::test::kNoMounts;
    }
    // The old export has to be written while the tmpfs still accepts writes, so this comes before
    // the remount.
    const QString path = folder + "/events.txt";
    QFile old(path);
    // "old export" is 10 characters and the newline makes 11, so a short write is caught here as
    // well as a failed open.
    if (!old.open(QIODevice::WriteOnly) || old.write("old export\n") != 11)
        return exportFailure("cannot write the old export");
    // Closing flushes the bytes, and it has to come before the remount: Linux refuses to make a
    // file system read-only while a file on it is open for writing.
    old.close();
    // MS_REMOUNT changes the flags of the tmpfs already mounted, so events.txt stays in it. A
    // fresh mount would hide the file.
    if (::mount("none", folder.toLocal8Bit().constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        std::printf("cannot remount read-only: %s\n", std::strerror(errno));
        return qx::test::kNoMounts;
    }
    EventLoggerModel model;
    model.add(logLine(0, 1, "Not backed up", "/home/u/a.txt"));
    if (model.writeTofile(path))
        return exportFailure("the export answered true on a read-only file system");
    // An answer of false is not enough: a writer that truncated or replaced the target before
    // failing would have lost the earlier export.
    if (fileBytes(path) != "old export\n")
        return exportFailure("the old export changed: " + QString::fromUtf8(fileBytes(path)));
    // Hidden files are listed too, so a temporary file whose name starts with a dot would also be
    // noticed.
    if (QDir(folder).entryList(QDir::Files | QDir::Hidden) != QStringList{"events.txt"})
        return exportFailure("files were left behind");
    std::printf("ok\n");
    return 0;
}

} // namespace

// exportIntoAReadOnlyFolderFails passes this name as a string, so the compiler will not notice if
// only one of the two is renamed.
QX_TEST_CHILD(ReadOnlyExportChild, readOnlyExportChild)

class EventLoggerModelTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void lineTextsAndPictures_data();
    void lineTextsAndPictures();
    void aNewLineIsDatedNow();
    void underTheModelTesterWithAView();
    void columnsHeadersAndRoles();
    void newestFirstWithALoweredCap();
    void theNewestItemLinesAndEveryOtherLine_data();
    void theNewestItemLinesAndEveryOtherLine();
    void exportOfAnEmptyModel();
    void exportWritesEveryLineNewestFirst();
    void exportWritesEachLinesOwnDate();
    void exportEscapesSeparatorsInsideFields();
    void exportIntoAReadOnlyFolderFails();
};

// Qt Test calls this before each test function, and again for each data row, so no row inherits
// state that an earlier one left in the fake engine.
void EventLoggerModelTest::init()
{
    qx::fake::reset();
}

void EventLoggerModelTest::lineTextsAndPictures_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("levelText");
    QTest::addColumn<QString>("kindText");
    QTest::addColumn<QString>("picture");
    QTest::newRow("error, online") << 0 << 0 << "T(QT_BACKUP_BCKP_EVENTLOGGER_LEVEL)"
                                   << "T(QT_BACKUP_BCKP_EVENTLOGGER_ONLINE_TYPE)" << ":res/images/icon_error.png";
    QTest::newRow("warning, local") << 1 << 1 << "T(QT_BACKUP_BCKP_EVENTLOGGER_WARNING_LEVEL)"
                                    << "T(QT_BACKUP_BCKP_EVENTLOGGER_LOCAL_TYPE)" << ":res/images/icon_warning.png";
    QTest::newRow("info, system") << 2 << 2 << "T(QT_BACKUP_BCKP_EVENTLOGGER_INFO_LEVEL)"
                                  << "T(QT_BACKUP_BCKP_EVENTLOGGER_SYSTEM_TYPE)" << ":res/images/icon_info.png";
    // Values past the three named cases. The level falls back to the info text and picture, while
    // the kind has no fallback and gives an empty text. exportWritesEveryLineNewestFirst exports
    // the same pair.
    QTest::newRow("level 7, kind 5") << 7 << 5 << "T(QT_BACKUP_BCKP_EVENTLOGGER_INFO_LEVEL)" << ""
                                     << ":res/images/icon_info.png";
}

void EventLoggerModelTest::lineTextsAndPictures()
{
    QFETCH(int, level);
    QFETCH(int, kind);
    QFETCH(QString, levelText);
    QFETCH(QString, kindText);
    QFETCH(QString, picture);
    const auto line = logLine(level, kind, "m", "d");
    QCOMPARE(line->level(), levelText);
    QCOMPARE(line->type(), kindText);
    QCOMPARE(line->levelIcon(), picture);
    // The picture is one the program carries.
    const QImage image(line->levelIcon());
    // QImage gives a null image, without any error, when a resource path does not exist, so
    // comparing the path alone would not show that the picture is missing.
    QVERIFY2(!image.isNull(), qPrintable(picture));
    QCOMPARE(image.size(), QSize(16, 16));
}

void EventLoggerModelTest::aNewLineIsDatedNow()
{
    // Taken before the constructor runs, while the upper bound is read after it. The date must lie
    // between the two, however long construction takes.
    const QDateTime before = QDateTime::currentDateTime();
    const EventLoggerItemModel line(EventLoggerItemModel::WARNING_LEVEL, EventLoggerItemModel::SYSTEM_TYPE, "m", "d");
    QVERIFY(line.dateTime() >= before && line.dateTime() <= QDateTime::currentDateTime());
    QCOMPARE(line.getLevel(), EventLoggerItemModel::WARNING_LEVEL);
    QCOMPARE(line.getType(), EventLoggerItemModel::SYSTEM_TYPE);
    QCOMPARE(line.message(), QString("m"));
    QCOMPARE(line.data(), QString("d"));
    // The constructor without arguments leaves the date null. Only the one taking level, kind and
    // texts stamps the current time, so a line built through setters needs setDateTime().
    QVERIFY(EventLoggerItemModel().dateTime().isNull());
}

void EventLoggerModelTest::underTheModelTesterWithAView()
{
    EventLoggerModel model;
    // The tester listens to the model's signals and checks its consistency around each change, so
    // it has to be attached before the first row goes in. In this mode a violation counts as a
    // test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTableView view;
    view.setModel(&model);
    view.resize(600, 200);
    view.show();
    // With a cap of 10, the first ten adds below just insert and each of the other ten also pushes
    // out the oldest row. Messages 19 down to 10 remain.
    model.setMaxRowsForTesting(10);
    for (int i = 0; i < 20; ++i)
        model.add(logLine(i % 3, i % 3, QString("message %1").arg(i), QString("/data/%1").arg(i)));
    // Row 3 is "message 16", and taking it out leaves 9 rows. The replacement swaps the newest row
    // and keeps 9, and the last add brings the table back to exactly 10.
    model.remove(3);
    model.replace(logLine(0, 1, "replaced", "x"));
    model.add(logLine(1, 2, "capped", "y"));
    QCOMPARE(model.rowCount(), 10);
    // Lets the view work through its pending layout and painting against the changed rows before
    // the model is emptied.
    QCoreApplication::processEvents();
    model.clear();
    QCOMPARE(model.rowCount(), 0);
}

void EventLoggerModelTest::columnsHeadersAndRoles()
{
    EventLoggerModel model;
    model.add(logLine(0, 1, "Not backed up", "/home/u/a.txt"));
    QCOMPARE(model.columnCount(), 5);
    const QStringList headers = {"LEVEL", "MESSAGE", "DATA", "DATE_EVENT", "TYPE"};
    for (int section = 0; section < 5; ++section) {
        QCOMPARE(model.headerData(section, Qt::Horizontal).toString(),
                 "T(QT_BACKUP_BCKP_EVENTLOGGER_HEADER_" + headers.at(section) + ")");
        // Headers exist for the horizontal display role alone. Row headers and other roles must
        // give an invalid QVariant, which a view takes as nothing to show.
        QVERIFY(!model.headerData(section, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(section, Qt::Horizontal, Qt::ToolTipRole).isValid());
    }
    // Section 5 is one past the last of the five columns.
    QVERIFY(!model.headerData(5, Qt::Horizontal).isValid());

    const QStringList shown = {"T(QT_BACKUP_BCKP_EVENTLOGGER_LEVEL)", "Not backed up", "/home/u/a.txt",
                               englishDate(), "T(QT_BACKUP_BCKP_EVENTLOGGER_LOCAL_TYPE)"};
    for (int column = 0; column < 5; ++column) {
        const QModelIndex index = model.index(0, column);
        QCOMPARE(model.data(index).toString(), shown.at(column));
        // 33 is Qt::AlignLeft (1) plus Qt::AlignTop (32), and it is the same in all five columns.
        QCOMPARE(model.data(index, Qt::TextAlignmentRole).toInt(), 33);
        // The model hands out no picture through the decoration role, although the line itself has
        // one in levelIcon().
        QVERIFY(!model.data(index, Qt::DecorationRole).isValid());
        QVERIFY(!model.data(index, Qt::EditRole).isValid());
    }
    // The table holds one line, so row 1 does not exist. Asking for it must give an invalid value,
    // as an invalid index does.
    QVERIFY(!model.data(model.index(1, 0)).isValid());
    QVERIFY(!model.data(QModelIndex()).isValid());
}

void EventLoggerModelTest::newestFirstWithALoweredCap()
{
    EventLoggerModel model;
    // The default is checked before it is lowered. The lowered cap belongs to this model object,
    // so the other tests start from the default again.
    QCOMPARE(model.maxRows(), 5000000);
    model.setMaxRowsForTesting(3);
    // Four lines against a cap of three: adding "d" drops "a", the oldest, and the rest read from
    // the newest down.
    for (const char* message : {"a", "b", "c", "d"})
        model.add(logLine(2, 1, message, ""));
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.getAt(row)->message();
    QCOMPARE(rows, QStringList({"d", "c", "b"}));
}

void EventLoggerModelTest::theNewestItemLinesAndEveryOtherLine_data()
{
    // Steps: "i<name>" adds an item line, "o<name>" another line, "-<row>"
    // removes a row, "=<name>" replaces the newest row by another line.
    QTest::addColumn<int>("itemLines");
    QTest::addColumn<int>("cap");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("notices");
    // An add puts its line at row 0 whatever its kind, so one text serves as the insert notice
    // throughout the table.
    const QString in = "insert 0-0";
    // The limit of 3 is reached with "c". Adding "d" first removes row 2, which is "a", and then
    // inserts; "e" drops "b" the same way. The removal is announced ahead of the insert, so the
    // limit is not exceeded even for a moment.
    QTest::newRow("items only") << 3 << 100 << QStringList({"ia", "ib", "ic", "id", "ie"})
                                << QStringList({"e", "d", "c"})
                                << QStringList({in, in, in, "remove 2-2", in, "remove 2-2", in});
    // Before "3" goes in, the rows are error, 2, 1, begin, so the oldest item line sits at row 2
    // and not at the end. Adding "4" removes "2", again at row 2. By then 4 and 3 are on top, so
    // "5" removes row 1. The begin and error lines are passed over each time.
    QTest::newRow("a begin and an error before the tail stay")
        << 2 << 100 << QStringList({"obegin", "i1", "i2", "oerror", "i3", "i4", "i5", "oend"})
        << QStringList({"end", "5", "4", "error", "begin"})
        << QStringList({in, in, in, in, "remove 2-2", in, "remove 2-2", in, "remove 1-1", in, in});
    // With three rows at most, "e2" pushes out "b" and "i2" pushes out "e1", both by the outer
    // cap. The rows are then 2, e2, 1 and both limits are full; "i3" removes "1" alone, since one
    // removal makes room under both.
    QTest::newRow("the outer cap takes the oldest line of either kind")
        << 2 << 3 << QStringList({"ob", "oe1", "i1", "oe2", "i2", "i3"}) << QStringList({"3", "2", "e2"})
        << QStringList({in, in, in, "remove 2-2", in, "remove 2-2", in, "remove 2-2", in});
    // After four adds the rows are 2, e, 1, b. "-1" takes out "e", and "=x" swaps the item line
    // "2" for another kind, leaving one item line. So "i3" fits without a removal and "i4" drops
    // "1" at row 2. A count not lowered by the replacement would have dropped "1" already at "i3".
    QTest::newRow("removed and replaced rows of both kinds")
        << 2 << 100 << QStringList({"ob", "i1", "oe", "i2", "-1", "=x", "i3", "i4"})
        << QStringList({"4", "3", "x", "b"})
        << QStringList({in, in, in, in, "remove 1-1", "remove 0-0", in, in, "remove 2-2", in});
}

void EventLoggerModelTest::theNewestItemLinesAndEveryOtherLine()
{
    QFETCH(int, itemLines);
    QFETCH(int, cap);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, notices);
    EventLoggerModel model;
    QCOMPARE(model.itemLines(), 1000);
    // Both limits are set while the model is still empty, so the notices recorded below come from
    // the steps alone.
    model.setItemLinesForTesting(itemLines);
    model.setMaxRowsForTesting(cap);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList seen;
    // The removal is recorded as it is announced and the insert once it is done. The order in the
    // list therefore shows that room is made before the new line enters.
    connect(&model, &EventLoggerModel::rowsAboutToBeRemoved, this,
            [&](const QModelIndex&, int first, int last) { seen << QString("remove %1-%2").arg(first).arg(last); });
    connect(&model, &EventLoggerModel::rowsInserted, this,
            [&](const QModelIndex&, int first, int last) { seen << QString("insert %1-%2").arg(first).arg(last); });
    for (const QString& step : steps) {
        // The first character is the action and the rest its argument: "-1" gives row 1, "oerror"
        // the name "error".
        const QString name = step.mid(1);
        if (step.startsWith('-')) {
            model.remove(name.toInt());
        } else {
            // Steps "o" and "=" both make a line that is not an item line; just "i" sets the flag
            // that counts against itemLines.
            const auto line = logLine(step.startsWith('i') ? 2 : 0, 1, name, "/data/" + name);
            line->setItemLine(step.startsWith('i'));
            if (step.startsWith('='))
                model.replace(line);
            else
                model.add(line);
        }
    }
    QStringList shown, exported;
    for (int row = 0; row < model.rowCount(); ++row) {
        shown << model.getAt(row)->message();
        // getAt() and the message column must agree on which line a row holds, also when removals
        // have taken lines out of the middle.
        QCOMPARE(model.index(row, 1).data().toString(), shown.last());
    }
    QCOMPARE(shown, rows);
    QCOMPARE(seen, notices);
    const QString path = qx::test::scratchRoot() + "/kept.txt";
    QVERIFY(model.writeTofile(path));
    // The fields are level, date, kind, message and data, counted from 0, so the message is field
    // 3. The export has to hold the same lines in the same order as the table.
    for (const QString& line : QString::fromUtf8(fileBytes(path)).split('\n', Qt::SkipEmptyParts))
        exported << line.section('\t', 3, 3);
    QCOMPARE(exported, rows);
}

void EventLoggerModelTest::exportOfAnEmptyModel()
{
    const QString path = qx::test::scratchRoot() + "/empty-export.txt";
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Content is put there first, so that an empty export has to cut the file to nothing and not
    // just leave it alone.
    old.write("earlier content\n");
    old.close();
    EventLoggerModel model;
    QVERIFY(model.writeTofile(path));
    QCOMPARE(fileBytes(path), QByteArray());
    // Second round with no file present: a successful export must create one even when there are
    // no lines to write.
    QFile::remove(path);
    QVERIFY(model.writeTofile(path));
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(fileBytes(path), QByteArray());
}

void EventLoggerModelTest::exportWritesEveryLineNewestFirst()
{
    EventLoggerModel model;
    model.add(logLine(2, 1, "Backup Started", "/home/u"));
    model.add(logLine(1, 2, QString::fromUtf8("Copié"), "/media/KEY"));
    // An unknown kind and empty data still take up their fields, so this line is written with two
    // tabs in a row before "odd" and two after it.
    model.add(logLine(7, 5, "odd", ""));
    const QString path = qx::test::scratchRoot() + "/export.txt";
    QVERIFY(model.writeTofile(path));
    const QString date = englishDate();
    // Each field is followed by a tab, the last one included, so a line ends in a tab and a
    // newline. The line added last comes first.
    const QString expected =
        "T(QT_BACKUP_BCKP_EVENTLOGGER_INFO_LEVEL)\t" + date + "\t\todd\t\t\n" +
        "T(QT_BACKUP_BCKP_EVENTLOGGER_WARNING_LEVEL)\t" + date +
        "\tT(QT_BACKUP_BCKP_EVENTLOGGER_SYSTEM_TYPE)\t" + QString::fromUtf8("Copié") + "\t/media/KEY\t\n" +
        "T(QT_BACKUP_BCKP_EVENTLOGGER_INFO_LEVEL)\t" + date +
        "\tT(QT_BACKUP_BCKP_EVENTLOGGER_LOCAL_TYPE)\tBackup Started\t/home/u\t\n";
    QCOMPARE(QString::fromUtf8(fileBytes(path)), expected);
}

void EventLoggerModelTest::exportWritesEachLinesOwnDate()
{
    // Neighbours a millisecond, a second and a day apart, and a line without
    // a date.
    const QDateTime first(QDate(2011, 3, 5), QTime(14, 7, 9, 100));
    // Any date text carried over from a neighbouring line would show up here. The first date
    // returns at the end, after the line with none, so it has to be worked out again correctly.
    const QList<QDateTime> dates = {first, first.addMSecs(1), first.addSecs(1), first.addDays(1), QDateTime(),
                                    first};
    EventLoggerModel model;
    for (const QDateTime& when : dates)
        model.add(logLine(2, 1, "m", "d", when));
    const QString path = qx::test::scratchRoot() + "/dates.txt";
    QVERIFY(model.writeTofile(path));
    QStringList expected;
    // Walks the dates backwards because the export starts with the newest line. Index 0 is the
    // repeated first date, 1 the missing one, then a day, a second and a millisecond later, and 5
    // is the first again.
    for (int i = dates.size() - 1; i >= 0; --i)
        expected << qx::core::LanguageUtils::convertDateInLanguage(dates.at(i), "");
    QStringList written;
    // The line without a date is not dropped by SkipEmptyParts: its date field is empty, but its
    // other fields are not.
    for (const QString& line : QString::fromUtf8(fileBytes(path)).split('\n', Qt::SkipEmptyParts))
        written << line.section('\t', 1, 1);
    QCOMPARE(written, expected);
    QCOMPARE(expected.at(1), QString());
    // Makes sure the comparison above can tell the dates apart: the texts must differ across a day
    // and across a second. The millisecond neighbours are not required to differ.
    QVERIFY(expected.at(2) != expected.at(3) && expected.at(3) != expected.at(4));
}

void EventLoggerModelTest::exportEscapesSeparatorsInsideFields()
{
    EventLoggerModel model;
    model.add(logLine(0, 1, "line one\nline two", "/home/u/a\tb\\c\r\nfake\tline"));
    const QString path = qx::test::scratchRoot() + "/escaped.txt";
    QVERIFY(model.writeTofile(path));
    const QByteArray bytes = fileBytes(path);
    // The one raw newline left is the end of the line. Each newline inside a field has become a
    // backslash and an "n".
    QCOMPARE(bytes.count('\n'), 1);
    // Five fields, each followed by its tab; a tab inside the data must not add to them, or a
    // reader would split the line in the wrong place.
    QCOMPARE(bytes.count('\t'), 5);
    // The backslash in the data is doubled as well. Otherwise a field holding a real backslash
    // followed by "t" would read the same as an escaped tab.
    QVERIFY2(bytes.endsWith("\tline one\\nline two\t/home/u/a\\tb\\\\c\\r\\nfake\\tline\t\n"), bytes.constData());
}

void EventLoggerModelTest::exportIntoAReadOnlyFolderFails()
{
    const qx::test::ChildOutcome outcome = qx::test::runWithPrivateMounts("ReadOnlyExportChild");
    // A system that does not allow private mounts gives a reason to skip, kept apart from a failed
    // export check.
    if (!outcome.skipReason.isEmpty())
        QSKIP(qPrintable(outcome.skipReason));
    QVERIFY2(outcome.passed, qPrintable(outcome.said));
}

QX_TEST_CLASS(EventLoggerModelTest)

#include "EventLoggerModelTest.moc"
