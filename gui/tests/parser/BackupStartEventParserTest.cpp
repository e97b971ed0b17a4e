// The progress parsers: backup and restore events into the progress model
// and its log (event by event, as the engine writes them), the status table,
// the run's state, the request documents, and the mail-program readers.
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/BackupActionController.h"
#include "core/LanguageUtils.h"
#include "fakeengine/FakeEngine.h"
#include "model/BackupMailerRestoreProgressModel.h"
#include "model/ModelLazyFactory.h"
#include "model/SyncLogModel.h"
#include "model/SyncStartModel.h"
#include "parser/BackupStartEventParser.h"
#include "parser/SyncStartEventParser.h"

#include <QDateTime>
#include <QDomDocument>
#include <QTest>

using qx::core::BackupActionController;
using qx::model::ModelLazyFactory;
using qx::model::SSEP_syncType_t;
using qx::model::SyncStartModel;
using qx::parser::BackupStartEventParser;
using qx::parser::SyncStartEventParser;

namespace {

// The model's signals and the log's lines as texts.
class Recorder {
  public:
    // All connections use context_ as receiver, so they end with the Recorder and no lambda runs
    // on a dead this. The model emits in the test's own thread, so a signal is recorded before the
    // parser call that caused it returns.
    explicit Recorder(SyncStartModel* m)
    {
        // The kind is written as its number, so a maximum of 12 with kind 4 reads "max(12,4)".
        QObject::connect(m, &SyncStartModel::signal_syncMaxItemSetted, &context_,
                         [this](int n, SSEP_syncType_t k) { signals_ << QString("max(%1,%2)").arg(n).arg(int(k)); });
        QObject::connect(m, &SyncStartModel::signal_syncStarted, &context_,
                         [this](int k) { signals_ << QString("started(%1)").arg(k); });
        QObject::connect(m, &SyncStartModel::signal_restoreStarted, &context_,
                         [this](int n) { signals_ << QString("restoreStarted(%1)").arg(n); });
        QObject::connect(m, &SyncStartModel::signal_syncProgressed, &context_, [this](int n, SSEP_syncType_t k) {
            signals_ << QString("progressed(%1,%2)").arg(n).arg(int(k));
        });
        // The fields are status, error type and a further text, so a clean end reads
        // "ended(COMPLETE,0,)" with nothing after the last comma.
        QObject::connect(m, &SyncStartModel::signal_syncEnded, &context_, [this](QString s, int e, QString c) {
            signals_ << QString("ended(%1,%2,%3)").arg(s).arg(e).arg(c);
        });
        QObject::connect(m, &SyncStartModel::signal_preSyncEnded, &context_, [this] { signals_ << "preSyncEnded()"; });
        QObject::connect(m, &SyncStartModel::signal_itemAdded, &context_, [this] { signals_ << "itemAdded()"; });
        // The bool is formatted as a number: false gives "mailerStatus(0)".
        QObject::connect(m, &SyncStartModel::signal_mailerBackupStatus, &context_,
                         [this](bool ok) { signals_ << QString("mailerStatus(%1)").arg(ok); });
    }
    // Reading also empties the list, so a second call returns just what was emitted since the
    // first. Tests use this to compare one phase at a time or to throw away the signals of a setup
    // phase.
    QStringList takeSignals()
    {
        const QStringList result = signals_;
        signals_.clear();
        return result;
    }

  private:
    QObject context_;
    QStringList signals_;
};

// "name|action|error type|error code", newest first.
QStringList logLines()
{
    QStringList lines;
    // The log comes from the factory and not from the model under test, so lines of an earlier
    // test would show up here if init() did not release the factory's models.
    const auto log = ModelLazyFactory::getSyncLogModel();
    for (int row = 0; row < log->rowCount(); ++row) {
        const auto item = log->getAt(row);
        lines << QString("%1|%2|%3|%4")
                     .arg(item->getDiplayName())
                     .arg(item->getActionType())
                     .arg(item->getErrorType())
                     .arg(item->getErrorCode());
    }
    return lines;
}

// Each event element of the text through the parser, with the kind of its
// type.
void parse(const QSharedPointer<SyncStartModel>& model, const QString& events, int kind = -1)
{
    // An XML document takes a single root, so the loose event elements are wrapped in one before
    // they are parsed.
    QDomDocument document;
    // On malformed text the macro marks the test failed and returns from this helper only; the
    // calling test goes on with no event parsed.
    QVERIFY2(document.setContent("<events>" + events + "</events>"), qPrintable(events));
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // A kind of 0 or more is used for all elements of the text; the default of -1 derives it
        // from each element's type attribute, as the controller maps it.
        const qx::core::lastRequestType_t k =
            kind >= 0 ? qx::core::lastRequestType_t(kind)
                      : BackupActionController::mapCallerToRequestType(e.attribute("type"));
        BackupStartEventParser::parseEvent(model, e, k);
    }
}

