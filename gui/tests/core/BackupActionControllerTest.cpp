// The backup controller over the fake engine: set-up, start and its result,
// the poller's ticks and the dispatch of each kind, receivers that call back
// or run a modal loop, stop and tear-down, the engine queries.
#include "core/CallTimeline.h"
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "core/InstallPathSingleton.h"
#include "core/QxApplication.h"
#include "fakeengine/FakeEngine.h"
#include "model/HostInfoModel.h"
#include "model/ModelLazyFactory.h"

#include <QDir>
#include <QEventLoop>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using qx::core::ActionControllerLazyFactory;
using qx::core::BackupActionController;
using qx::core::InstallPathSingleton;
using qx::core::lastRequestType_t;
using qx::core::RequestResult;
using qx::fake::Answer;

namespace {

// A controller of its own, to look at its poller and connections.
class PollerProbe : public BackupActionController {
  public:
    using BackupActionController::pollerTimer;
    using QObject::isSignalConnected;
};

// At file scope because the dispatch hook is a plain function, which cannot capture a test's
// variables. init() empties it.
QList<int> s_kinds;

// Notes the kind of every node the controller dispatches, including those that lead to no signal.
// The signals alone could not tell an ignored event from one that was not dispatched.
void recordKind(const QDomElement&, lastRequestType_t kind)
{
    s_kinds << kind;
}

// The backup controller's engine calls and signals, in the order they
// happened. Event fetches are left out.
class Timeline : public qx::test::CallTimeline {
  public:
    // From now on.
    explicit Timeline(BackupActionController* c)
    {
        // Names an element by its parentId or, where it has none, by its type. A read event with
        // parentId HPFS:/a shows as HPFS:/a, an import_profile_name_exists event as its own type.
        const auto element = [](const QDomElement& e) {
            return e.attribute("parentId", e.attribute("type"));
        };
        // A result shows as kind, state, code, criticity and message, so a successful start reads
        // requestProcessed(1,ok,0,SUCCESS,). Each connection here names context() as its receiver,
        // so Qt drops it when that object is destroyed.
        QObject::connect(c, &BackupActionController::signal_requestProcessed, context(),
                         [this](lastRequestType_t kind, RequestResult r) {
                             add(QString("requestProcessed(%1,%2,%3,%4,%5)")
                                     .arg(int(kind))
                                     .arg(QString(r.isError() ? "error" : "ok"), r.getCode(), r.getCriticity(), r.getMessage()));
                         });
        QObject::connect(c, &BackupActionController::signal_engineStarted, context(),
                         [this] { add("engineStarted()"); });
        QObject::connect(c, &BackupActionController::signal_startMailerEngine, context(),
                         [this](const QString& path, const QString& name) {
                             add("startMailerEngine(" + path + "," + name + ")");
                         });
        QObject::connect(c, &BackupActionController::signal_stopMailerEngine, context(),
                         [this] { add("stopMailerEngine()"); });
        QObject::connect(c, &BackupActionController::signal_setPath, context(),
                         [this](const QString& path) { add("setPath(" + path + ")"); });
        QObject::connect(c, &BackupActionController::signal_readChildrenBegin, context(),
                         [this, element](const QDomElement& e) { add("readChildrenBegin(" + element(e) + ")"); });
        QObject::connect(c, &BackupActionController::signal_readChildrenInfo, context(),
                         [this, element](const QDomElement& e) { add("readChildrenInfo(" + element(e) + ")"); });
        QObject::connect(c, &BackupActionController::signal_readChildrenEnd, context(),
                         [this, element](const QDomElement& e) { add("readChildrenEnd(" + element(e) + ")"); });
        QObject::connect(c, &BackupActionController::signal_migration, context(),
                         [this](bool done) { add(QString("migration(%1)").arg(done ? "true" : "false")); });
        QObject::connect(c, &BackupActionController::signal_incorrectImportPath, context(),
                         [this] { add("incorrectImportPath()"); });
        QObject::connect(c, &BackupActionController::signal_importProfileNameExists, context(),
                         [this, element](const QDomElement& e, lastRequestType_t kind) {
                             add(QString("importProfileNameExists(%1,%2)").arg(element(e)).arg(int(kind)));
                         });
        QObject::connect(c, &BackupActionController::signal_deleteActionDone, context(),
                         [this] { add("deleteActionDone()"); });
        // QString::arg writes a bool as a number, so these two results show as 0 or 1, while
        // migration above spells out true and false.
        QObject::connect(c, &BackupActionController::signal_loadLostAndFoundResult, context(),
                         [this](bool done) { add(QString("loadLostAndFoundResult(%1)").arg(done)); });
        QObject::connect(c, &BackupActionController::signal_saveLostAndFoundResult, context(),
                         [this](bool done) { add(QString("saveLostAndFoundResult(%1)").arg(done)); });
    }

