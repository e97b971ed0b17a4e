// The engine's application events through AppActionController::eventCallback:
// what each type makes the controller store and emit, decided by the root
// element's type alone; every signal received on the GUI thread, after the
// engine's call; quit run there; the provider rule per edition; installer
// ends; installations found before and after "engine_started"; update
// events through the update model; and the fake engine firing from four
// threads at once while the GUI thread translates and reads what the events
// stored.
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/QxApplication.h"
#include "fakeengine/FakeEngine.h"
#include "model/DownloadUpdateModel.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using qx::core::ActionControllerLazyFactory;
using qx::core::AppActionController;

namespace {

// Sends event texts into the controller and compares the signals that come out, in order, with a
// list of lines. The usual path is fromEngineThread, which calls eventCallback on a thread of its
// own, then settle, which runs the event loop, then the lines that a Receiver has collected. The
// Receiver must exist before the event is sent, or its signals are lost. Controller, edition, the
// global gquit and the fake's call log are renewed before each run. The last test instead attaches
// the controller to the fake engine and lets that fire the events.
const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n";

// Every signal of the controller, one line each, in the order received;
// and how many arrived on another thread than the GUI thread.
class Receiver : public QObject {
  public:
    explicit Receiver(AppActionController* c)
    {
        // Captures this alone, and the connections below copy it into their own lambdas, so it
        // stays usable after the constructor has returned.
        const auto on = [this](const QString& line) {
            // Counted instead of checked here, so that a wrong thread shows up in the test's own
            // comparison.
            if (QThread::currentThread() != qApp->thread())
                ++offThread;
            lines << line;
        };
        // Passing this as the context ends the connections with the Receiver and ties delivery to
        // the thread it lives on. The same holds for those below.
        connect(c, &AppActionController::signal_processUpdateEvent, this, [=] { on("processUpdateEvent"); });
        connect(c, &AppActionController::signal_engineAppStarted, this, [=] { on("engineAppStarted"); });
        connect(c, &AppActionController::signal_startEngineBackup, this, [=] { on("startEngineBackup"); });
        connect(c, &AppActionController::signal_proposeUpdateDownload, this, [=] { on("proposeUpdateDownload"); });
        // The path is empty on failure, which leaves a trailing space in the line; the expected
        // texts carry that space too.
        connect(c, &AppActionController::signal_applicationInstallerEnd, this, [=](bool success, QString path) {
            on(QString("applicationInstallerEnd %1 %2").arg(success ? "true" : "false", path));
        });
        connect(c, &AppActionController::signal_installationFound, this,
                [=](QString path) { on("installationFound " + path); });
        // The signal hands on the whole event text. Its first line is the declaration added by
        // fromEngineThread, so it is cut off and the rest trimmed.
        connect(c, &AppActionController::signal_installDeviceUnplugged, this,
                [=](QString text) { on("installDeviceUnplugged " + text.section('\n', 1).trimmed()); });
        connect(c, &AppActionController::signal_proposeInstall, this, [=] { on("proposeInstall"); });
        connect(c, &AppActionController::signal_noUpdateAvailable, this, [=] { on("noUpdateAvailable"); });
        connect(c, &AppActionController::signal_quitNeeded, this, [=] { on("quitNeeded"); });
        connect(c, &AppActionController::signal_processInstallFoundResult, this,
                [=] { on("processInstallFoundResult"); });
        connect(c, &AppActionController::signal_driveBackupButtonPushed, this, [=] { on("driveBackupButtonPushed"); });
        connect(c, &AppActionController::signal_updateConnectionFailed, this, [=] { on("updateConnectionFailed"); });
        connect(c, &AppActionController::signal_reactiveUpdate, this, [=] { on("reactiveUpdate"); });
        connect(c, &AppActionController::signal_logicalVolumeEvent, this, [=](QString path, bool removed) {
            // Both values are filled in by one call, so a percent sign followed by a digit in the
            // path is not taken for a second placeholder.
            on(QString("logicalVolumeEvent %1 %2").arg(path, removed ? "true" : "false"));
        });
        connect(c, &AppActionController::signal_startBackupIfFound, this, [=] { on("startBackupIfFound"); });
        connect(c, &AppActionController::signal_proxyChanged, this, [=] { on("proxyChanged"); });
        // This signal belongs to the model and not to the controller. The model is fetched here,
        // so a Receiver follows the controller it was built with and not one created later.
        connect(c->getDownloadUpdateModel().data(), &qx::model::DownloadUpdateModel::signal_downloadProgress, this,
                [=](ulong size) { on(QString("downloadProgress %1").arg(size)); });
    }