// Builds one item event. For the uri "/a" the id becomes "HPFS:/A/". The uri and status go in
// unescaped, so they must not contain markup characters.
QString item(const QString& type, const QString& status, const QString& uri)
{
    QString text = "<event type=\"" + type + "\"><id>HPFS:" + uri.toUpper() + "/</id>";
    // A null status leaves the element out, while an empty one writes an empty element. The parser
    // treats the two differently, so pass QString() for "no status" and "" for "empty status".
    if (!status.isNull())
        text += "<status>" + status + "</status>";
    return text + "<uri>" + uri + "</uri></event>";
}

// Returns the root element of the text. The element remains usable after the local document is
// gone, because QDom objects are handles on shared, counted nodes.
QDomElement element(const QString& text)
{
    QDomDocument document;
    // The result is not checked on purpose of the callers: text that does not parse, such as "",
    // leaves the document empty and so yields a null element, which statusReader() uses as its
    // null event.
    document.setContent(text);
    return document.documentElement();
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so rows may not
// rely on each other. A function ending in _data fills the table for the test of the same name.
class BackupStartEventParserTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void statusWords_data();
    void statusWords();
    void backupItems_data();
    void backupItems();
    void restoreItems_data();
    void restoreItems();
    void threeCopyInfo();
    void preparationEndsOnce();
    void runEnds_data();
    void runEnds();
    void aDropEndsOnceAtItsOwnEnd_data();
    void aDropEndsOnceAtItsOwnEnd();
    void fullDiskCountIsTheRuns();
    void noModelNothingHappens();
    void droppedItems_data();
    void droppedItems();
    void idLists_data();
    void idLists();
    void statusReader_data();
    void statusReader();
    void versionIds();
    void mailProgramEvents();
    void mailProgramTextEvents_data();
    void mailProgramTextEvents();
    void mailProgramRestore();

  private:
    // The data row's events parsed after those given: its log lines and its
    // progress steps.
    void parseItems(const QString& before);

    // Made new in init() and dropped in cleanup(), so a test may leave it in the middle of a run.
    QSharedPointer<SyncStartModel> model_;
};

void BackupStartEventParserTest::init()
{
    // The parsers are called through static functions and keep counts from one event to the next,
    // so a new model alone is not a fresh start. Fake engine, edition, factory models and both
    // parsers are reset before the model is created.
    qx::fake::reset();
    edition::makeTest();
    ModelLazyFactory::release();
    // Without this a full-disk count or the numbering of copy_info events could carry over, and
    // threeCopyInfo(), for example, could no longer count on starting at restoreStarted(0).
    BackupStartEventParser::resetForTesting();
    SyncStartEventParser::resetForTesting();
    model_.reset(new SyncStartModel);
}

void BackupStartEventParserTest::cleanup()
{
    model_.reset();
    ModelLazyFactory::release();
}

void BackupStartEventParserTest::statusWords_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("action");
    // The match is exact: lower case, a leading blank and the empty text all give -1. The five
    // words about copying that have an action share action 1, even the failed ones; what tells
    // them apart is the error set on the log line, checked in restoreItems().
    const struct {
        const char* status;
        int action;
    } rows[] = {{"BACKINGUP", 256},
                {"BACKEDUP", 257},
                {"UPDATED", 258},
                {"UPDATING", 259},
                {"DELETING", 260},
                {"DELETED", 261},
                {"MOVING", 262},
                {"MOVED", 263},
                {"COPIED", 1},
                {"FILE_NOT_FOUND", 1},
                {"NOT_COPIED", 1},
                {"NOT_COPIED_WRITE_ERROR", 1},
                {"NOT_COPIED_FULL", 1},
                {"ERROR_DISK_FULL", 265},
                {"ERROR", 264},
                {"ERROR_HASH_EXCEEDED", 272},
                {"NOP", -1},
                {"FOLDER_NOP", -1},
                {"COPYING", -1},
                {"ERROR_HASH", -1},
                {"backedup", -1},
                {" BACKEDUP", -1},
                {"", -1}};
    // For the empty status the first character is the terminating zero, so the row gets the name
    // "empty" instead of a blank one.
    for (const auto& row : rows)
        QTest::newRow(*row.status ? row.status : "empty") << QString::fromLatin1(row.status) << row.action;
}

void BackupStartEventParserTest::statusWords()
{
    QFETCH(QString, status);
    QFETCH(int, action);
    QCOMPARE(BackupStartEventParser::getActionFromItemBackupStatus(status), action);
}