    // The signals only.
    QStringList signalLines()
    {
        // Engine calls are the lines that begin with "call ". Everything else is kept, including a
        // line a test adds itself, such as "modal ended".
        QStringList result;
        for (const QString& line : lines())
            if (!line.startsWith("call "))
                result << line;
        return result;
    }
};

// The local, host and device entries all differ, so a test can see that each one reaches its own
// getter of the host model.
const char kEngineStarted[] =
    "<event type=\"engine_started\">\n  <start>\n    <roots>\n      <dao type=\"FILE\">\n"
    "        <local>LHOSTPFS</local>\n        <host>HPFS</host>\n        <device>SPFS</device>\n"
    "      </dao>\n    </roots>\n    <host>\n      <property>host-42</property>\n    </host>\n  </start>\n</event>";

} // namespace

// Tests that need no real timing call slot_pollerTimer() themselves, one call being one tick. The
// timer is left to run only in receiverRunsAModalLoop() and tearDownStopsFetching().
class BackupActionControllerTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void setupStartsThePoller_data();
    void setupStartsThePoller();
    void stopAndTearDownStopThePoller();
    void startAccepted();
    void startRefused();
    void engineStartedLoadsHostInfoThenReports();
    void tickWithAnError_data();
    void tickWithAnError();
    void eventsOfOneTickInOrder();
    void answersWithoutEvents_data();
    void answersWithoutEvents();
    void nodesThatAreNotEvents();
    void dispatchTable_data();
    void dispatchTable();
    void receiverReentersTheController();
    void receiverRunsAModalLoop();
    void stopRemovesRestoreFoldersThenStops_data();
    void stopRemovesRestoreFoldersThenStops();
    void tearDownStopsFetching();
    void isOnlineSupported_data();
    void isOnlineSupported();
    void isConfigFound();
    void setDataPathSignalsEitherWay();
    void deleteFileOrFolderClearsARefusal();
    void lostAndFoundAnswerAtOnce();
    void noMailControllerNoConnection_data();
    void noMailControllerNoConnection();

  private:
    QSharedPointer<BackupActionController> controller();

    QTemporaryDir* root_ = nullptr;
    // The two temporary restore folders, on and off the install drive, as they stand after init()
    // has set the install path. The tests expect the controller to ask the engine to delete
    // exactly these paths.
    QString onDrive_;
    QString offDrive_;
};

void BackupActionControllerTest::init()
{
    qx::fake::reset();
    ActionControllerLazyFactory::reset();
    InstallPathSingleton::resetForTesting();
    edition::makeTest();
    root_ = new QTemporaryDir;
    QVERIFY(root_->isValid());
    // The canonical path, since the expected calls are compared as text and a symbolic link in the
    // temporary path would make them differ.
    const QString device = QDir(root_->path()).canonicalPath() + "/device";
    QVERIFY(QDir().mkpath(device));
    // Set before the restore paths are read and not changed afterwards, so that the controller
    // works out the same paths as the ones kept here.
    InstallPathSingleton::setInstallPath(device, false);
    onDrive_ = InstallPathSingleton::getTemporaryRestorePath(true);
    offDrive_ = InstallPathSingleton::getTemporaryRestorePath(false);
    QVERIFY(!offDrive_.isEmpty());
    s_kinds.clear();
    // The hook is shared by all controllers, so cleanup() takes it away again.
    BackupActionController::watchDispatchForTesting(&recordKind);
    // The calls made during this set-up are dropped, so that each test's log starts empty.
    qx::fake::clearCalls();
}

void BackupActionControllerTest::cleanup()
{
    BackupActionController::watchDispatchForTesting(nullptr);
    ActionControllerLazyFactory::reset();
    InstallPathSingleton::resetForTesting();
    delete root_;
    root_ = nullptr;
}

QSharedPointer<BackupActionController> BackupActionControllerTest::controller()
{
    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    // QVERIFY leaves its function with a plain return, which a function that returns a pointer
    // does not allow. Inside the lambda it compiles and still marks the test as failed.
    [&] { QVERIFY(!c.isNull()); }();
    return c;
}

void BackupActionControllerTest::setupStartsThePoller_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("sent");
    // An empty provider is sent as 2, while a given one goes through unchanged.
    QTest::newRow("empty") << "" << "2";
    QTest::newRow("1") << "1" << "1";
    QTest::newRow("2") << "2" << "2";
}