    // Filled as the event loop delivers, so it stays empty between an engine call and settle.
    QStringList lines;
    int offThread = 0;
};

// The callback as the engine calls it: on a thread of its own, with a text
// that lives only during the call.
void fromEngineThread(const QString& event)
{
    std::thread engine([&] {
        // The declaration ends with a line break, which puts the event's own text on the second
        // line.
        std::wstring text = (QString(kDeclaration) + event).toStdWString();
        AppActionController::eventCallback(text.c_str(), nullptr);
        // Overwriting the text exposes a controller that kept the pointer past the call.
        text.assign(text.size(), L'x');
    });
    // Joined before returning: the caller knows that the engine's call is over, while nothing has
    // been delivered yet because the event loop has not run.
    engine.join();
}

// Lets posted signals and the queued slots after them run.
void settle()
{
    // A slot run in one pass may queue another signal, so a single pass could stop half way. The
    // number of passes is fixed, so a test that expects no signal does not have to wait for a
    // timeout.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class AppEventsTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void eachType_data();
    void eachType();
    void onlyTheRootsTypeDecides_data();
    void onlyTheRootsTypeDecides();
    void quitRunsOnTheGuiThread();
    void campaignsAreKept();
    void providerRulePerEdition_data();
    void providerRulePerEdition();
    void installationFoundOnlyAfterEngineStarted();
    void updateEventReachesTheModelThenReactivates();
    void downloadPathFromTheModel();
    void firedFromFourThreads();

  private:
    // Kept so that a test can switch online after init has already created the controller, but
    // before it sends the first event.
    QSharedPointer<edition::TestEdition> m_edition;
};

void AppEventsTest::init()
{
    qx::fake::reset();
    ActionControllerLazyFactory::reset();
    // The controller remembers the provider, the campaigns and whether the engine has started.
    // Releasing it gives each data row a controller without that memory; the installation test,
    // for one, needs one that has not yet seen "engine_started".
    AppActionController::release();
    // The edition is in place before the new controller is made on the next line.
    m_edition = edition::makeTest();
    AppActionController::getInstance();
    // Quitting sets this global and nothing in the events sets it back, so one quitting row would
    // otherwise spoil the checks of the next.
    gquit = false;
}

void AppEventsTest::cleanup()
{
    // Qt Test runs this even after a failed check, so a test that stopped half way leaves no
    // controller behind.
    AppActionController::release();
    ActionControllerLazyFactory::reset();
    gquit = false;
}

void AppEventsTest::eachType_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("quits");

