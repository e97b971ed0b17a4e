// Backups and restores started from the program, over the fake engine:
// the requests and what they leave pending, and the event streams recorded
// from the real engine replayed through the poller and the dispatch, with
// the progress model's, the item log's and the controller's signals in the
// order they come.
#include "core/CallTimeline.h"
#include "support/EventFixtures.h"
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "core/DesktopSettings.h"
#include "core/InstallPathSingleton.h"
#include "fakeengine/FakeEngine.h"
#include "model/EventLoggerModel.h"
#include "model/ModelLazyFactory.h"
#include "model/RestoreModel.h"
#include "model/SyncLogModel.h"
#include "model/SyncMailOptionsModel.h"
#include "model/SyncStartModel.h"
#include "parser/BackupStartEventParser.h"
#include "parser/EventParser.h"
#include "parser/ItemEventReader.h"

#include <QAbstractItemModelTester>
#include <QDomDocument>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using qx::core::ActionControllerLazyFactory;
using qx::core::BackupActionController;
using qx::core::lastRequestType_t;
using qx::core::RequestResult;
using qx::fake::Answer;
using qx::model::ModelLazyFactory;
using qx::model::RestoreModel;
using qx::model::SSEP_syncType_t;
using qx::model::SyncLogModel;
using qx::model::SyncStartModel;

namespace {

// A controller of this test, to look at the flag of a running backup.
class Probe : public BackupActionController {
  public:
    using BackupActionController::syncInProgress;
};

bool& syncInProgress(BackupActionController& c)
{
    return static_cast<Probe&>(c).syncInProgress;
}

// What happened, in order: the engine calls (event fetches left out), the
// controller's signals of this part, the progress model's and the item
// log's signals. Progress steps are left out unless asked for.
class Timeline : public qx::test::CallTimeline {
  public:
    // The connections hang on context(), so Qt drops them when that object goes. The lists start
    // at construction: a timeline built after startSync() shows nothing of the start, and one
    // meant to catch the start calls must be built before it. The item log is fetched here from
    // the factory, so a timeline has to be made after init() has released the old models.
    Timeline(BackupActionController* c, SyncStartModel* m, bool steps = false) : steps_(steps)
    {
        using C = BackupActionController;
        // The kind is written as its number: 53 in the restore tests, 0 for an error the poller
        // picked up. The last three places are filled by one arg() call, so a percent sign in a
        // code cannot be taken for a further place.
        QObject::connect(c, &C::signal_requestProcessed, context(), [this](lastRequestType_t k, RequestResult r) {
            add(QString("requestProcessed(%1,%2,%3,%4)")
                    .arg(int(k))
                    .arg(QString(r.isError() ? "error" : "ok"), r.getCode(), r.getCriticity()));
        });
        QObject::connect(c, &C::signal_startMailerBackup, context(), [this] { add("startMailerBackup()"); });
        QObject::connect(c, &C::signal_stopMailerBackup, context(), [this] { add("stopMailerBackup()"); });
        QObject::connect(c, &C::signal_processLiveBackup, context(), [this](const QDomElement& e) {
            add("processLiveBackup(" + e.attribute("type") + ")");
        });
        QObject::connect(c, &C::signal_processBackupOnlineCondition, context(),
                         [this](bool start) { add(QString("backupOnlineCondition(%1)").arg(start)); });
        QObject::connect(c, &C::signal_reinitTree, context(), [this] { add("reinitTree()"); });
        QObject::connect(m, &SyncStartModel::signal_syncMaxItemSetted, context(),
                         [this](int n, SSEP_syncType_t k) { add(QString("max(%1,%2)").arg(n).arg(int(k))); });
        QObject::connect(m, &SyncStartModel::signal_syncStarted, context(),
                         [this](int k) { add(QString("started(%1)").arg(k)); });
        QObject::connect(m, &SyncStartModel::signal_restoreStarted, context(),
                         [this](int n) { add(QString("restoreStarted(%1)").arg(n)); });
        // The total is kept even when steps are not listed, so that progress() also works for a
        // timeline made without steps.
        QObject::connect(m, &SyncStartModel::signal_syncProgressed, context(), [this](int n, SSEP_syncType_t k) {
            if (steps_)
                add(QString("progressed(%1,%2)").arg(n).arg(int(k)));
            progress_ = n;
        });
        QObject::connect(m, &SyncStartModel::signal_syncEnded, context(), [this](QString s, int e, QString n) {
            add(QString("ended(%1,%2,%3)").arg(s).arg(e).arg(n));
        });
        QObject::connect(m, &SyncStartModel::signal_preSyncEnded, context(), [this] { add("preSyncEnded()"); });
        QObject::connect(m, &SyncStartModel::signal_itemAdded, context(), [this] {
            if (steps_)
                add("itemAdded()");
        });
        const auto log = ModelLazyFactory::getSyncLogModel();
        QObject::connect(log.data(), &SyncLogModel::signal_diskFull, context(), [this] { add("diskFull()"); });
        QObject::connect(log.data(), &SyncLogModel::signal_fistItemAdded, context(),
                         [this] { add("firstItemAdded()"); });
    }

    // The last total a step reported.
    int progress() const { return progress_; }