void BackupActionControllerTest::setupStartsThePoller()
{
    QFETCH(QString, provider);
    QFETCH(QString, sent);
    // An instance of its own, because only the subclass opens up the timer. No event loop runs in
    // this test, so the timer is active but does not fire.
    PollerProbe probe;
    QVERIFY(!probe.pollerTimer.isActive());
    probe.setupEngine(provider);
    const auto calls = qx::fake::calls("qxBackup_Setup");
    QCOMPARE(int(calls.size()), 1);
    QCOMPARE(QString::fromStdWString(calls[0].args.at(0)), sent);
    QVERIFY(probe.pollerTimer.isActive());
    // A repeating timer of 20 milliseconds, so about fifty ticks a second while an event loop
    // runs.
    QCOMPARE(probe.pollerTimer.interval(), 20);
    QVERIFY(!probe.pollerTimer.isSingleShot());
}

void BackupActionControllerTest::stopAndTearDownStopThePoller()
{
    PollerProbe stopped;
    stopped.setupEngine("1");
    stopped.stopEngine();
    QVERIFY(!stopped.pollerTimer.isActive());

    // A second controller, because on the first one the timer has already been stopped by
    // stopEngine() and would prove nothing about the tear-down.
    PollerProbe tornDown;
    tornDown.setupEngine("1");
    tornDown.tearDownEngine();
    QVERIFY(!tornDown.pollerTimer.isActive());
}

void BackupActionControllerTest::startAccepted()
{
    const QSharedPointer<BackupActionController> c = controller();
    Timeline timeline(c.data());
    // Without an argument the start uses the install path, as the expected call shows.
    c->startEngine();
    const QString path = InstallPathSingleton::getInstallPath();
    const QString product = QString::number(qx::branding::BrandingSingleton::getBranding()->getProductID());
    const QString* version = qx::core::QxApplication::getVersionNumber();
    // The engine's last error is asked for even after an accepted start. No requestProcessed line
    // is expected yet: success is reported only once the engine_started event arrives, as the
    // engine-started test shows.
    QCOMPARE(timeline.lines(),
             QStringList({"call qxBackup_Start(" + path + ",TESTEDITION," + product + "," + *version + ")",
                          "call qxBackup_GetLastError((null))", "startMailerEngine(" + path + ",TESTEDITION)"}));
}

void BackupActionControllerTest::startRefused()
{
    qx::fake::setAnswer("qxBackup_Start", Answer::error(L"1", L"FATAL", L"[qxBackup_Start] Can't start application:"));
    const QSharedPointer<BackupActionController> c = controller();
    Timeline timeline(c.data());
    c->startEngine("/data/path");
    const QStringList lines = timeline.lines();
    // The order is read, clear, report, so the channel is already empty when a receiver hears of
    // the failure. The mailer is told to start even though the engine refused. The first line is
    // left to the check below, since startAccepted() covers its remaining arguments.
    QCOMPARE(lines.mid(1), QStringList({"call qxBackup_GetLastError((null))", "call qxBackup_ClearLastError()",
                                        "requestProcessed(1,error,1,FATAL,[qxBackup_Start] Can't start application:)",
                                        "startMailerEngine(/data/path,TESTEDITION)"}));
    QVERIFY(lines.at(0).startsWith("call qxBackup_Start(/data/path,TESTEDITION,"));
    QVERIFY(qx::fake::errorText(qx::fake::Channel::Backup).empty());
}

void BackupActionControllerTest::engineStartedLoadsHostInfoThenReports()
{
    const QSharedPointer<BackupActionController> c = controller();
    Timeline timeline(c.data());
    QString hostAtReport;
    // Declared after the string the handler writes to, so it is destroyed first and the connection
    // ends while the string still exists.
    QObject context;
    // Reads the host from the model while the signal is being handled. If the report came before
    // the model was filled, the string would not be host-42.
    connect(c.data(), &BackupActionController::signal_requestProcessed, &context,
            [&] { hostAtReport = qx::model::ModelLazyFactory::getHostInfoModel()->getCurrentHostId(); });
    qx::fake::pushEvent(QString(kEngineStarted).toStdWString());
    c->slot_pollerTimer();

    // The engine is asked to delete both restore folders, the one off the drive first, before the
    // start is reported as kind 1.
    QCOMPARE(timeline.lines(), QStringList({"call qxBackup_DeleteFileOrFolder(" + offDrive_ + ")",
                                            "call qxBackup_DeleteFileOrFolder(" + onDrive_ + ")",
                                            "requestProcessed(1,ok,0,SUCCESS,)", "engineStarted()"}));
    QCOMPARE(hostAtReport, QString("host-42"));
    const auto host = qx::model::ModelLazyFactory::getHostInfoModel();
    QCOMPARE(QStringList({host->getLocalHostDao(), host->getHostHostDao(), host->getDeviceDao()}),
             QStringList({"LHOSTPFS", "HPFS", "SPFS"}));
    QCOMPARE(s_kinds, QList<int>({1}));
}