    const auto type = [](const QString& name) { return "<event type=\"" + name + "\" />"; };
    QTest::newRow("engine started") << type("engine_started") << QStringList{"engineAppStarted"} << false;
    QTest::newRow("update launched") << type("update_launched") << QStringList{"quitNeeded"} << true;
    // Quits, while the shorter "update_launchfailed" in the next row does not, so the two must be
    // told apart by more than their common beginning.
    QTest::newRow("launch refused") << type("update_launchfailed_accessdenied") << QStringList{"quitNeeded"} << true;
    QTest::newRow("launch failed") << type("update_launchfailed")
                                   << QStringList{"processUpdateEvent", "reactiveUpdate"} << false;
    // The engine puts its message into the type itself. This one is dropped completely, without
    // even the general update signal, while the parse error in the next row quits.
    QTest::newRow("an unknown option") << type("update_parseerror unknown option '--pwd'") << QStringList{} << false;
    QTest::newRow("another parse error") << type("update_parseerror missing value for '--app'")
                                         << QStringList{"quitNeeded"} << true;
    QTest::newRow("copy error") << type("update_copyerror : x a to b") << QStringList{"quitNeeded"} << true;
    QTest::newRow("online provider") << "<event type=\"online_provider\"><onlineProvider>2</onlineProvider></event>"
                                     << QStringList{"startEngineBackup"} << false;
    // A campaign is stored without a signal; campaignsAreKept reads it back.
    QTest::newRow("campaign") << type("marketing_campaign_check") << QStringList{} << false;
    QTest::newRow("installer begins") << "<event type=\"application_installer_begin\" status=\"SUCCESS\" path=\"/a\"/>"
                                      << QStringList{} << false;
    QTest::newRow("installer succeeded")
        << "<event type=\"application_installer_end\" status=\"SUCCESS\" path=\"/opt/Manager.app\"/>"
        << QStringList{"applicationInstallerEnd true /opt/Manager.app"} << false;
    // The event names a path, but a failed installation does not pass it on.
    QTest::newRow("installer failed")
        << "<event type=\"application_installer_end\" status=\"FAILURE\" path=\"/opt/Manager.app\"/>"
        << QStringList{"applicationInstallerEnd false "} << false;
    // A missing status counts as failure, and the path is dropped in the same way.
    QTest::newRow("installer without status") << "<event type=\"application_installer_end\" path=\"/opt/M.app\"/>"
                                              << QStringList{"applicationInstallerEnd false "} << false;
    QTest::newRow("installation's device unplugged")
        << "<event type=\"backup_installation_device_unplugged\" installationPath=\"/media/u/KEY\"/>"
        << QStringList{"installDeviceUnplugged <event type=\"backup_installation_device_unplugged\" "
                       "installationPath=\"/media/u/KEY\"/>"}
        << false;
    QTest::newRow("button") << type("button_pushed") << QStringList{"driveBackupButtonPushed"} << false;
    QTest::newRow("volume added") << "<event type=\"logical_volume_added\" path=\"/media/u/KEY\"/>"
                                  << QStringList{"logicalVolumeEvent /media/u/KEY false"} << false;
    QTest::newRow("volume removed") << "<event type=\"logical_volume_removed\" path=\"/media/u/KEY\"/>"
                                    << QStringList{"logicalVolumeEvent /media/u/KEY true"} << false;
    // Update events share a frame: processUpdateEvent comes first, the signal for the particular
    // type in the middle, and reactiveUpdate last. A type without a signal of its own, such as
    // "update_check" below, gives the frame alone.
    QTest::newRow("no update") << type("update_noupdate")
                               << QStringList{"processUpdateEvent", "noUpdateAvailable", "reactiveUpdate"} << false;
    QTest::newRow("download proposed")
        << type("update_proposedownload")
        << QStringList{"processUpdateEvent", "proposeUpdateDownload", "reactiveUpdate"} << false;
    QTest::newRow("install proposed") << "<event type=\"update_proposeinstall\"><filepath>/u/N.app</filepath></event>"
                                      << QStringList{"processUpdateEvent", "proposeInstall", "reactiveUpdate"}
                                      << false;
    QTest::newRow("no update server")
        << "<event type=\"update_check_error\"><error>Can't connect to update server</error></event>"
        << QStringList{"processUpdateEvent", "updateConnectionFailed", "reactiveUpdate"} << false;
    // 5000000000 is above 4294967295, the largest 32-bit value, so a size squeezed into 32 bits on
    // the way to the model would show here.
    QTest::newRow("download progress")
        << "<event type=\"update_download_info\"><size>5000000000</size></event>"
        << QStringList{"processUpdateEvent", "downloadProgress 5000000000", "reactiveUpdate"} << false;
    QTest::newRow("another update type") << type("update_check")
                                         << QStringList{"processUpdateEvent", "reactiveUpdate"} << false;
    QTest::newRow("unknown type") << type("sys_event") << QStringList{} << false;
}

void AppEventsTest::eachType()
{
    QFETCH(QString, event);
    QFETCH(QStringList, expected);
    QFETCH(bool, quits);
    Receiver receiver(AppActionController::getInstance().data());
    fromEngineThread(event);
    // Nothing is delivered inside the engine's call.
    QVERIFY(receiver.lines.isEmpty());
    settle();
    QCOMPARE(receiver.lines, expected);
    QCOMPARE(receiver.offThread, 0);
    QCOMPARE(gquit, quits);
    // The receiver calls no engine function; quitting tears the engine down.
    if (!quits)
        QVERIFY(qx::fake::calls().empty());
}