void BackupStartEventParserTest::backupItems_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("progress");
    const QString a = "/home/user/a.txt";
    const QString b = "/home/user/b.txt";
    // The second event has the same name as the newest line, so it replaces that line (256 becomes
    // 257). The progress signal is sent twice, but its count stays at 1.
    QTest::newRow("backing up then backed up: one line, one step")
        << item("sync_item", "BACKINGUP", a) + item("sync_item", "BACKEDUP", a) << QStringList({a + "|257|0|0"})
        << QStringList({"progressed(1,4)", "progressed(1,4)"});
    // Action -1 keeps the item out of the log, yet it still counts as handled: the second name
    // moves the count from 1 to 2.
    QTest::newRow("a status outside the table: no line, one step")
        << item("sync_item", "NOP", a) + item("sync_item", "FILTERED", b) << QStringList()
        << QStringList({"progressed(1,4)", "progressed(2,4)"});
    // A missing status gives action 0, which is logged, unlike the -1 of an unknown or empty
    // status, which is not.
    QTest::newRow("no status: a line with action 0") << item("sync_item", QString(), a)
                                                     << QStringList({a + "|0|0|0"}) << QStringList({"progressed(1,4)"});
    QTest::newRow("an empty status: no line") << item("sync_item", "", a) << QStringList()
                                              << QStringList({"progressed(1,4)"});
    // With more than one uri none is chosen and the line is called "NoName". That differs from the
    // name before it, so it is a new line and step 2.
    QTest::newRow("two uris: no name")
        << item("sync_item", "BACKEDUP", a) +
               "<event type=\"sync_item\"><status>BACKEDUP</status><uri>/x</uri><uri>/y</uri></event>"
        << QStringList({"NoName|257|0|0", a + "|257|0|0"}) << QStringList({"progressed(1,4)", "progressed(2,4)"});
    // Two statuses count as none, so the action is 0 and the ERROR among them sets no error.
    QTest::newRow("two statuses: no action")
        << "<event type=\"sync_item\"><status>BACKEDUP</status><status>ERROR</status><uri>/x</uri></event>"
        << QStringList({"/x|0|0|0"}) << QStringList({"progressed(1,4)"});
    // The two elements are looked up at any depth below the event, not just among its direct
    // children.
    QTest::newRow("status and uri deeper down")
        << "<event type=\"sync_item\"><item><status>UPDATED</status><uri>/x</uri></item></event>"
        << QStringList({"/x|258|0|0"}) << QStringList({"progressed(1,4)"});
    // Three error words, three error numbers: ERROR gives 770, ERROR_HASH_EXCEEDED 776 and
    // ERROR_DISK_FULL 769, each as both type and code. Failed items advance the progress like the
    // others.
    QTest::newRow("errors") << item("sync_item", "ERROR", a) + item("sync_item", "ERROR_HASH_EXCEEDED", b) +
                                   item("sync_item", "ERROR_DISK_FULL", "/c")
                            << QStringList({"/c|265|769|769", b + "|272|776|776", a + "|264|770|770"})
                            << QStringList({"progressed(1,4)", "progressed(2,4)", "progressed(3,4)"});
    // Only the newest name is compared. In the order a, b, a the third event meets b, so it adds a
    // line and makes step 3 although a was logged before.
    QTest::newRow("a name seen before, not just before: a new line")
        << item("sync_item", "BACKEDUP", a) + item("sync_item", "BACKEDUP", b) + item("sync_item", "UPDATED", a)
        << QStringList({a + "|258|0|0", b + "|257|0|0", a + "|257|0|0"})
        << QStringList({"progressed(1,4)", "progressed(2,4)", "progressed(3,4)"});
}

void BackupStartEventParserTest::backupItems()
{
    // The items of a backup are parsed inside a started run; the signals of this opening event are
    // dropped by parseItems().
    parseItems("<event type=\"presync_begin\"/>");
}

void BackupStartEventParserTest::parseItems(const QString& before)
{
    // QFETCH reads the current data row by column name, so it works from this shared helper as
    // long as both tables keep the columns events, lines and progress.
    QFETCH(QString, events);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, progress);
    Recorder recorder(model_.data());
    if (!before.isEmpty())
        parse(model_, before);
    // Drops what the opening events emitted, so that only the row's own events are compared.
    recorder.takeSignals();
    parse(model_, events);
    QStringList steps;
    // Other signals, such as those for maximum or end, are left out so that the rows describe
    // progress alone.
    for (const QString& s : recorder.takeSignals())
        if (s.startsWith("progressed"))
            steps << s;
    QCOMPARE(logLines(), lines);
    QCOMPARE(steps, progress);
}

void BackupStartEventParserTest::restoreItems_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("progress");
    const QString a = "/home/user/Restored/a.txt";
    // COPYING maps to -1 and leaves neither line nor step here, unlike BACKINGUP in a backup,
    // which gives both. Only COPIED produces the line and the step.
    QTest::newRow("copying then copied: one line, one step")
        << item("fs_event", "COPYING", a) + item("fs_event", "COPIED", a) << QStringList({a + "|1|0|0"})
        << QStringList({"progressed(1,4)"});
    // FOLDER_NOP has no action and so no line, but the folder counts as done.
    QTest::newRow("a folder in place: no line, one step") << item("fs_event", "FOLDER_NOP", "/r/Documents")
                                                          << QStringList() << QStringList({"progressed(1,4)"});
    // The action is still 1, as for a copied file; the failure shows only in the error 769. A file
    // that was not copied does not advance a restore.
    QTest::newRow("not copied, device full: a red line, no step")
        << item("fs_event", "NOT_COPIED_FULL", a) << QStringList({a + "|1|769|769"}) << QStringList();
    // The three other failure words share error 770, so the log does not tell a missing file from
    // a write error.
    QTest::newRow("not copied") << item("fs_event", "FILE_NOT_FOUND", a) + item("fs_event", "NOT_COPIED", "/b") +
                                       item("fs_event", "NOT_COPIED_WRITE_ERROR", "/c")
                                << QStringList({"/c|1|770|770", "/b|1|770|770", a + "|1|770|770"}) << QStringList();
    // The repeated name replaces its line. The signal is sent again, but with the count still at
    // 1.
    QTest::newRow("copied again under the same name: replaced, no new step")
        << item("fs_event", "COPIED", a) + item("fs_event", "COPIED", a) << QStringList({a + "|1|0|0"})
        << QStringList({"progressed(1,4)", "progressed(1,4)"});
    // The backup's error words carry no error in a restore.
    QTest::newRow("a backup error word") << item("fs_event", "ERROR", a) << QStringList({a + "|264|0|0"})
                                         << QStringList();
}