void BackupActionControllerTest::tickWithAnError_data()
{
    QTest::addColumn<QString>("criticity");
    QTest::addColumn<bool>("kept");
    QTest::newRow("ERROR is cleared") << "ERROR" << false;
    QTest::newRow("FATAL stays pending") << "FATAL" << true;
}

void BackupActionControllerTest::tickWithAnError()
{
    QFETCH(QString, criticity);
    QFETCH(bool, kept);
    const QSharedPointer<BackupActionController> c = controller();
    Timeline timeline(c.data());
    // An event is queued beside the error, to show that a tick which finds an error hands out no
    // event.
    qx::fake::pushEvent(L"<event type=\"migration_begin\" />");
    // The error is left pending in the channel rather than given as the answer to one call. Its
    // code is 5, yet the report carries kind 0 and code 0; only the criticity and the text come
    // through.
    qx::fake::setError(qx::fake::Channel::Backup, L"5", criticity.toStdWString(), L"disk gone");
    c->slot_pollerTimer();
    c->slot_pollerTimer();

    // The engine prints an error with its context as two indented lines.
    const QString report = "requestProcessed(0,error,0," + criticity + ",\n    disk gone\n     from GetEvents\n)";
    if (kept) {
        // Reported at every tick; the event waits in the engine.
        QCOMPARE(timeline.lines(), QStringList({report, report}));
        QVERIFY(!qx::fake::errorText(qx::fake::Channel::Backup).empty());
        // The event is still queued, so neither of the two ticks went on to fetch.
        QCOMPARE(int(qx::fake::queuedEvents()), 1);
    } else {
        // Cleared before it is reported; the next tick fetches the event.
        QCOMPARE(timeline.lines(), QStringList({"call qxBackup_ClearLastError()", report, "migration(false)"}));
        // An ERROR costs one tick: the first reports it and fetches nothing, the second delivers
        // the migration event.
        QVERIFY(qx::fake::errorText(qx::fake::Channel::Backup).empty());
    }
}

void BackupActionControllerTest::eventsOfOneTickInOrder()
{
    const QSharedPointer<BackupActionController> c = controller();
    Timeline timeline(c.data());
    qx::fake::pushEvent(L"<event type=\"read_item_begin\" parentId=\"HPFS:/a\" />");
    qx::fake::pushEvent(L"<event type=\"read_item_info\" parentId=\"HPFS:/b\">\n<items />\n</event>");
    qx::fake::pushEvent(L"<event type=\"read_item_end\" parentId=\"HPFS:/c\" />");
    c->slot_pollerTimer();

    QCOMPARE(timeline.lines(), QStringList({"readChildrenBegin(HPFS:/a)", "readChildrenInfo(HPFS:/b)",
                                            "readChildrenEnd(HPFS:/c)"}));
    QCOMPARE(s_kinds, QList<int>({30, 31, 32}));
    // Three events come with a single fetch, so a tick takes what is queued in one call and does
    // not ask once per event. The call carries 250 as its first argument.
    const auto fetches = qx::fake::calls("qxBackup_GetEvents");
    QCOMPARE(int(fetches.size()), 1);
    QCOMPARE(QString::fromStdWString(fetches[0].args.at(0)), QString("250"));
}

void BackupActionControllerTest::answersWithoutEvents_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("empty") << "";
    QTest::newRow("no events") << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<events />\n";
    QTest::newRow("not XML") << "Please wait";
    // The event is complete as far as it goes, but the document is not well formed, so the whole
    // answer is dropped rather than read up to the break.
    QTest::newRow("unclosed") << "<events><event type=\"migration_begin\">";
    // The event itself is valid, but only children of an events root are dispatched.
    QTest::newRow("another root") << "<engine><event type=\"migration_begin\"/></engine>";
}