void AppEventsTest::onlyTheRootsTypeDecides_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QStringList>("expected");
    // The path contains two type names, one of which would quit the application if the text were
    // searched instead of parsed.
    QTest::newRow("a volume path holding update_launched")
        << "<event type=\"logical_volume_added\" path=\"/media/u/update_launched engine_started\"/>"
        << QStringList{"logicalVolumeEvent /media/u/update_launched engine_started false"};
    QTest::newRow("a name as text") << "<event type=\"sys_event\">update_launched</event>" << QStringList{};
    QTest::newRow("a name in another attribute") << "<event kind=\"update_launched\" type=\"sys\"/>" << QStringList{};
    QTest::newRow("an event inside a list") << "<events><event type=\"engine_started\"/></events>" << QStringList{};
    QTest::newRow("another root") << "<notice type=\"engine_started\"/>" << QStringList{};
    QTest::newRow("type in capitals") << "<event type=\"ENGINE_STARTED\"/>" << QStringList{};
    QTest::newRow("not XML") << "update_launched engine_started" << QStringList{};
    // The path is in single quotes and holds status="SUCCESS" as plain characters. A text search
    // would report success; the parsed status attribute says FAILURE.
    QTest::newRow("an installer path saying SUCCESS")
        << "<event type=\"application_installer_end\" status=\"FAILURE\" path='status=\"SUCCESS\"'/>"
        << QStringList{"applicationInstallerEnd false "};
}

void AppEventsTest::onlyTheRootsTypeDecides()
{
    QFETCH(QString, event);
    QFETCH(QStringList, expected);
    Receiver receiver(AppActionController::getInstance().data());
    fromEngineThread(event);
    settle();
    QCOMPARE(receiver.lines, expected);
    // Several rows carry "update_launched" somewhere other than in the root's type, and matching
    // it there would have set this flag.
    QVERIFY(!gquit);
}

void AppEventsTest::quitRunsOnTheGuiThread()
{
    QThread* quitOn = nullptr;
    QObject context;
    connect(AppActionController::getInstance().data(), &AppActionController::signal_quitNeeded, &context,
            [&] { quitOn = QThread::currentThread(); });
    fromEngineThread("<event type=\"update_launched\"/>");
    // The engine's call has returned and still nothing has quit: the work waits for the GUI
    // thread's event loop.
    QVERIFY(!gquit);
    QTRY_VERIFY(gquit);
    // quitOn is null until the signal is delivered, so this also requires quitNeeded to have
    // arrived by the time gquit is seen.
    QCOMPARE(quitOn, qApp->thread());
    std::vector<std::string> names;
    for (const auto& call : qx::fake::calls())
        names.push_back(call.name);
    // The application services are torn down, after their event receiver
    // would have been taken off had it been registered.
    QVERIFY(std::find(names.begin(), names.end(), "qxAPP_TearDown") != names.end());
}

void AppEventsTest::campaignsAreKept()
{
    const QString first = "<event type=\"marketing_campaign_check\"><id>1</id><url>https://a.example/</url></event>";
    const QString second = "<event type=\"marketing_campaign_check\"><id>2</id></event>";
    fromEngineThread(first);
    fromEngineThread(second);
    // Read without running the event loop: a campaign is stored during the engine's call itself,
    // on the engine's thread, and is there as soon as that call returns.
    const QList<QString> kept = AppActionController::getInstance()->getMarketingCampainResponse();
    QCOMPARE(kept.size(), 2);
    // Both are kept in the order they came; the second does not replace the first.
    QVERIFY(kept.at(0).contains("<id>1</id>") && kept.at(1).contains("<id>2</id>"));
}

void AppEventsTest::providerRulePerEdition_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("starts");
    // Providers 1 and 2 are sent to both editions. This one keeps 1 and starts once, ignoring the
    // second event; the other edition takes the latest, 2, and starts for each of them.
    QTest::newRow("online-backup edition") << true << "1" << 1;
    QTest::newRow("other edition") << false << "2" << 2;
}