void BackupStartEventParserTest::restoreItems()
{
    // Restore items need no opening event before them: they are logged and counted from the first
    // one on.
    parseItems(QString());
}

void BackupStartEventParserTest::threeCopyInfo()
{
    Recorder recorder(model_.data());
    const QString info = "<event type=\"copy_info\"><count>%1</count></event>";
    // Each single count announces a phase and then its maximum: 12 gives restoreStarted(0) and
    // max(12,4), 40 gives phase 1 and 75 phase 2. In between, copy_begin ends the preparation. The
    // last event holds two counts and emits nothing.
    parse(model_, "<event type=\"copy_prepare\"/>" + info.arg(12) + "<event type=\"copy_begin\"/>" + info.arg(40) +
                      info.arg(75) + "<event type=\"copy_info\"><count>1</count><count>2</count></event>");
    QCOMPARE(recorder.takeSignals(),
             QStringList({"restoreStarted(0)", "max(12,4)", "preSyncEnded()", "restoreStarted(1)", "max(40,4)",
                          "restoreStarted(2)", "max(75,4)"}));
    // The next restore numbers its counts from 0 again.
    parse(model_, "<event type=\"copy_end\"><status>COMPLETE</status></event>" + info.arg(3));
    // The end of the restore resets the numbering by itself; no copy_prepare is needed before the
    // next count.
    QCOMPARE(recorder.takeSignals(), QStringList({"ended(COMPLETE,0,)", "restoreStarted(0)", "max(3,4)"}));
}

void BackupStartEventParserTest::preparationEndsOnce()
{
    Recorder recorder(model_.data());
    parse(model_, "<event type=\"presync_begin\"/><event type=\"presync_info\"><count>3</count></event>"
                  "<event type=\"presync_info\"><count>9</count></event><event type=\"presync_end\"/>"
                  "<event type=\"presync_info\"><count>x</count></event><event type=\"presync_end\"/>");
    // The maximum appears once for each presync_end, with the latest count before it: 9 replaces
    // 3, which never shows, and "x" is no number and so becomes 0. Only the first presync_end
    // reports the end of the preparation.
    QCOMPARE(recorder.takeSignals(), QStringList({"started(4)", "max(9,4)", "preSyncEnded()", "max(0,4)"}));
    // The end of the preparation is not the end of the run, so the model must still count as
    // running.
    QVERIFY(model_->isSynching());
}

void BackupStartEventParserTest::runEnds_data()
{
    QTest::addColumn<bool>("vault");
    QTest::addColumn<QString>("events");
    QTest::addColumn<QStringList>("ends");
    const QString begin = "<event type=\"presync_begin\"/><event type=\"sync_begin\"/>";
    const QString end = "<event type=\"sync_end\"><status>%1</status></event>";
    QTest::newRow("one run") << false << begin + end.arg("COMPLETE") << QStringList({"ended(COMPLETE,0,)"});
    // After the first sync_end the run is closed, so outside the vault edition a further one emits
    // nothing and INTERRUPTED never reaches the model.
    QTest::newRow("a second end is no end") << false << begin + end.arg("COMPLETE") + end.arg("INTERRUPTED")
                                            << QStringList({"ended(COMPLETE,0,)"});
    // With the counter at 0, a run's beginning ends the model again with
    // the last status (as designed; live backup runs follow each other).
    QTest::newRow("a beginning after the end") << false << begin + end.arg("INTERRUPTED") + "<event type=\"sync_begin\"/>"
                                               << QStringList({"ended(INTERRUPTED,0,)", "ended(INTERRUPTED,0,)"});
    // Kind 74 closes the run as sync_end would, but it brings no status, hence the empty first
    // field.
    QTest::newRow("a mail program's end counts as a run's end") << false << begin + "<event type=\"x\"/>"
                                                                << QStringList({"ended(,0,)"});
    // In the vault edition each sync_end reaches the model with its own status, even with no new
    // run begun in between.
    QTest::newRow("vault: every end ends") << true << begin + end.arg("COMPLETE") + end.arg("INTERRUPTED")
                                           << QStringList({"ended(COMPLETE,0,)", "ended(INTERRUPTED,0,)"});
}