void BackupActionControllerTest::answersWithoutEvents()
{
    QFETCH(QString, answer);
    // A fixed answer takes the place of the fake's event queue, so text that pushEvent() could not
    // produce can be tried.
    qx::fake::setAnswer("qxBackup_GetEvents", Answer(answer.toStdWString()));
    const QSharedPointer<BackupActionController> c = controller();
    Timeline timeline(c.data());
    c->slot_pollerTimer();
    QCOMPARE(timeline.lines(), QStringList());
    // Stricter than the empty timeline: an event without a signal would leave the timeline empty
    // too, but it would leave a kind here.
    QVERIFY(s_kinds.isEmpty());
}

void BackupActionControllerTest::nodesThatAreNotEvents()
{
    const QSharedPointer<BackupActionController> c = controller();
    Timeline timeline(c.data());
    // The engine's indentation is no event.
    qx::fake::pushEvent(L"<event type=\"migration_begin\" />");
    qx::fake::pushEvent(L"<event type=\"migration_end\" />");
    c->slot_pollerTimer();
    // Two events give two kinds. The line breaks and blanks between them would otherwise show as
    // further entries.
    QCOMPARE(s_kinds, QList<int>({60, 61}));

    // Text and a comment are handed out as null elements, in their place.
    s_kinds.clear();
    qx::fake::setAnswer("qxBackup_GetEvents",
                        Answer(L"<events>\n  stray\n  <event type=\"migration_begin\"/><!-- note --></events>"));
    c->slot_pollerTimer();
    // 85 is the kind of any node that is not a known event. The text and the comment each give
    // one, in document order around the 60, while white space alone gives none.
    QCOMPARE(s_kinds, QList<int>({85, 60, 85}));
    // The timeline runs over both ticks: false and true come from the first, the last false from
    // the second. The two nodes of kind 85 send no signal.
    QCOMPARE(timeline.lines(), QStringList({"migration(false)", "migration(true)", "migration(false)"}));
}

void BackupActionControllerTest::dispatchTable_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("signal"); // empty: none
    // The number of the lastRequestType_t value that the hook sees. It is expected in every row,
    // also where the signal is empty.
    QTest::addColumn<int>("kind");
    QTest::newRow("read begin") << "<event type=\"read_item_begin\" parentId=\"p\"/>" << "readChildrenBegin(p)" << 30;
    QTest::newRow("read info") << "<event type=\"read_item_info\" parentId=\"p\"/>" << "readChildrenInfo(p)" << 31;
    QTest::newRow("read end") << "<event type=\"read_item_end\" parentId=\"p\"/>" << "readChildrenEnd(p)" << 32;
    QTest::newRow("size end") << "<event type=\"size_end\"/>" << "requestProcessed(35,ok,0,SUCCESS,)" << 35;
    // funcCaller names the event when the type is empty or missing. The row with both shows that
    // the type goes first: migration_end gives 61, not 35.
    QTest::newRow("size end by funcCaller, empty type")
        << "<event type=\"\" funcCaller=\"size_end\"/>" << "requestProcessed(35,ok,0,SUCCESS,)" << 35;
    QTest::newRow("size end by funcCaller") << "<event funcCaller=\"size_end\"/>"
                                            << "requestProcessed(35,ok,0,SUCCESS,)" << 35;
    QTest::newRow("type wins over funcCaller") << "<event type=\"migration_end\" funcCaller=\"size_end\"/>"
                                               << "migration(true)" << 61;
    // The event carries no error of its own. The controller makes one up, with the event's kind 65
    // as its code and a fixed text as its message.
    QTest::newRow("options file missing") << "<event type=\"Options_File_Missing\"/>"
                                          << "requestProcessed(65,error,65,FATAL,QT_BCK_ERROR_LOADING_DLL)" << 65;
    QTest::newRow("migration begins") << "<event type=\"migration_begin\"/>" << "migration(false)" << 60;
    QTest::newRow("migration ends") << "<event type=\"migration_end\"/>" << "migration(true)" << 61;
    QTest::newRow("import path") << "<event type=\"import_path_incorrect\"/>" << "incorrectImportPath()" << 67;
    QTest::newRow("import name") << "<event type=\"import_profile_name_exists\"/>"
                                 << "importProfileNameExists(import_profile_name_exists,68)" << 68;
    QTest::newRow("delete end") << "<event type=\"delete_end\"/>" << "deleteActionDone()" << 70;
    // This row and the next three are known events with kinds of their own that send no signal
    // here, unlike the unknown ones of kind 85.
    QTest::newRow("read error") << "<event type=\"read_item_error\"/>" << "" << 33;
    QTest::newRow("delete begins") << "<event type=\"delete_begin\"/>" << "" << 69;
    QTest::newRow("system message") << "<event type=\"sys_event\"/>" << "" << 71;
    QTest::newRow("scan end, plain controller") << "<event type=\"scan_device_end\"><profiles/></event>" << "" << 66;
    // Event names are compared with their letter case, so this is not the migration_begin of kind
    // 60 but an unknown event.
    QTest::newRow("letter case") << "<event type=\"Migration_Begin\"/>" << "" << 85;
    QTest::newRow("no name") << "<event/>" << "" << 85;
    QTest::newRow("engine's exception") << "<event type=\"exception\"><error code=\"30\"/></event>" << "" << 85;
}