  private:
    bool steps_;
    // -1 stands until the first step is reported.
    int progress_ = -1;
};

// "name|action|error code", newest first.
QStringList logLines()
{
    QStringList lines;
    const auto log = ModelLazyFactory::getSyncLogModel();
    // Row 0 is the newest line, so the list reads backwards in time. A file that met a full disk
    // gives for example "/home/user/Documents/notes.txt|265|769", and one backed up without error
    // ends in "|257|0".
    for (int row = 0; row < log->rowCount(); ++row) {
        const auto item = log->getAt(row);
        lines << QString("%1|%2|%3").arg(item->getDiplayName()).arg(item->getActionType()).arg(item->getErrorCode());
    }
    return lines;
}

// Every line of both event logs: level, message, data and kind (not the
// date), newest first.
QStringList eventLogLines()
{
    QStringList lines;
    // The local log comes first, then the online one, so "newest first" holds within a log and not
    // across the two.
    for (const auto& log : {ModelLazyFactory::getLocalEventLoggerModel(), ModelLazyFactory::getOnlineEventLoggerModel()})
        for (int row = 0; row < log->rowCount(); ++row) {
            QStringList fields;
            // Column 3 is skipped: a time of day would differ between two runs whose lines are
            // compared.
            for (int column : {0, 1, 2, 4})
                fields << log->data(log->index(row, column)).toString();
            lines << fields.join("|");
        }
    return lines;
}

// The events of one recording, one string for each answer the poller would get. Tests take them
// whole or cut them with mid() to replay just the first.
QStringList ticks(const char* fixture)
{
    const QStringList result = qx::test::fixtureTicks(QString::fromLatin1(fixture));
    // QVERIFY2 returns without a value when it fails, which does not compile in a function
    // returning a list; the lambda gives it a void function to leave. A missing fixture therefore
    // marks the test as failed, but the empty list is still returned.
    [&] { QVERIFY2(!result.isEmpty(), fixture); }();
    return result;
}

// A recorded restore with another status word for its failed items.
QStringList withStatus(QStringList answers, const QString& from, const QString& to)
{
    // The list is a parameter by value, so the caller's recording stays as it was. The tags are
    // part of the search, so "NOT_COPIED" is matched as the whole status word and
    // "NOT_COPIED_FULL" would be left alone.
    for (QString& answer : answers)
        answer.replace("<status>" + from + "</status>", "<status>" + to + "</status>");
    return answers;
}

// A restore request as the program's pages would fill it. The ids serve the one-file restore; the
// list restore sends the targets text instead, which is why both can be given.
QSharedPointer<RestoreModel> restoreOf(const QString& path, const QStringList& ids, const QString& targets = QString())
{
    QSharedPointer<RestoreModel> restore(new RestoreModel);
    restore->setPath(path);
    for (const QString& id : ids)
        restore->addItemId(id);
    restore->setTargets(targets);
    return restore;
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and for a data-driven one
// around each of its rows. Rows therefore share no controller, model or setting, and may be run
// singly or in another order. A slot ending in "_data" supplies the rows of the slot of the same
// name.
class BackupRequestsTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void backupStartedHere();
    void backupRefusedLeavesTheErrorToThePoller();
    void liveBackupStartedHere();
    void stopWaitsForTheEnginesEnd();
    void backupSignalOrder();
    void aTickShowsItsLinesInOneInsertion();
    void quickReadingHandlesWhatTheDomHandles_data();
    void quickReadingHandlesWhatTheDomHandles();
    void backupWithAMailProgram();
    void fullDiskOncePerRunWithThisRunsCount();
    void vaultEndsAtOnce();
    void engineRunBackup_data();
    void engineRunBackup();
    void restoreOutcomes_data();
    void restoreOutcomes();
    void restoreSignalOrder();
    void restoreAfterABackupReportsItsOwnErrors();
    void restoreRequests_data();
    void restoreRequests();
    void restoreOfOneFile();
    void restoreFromAList_data();
    void restoreFromAList();
    void copyFileAndStop_data();
    void copyFileAndStop();
    void noMailProgramRestore();

  private:
    // The shared controller. It is fetched on first use in a test, after the test has set its
    // edition flags and fake answers.
    QSharedPointer<BackupActionController> controller();
    // The test edition, made anew by init().
    QSharedPointer<edition::TestEdition> edition_;
    // The same object the factory hands out, held here for the length of a test. cleanup() must
    // let go of it, or the old model would outlive the factory's release.
    QSharedPointer<SyncStartModel> model_;
    // The install folder, where the settings of the editions but the
    // desktop ones lie.
    QScopedPointer<QTemporaryDir> install_;
};

// Order matters: the controllers and models of the test before are dropped first, then the edition
// is made, and the progress model is fetched only after the release, so that it is a new one. The
// settings are reset last, once the install path points to the empty temporary folder.
void BackupRequestsTest::init()
{
    qx::fake::reset();
    ActionControllerLazyFactory::reset();
    ModelLazyFactory::release();
    // The backup parser keeps state outside the controller, so releasing the factories does not
    // reset it; a run cut short in one test would otherwise colour the next.
    qx::parser::BackupStartEventParser::resetForTesting();
    edition_ = edition::makeTest();
    model_ = ModelLazyFactory::getSyncStartModel();
    install_.reset(new QTemporaryDir);
    QVERIFY(install_->isValid());
    qx::core::InstallPathSingleton::resetForTesting();
    qx::core::InstallPathSingleton::setInstallPath(install_->path(), false);
    qx::core::DesktopSettings::resetForTesting();
}

// The reverse of init(): the model and the singletons go first, the temporary folder last, so that
// it is not deleted while settings still refer to it.
void BackupRequestsTest::cleanup()
{
    model_.reset();
    ActionControllerLazyFactory::reset();
    ModelLazyFactory::release();
    qx::core::DesktopSettings::resetForTesting();
    qx::core::InstallPathSingleton::resetForTesting();
    install_.reset();
}

QSharedPointer<BackupActionController> BackupRequestsTest::controller()
{
    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    [&] { QVERIFY(!c.isNull()); }();
    return c;
}

void BackupRequestsTest::backupStartedHere()
{
    // The timeline comes before startSync(), because the two engine calls of the start are what is
    // looked at. The start is followed by a question for the last error, and with none waiting the
    // run counts as begun: the flag is set before a single event has come.
    const auto c = controller();
    Timeline timeline(c.data(), model_.data());
    c->startSync(model_);
    QVERIFY(syncInProgress(*c));
    QCOMPARE(timeline.lines(),
             QStringList({"call qxBackup_StartSync(sync)", "call qxBackup_GetLastError((null))"}));
}

void BackupRequestsTest::backupRefusedLeavesTheErrorToThePoller()
{
    // The engine is not started: the start is refused and the error stays.
    qx::fake::setError(qx::fake::Channel::Backup, L"1", L"ERROR", L"Wait engine_started event");
    const auto c = controller();
    Timeline timeline(c.data(), model_.data());
    c->startSync(model_);
    QVERIFY(!syncInProgress(*c));
    // startSync() reads the error but leaves it in the channel. The restore requests do otherwise:
    // they clear a refusal themselves, as restoreRequests() shows.
    QVERIFY(!qx::fake::errorText(qx::fake::Channel::Backup).empty());
    // Events of a run the engine started by itself do not reach the model.
    qx::test::replay(*c, ticks("events/backup.xml").mid(0, 1));
    const QStringList lines = timeline.lines();
    // Only the first two lines are fixed here; what the poller adds after them is checked by
    // content.
    QCOMPARE(lines.mid(0, 2), QStringList({"call qxBackup_StartSync(sync)", "call qxBackup_GetLastError((null))"}));
    // With the flag unset, the recorded events count as the engine's own run. The same events give
    // "started(4)" in liveBackupStartedHere(), where the flag is set.
    QVERIFY(!lines.contains("started(4)"));
    // The poller reports it (kind 0) and clears it.
    QVERIFY2(lines.contains("requestProcessed(0,error,0,ERROR)"), qPrintable(lines.join('\n')));
    QVERIFY(lines.contains("call qxBackup_ClearLastError()"));
    QCOMPARE(ModelLazyFactory::getSyncLogModel()->rowCount(), 0);
}

void BackupRequestsTest::liveBackupStartedHere()
{
    const auto c = controller();
    Timeline timeline(c.data(), model_.data());
    // Started by the program, a live backup differs from a plain one in the request's argument
    // alone: the flag is set, the events reach the model, and "started(4)" is the same kind as in
    // backupSignalOrder().
    c->startLiveSync(model_);
    QVERIFY(syncInProgress(*c));
    qx::test::replay(*c, ticks("events/backup.xml"));
    QVERIFY(!syncInProgress(*c));
    QCOMPARE(timeline.lines().mid(0, 3),
             QStringList({"call qxBackup_StartSync(live)", "call qxBackup_GetLastError((null))", "started(4)"}));
}

void BackupRequestsTest::stopWaitsForTheEnginesEnd()
{
    const auto c = controller();
    c->startSync(model_);
    // Made after the start, so that the list begins with the stop.
    Timeline timeline(c.data(), model_.data());
    c->stopSync();
    // The signal to stop the mail program is sent although none was chosen here; whoever listens
    // has to cope with that.
    QCOMPARE(timeline.lines(), QStringList({"call qxBackup_StopSync(sync)", "stopMailerBackup()"}));
    QVERIFY(syncInProgress(*c));
    // Asking to stop does not clear the flag. The engine may still send items, and they must still
    // count as this run's; "sync_end" is what closes it, whatever its status.
    qx::test::replay(*c, QStringList({"<events><event type=\"sync_end\"><status>INTERRUPTED</status></event></events>"}));
    QVERIFY(!syncInProgress(*c));
}

void BackupRequestsTest::backupSignalOrder()
{
    const auto c = controller();
    c->startSync(model_);
    // Steps are wanted here, since the order of lines and steps is the point: for an item with a
    // line, itemAdded() comes before the step that counts it, so a listener of the step finds the
    // line already there.
    Timeline timeline(c.data(), model_.data(), true);
    qx::test::replay(*c, ticks("events/backup.xml"));
    // The root folder is "NOP": a step without a line. The other five items
    // each bring one line and one step.
    QCOMPARE(timeline.lines(),
             QStringList({"started(4)", "backupOnlineCondition(0)", "max(6,4)", "preSyncEnded()", "progressed(1,4)",
                          "firstItemAdded()", "itemAdded()", "progressed(2,4)", "itemAdded()", "progressed(3,4)",
                          "itemAdded()", "progressed(4,4)", "itemAdded()", "progressed(5,4)", "itemAdded()",
                          "progressed(6,4)", "ended(COMPLETE,0,)"}));
    // Five lines for six steps, newest first. The first step, progressed(1,4), is the root
    // folder's and is answered by no itemAdded(), so the number of lines is no measure of
    // progress.
    QCOMPARE(logLines(), QStringList({"/home/user/Documents/Photos/holiday.jpg|257|0",
                                      "/home/user/Documents/Photos|257|0", "/home/user/Documents/notes.txt|257|0",
                                      "/home/user/Documents/Letters/letter0.txt|257|0",
                                      "/home/user/Documents/Letters|257|0"}));
    QVERIFY(!syncInProgress(*c));
    QVERIFY(!ModelLazyFactory::getSyncLogModel()->hasError());
    // Not a desktop edition: no last backup date here.
    QVERIFY(qx::core::DesktopSettings::getLastBackupDate().isEmpty());
}

// Two ticks of a backup started here, with a view on the item log: each
// tick's lines go in with one insertion, and the log holds what the same
// events handled one by one (outside a tick) give.
void BackupRequestsTest::aTickShowsItsLinesInOneInsertion()
{
    const auto c = controller();
    const auto log = ModelLazyFactory::getSyncLogModel();
    // The tester checks the model's own rules at each change, such as row counts that agree with
    // the announced insertions, and reports a breach as a failure of this test. The view adds a
    // real listener that reads rows while they change.
    QAbstractItemModelTester tester(log.data(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTableView view;
    view.setModel(log.data());
    view.show();
    const auto item = [](const QString& status, int i) {
        return QString("<event type=\"sync_item\"><status>%1</status><uri>/home/u/f%2</uri></event>").arg(status).arg(i);
    };
    // The first tick also holds the opening events, so the run begins and gets its first items
    // within one answer.
    QStringList ticks = {"<events><event type=\"presync_begin\"/><event type=\"presync_info\"><count>400</count>"
                         "</event><event type=\"presync_end\"/><event type=\"sync_begin\"/>",
                         "<events>"};
    // Files f0 to f248 go to the first tick and the rest to the second. f248 is the seam: the
    // first tick has it only as being backed up, and the second opens with it as done. The first
    // tick thus makes 249 lines, rows 0 to 248, because a file named twice within a tick still
    // makes one line.
    for (int i = 0; i < 400; ++i) {
        QString& tick = ticks[i < 249 ? 0 : 1];
        // The last item of the first tick is done in the second.
        if (i == 249)
            tick += item("BACKEDUP", 248);
        // Some items come twice: as being backed up, then as done.
        if (i % 7 == 0 || i == 248)
            tick += item("BACKINGUP", i);
        // Numbers divisible by three are updated files, the others new ones, so that two action
        // codes occur: 258 for f399 and 257 for a file backed up for the first time.
        if (i != 248)
            tick += item(i % 3 ? "BACKEDUP" : "UPDATED", i);
    }
    ticks[0] += "</events>";
    // The end event is in the same tick as the last items: the lines gathered for the tick must be
    // in the log even though the run closes before the tick does.
    ticks[1] += "<event type=\"sync_end\"><status>COMPLETE</status></event></events>";

    c->startSync(model_);
    QStringList notices;
    // Removal is noted before it takes place and insertion after, but both give the row numbers of
    // the change itself, so the two can be compared as one list.
    connect(log.data(), &SyncLogModel::rowsAboutToBeRemoved, this,
            [&](const QModelIndex&, int first, int last) { notices << QString("remove %1-%2").arg(first).arg(last); });
    connect(log.data(), &SyncLogModel::rowsInserted, this,
            [&](const QModelIndex&, int first, int last) { notices << QString("insert %1-%2").arg(first).arg(last); });
    qx::test::replay(*c, ticks.mid(0, 1));
    QCOMPARE(notices, QStringList({"insert 0-248"}));
    // The notices of the first tick are dropped, so the next comparison covers the second alone.
    // Its 152 lines are f248 again and f249 to f399: row 0 is removed and rows 0 to 151 come in,
    // which makes 249 - 1 + 152 = 400.
    notices.clear();
    qx::test::replay(*c, ticks.mid(1));
    // The second tick's first line names the first's last item again.
    QCOMPARE(notices, QStringList({"remove 0-0", "insert 0-151"}));
    QCOMPARE(log->rowCount(), 400);
    const QStringList batched = logLines();
    // The two lambdas hold a reference to the local list of notices, while the log lives on until
    // cleanup(). Only connections with this object as receiver are cut; the view and the tester go
    // on listening.
    QObject::disconnect(log.data(), nullptr, this, nullptr);

    // The same events, each dispatched alone.
    log->clear();
    // Both the log and the parser's state are put back, so that the second pass starts from where
    // the first did.
    qx::parser::BackupStartEventParser::resetForTesting();
    c->startSync(model_);
    for (const QString& tick : ticks) {
        QDomDocument document;
        QVERIFY(document.setContent(tick));
        // eventCallback() is called directly, past the poller, so there is no tick around the
        // events and nothing to gather lines for. The loop goes over elements only, skipping text
        // between them.
        for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            BackupActionController::eventCallback(e);
    }
    // Batching may change the number of notices, but not the lines, their order or their codes.
    QCOMPARE(batched, logLines());
    QCOMPARE(batched.first(), QString("/home/u/f399|258|0"));
    // Rows 0 to 150 are f399 down to f249, so row 151 is f248. Its code is that of a finished
    // file: the line from the first tick was replaced and not left beside the new one.
    QCOMPARE(batched.at(151), QString("/home/u/f248|257|0"));
}

void BackupRequestsTest::quickReadingHandlesWhatTheDomHandles_data()
{
    QTest::addColumn<QStringList>("ticks");
    // Whether the quick reading takes each tick.
    QTest::addColumn<QList<bool> >("quick");
    // Laid out like an engine answer, with the XML declaration and line breaks, so that the quick
    // reading meets those as well as bare elements.
    const auto events = [](const QString& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<events>\n" + body + "</events>\n";
    };
    // Both values go in with one arg() call, which fills both places of the uri and does not look
    // for places in text it has just put in.
    const auto item = [](const QString& status, const QString& uri) {
        return QString("    <event type=\"sync_item\">\n        <id>HPFS:%2/</id>\n        <status>%1</status>\n"
                       "        <uri>%2</uri>\n        <dataSize>7</dataSize>\n    </event>\n")
            .arg(status, uri);
    };
    // The opening and closing ticks hold events other than items, so the quick reading declines
    // them and the rows expect false for both. The count of 30 need not fit the items that follow,
    // as the two ways of reading are compared with each other and not with a fixed total.
    const QString begin = events("<event type=\"presync_begin\"/><event type=\"presync_info\"><count>30</count>"
                                 "</event><event type=\"presync_end\"/><event type=\"sync_begin\"/>");
    const QString end = events("<event type=\"sync_end\"><status>COMPLETE</status></event>");
    QString statuses;
    // The list goes beyond successes: errors, a deletion, a status without a line and a word the
    // program does not know. Whatever the DOM way makes of such an item, the quick way must make
    // the same of it.
    for (const char* status : {"BACKEDUP", "UPDATED", "MOVED", "BACKINGUP", "ERROR", "ERROR_HASH",
                               "ERROR_HASH_EXCEEDED", "NOP", "DELETED", "SOMETHING_ELSE"})
        statuses += item(status, QString("/home/u/") + status);
    // Being backed up, then done: the second line replaces the first.
    statuses += item("BACKINGUP", "/home/u/big") + item("BACKEDUP", "/home/u/big");
    statuses += "<event type=\"sync_item\"><uri>/home/u/no status</uri></event>";
    // A doubled element has no obvious winner; the quick reading must settle on the same one as
    // the DOM.
    statuses += "<event type=\"sync_item\"><status>BACKEDUP</status><status>UPDATED</status><uri>/home/u/two</uri>"
                "</event>";
    QTest::newRow("statuses") << QStringList({begin, events(statuses), end}) << QList<bool>({false, true, false});
    QTest::newRow("disk full") << QStringList({begin, events(item("BACKEDUP", "/home/u/a") +
                                                            item("ERROR_DISK_FULL", "/home/u/b") +
                                                            item("ERROR_DISK_FULL", "/home/u/c")),
                                               end})
                               << QList<bool>({false, true, false});
    // The quick reading has to do by itself what the DOM does for free: named and numeric
    // character references, blanks around a name, letters beyond Latin, and a uri that is empty,
    // self-closed or given twice.
    QTest::newRow("odd characters")
        << QStringList({begin,
                        events(item("BACKEDUP", "/home/u/a &amp; b &lt;c&gt; &quot;q&quot; &#233;&#x4E2D;") +
                               item("BACKEDUP", "  /home/u/спутник 日本  ") + item("UPDATED", "") +
                               "<event type=\"sync_item\"><status>MOVED</status><uri/></event>" +
                               "<event type=\"sync_item\"><status>MOVED</status><uri>/x</uri><uri>/y</uri></event>"),
                        end})
        << QList<bool>({false, true, false});
    // Online and restore items go through the DOM, items after them too
    // when they share the tick.
    QTest::newRow("with an online item and restored items")
        << QStringList({begin,
                        events(item("BACKEDUP", "/home/u/a") +
                               "<event type=\"online_backup_item_event\"><status>BACKEDUP</status>"
                               "<uri>/home/u/online</uri></event>"
                               "<event type=\"fs_event\"><status>COPIED</status><uri>/home/u/restored</uri></event>"
                               "<event type=\"fs_event\"><status>NOT_COPIED</status><uri>/home/u/r2</uri></event>" +
                               item("UPDATED", "/home/u/b")),
                        events(item("BACKEDUP", "/home/u/c")), end})
        << QList<bool>({false, false, true, false});
    // Items of a run the engine started by itself (live backup).
    QTest::newRow("live backup") << QStringList({events(item("BACKEDUP", "/home/u/live") +
                                                        item("UPDATED", "/home/u/live2"))})
                                 << QList<bool>({true});
}

// The same ticks handled through the quick reading and through the DOM (a
// dispatch watcher asks for the DOM elements) leave the same lines, signals,
// progress steps and event log lines, in the same order.
void BackupRequestsTest::quickReadingHandlesWhatTheDomHandles()
{
    QFETCH(QStringList, ticks);
    QFETCH(QList<bool>, quick);
    // The reader is tried alone first. Without this check a reader that declined everything would
    // pass the comparison below, since both runs would then go through the DOM.
    for (int i = 0; i < ticks.size(); ++i) {
        QVector<qx::parser::ItemEvent> items;
        QCOMPARE(qx::parser::readItemEvents(ticks.at(i), items), quick.at(i));
    }
    const auto c = controller();
    // The live backup's row has no start request: its items must be handled as those of a run the
    // engine began.
    const bool started = QByteArray(QTest::currentDataTag()) != "live backup";
    // Both runs use one controller and one progress model, so whatever a run could leave behind is
    // put back first: the item log, both event logs and the state of the two parsers. A leftover
    // would show up as a difference between the two ways of reading.
    const auto run = [&](bool throughTheDom) {
        ModelLazyFactory::getSyncLogModel()->clear();
        ModelLazyFactory::getLocalEventLoggerModel()->clear();
        ModelLazyFactory::getOnlineEventLoggerModel()->clear();
        qx::parser::BackupStartEventParser::resetForTesting();
        qx::parser::EventParser::resetForTesting();
        // The watcher does nothing when called; that one is set is enough to have the elements
        // built. An empty watcher leaves the quick reading in use.
        BackupActionController::watchDispatchForTesting(
            throughTheDom ? [](const QDomElement&, lastRequestType_t) {} : BackupActionController::DispatchWatcher());
        QStringList out;
        {
            // The inner block ends the timeline with its run, so that it does not listen to the
            // next one. It is made before the start, so the start calls are compared too.
            Timeline timeline(c.data(), model_.data(), true);
            if (started)
                c->startSync(model_);
            qx::test::replay(*c, ticks);
            // The marks "--" part the signals from the item log and the item log from the event
            // logs, so a line that moved from one to another cannot pass unnoticed.
            out << timeline.lines() << "--" << logLines() << "--" << eventLogLines();
        }
        // The watcher is set through a static call and would outlast this run, so it is taken away
        // before leaving.
        BackupActionController::watchDispatchForTesting(nullptr);
        return out;
    };
    const QStringList quickly = run(false);
    const QStringList throughTheDom = run(true);
    QCOMPARE(quickly, throughTheDom);
    // Something was shown.
    QVERIFY(quickly.indexOf("--") < quickly.lastIndexOf("--") - 1 || !started);
    // The part after the last mark is the event logs. It must not be empty, for the live backup
    // either; two empty lists would be equal and prove nothing.
    QVERIFY(quickly.size() > quickly.lastIndexOf("--") + 1);
}

void BackupRequestsTest::backupWithAMailProgram()
{
    // The source has to be chosen before startSync(). With it the run is of kind 5 instead of 4,
    // files and mail together.
    ModelLazyFactory::getSyncMailOptionsModel()->setSelectedSource("thunderbird");
    const auto c = controller();
    c->startSync(model_);
    Timeline timeline(c.data(), model_.data());
    qx::test::replay(*c, ticks("events/backup.xml"));
    // Files and mail: the mail program is started before the online
    // condition; the run ends only with the mail program's run too.
    const QStringList lines = timeline.lines();
    QCOMPARE(lines.mid(0, 3), QStringList({"started(5)", "startMailerBackup()", "backupOnlineCondition(0)"}));
    QVERIFY2(!lines.join('\n').contains("ended("), qPrintable(lines.join('\n')));
    // The two ideas of "ended" part here: the controller's flag falls with the engine's
    // "sync_end", while the model still waits for the mail program and has sent no end.
    QVERIFY(!syncInProgress(*c));
}

void BackupRequestsTest::fullDiskOncePerRunWithThisRunsCount()
{
    const auto c = controller();
    const auto log = ModelLazyFactory::getSyncLogModel();
    c->startSync(model_);
    // Built after the start, so the first line is the event "started(4)" and not the engine call.
    Timeline first(c.data(), model_.data());
    const QStringList run = ticks("events/backup_disk_full.xml");
    qx::test::replay(*c, run);
    // The first full-disk line is red and announces the full device once;
    // the end counts this run's two full-disk items.
    QCOMPARE(first.lines(), QStringList({"started(4)", "backupOnlineCondition(0)", "max(9,4)", "preSyncEnded()",
                                         "firstItemAdded()", "diskFull()", "ended(COMPLETE,769,2)"}));
    // Two of these lines carry 265 and 769, holiday.jpg and notes.txt. They are the two items in
    // the end's "2"; the folder between them went through, so a full disk does not mark the whole
    // run's lines.
    QCOMPARE(logLines().mid(0, 3), QStringList({"/home/user/Documents/Photos/holiday.jpg|265|769",
                                                "/home/user/Documents/Photos|257|0",
                                                "/home/user/Documents/notes.txt|265|769"}));
    // Row 2 is notes.txt, the older of the two full-disk lines and so the first that came.
    QCOMPARE(log->data(log->index(2, 0)).toString(), QString("T(BCKP_BACKUP_PANEL_STATUS_ERROR_DISK_FULL)"));
    QVERIFY(log->hasError());

    // The same run again without the progress window clearing the flag: no
    // second announcement; the count is the new run's, not a sum.
    c->startSync(model_);
    // The error flag is still set from the first run. That flag is what holds back a further
    // announcement, and startSync() does not clear it.
    Timeline second(c.data(), model_.data());
    qx::test::replay(*c, run);
    QVERIFY(!second.lines().contains("diskFull()"));
    // Counts added up over the runs would give 4 here.
    QCOMPARE(second.lines().last(), QString("ended(COMPLETE,769,2)"));

    // Cleared after the run, as the progress window does: announced again.
    log->setError(false);
    c->startSync(model_);
    // The flag was cleared before the start, so this run's first full-disk item announces it again
    // and the second item stays silent.
    Timeline third(c.data(), model_.data());
    qx::test::replay(*c, run);
    QCOMPARE(third.lines().count("diskFull()"), 1);
    QCOMPARE(third.lines().last(), QString("ended(COMPLETE,769,2)"));
}

void BackupRequestsTest::vaultEndsAtOnce()
{
    // Set before the controller is fetched. The recording is the one that ends with
    // "ended(COMPLETE,769,2)" in fullDiskOncePerRunWithThisRunsCount(), so the edition alone makes
    // the difference.
    edition_->vault = true;
    const auto c = controller();
    c->startSync(model_);
    Timeline timeline(c.data(), model_.data());
    qx::test::replay(*c, ticks("events/backup_disk_full.xml"));
    // At "sync_end", with neither error bits nor count.
    QCOMPARE(timeline.lines().last(), QString("ended(COMPLETE,0,)"));
    // The early end must also be the sole one: nothing may send it again once the item handling is
    // through.
    QCOMPARE(timeline.lines().count("ended(COMPLETE,0,)"), 1);
    QVERIFY(!syncInProgress(*c));
}

void BackupRequestsTest::engineRunBackup_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::newRow("desktop edition") << true;
    QTest::newRow("other edition") << false;
}

void BackupRequestsTest::engineRunBackup()
{
    QFETCH(bool, desktop);
    edition_->desktop = desktop;
    const auto c = controller();
    // No startSync() comes before, so the flag is unset. Steps are listed so that an event which
    // did reach the progress model would appear and break the comparison.
    Timeline timeline(c.data(), model_.data(), true);
    // A live backup's change pass: the engine started it, not the program.
    qx::test::replay(*c, ticks("events/live_changes.xml"));
    QStringList expected;
    // Only a desktop edition passes the events on as signals. For the other one this adds nothing,
    // and what remains of the 23 expected lines is four: the online condition twice and the tree
    // rebuilt twice.
    const auto live = [&](const char* type) {
        if (desktop)
            expected << QString("processLiveBackup(%1)").arg(type);
    };
    // The recording has two rounds of preparation before items come, and the online condition is
    // sent in both, between the begin and the info event.
    for (int i = 0; i < 2; ++i) {
        live("presync_begin");
        expected << "backupOnlineCondition(0)";
        live("presync_info");
        live("presync_end");
    }
    // Six items follow in this pass. The tree is rebuilt after the third and the fifth, after the
    // item's own signal, so a listener hears of the file before the tree changes.
    live("sync_begin");
    live("sync_item");
    live("sync_item");
    // The new file, and the file updated: "UPDATING" changes nothing yet.
    live("sync_item");
    expected << "reinitTree()";
    live("sync_item");
    live("sync_item");
    expected << "reinitTree()";
    live("sync_item");
    live("sync_end");
    // A second pass with three items, none of which has the tree rebuilt.
    live("sync_begin");
    live("sync_item");
    live("sync_item");
    live("sync_item");
    live("sync_end");
    // The whole list is compared, so that an extra rebuild or a second online condition would fail
    // as well as a missing one.
    QCOMPARE(timeline.lines(), expected);
    QCOMPARE(ModelLazyFactory::getSyncLogModel()->rowCount(), 0);
    // The date of the last backup is also written for a run the engine started, but for a desktop
    // edition only.
    QCOMPARE(qx::core::DesktopSettings::getLastBackupDate().isEmpty(), !desktop);
}

void BackupRequestsTest::restoreOutcomes_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("ended");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("redLines");
    // -1 means that the total is not compared for that row.
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("diskFull"); // announcements
    // Success needs both a complete status and no error bits: 770 and 769 fail with "COMPLETE",
    // and the stopped restore fails with no bits at all.
    const QString ok = "requestProcessed(53,ok,0,SUCCESS)";
    const QString failed = "requestProcessed(53,error,ERROR_ANY,Balo)";
    QTest::newRow("complete") << ticks("events/restore.xml") << "ended(COMPLETE,0,)" << ok << 0 << 6 << 0;
    QTest::newRow("again over the restored folders")
        << ticks("events/restore_again.xml") << "ended(COMPLETE,0,)" << ok << 0 << 6 << 0;
    // The files fail as not found, the folders as "exception" events, which
    // reach the event log only.
    QTest::newRow("into a read-only device")
        << ticks("events/restore_read_only.xml") << "ended(COMPLETE,770,)" << failed << 3 << -1 << 0;
    // Copies read from the backup are only "NOT_COPIED"; the exceptions of
    // code 28 after them tell of the full device, once.
    QTest::newRow("onto a full device") << ticks("events/restore_full.xml") << "ended(COMPLETE,770,)" << failed << 3
                                        << 6 << 1;
    // The same recording with a plainer word. The end now has 769 and counts the three files,
    // where "NOT_COPIED" gives 770 and an empty count; the number of announcements stays one,
    // though now both the items and the later exceptions tell of the full device.
    QTest::newRow("onto a full device, said as such")
        << withStatus(ticks("events/restore_full.xml"), "NOT_COPIED", "NOT_COPIED_FULL") << "ended(COMPLETE,769,3)"
        << failed << 3 << 6 << 1;
    // Stopped after 14 of the 35 items announced: what was copied counts.
    QTest::newRow("stopped") << ticks("events/restore_stopped.xml") << "ended(INTERRUPTED,0,)" << failed << 0 << 14
                             << 0;
}

void BackupRequestsTest::restoreOutcomes()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, ended);
    QFETCH(QString, result);
    QFETCH(int, redLines);
    QFETCH(int, progress);
    QFETCH(int, diskFull);
    const auto c = controller();
    const auto restore = restoreOf("/home/user/Restored", QStringList(), "<targets/>");
    QVERIFY(c->restoreFromIdList(model_, restore, "SPFS", false));
    // Built after the request, so that the engine call is not in the list.
    Timeline timeline(c.data(), model_.data());
    qx::test::replay(*c, answers);
    const QStringList lines = timeline.lines();
    // The model's end comes before the controller's result, and nothing after them. A listener of
    // the result can count on the model having ended.
    QCOMPARE(lines.mid(lines.size() - 2), QStringList({ended, result}));
    int red = 0;
    const auto log = ModelLazyFactory::getSyncLogModel();
    // A line is red when its error code is not zero. This counts lines and not events: the
    // failures that reach just the event log are not among them.
    for (int row = 0; row < log->rowCount(); ++row)
        red += log->getAt(row)->getErrorCode() != 0 ? 1 : 0;
    QCOMPARE(red, redLines);
    QCOMPARE(lines.count("diskFull()"), diskFull);
    // After the end, an exception of code 28 (an upload's) is no restore's
    // full device.
    ModelLazyFactory::getSyncLogModel()->setError(false);
    // The error flag was cleared first. Left set, it would keep a second announcement back by
    // itself, and the check below would pass for the wrong reason.
    qx::test::replay(*c, {"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<events><event type=\"exception\">"
                          "<exception code=\"28\">Failed to write</exception></event></events>\n"});
    QCOMPARE(timeline.lines().count("diskFull()"), diskFull);
    if (progress >= 0)
        QCOMPARE(timeline.progress() == -1 ? 0 : timeline.progress(), progress);
}