void BackupStartEventParserTest::runEnds()
{
    QFETCH(bool, vault);
    QFETCH(QString, events);
    QFETCH(QStringList, ends);
    // The edition decides whether a second end counts, so it must be set before the first event is
    // parsed.
    edition::makeTest()->vault = vault;
    Recorder recorder(model_.data());
    // "x" stands for kind 74, which no engine event has.
    QDomDocument document;
    QVERIFY(document.setContent("<events>" + events + "</events>"));
    // The loop is written out here rather than left to parse(), because a single element among the
    // others needs a kind that its type attribute cannot give.
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString type = e.attribute("type");
        BackupStartEventParser::parseEvent(model_, e,
                                           type == "x" ? qx::core::lastRequestType_t(74)
                                                       : BackupActionController::mapCallerToRequestType(type));
    }
    QStringList seen;
    for (const QString& s : recorder.takeSignals())
        if (s.startsWith("ended"))
            seen << s;
    QCOMPARE(seen, ends);
}

void BackupStartEventParserTest::aDropEndsOnceAtItsOwnEnd_data()
{
    QTest::addColumn<bool>("vault");
    QTest::newRow("the vault edition") << true;
    QTest::newRow("another edition") << false;
}

// A drop into the vault has no preparation: each ends at its own
// "sync_end", never at a "sync_begin", with the error types of its items.
void BackupStartEventParserTest::aDropEndsOnceAtItsOwnEnd()
{
    // Both editions run against the same expected list: how a drop ends must not depend on the
    // edition.
    QFETCH(bool, vault);
    edition::makeTest()->vault = vault;
    Recorder recorder(model_.data());
    const QString end = "<event type=\"sync_end\"><status>%1</status></event>";
    // Collected over three runs on the same model, so that anything left over from one run would
    // show in the next.
    QStringList ends;
    for (const QString& run :
         {"<event type=\"sync_begin\"/>" + item("sync_item", "BACKINGUP", "/a") + item("sync_item", "BACKEDUP", "/a") +
              end.arg("COMPLETE"),
          "<event type=\"sync_begin\"/>" + item("sync_item", "BACKINGUP", "/b") +
              item("sync_item", "ERROR_DISK_FULL", "/b") + end.arg("INTERRUPTED"),
          "<event type=\"sync_begin\"/>" + item("sync_item", "ERROR", "/c") + end.arg("COMPLETE")}) {
        // Must come before the events of each run. A drop sends no presync_begin, and a bare
        // sync_begin after a finished run would end the model a second time outside the vault, as
        // runEnds() shows.
        BackupStartEventParser::beginDropRun(model_);
        parse(model_, run);
        for (const QString& s : recorder.takeSignals())
            if (s.startsWith("ended"))
                ends << s;
    }
    // One end for each run, with the error of that run alone: the first has 0, the full disk gives
    // 769, and the third has 770 and not the 769 before it. The last field is "1" for the run with
    // one full-disk item and empty for the others.
    QCOMPARE(ends, QStringList({"ended(COMPLETE,0,)", "ended(INTERRUPTED,769,1)", "ended(COMPLETE,770,)"}));
}

void BackupStartEventParserTest::fullDiskCountIsTheRuns()
{
    const QString full = item("sync_item", "ERROR_DISK_FULL", "/a") + item("sync_item", "ERROR_DISK_FULL", "/b");
    // The two items have different names and each adds 1 to the count.
    parse(model_, "<event type=\"presync_begin\"/>" + full);
    QCOMPARE(BackupStartEventParser::getNumItemNotBackuped(), 2);
    // A new run counts from 0.
    parse(model_, "<event type=\"sync_end\"/><event type=\"presync_begin\"/>" + item("sync_item", "ERROR_DISK_FULL", "/c"));
    QCOMPARE(BackupStartEventParser::getNumItemNotBackuped(), 1);
    // So does a restore, whose full-disk items count too.
    parse(model_, "<event type=\"copy_begin\"/>" + item("fs_event", "NOT_COPIED_FULL", "/d") +
                      item("fs_event", "NOT_COPIED_FULL", "/e") + item("fs_event", "NOT_COPIED", "/f"));
    // Two and not three: copy_begin dropped the 1 of the backup, and the plain NOT_COPIED of "/f"
    // is no full-disk failure.
    QCOMPARE(BackupStartEventParser::getNumItemNotBackuped(), 2);
}

void BackupStartEventParserTest::noModelNothingHappens()
{
    // A null model must make each event a no-op, including the parts that do not belong to the
    // model: no log line is added and the full-disk item is not counted.
    const QSharedPointer<SyncStartModel> none;
    parse(none, "<event type=\"presync_begin\"/>" + item("sync_item", "ERROR_DISK_FULL", "/a") +
                    "<event type=\"copy_info\"><count>3</count></event>" + item("fs_event", "COPIED", "/b") +
                    "<event type=\"copy_end\"><status>COMPLETE</status></event>");
    QCOMPARE(ModelLazyFactory::getSyncLogModel()->rowCount(), 0);
    QCOMPARE(BackupStartEventParser::getNumItemNotBackuped(), 0);
    // Nothing is compared here; the check is that the call returns with a null model.
    BackupStartEventParser::parseRestoreMailerEvent(QSharedPointer<qx::model::BackupMailerRestoreProgressModel>(),
                                                    element("<event><sync status=\"x\"/></event>"),
                                                    qx::core::lastRequestType_t(79));
}