void BackupActionControllerTest::dispatchTable()
{
    QFETCH(QString, event);
    QFETCH(QString, signal);
    QFETCH(int, kind);
    const QSharedPointer<BackupActionController> c = controller();
    Timeline timeline(c.data());
    qx::fake::pushEvent(event.toStdWString());
    c->slot_pollerTimer();
    // The whole timeline is compared, so an engine call made while handling the event would fail
    // the row as well.
    QCOMPARE(timeline.lines(), signal.isEmpty() ? QStringList() : QStringList({signal}));
    QCOMPARE(s_kinds, QList<int>({kind}));
}

void BackupActionControllerTest::receiverReentersTheController()
{
    const QSharedPointer<BackupActionController> c = controller();
    Timeline timeline(c.data());
    bool online = false;
    QObject context;
    connect(c.data(), &BackupActionController::signal_readChildrenInfo, &context, [&] {
        // No lock is held while an event is handled: the receiver asks the
        // engine and runs a tick of its own.
        online = c->isOnlineSupported();
        qx::fake::pushEvent(L"<event type=\"migration_end\" />");
        // This tick starts while the outer one is still in its first event. The outer batch holds
        // migration_begin as well, and the inner fetch brings migration_end.
        c->slot_pollerTimer();
    });
    qx::fake::pushEvent(L"<event type=\"read_item_info\" parentId=\"1\" />");
    qx::fake::pushEvent(L"<event type=\"migration_begin\" />");
    c->slot_pollerTimer();

    // True with the fake's default answer, so the question asked from inside the handler got its
    // reply.
    QVERIFY(online);
    // The rest of the batch comes before what the inner tick fetched; each
    // event once.
    QCOMPARE(timeline.signalLines(),
             QStringList({"readChildrenInfo(1)", "migration(false)", "migration(true)"}));
    // Nested ticks mix the order in which kinds are noted. The signals above settle the order;
    // here it only matters that each event was dispatched once.
    std::sort(s_kinds.begin(), s_kinds.end());
    QCOMPARE(s_kinds, QList<int>({31, 60, 61}));
}

void BackupActionControllerTest::receiverRunsAModalLoop()
{
    const QSharedPointer<BackupActionController> c = controller();
    Timeline timeline(c.data());
    bool modalEnded = false;
    QObject context;
    connect(c.data(), &BackupActionController::signal_readChildrenInfo, &context, [&](const QDomElement& e) {
        // Only the first of the two read events opens the dialog. The second has to be delivered
        // while this handler still waits in its loop.
        if (e.attribute("parentId") != "1")
            return;
        // A dialog stays open until the engine's next event arrives.
        qx::fake::pushEvent(L"<event type=\"migration_end\" />");
        QEventLoop modal;
        connect(c.data(), &BackupActionController::signal_migration, &modal, [&](bool done) {
            // The migration_begin left in the batch arrives here too, with false. Ending the loop
            // on it would close the dialog before the newly pushed event had come.
            if (done)
                modal.quit();
        });
        // A way out if the event does not come. It is shorter than the 15 seconds waited below, so
        // the loop ends first and the comparison of the lines reports what went wrong.
        QTimer::singleShot(10000, &modal, &QEventLoop::quit);
        modal.exec();
        timeline.add("modal ended");
        modalEnded = true;
    });
    qx::fake::pushEvent(L"<event type=\"read_item_info\" parentId=\"1\" />");
    qx::fake::pushEvent(L"<event type=\"read_item_info\" parentId=\"2\" />");
    qx::fake::pushEvent(L"<event type=\"migration_begin\" />");
    // Starts the real timer. Its ticks have to go on firing inside the dialog's loop, as nothing
    // else would fetch the event that closes it.
    c->setupEngine("1");
    QTRY_VERIFY_WITH_TIMEOUT(modalEnded, 15000);
    // A few more ticks hand out nothing twice.
    QTest::qWait(100);
    // Ends the polling before the results are read. The engine calls it makes do not disturb the
    // comparison, which looks at signals only.
    c->tearDownEngine();

    // The dialog's line comes last: the rest of the batch and the new event were all handed out
    // from within its loop.
    QCOMPARE(timeline.signalLines(), QStringList({"readChildrenInfo(1)", "readChildrenInfo(2)", "migration(false)",
                                                  "migration(true)", "modal ended"}));
    std::sort(s_kinds.begin(), s_kinds.end());
    QCOMPARE(s_kinds, QList<int>({31, 31, 60, 61}));
}