void BackupRequestsTest::restoreSignalOrder()
{
    const auto c = controller();
    // startRestore() takes no model, so the model has to be set by another request. startSync()
    // does that here; without it the events would not feed model_.
    QVERIFY(c->startRestore("SPFS:/HOME/USER/DOCUMENTS/", "/home/user/Restored"));
    // A restore started this way feeds whatever model is set.
    c->startSync(model_);
    Timeline timeline(c.data(), model_.data(), true);
    // The first tick holds the whole restore, from its start to its end.
    qx::test::replay(*c, ticks("events/restore.xml").mid(0, 1));
    QStringList expected = {"restoreStarted(0)", "max(6,4)", "preSyncEnded()"};
    // Unlike the backup's root folder, each of the six items brings a line as well as a step. The
    // first line is announced before it is counted, as in a backup.
    for (int i = 1; i <= 6; ++i) {
        if (i == 1)
            expected << "firstItemAdded()";
        expected << "itemAdded()" << QString("progressed(%1,4)").arg(i);
    }
    expected << "ended(COMPLETE,0,)"
             << "requestProcessed(53,ok,0,SUCCESS)";
    QCOMPARE(timeline.lines(), expected);
}

void BackupRequestsTest::restoreAfterABackupReportsItsOwnErrors()
{
    const auto c = controller();
    c->startSync(model_);
    // The backup leaves its full-disk errors behind, 769 with a count of 2, and that is what the
    // restore's end must not pick up.
    qx::test::replay(*c, ticks("events/backup_disk_full.xml"));
    QVERIFY(c->startRestore("SPFS:/HOME/USER/DOCUMENTS/", "/home/user/Restored"));
    Timeline timeline(c.data(), model_.data());
    // A failed restore, then a good one: each ends with its own outcome.
    qx::test::replay(*c, ticks("events/restore_read_only.xml"));
    // Replayed with no new request in between: the begin event of the recording itself has to
    // start the counting afresh. Errors kept from the failed restore would make the last end 770
    // instead of 0.
    qx::test::replay(*c, ticks("events/restore.xml"));
    QStringList ends;
    // Item and progress lines are left out, so just the outcomes remain, in the order they came.
    for (const QString& line : timeline.lines())
        if (line.startsWith("ended") || line.startsWith("requestProcessed"))
            ends << line;
    QCOMPARE(ends, QStringList({"ended(COMPLETE,770,)", "requestProcessed(53,error,ERROR_ANY,Balo)",
                                "ended(COMPLETE,0,)", "requestProcessed(53,ok,0,SUCCESS)"}));
}