void BackupStartEventParserTest::droppedItems_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QStringList>("values");
    // The same visible name in two forms: é as one character here, and e followed by a combining
    // accent below. They can be two different files on disk, so neither may be normalised into the
    // other.
    const QString nfc = QString::fromUtf8("/home/user/caf\xc3\xa9.txt");
    const QString nfd = QString::fromUtf8("/home/user/cafe\xcc\x81.txt");
    QTest::newRow("empty list") << QList<QUrl>() << QStringList();
    QTest::newRow("composed and decomposed names as they are")
        << QList<QUrl>({QUrl::fromLocalFile(nfc), QUrl::fromLocalFile(nfd)}) << QStringList({nfc, nfd});
    // The byte E9 alone is not valid UTF-8, so a decoded path could not lead back to the file. The
    // value stays a URL with the byte percent-encoded.
    QTest::newRow("a name of byte 0xE9 (not UTF-8)")
        << QList<QUrl>({QUrl::fromEncoded("file:///home/user/caf%E9.txt")})
        << QStringList({"file:///home/user/caf%E9.txt"});
    // The slash is cut from a folder's path, but not from "/", which would leave an empty path.
    QTest::newRow("a folder's trailing slash") << QList<QUrl>({QUrl::fromLocalFile("/home/user/Photos/")})
                                               << QStringList({"/home/user/Photos"});
    QTest::newRow("the root keeps its slash") << QList<QUrl>({QUrl::fromLocalFile("/")}) << QStringList({"/"});
    QTest::newRow("spaces, percent and markup")
        << QList<QUrl>({QUrl::fromLocalFile("/home/user/a b/100% <&>.txt")})
        << QStringList({"/home/user/a b/100% <&>.txt"});
    // In these cases the URL is written instead of the path, so the line break and the final blank
    // appear as %0A and %20 and survive as ordinary characters.
    QTest::newRow("a control character or a final blank: the URL")
        << QList<QUrl>({QUrl::fromLocalFile("/home/user/line\nbreak"), QUrl::fromLocalFile("/home/user/blank ")})
        << QStringList({"file:///home/user/line%0Abreak", "file:///home/user/blank%20"});
    // Left out are other schemes, a file URL with a foreign host, one without a path and the empty
    // URL. They vanish without a placeholder, so the result can be shorter than the input.
    QTest::newRow("not local files are left out")
        << QList<QUrl>({QUrl("http://example.com/a.txt"), QUrl("file://server/share/a.txt"), QUrl("file:"),
                        QUrl("mailto:user@example.com"), QUrl::fromLocalFile("/home/user/kept.txt"), QUrl()})
        << QStringList({"/home/user/kept.txt"});
    // The host "localhost" means this machine, so unlike "server" above it is kept and only the
    // path is written.
    QTest::newRow("localhost") << QList<QUrl>({QUrl("file://localhost/home/user/a.txt")})
                               << QStringList({"/home/user/a.txt"});
}

void BackupStartEventParserTest::droppedItems()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QStringList, values);
    const QString text = BackupStartEventParser::serializeDroppedItems(urls);
    // The text is parsed back rather than compared, so the rows hold plain values and the escaping
    // of "<&>" is checked by the round trip.
    QDomDocument document;
    QVERIFY2(document.setContent(text), qPrintable(text));
    QCOMPARE(document.documentElement().tagName(), QString("dropped_uris"));
    QStringList read;
    for (QDomElement uri = document.documentElement().firstChildElement(); !uri.isNull();
         uri = uri.nextSiblingElement()) {
        QCOMPARE(uri.tagName(), QString("uri"));
        read << uri.text();
    }
    QCOMPARE(read, values);
    // The request must begin with its root element, without an XML declaration.
    QVERIFY(!text.startsWith("<?xml"));
    if (values.isEmpty())
        QCOMPARE(text, QString("<dropped_uris/>\n"));
}

void BackupStartEventParserTest::idLists_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("two ids") << QStringList({"SPFS:/A/", "SPFS:/B/"}) << "children"
                             << "<children><id>SPFS:/A/</id><id>SPFS:/B/</id></children>";
    // The ids are escaped when written, quotes included: "R&D" becomes "R&amp;D". The text is
    // compared exactly, so a change in the escaping or any added blank fails here.
    QTest::newRow("escaped") << QStringList({"SPFS:/R&D/<new> \"x\"/"}) << "items"
                             << "<items><id>SPFS:/R&amp;D/&lt;new&gt; &quot;x&quot;/</id></items>";
    // An empty list is written as an opening and a closing tag, not as the short form that an
    // empty drop list has.
    QTest::newRow("empty") << QStringList() << "children" << "<children></children>";
}

void BackupStartEventParserTest::idLists()
{
    QFETCH(QStringList, ids);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QCOMPARE(BackupStartEventParser::serializeReadItemRequest(ids, name), text);
}