void BackupActionControllerTest::stopRemovesRestoreFoldersThenStops_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("removed") << false;
    QTest::newRow("refused by the engine") << true;
}

void BackupActionControllerTest::stopRemovesRestoreFoldersThenStops()
{
    QFETCH(bool, refused);
    // The error code is 0, and the answer still counts as a refusal.
    if (refused)
        qx::fake::setAnswer("qxBackup_DeleteFileOrFolder",
                            Answer::error(L"0", L"ERROR", L"[qxBackup_DeleteFileOrFolder] Can't remove x"));
    const QSharedPointer<BackupActionController> c = controller();
    Timeline timeline(c.data());
    c->stopEngine();
    // Both restore folders go before the engine is stopped, and the mailer is told last. A refused
    // deletion changes nothing in this order.
    QStringList expected = {"call qxBackup_DeleteFileOrFolder(" + offDrive_ + ")",
                            "call qxBackup_DeleteFileOrFolder(" + onDrive_ + ")", "call qxBackup_Stop()",
                            "stopMailerEngine()"};
    if (refused) {
        // The later place is filled first, so that index 1 still fits for the second insertion.
        // The result is delete, clear, delete, clear, stop, mailer: one clear after each refused
        // deletion.
        expected.insert(2, "call qxBackup_ClearLastError()");
        expected.insert(1, "call qxBackup_ClearLastError()");
    }
    QCOMPARE(timeline.lines(), expected);
}

void BackupActionControllerTest::tearDownStopsFetching()
{
    const QSharedPointer<BackupActionController> c = controller();
    c->setupEngine("1");
    // Waits until the timer has really fetched once. Without that, the silence after the tear-down
    // would prove nothing.
    QTRY_VERIFY(!qx::fake::calls("qxBackup_GetEvents").empty());
    Timeline timeline(c.data());
    c->tearDownEngine();
    // Unlike stopEngine(), the tear-down deletes only the folder off the drive and sends no
    // stopMailerEngine.
    QCOMPARE(timeline.lines(), QStringList({"call qxBackup_DeleteFileOrFolder(" + offDrive_ + ")",
                                            "call qxBackup_TearDown()"}));
    // Emptied after the tear-down, so that only later fetches count. The wait of 150 milliseconds
    // covers seven periods of the 20 millisecond timer.
    qx::fake::clearCalls();
    // Several poller periods pass; a firing queued before the tear-down
    // fetches nothing either.
    QTest::qWait(150);
    QVERIFY(qx::fake::calls("qxBackup_GetEvents").empty());
}

void BackupActionControllerTest::isOnlineSupported_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("supported");
    const QString head = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<capabilities>\n    <engineMode>backup</engineMode>\n";
    QTest::newRow("1") << head + "    <supportOnline>1</supportOnline>\n</capabilities>\n" << true;
    QTest::newRow("0") << head + "    <supportOnline>0</supportOnline>\n</capabilities>\n" << false;
    // An empty element counts as no, the same as a missing one.
    QTest::newRow("empty") << head + "    <supportOnline/>\n</capabilities>\n" << false;
    QTest::newRow("missing") << head + "</capabilities>\n" << false;
    // The value 1 alone is not enough: the root has to be capabilities.
    QTest::newRow("other root") << "<engine><supportOnline>1</supportOnline></engine>" << false;
    QTest::newRow("not XML") << "1" << false;
}

void BackupActionControllerTest::isOnlineSupported()
{
    QFETCH(QString, answer);
    QFETCH(bool, supported);
    qx::fake::setAnswer("qxBackup_EngineCapabilities", Answer(answer.toStdWString()));
    QCOMPARE(controller()->isOnlineSupported(), supported);
}

void BackupActionControllerTest::isConfigFound()
{
    const QSharedPointer<BackupActionController> c = controller();
    QVERIFY(!c->isConfigFound("/media/KEY"));
    qx::fake::setAnswer("qxBackup_IsConfigFound", Answer(L"true"));
    QVERIFY(c->isConfigFound("/media/KEY"));
    // The call at index 1 is the second question, as the one before the answer was set is in the
    // log too.
    QCOMPARE(QString::fromStdWString(qx::fake::calls("qxBackup_IsConfigFound").at(1).args.at(0)),
             QString("/media/KEY"));
    // Only the exact text true counts as found.
    qx::fake::setAnswer("qxBackup_IsConfigFound", Answer(L"TRUE"));
    QVERIFY(!c->isConfigFound("/media/KEY"));
}