void BackupRequestsTest::restoreRequests_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("taken") << false;
    QTest::newRow("refused") << true;
}

void BackupRequestsTest::restoreRequests()
{
    QFETCH(bool, refused);
    if (refused)
        qx::fake::setAnswer("qxBackup_StartRestore",
                            Answer::error(L"0", L"ERROR", L"Cant launch qxBackup_StartRestore"));
    const auto c = controller();
    Timeline timeline(c.data(), model_.data());
    // The result comes from the call's own answer: unlike startSync(), no question for the last
    // error follows. A refusal is returned to the caller and its error cleared at once, so the
    // poller does not report it a second time.
    QCOMPARE(c->startRestore("SPFS:/A/", "/home/user/Restored"), !refused);
    QStringList expected = {"call qxBackup_StartRestore(SPFS:/A/,/home/user/Restored)"};
    if (refused)
        expected << "call qxBackup_ClearLastError()";
    QCOMPARE(timeline.lines(), expected);
    QVERIFY(qx::fake::errorText(qx::fake::Channel::Backup).empty());
}

void BackupRequestsTest::restoreOfOneFile()
{
    const auto c = controller();
    const auto restore = restoreOf("/home/user/Restored", {"SPFS:/OLD/"});
    // Adding replaces. The id given at first and A.TXT are both gone after the second call, and
    // asking for item 1, past the end, gives an empty text.
    QVERIFY(c->addItemToRestoreOnFile("SPFS:/A.TXT/", restore));
    QVERIFY(c->addItemToRestoreOnFile("SPFS:/B.TXT/", restore));
    QCOMPARE(restore->getItemAt(0), QString("SPFS:/B.TXT/"));
    QCOMPARE(restore->getItemAt(1), QString());
    Timeline timeline(c.data(), model_.data());
    QVERIFY(c->startRestoreOnFile(model_, restore));
    QCOMPARE(timeline.lines(), QStringList({"call qxBackup_StartRestore(SPFS:/B.TXT/,/home/user/Restored)"}));

    // Nothing to restore, or nowhere to: the engine is not asked.
    const QSharedPointer<SyncStartModel> other(new SyncStartModel);
    // The recorded calls are emptied, since the restore just made would otherwise be found by the
    // check that none was sent.
    qx::fake::clearCalls();
    c->clearItemToRestoreOnFile(restore);
    // Three ways to have nothing to do: no item, no folder, no restore model at all. They are
    // decided before the engine is reached, so there is no error to clear either.
    QVERIFY(!c->startRestoreOnFile(other, restore));
    QVERIFY(!c->startRestoreOnFile(other, restoreOf(QString(), {"SPFS:/A.TXT/"})));
    QVERIFY(!c->startRestoreOnFile(other, QSharedPointer<RestoreModel>()));
    QVERIFY(qx::fake::calls("qxBackup_StartRestore").empty());
    // The model was set all the same: the events feed it.
    Timeline fed(c.data(), other.data());
    // The events go to the model given last, even though its requests were turned down, and no
    // longer to model_.
    qx::test::replay(*c, ticks("events/restore.xml").mid(0, 1));
    QVERIFY(fed.lines().contains("ended(COMPLETE,0,)"));

    // A refusal is cleared.
    qx::fake::setAnswer("qxBackup_StartRestore", Answer::error(L"0", L"ERROR", L"Cant launch qxBackup_StartRestore"));
    QVERIFY(!c->startRestoreOnFile(model_, restoreOf("/home/user/Restored", {"SPFS:/GONE/"})));
    QVERIFY(qx::fake::errorText(qx::fake::Channel::Backup).empty());
}