void AppEventsTest::providerRulePerEdition()
{
    QFETCH(bool, online);
    QFETCH(QString, provider);
    QFETCH(int, starts);
    // Set before the first event; the controller from init already exists, but it has not had to
    // apply the rule yet.
    m_edition->online = online;
    const QSharedPointer<AppActionController> c = AppActionController::getInstance();
    QCOMPARE(c->getOnlineProvider(), QString());
    Receiver receiver(c.data());
    fromEngineThread("<event type=\"online_provider\"><onlineProvider>1</onlineProvider></event>");
    fromEngineThread("<event type=\"online_provider\"><onlineProvider>2</onlineProvider></event>");
    settle();
    QCOMPARE(receiver.lines.count("startEngineBackup"), starts);
    QCOMPARE(c->getOnlineProvider(), provider);

    // An event without the element names no provider, and still starts.
    if (!online) {
        // Here the missing element overwrites the stored "2" with an empty provider, and the start
        // count goes from 2 to 3.
        fromEngineThread("<event type=\"online_provider\"/>");
        settle();
        QCOMPARE(c->getOnlineProvider(), QString());
        QCOMPARE(receiver.lines.count("startEngineBackup"), 3);
    }
}

void AppEventsTest::installationFoundOnlyAfterEngineStarted()
{
    Receiver receiver(AppActionController::getInstance().data());
    const QString found = "<event type=\"backup_installation_found\" installationPath=\"/media/u/KEY/Morvane\"/>";
    // Sent too early, and lost for good: the list at the end has entries for the two later events
    // alone, so this one is not replayed once the engine has started.
    fromEngineThread(found);
    settle();
    QCOMPARE(receiver.lines, QStringList());

    fromEngineThread("<event type=\"engine_started\"/>");
    fromEngineThread(found);
    // An event without a path is still reported, with an empty one.
    fromEngineThread("<event type=\"backup_installation_found\"/>");
    settle();
    // The three events are queued before the loop runs. Both processInstallFoundResult lines come
    // before the first path because the path is handed on in a later step than the signal that an
    // installation was found.
    QCOMPARE(receiver.lines, QStringList({"engineAppStarted", "processInstallFoundResult", "processInstallFoundResult",
                                          "installationFound /media/u/KEY/Morvane", "installationFound "}));
    QCOMPARE(receiver.offThread, 0);
}

void AppEventsTest::updateEventReachesTheModelThenReactivates()
{
    Receiver receiver(AppActionController::getInstance().data());
    // As the engine writes it: a line break after the declaration.
    fromEngineThread("\n<event type=\"update_noupdate\">\n</event>\n");
    settle();
    QCOMPARE(receiver.lines, QStringList({"processUpdateEvent", "noUpdateAvailable", "reactiveUpdate"}));
}

void AppEventsTest::downloadPathFromTheModel()
{
    // The path of a proposed install, then of a finished download, is the
    // one the update launches.
    const QSharedPointer<AppActionController> c = AppActionController::getInstance();
    fromEngineThread("<event type=\"update_proposeinstall\"><filepath>/u/A.app</filepath></event>");
    // The model must have handled the event before executeUpdate runs, or the update would be
    // launched without the path.
    settle();
    c->executeUpdate(true);
    // Unlike the first path this one ends with a slash; the launched path must still have a single
    // one before "Contents". It also replaces the path stored by the earlier event.
    fromEngineThread("<event type=\"update_download_end\"><filepath>/u/B.app/</filepath></event>");
    settle();
    c->executeUpdate(true);
    const auto launched = qx::fake::calls("qxAPP_LaunchUpdate");
    QCOMPARE(int(launched.size()), 2);
    // Only the beginning is compared, so the name of the program inside the bundle is left open.
    QVERIFY(QString::fromStdWString(launched[0].args.at(1)).startsWith("/u/A.app/Contents/MacOS/"));
    QVERIFY(QString::fromStdWString(launched[1].args.at(1)).startsWith("/u/B.app/Contents/MacOS/"));
}