void BackupActionControllerTest::setDataPathSignalsEitherWay()
{
    const QSharedPointer<BackupActionController> c = controller();
    const QString path = InstallPathSingleton::getInstallPath();
    Timeline timeline(c.data());
    QVERIFY(c->setDataPath());
    // The second call is refused. It returns false, but the signal with the path is expected just
    // as after the accepted one, so a receiver cannot tell the two apart.
    qx::fake::setAnswer("qxBackup_SetPath", Answer::error(L"1", L"FATAL", L"Can't set new datapath"));
    QVERIFY(!c->setDataPath());
    // Without an argument the install path is sent. The refusal is cleared before the signal goes
    // out.
    QCOMPARE(timeline.lines(), QStringList({"call qxBackup_SetPath(" + path + ")", "setPath(" + path + ")",
                                            "call qxBackup_SetPath(" + path + ")", "call qxBackup_ClearLastError()",
                                            "setPath(" + path + ")"}));
}

void BackupActionControllerTest::deleteFileOrFolderClearsARefusal()
{
    const QSharedPointer<BackupActionController> c = controller();
    QVERIFY(c->deleteFileOrFolder("/tmp/x"));
    qx::fake::setAnswer("qxBackup_DeleteFileOrFolder",
                        Answer::error(L"0", L"ERROR", L"[qxBackup_DeleteFileOrFolder] Can't remove /tmp/x"));
    QVERIFY(!c->deleteFileOrFolder("/tmp/x"));
    // An error left in the channel would be picked up by the next tick and reported as a failure
    // of the polling, as tickWithAnError() shows.
    QVERIFY(qx::fake::errorText(qx::fake::Channel::Backup).empty());
}

void BackupActionControllerTest::lostAndFoundAnswerAtOnce()
{
    const QSharedPointer<BackupActionController> c = controller();
    Timeline timeline(c.data());
    // Both requests are given a null model and answer false, shown as 0. No event loop runs, so
    // the signals are sent before the calls return, and neither call reaches the engine.
    c->loadLostAndFound(QSharedPointer<qx::model::LostAndFoundModel>());
    c->saveLostAndFound(QSharedPointer<qx::model::LostAndFoundModel>());
    QCOMPARE(timeline.lines(), QStringList({"loadLostAndFoundResult(0)", "saveLostAndFoundResult(0)"}));
}

void BackupActionControllerTest::noMailControllerNoConnection_data()
{
    QTest::addColumn<bool>("mail");
    QTest::newRow("edition without mail backup") << false;
    QTest::newRow("edition with mail backup") << true;
}

void BackupActionControllerTest::noMailControllerNoConnection()
{
    QFETCH(bool, mail);
    // A new edition in place of the one from init(), with its mail flag set before the controller
    // is built, as connections would be made from then on.
    edition::makeTest()->mail = mail;
    PollerProbe probe;
    PollerProbe* c = &probe;
    // The same is expected in both editions: the flag alone connects nothing. isSignalConnected is
    // protected in QObject, so the check needs the probe.
    for (const auto& signal : {QMetaMethod::fromSignal(&BackupActionController::signal_startMailerEngine),
                               QMetaMethod::fromSignal(&BackupActionController::signal_setPath),
                               QMetaMethod::fromSignal(&BackupActionController::signal_stopMailerEngine),
                               QMetaMethod::fromSignal(&BackupActionController::signal_mailerSettingsUnload),
                               QMetaMethod::fromSignal(&BackupActionController::signal_stopMailerBackup)})
        QVERIFY2(!c->isSignalConnected(signal), signal.methodSignature().constData());
    // The forwarders have no one to forward to.
    qx::fake::clearCalls();
    // With nothing connected these requests end without effect, null arguments included, and the
    // log has to stay empty.
    c->retrieveAvailableMailer(nullptr);
    c->retrieveCurrentMailer(nullptr);
    c->retrieveSupportedItemsMailer(nullptr);
    c->retrieveSelectedItemsMailer(nullptr);
    c->saveMailerOptions();
    c->cancelMailerModifications();
    c->stopRestoreMailer();
    QVERIFY(qx::fake::calls().empty());
}

QX_TEST_CLASS(BackupActionControllerTest)
#include "BackupActionControllerTest.moc"