void BackupStartEventParserTest::statusReader_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("status");
    // The id is unescaped when the event is read and escaped again when the list is written, so
    // "A&amp;B" comes out as it went in.
    QTest::newRow("both") << "<event type=\"sync_item\"><id>HPFS:/A&amp;B/</id><status>UPDATED</status></event>"
                          << "<children><id>HPFS:/A&amp;B/</id></children>" << "UPDATED";
    // An event without a status sets the output argument to the empty text.
    QTest::newRow("no status") << "<event type=\"sync_item\"><id>HPFS:/A/</id></event>"
                               << "<children><id>HPFS:/A/</id></children>" << "";
    // A null event still yields one empty id, and it leaves the output argument alone, so a caller
    // has to give that variable a value beforehand.
    QTest::newRow("null event") << "" << "<children><id></id></children>" << "untouched";
}

void BackupStartEventParserTest::statusReader()
{
    QFETCH(QString, event);
    QFETCH(QString, list);
    QFETCH(QString, status);
    // A start value that no row's event contains, to tell "set to empty" from "not set".
    QString read = "untouched";
    QCOMPARE(BackupStartEventParser::serializeReadItemRequestAndGetStatus(element(event), read), list);
    QCOMPARE(read, status);
}

void BackupStartEventParserTest::versionIds()
{
    // The ids come from all child nodes of the versions element, not just its elements. The text
    // between the two therefore adds an empty id, and the list has three entries.
    QCOMPARE(BackupStartEventParser::extractVersionnedId(
                 element("<answer><item><versions><v>SPFS:/A/1</v>text<v>SPFS:/A/2</v></versions></item></answer>")),
             QString("<children><id>SPFS:/A/1</id><id></id><id>SPFS:/A/2</id></children>"));
    // Without versions, and with a null element below, the list is empty and no blank id is
    // written.
    QCOMPARE(BackupStartEventParser::extractVersionnedId(element("<answer/>")), QString("<children></children>"));
    QCOMPARE(BackupStartEventParser::extractVersionnedId(QDomElement()), QString("<children></children>"));
}

void BackupStartEventParserTest::mailProgramEvents()
{
    Recorder recorder(model_.data());
    const auto at = [](int kind) { return qx::core::lastRequestType_t(kind); };
    // The code 65537 is 65536 + 1 and is logged as action 1. The error element sets only the error
    // code 7; the error type stays 0.
    BackupStartEventParser::parseEvent(
        model_, element("<event><log><action code=\"65537\"><item><itemtype>ITEM_FOLDER</itemtype><name>Inbox</name>"
                        "</item></action><error code=\"7\"/></log></event>"),
        at(75));
    // An item with code 16 adds no line and emits no itemAdded(), which is why two items are
    // expected below and not three.
    BackupStartEventParser::parseEvent(
        model_, element("<event><log><action code=\"16\"><item><itemtype>ITEM_MAIL</itemtype></item></action></log>"
                        "</event>"),
        at(75));
    BackupStartEventParser::parseEvent(
        model_, element("<event><log><action code=\"2\"><item><itemtype>ITEM_MAIL</itemtype><subject>Hello</subject>"
                        "</item></action></log></event>"),
        at(75));
    // A folder is named by its name and a mail by its subject, each after the label of its kind.
    QCOMPARE(logLines(), QStringList({"T(QT_ITEM_MAIL) : Hello|2|0|0", "T(QT_ITEM_FOLDER) : Inbox|1|0|7"}));
    BackupStartEventParser::parseEvent(model_, element("<event><progress max=\"20\"/></event>"), at(76));
    // A second maximum replaces the first, 30 for 20, but the preparation is reported as ended
    // only after the first.
    BackupStartEventParser::parseEvent(model_, element("<event><progress max=\"30\"/></event>"), at(76));
    // The event counts as one step whatever its increment says: 5 gives progressed(1,1), and the
    // model's mailer progress is 1.
    BackupStartEventParser::parseEvent(model_, element("<event><progress increment=\"5\"/></event>"), at(76));
    BackupStartEventParser::parseEvent(
        model_, element("<event><as_xml><mailsync><status>error</status></mailsync></as_xml></event>"), at(81));
    // Without a status inside there is nothing to report, so only the event before it gives a
    // mailerStatus.
    BackupStartEventParser::parseEvent(model_, element("<event><as_xml/></event>"), at(81));
    QCOMPARE(recorder.takeSignals(),
             QStringList({"itemAdded()", "itemAdded()", "max(20,1)", "preSyncEnded()", "max(30,1)",
                          "progressed(1,1)", "mailerStatus(0)"}));
    QCOMPARE(model_->getMailerProgress(), 1);
    // A note is named by its date, in the English form.
    QCOMPARE(BackupStartEventParser::getItemDescription(element("<item><datemodif>0</datemodif></item>"), 32),
             "T(QT_ITEM_NOTE) : " +
                 qx::core::LanguageUtils::convertDateInLanguage(QDateTime::fromSecsSinceEpoch(0), "EN"));
}