void AppEventsTest::firedFromFourThreads()
{
    // With this rule a single start is expected, however many provider events are fired.
    m_edition->online = true;
    const QSharedPointer<AppActionController> c = AppActionController::getInstance();
    // From here on fireEvent finds a receiver. The other tests call eventCallback themselves and
    // need no registration.
    AppActionController::attachToEngine();
    Receiver receiver(c.data());
    // Each event and the signal it gives.
    const QList<QPair<std::wstring, QString>> events{
        {L"<event type=\"engine_started\" />", "engineAppStarted"},
        {L"<event type=\"online_provider\"><onlineProvider>1</onlineProvider></event>", "startEngineBackup"},
        {L"<event type=\"marketing_campaign_check\"><id>7</id></event>", ""},
        {L"<event type=\"logical_volume_added\" path=\"/media/u/update_launched\" />",
         "logicalVolumeEvent /media/u/update_launched false"},
        {L"<event type=\"update_download_info\"><size>1</size></event>", "reactiveUpdate"},
        {L"<event type=\"button_pushed\" />", "driveBackupButtonPushed"},
    };
    const int threads = 4, rounds = 40;
    QMap<int, int> fired;
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < rounds; ++i)
            ++fired[(t + i) % events.size()];

    std::atomic<int> done{0}, undelivered{0};
    std::vector<std::thread> engines;
    for (int t = 0; t < threads; ++t) {
        engines.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                // Adding t makes each thread start at a different event, so different kinds are
                // handled at the same time. A false result means that no receiver took the event.
                if (!qx::fake::fireEvent(qx::fake::Channel::Application, events.at((t + i) % events.size()).first))
                    ++undelivered;
                // Counted whether or not the event was delivered, so the loop on the GUI thread
                // ends even when deliveries fail.
                ++done;
            }
        });
    }
    // Meanwhile the GUI thread goes on with its own work (bounded).
    QElapsedTimer waited;
    waited.start();
    // Ends when all 160 events have been fired or after 60 seconds, whichever comes first; the
    // comparison of done after the join tells the two apart.
    while (done.load() < threads * rounds && waited.elapsed() < 60000) {
        QVERIFY(!AppActionController::translate("KEY").isEmpty());
        // The results of this read and the next are dropped. They are made so that reading the
        // stored provider and campaigns overlaps with the engine threads writing them.
        c->getOnlineProvider();
        c->getMarketingCampainResponse();
        QCoreApplication::processEvents();
    }
    for (std::thread& engine : engines)
        engine.join();
    // Taken off after the joins, so no thread is still firing while the registration is removed.
    AppActionController::detachFromEngine();
    QCOMPARE(done.load(), threads * rounds);
    QCOMPARE(undelivered.load(), 0);

    // Signals may still be queued after the last event was fired, so this waits for all 27
    // reactiveUpdate lines, each the last signal of its event; settle then lets the rest arrive.
    QTRY_COMPARE(receiver.lines.count("reactiveUpdate"), fired[4]);
    settle();
    QCOMPARE(receiver.lines.count("engineAppStarted"), fired[0]);
    // An online-backup edition keeps its first provider.
    QCOMPARE(receiver.lines.count("startEngineBackup"), 1);
    QCOMPARE(c->getOnlineProvider(), QString("1"));
    // Campaigns give no signal, so the stored list is counted: 27 entries, none lost when threads
    // add to it at the same time.
    QCOMPARE(c->getMarketingCampainResponse().size(), fired[2]);
    QCOMPARE(receiver.lines.count(events.at(3).second), fired[3]);
    QCOMPARE(receiver.lines.count("driveBackupButtonPushed"), fired[5]);
    QCOMPARE(receiver.offThread, 0);
    // A volume path that holds "update_launched" quits nothing.
    QCOMPARE(receiver.lines.count("quitNeeded"), 0);
    QVERIFY(!gquit);
    // No event once the receiver is off the engine.
    QVERIFY(!qx::fake::fireEvent(qx::fake::Channel::Application, events.at(0).first));
}

QX_TEST_CLASS(AppEventsTest)
#include "AppEventsTest.moc"