void BackupRequestsTest::restoreFromAList_data()
{
    // Whether the engine is to wait is passed through to it as the last argument; the result and
    // the calls that follow do not depend on it.
    QTest::addColumn<bool>("wait");
    QTest::addColumn<bool>("refused");
    QTest::newRow("queued") << false << false;
    QTest::newRow("waited for") << true << false;
    QTest::newRow("refused") << false << true;
}

void BackupRequestsTest::restoreFromAList()
{
    QFETCH(bool, wait);
    QFETCH(bool, refused);
    if (refused)
        qx::fake::setAnswer("qxBackup_StartRestoreFromIdList",
                            Answer::error(L"0", L"ERROR", L"Cant launch qxBackup_StartRestoreFromIdList"));
    const auto c = controller();
    // The ids of the restore model play no part here. "SPFS:/IGNORED/" is set so that it would
    // show in the call if it were sent; the engine gets the targets text, unchanged.
    const QString targets = "<targets><target include=\"true\">SPFS:/A/</target></targets>";
    Timeline timeline(c.data(), model_.data());
    QCOMPARE(c->restoreFromIdList(model_, restoreOf("/home/user/R", {"SPFS:/IGNORED/"}, targets), "SPFS", wait),
             !refused);
    QStringList expected = {QString("call qxBackup_StartRestoreFromIdList(%1,SPFS,/home/user/R,%2)")
                                .arg(targets, wait ? "true" : "false")};
    // One clearing call for a refusal and none for a request that was taken, as with
    // startRestore().
    if (refused)
        expected << "call qxBackup_ClearLastError()";
    QCOMPARE(timeline.lines(), expected);
    QVERIFY(qx::fake::errorText(qx::fake::Channel::Backup).empty());
}