void BackupStartEventParserTest::mailProgramTextEvents_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<QStringList>("lines");
    // The digits of the maximum are read and the characters between them dropped, so "1x2y5z0" is
    // 1250. The progress value is passed on as it is, 3, not added up. The closing sync element
    // has no action and ends the run.
    QTest::newRow("start, maximum, steps, end")
        << QStringList({"<sync action=\"start\" mailer=\"true\" files=\"true\"/>",
                        "<progress type=\"mailer\" max=\"1x2y5z0\"/>", "<progress value=\"3\"/>", "<sync/>"})
        << QStringList({"started(5)", "max(1250,1)", "progressed(3,1)", "ended(,0,)"}) << QStringList();
    // An end with nothing announced before it carries the status "notSync", where the row above
    // has an empty one. A start without the mailer and files attributes gives 0 instead of 5.
    QTest::newRow("nothing announced ends as not synchronised")
        << QStringList({"<sync/>", "<sync action=\"start\"/>"}) << QStringList({"ended(notSync,0,)", "started(0)"})
        << QStringList();
    // A contact is shown as last name, comma, first name; a task without a name shows its kind
    // alone. Code 16, an unknown element and text that is not XML each leave no signal and no
    // line.
    QTest::newRow("items named by kind")
        << QStringList({"<log><action code=\"1\"><item><itemtype>ITEM_CONTACT</itemtype><lastname>Doe</lastname>"
                        "<firstname>Jo</firstname></item></action></log>",
                        "<log><action code=\"1\"><item><itemtype>ITEM_TASK</itemtype></item></action></log>",
                        "<log><action code=\"16\"><item><itemtype>ITEM_TASK</itemtype></item></action></log>",
                        "<other/>", "not XML"})
        << QStringList({"itemAdded()", "itemAdded()"})
        << QStringList({"T(QT_ITEM_TASK)|1|0|0", "Doe, Jo|1|0|0"});
}

void BackupStartEventParserTest::mailProgramTextEvents()
{
    QFETCH(QStringList, events);
    QFETCH(QStringList, emitted);
    QFETCH(QStringList, lines);
    Recorder recorder(model_.data());
    // This parser takes the text itself and not a parsed element, so malformed input can be handed
    // to it directly.
    for (const QString& event : events)
        SyncStartEventParser::parseEvent(model_, event);
    QCOMPARE(recorder.takeSignals(), emitted);
    QCOMPARE(logLines(), lines);
}

void BackupStartEventParserTest::mailProgramRestore()
{
    QSharedPointer<qx::model::BackupMailerRestoreProgressModel> model(new qx::model::BackupMailerRestoreProgressModel);
    QStringList seen;
    using M = qx::model::BackupMailerRestoreProgressModel;
    // Folders and items have separate signals for maximum and progress, so each is recorded under
    // its own word to show any mix-up between the two.
    connect(model.data(), &M::signal_syncMaxItemSetted, this, [&](int n) { seen << QString("maxItem(%1)").arg(n); });
    connect(model.data(), &M::signal_syncMaxFolderSetted, this,
            [&](int n) { seen << QString("maxFolder(%1)").arg(n); });
    connect(model.data(), &M::signal_syncProgressedItem, this, [&](int n) { seen << QString("item(%1)").arg(n); });
    connect(model.data(), &M::signal_syncProgressedFolder, this,
            [&](int n) { seen << QString("folder(%1)").arg(n); });
    connect(model.data(), &M::signal_syncEnded, this, [&](QString s, int, QString) { seen << "ended(" + s + ")"; });
    const auto at = [](int kind) { return qx::core::lastRequestType_t(kind); };
    // The syncType is compared without regard to case, max sets the maximum and increment is
    // passed on with its value, so 2 gives folder(2). An empty or unknown syncType is ignored
    // rather than taken for one of the two.
    for (const char* progress : {"<progress syncType=\"FOLDER\" max=\"4\"/>", "<progress syncType=\"folder\" increment=\"2\"/>",
                                 "<progress syncType=\"Item\" max=\"9\"/>", "<progress syncType=\"item\" increment=\"3\"/>",
                                 "<progress syncType=\"\" max=\"1\"/>", "<progress syncType=\"other\" max=\"1\"/>"})
        BackupStartEventParser::parseRestoreMailerEvent(model, element(QString("<event>%1</event>").arg(progress)), at(80));
    BackupStartEventParser::parseRestoreMailerEvent(model, element("<event><sync status=\"done\"/></event>"), at(79));
    // The same element under kind 78 does nothing: it is kind 79 that ends the restore, so "x"
    // must not appear below.
    BackupStartEventParser::parseRestoreMailerEvent(model, element("<event><sync status=\"x\"/></event>"), at(78));
    QCOMPARE(seen, QStringList({"maxFolder(4)", "folder(2)", "maxItem(9)", "item(3)", "ended(done)"}));
}

// The class with Q_OBJECT is declared in a .cpp file, so the generated moc file has to be included
// here, after the full class.
QX_TEST_CLASS(BackupStartEventParserTest)
#include "BackupStartEventParserTest.moc"