void BackupRequestsTest::copyFileAndStop_data()
{
    QTest::addColumn<QString>("answer");
    // An empty answer is the good one. The word "false" has no special meaning: a text that is not
    // empty counts as a failure.
    QTest::addColumn<bool>("copied");
    QTest::newRow("empty answer") << "" << true;
    QTest::newRow("any other answer") << "false" << false;
}

void BackupRequestsTest::copyFileAndStop()
{
    QFETCH(QString, answer);
    QFETCH(bool, copied);
    qx::fake::setAnswer("qxBackup_CopyFile", Answer(answer.toStdWString()));
    const auto c = controller();
    Timeline timeline(c.data(), model_.data());
    QCOMPARE(c->copyFile("/a/b.txt", "/c/b.txt"), copied);
    // No restore is running, and the stop is sent all the same.
    c->stopRestore();
    QStringList expected = {"call qxBackup_CopyFile(/a/b.txt,/c/b.txt)"};
    // The error of a failed copy is cleared by copyFile() itself, before it returns, so the
    // clearing stands ahead of the stop.
    if (!copied)
        expected << "call qxBackup_ClearLastError()";
    expected << "call qxBackup_StopRestore()";
    QCOMPARE(timeline.lines(), expected);
}

void BackupRequestsTest::noMailProgramRestore()
{
    // The mail flag is set to show that it makes no difference: the answer is still false.
    // Removing an item answers false too, even for an id the list holds.
    edition_->mail = true;
    const auto c = controller();
    QVERIFY(!c->restoreMailer("/home/user/mail"));
    QVERIFY(!c->removeItemToRestoreOnFile("SPFS:/A/", restoreOf("/r", {"SPFS:/A/"})));
}

// The class is declared in a source file, so the code moc makes for it is included after it;
// without that the Q_OBJECT functions would be missing when linking.
QX_TEST_CLASS(BackupRequestsTest)
#include "BackupRequestsTest.moc"
