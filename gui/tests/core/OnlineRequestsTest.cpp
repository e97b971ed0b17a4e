// The backup controller's online account requests and the handlers of the
// online events over the fake engine: what each request sends and clears,
// the online backup's error codes, the connection status, and the kinds
// each signal carries.
#include "support/QxTest.h"
#include "support/BackupCalls.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "fakeengine/FakeEngine.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"

#include <QSignalSpy>
#include <QTest>

using qx::core::ActionControllerLazyFactory;
using qx::core::BackupActionController;
using qx::core::lastRequestType_t;
using qx::fake::Answer;

namespace {

// Drives BackupActionController against a fake engine and checks both sides: the engine calls it
// makes and the signals it emits. A test sets the engine's answers by function name, acts, and
// compares the recorded calls; events are queued with pushEvent and reach the controller when the
// test itself calls slot_pollerTimer, so no timer or waiting is involved. Spies must be attached
// before that call. A refused request either clears the engine's error or leaves it for the
// poller, and pendingError tells which. The engine, the controller factory and the open profile
// are shared by the whole process, so they are reset around each test.
QString pendingError()
{
    return qx::test::pendingBackupError();
}

// Each entry is a function name with its arguments as text, in call order. A null argument reads
// "(null)" while an empty string leaves nothing between the commas, so the two can be told apart.
// Looking at pendingError adds no entry here: the refused start below still finds
// qxBackup_ClearLastError last after it.
QStringList engineCalls()
{
    return qx::test::backupCalls();
}

// Answer for qxBackup_EngineCapabilities in which supportOnline is 0 while the engine is still in
// backup mode and supports live work, so a refusal to start online jobs comes from the online
// flag.
const wchar_t kNoOnline[] = L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<capabilities>\n"
                            L"    <engineMode>backup</engineMode>\n    <supportLive>1</supportLive>\n"
                            L"    <supportOnline>0</supportOnline>\n</capabilities>\n";

} // namespace

class OnlineRequestsTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void onlineBackupErrorsByCode_data();
    void onlineBackupErrorsByCode();
    void eventKindsReachTheirSignals();
    void internetConnectionOnlyWhenActive();
    void onlineJobsStartOnlyWhereSupported();
    void requestsSendTheirValuesAndClearWhatTheySay();
    void linksComeBackUnchanged();
    void theLoginIsKeptInTheOpenProfileAndSent();
    void loginInfoSendsTheRememberedCredentialsOrNone();
    void accountSpaceAskedAndAnnounced();
    void anUploadEndsWithItsEndOrAnException();

  private:
    // Outside the private slots, so QtTest does not run it as a test.
    QSharedPointer<BackupActionController> controller();
};

// QtTest calls this before each test function, and before each row of a data-driven one, so
// answers, queued events and controllers do not carry over.
void OnlineRequestsTest::init()
{
    qx::fake::reset();
    ActionControllerLazyFactory::reset();
    edition::makeTest();
    // Comes last so that calls made while the edition is set up do not show in the exact call
    // lists the tests compare.
    qx::fake::clearCalls();
}

// Runs after a failed test too. The open profile is held by the login model, which init does not
// touch, so it has to be closed here or the next test would start with it.
void OnlineRequestsTest::cleanup()
{
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(QSharedPointer<qx::model::ProfileModel>());
    ActionControllerLazyFactory::reset();
}

QSharedPointer<BackupActionController> OnlineRequestsTest::controller()
{
    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    // QVERIFY expands to a plain return on failure, which does not compile in a function that
    // returns a value; the lambda gives it a void scope. A null controller is thus recorded as a
    // failure, but only the lambda is left.
    [&] { QVERIFY(!c.isNull()); }();
    return c;
}

void OnlineRequestsTest::onlineBackupErrorsByCode_data()
{
    QTest::addColumn<QString>("error");
    // Holds one text for each emission: a list with one empty string means the signal came with no
    // known text, an empty list means it did not come at all.
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("no connection") << "<error type=\"network\"><code>8</code></error>"
                                   << QStringList({"NO_CONNECTION"});
    QTest::newRow("account full") << "<error type=\"quota\"><code>769</code></error>"
                                  << QStringList({"ACCOUNT_FULL"});
    // No type attribute here, yet the text is found: the code alone decides it.
    QTest::newRow("account expired") << "<error><code>6</code></error>" << QStringList({"ACCOUNT_EXPIRED"});
    QTest::newRow("another code") << "<error><code>12</code></error>" << QStringList({""});
    // A code that is not a number is treated like an unknown one: the signal still comes, with an
    // empty text.
    QTest::newRow("unreadable code") << "<error><code>eight</code></error>" << QStringList({""});
    QTest::newRow("no code") << "<error type=\"filefailed\"/>" << QStringList({""});
    // Without an error element there is nothing to report, so no signal is expected.
    QTest::newRow("no error element") << "<status>FAILED</status>" << QStringList();
}

void OnlineRequestsTest::onlineBackupErrorsByCode()
{
    QFETCH(QString, error);
    QFETCH(QStringList, texts);
    const QSharedPointer<BackupActionController> c = controller();
    QSignalSpy errors(c.data(), &BackupActionController::signal_processOnlineBackupError);
    QSignalSpy backup(c.data(), &BackupActionController::signal_processOnlineBackup);
    qx::fake::pushEvent(L"<event type=\"online_backup_error\">" + error.toStdWString() + L"</event>");
    // Stands in for a tick of the timer: the queued event is read and its signals are emitted
    // before this returns, so the spies can be read straight after.
    c->slot_pollerTimer();
    QStringList seen;
    for (const QList<QVariant>& e : errors)
        seen << e.at(0).toString();
    QCOMPARE(seen, texts);
    // Kind 46 never reaches the online backup's own signal.
    QCOMPARE(backup.count(), 0);
}

void OnlineRequestsTest::eventKindsReachTheirSignals()
{
    const QSharedPointer<BackupActionController> c = controller();
    QList<QPair<QString, int>> seen;
    // Builds one slot per signal, all writing to the same list, so the comparison covers which
    // signal fired, with which kind, and the order across the three signals. The attribute text
    // and the kind are copied out at once, so the event element is not needed afterwards.
    const auto record = [&seen](const char* signal) {
        return [&seen, signal](const QDomElement& event, lastRequestType_t kind) {
            seen << qMakePair(QString(signal) + ":" + event.attribute("type"), int(kind));
        };
    };
    // Owner of the connections. Declared after the list, it is destroyed first, which disconnects
    // the slots before the list they refer to is gone.
    QObject context;
    connect(c.data(), &BackupActionController::signal_processOnlineAccount, &context, record("account"));
    connect(c.data(), &BackupActionController::signal_processOnlineBackup, &context, record("backup"));
    connect(c.data(), &BackupActionController::signal_processOnlineBackupDrop, &context, record("drop"));
    // Kind 46, the online backup error, is left out because it has a signal of its own; that is
    // why the expected kinds go from 45 to 47.
    const char* const names[] = {"create_online_account_begin_event", "create_online_account_end_event",
                                 "online_set_credential_begin_event", "online_set_credential_end_event",
                                 "online_pre_sync_begin", "online_pre_sync_info", "online_pre_sync_end",
                                 "online_backup_begin", "online_backup_info", "online_backup_end",
                                 "online_backup_item_event", "online_vault_end", "online_drop_begin",
                                 "online_drop_item_event", "online_drop_end"};
    for (const char* name : names)
        qx::fake::pushEvent(L"<event type=\"" + QString(name).toStdWString() + L"\"><status>SUCCESS</status></event>");
    // A single poll must deliver all the queued events, in the order they were pushed.
    c->slot_pollerTimer();
    const QList<QPair<QString, int>> expected = {
        {"account:create_online_account_begin_event", 36}, {"account:create_online_account_end_event", 37},
        {"account:online_set_credential_begin_event", 38}, {"account:online_set_credential_end_event", 39},
        {"backup:online_pre_sync_begin", 40},              {"backup:online_pre_sync_info", 41},
        {"backup:online_pre_sync_end", 42},                {"backup:online_backup_begin", 43},
        {"backup:online_backup_info", 44},                 {"backup:online_backup_end", 45},
        {"backup:online_backup_item_event", 47},           {"backup:online_vault_end", 49},
        {"drop:online_drop_begin", 82},                    {"drop:online_drop_item_event", 83},
        {"drop:online_drop_end", 84}};
    QCOMPARE(seen, expected);
}

void OnlineRequestsTest::internetConnectionOnlyWhenActive()
{
    const QSharedPointer<BackupActionController> c = controller();
    QSignalSpy connected(c.data(), &BackupActionController::signal_internetConnected);
    // "ACTIVE" must not count: the status is compared with its case. The event pushed after the
    // loop has no internet element at all and must be ignored as well.
    for (const wchar_t* status : {L"inactive", L"ACTIVE", L""})
        qx::fake::pushEvent(std::wstring(L"<event type=\"internet_connection_status\"><internet status=\"") + status +
                            L"\"/></event>");
    qx::fake::pushEvent(L"<event type=\"internet_connection_status\" />");
    c->slot_pollerTimer();
    // Checked before the valid event is pushed, so the single emission counted below can only come
    // from that one.
    QCOMPARE(connected.count(), 0);
    qx::fake::pushEvent(L"<event type=\"internet_connection_status\"><internet status=\"active\"/></event>");
    c->slot_pollerTimer();
    QCOMPARE(connected.count(), 1);
}

void OnlineRequestsTest::onlineJobsStartOnlyWhereSupported()
{
    const QSharedPointer<BackupActionController> c = controller();
    c->startOnlineBackup();
    c->startOnlineVaultBackup();
    c->stopOnlineBackup();
    // Each start is followed by a look at the last error; the stop is not.
    QCOMPARE(engineCalls(), QStringList({"qxBackup_StartSync(online)", "qxBackup_GetLastError((null))",
                                         "qxBackup_StartSync(onlineVault)", "qxBackup_GetLastError((null))",
                                         "qxBackup_StopSync(online)"}));

    // A refused start is cleared, and nothing is said.
    qx::fake::clearCalls();
    // Stays in force for later calls, so the start below is refused by the engine itself, with
    // online work still supported.
    qx::fake::setAnswer("qxBackup_StartSync", Answer::error(L"1", L"FATAL", L"Can't start online backup"));
    QSignalSpy processed(c.data(), &BackupActionController::signal_requestProcessed);
    c->startOnlineBackup();
    QVERIFY(pendingError().isEmpty());
    QCOMPARE(processed.count(), 0);
    // Shows how the error went away: the controller cleared it explicitly, so the poller finds
    // nothing to report.
    QCOMPARE(engineCalls().last(), QString("qxBackup_ClearLastError()"));

    // An engine without online work is asked nothing else.
    qx::fake::setAnswer("qxBackup_EngineCapabilities", kNoOnline);
    qx::fake::clearCalls();
    // Same controller as before, for which online jobs did start. It must therefore follow the new
    // capabilities answer and not one remembered from the first start.
    c->startOnlineBackup();
    c->startOnlineVaultBackup();
    c->stopOnlineBackup();
    QCOMPARE(engineCalls(), QStringList());
}

void OnlineRequestsTest::requestsSendTheirValuesAndClearWhatTheySay()
{
    const QSharedPointer<BackupActionController> c = controller();
    QSignalSpy condition(c.data(), &BackupActionController::signal_processBackupOnlineCondition);
    c->onlineCreateAccount("ann@example.com", "pw", "0", "FR", "BE", true, false);
    c->setOnlineProvider("2");
    // One request, two engine calls: it asks for the online root, then refreshes "OSRFS".
    c->refreshOnlineDao();
    c->stopUploadDroppedItems();
    // Sends nothing to the engine, as the call list below shows; its value is passed on through
    // signal_processBackupOnlineCondition.
    c->startOnlineBackupRequest(true);
    c->startOnlineBackupRequest(false);
    QCOMPARE(engineCalls(),
             QStringList({"qxBackup_OnlineCreateAccount(ann@example.com,pw,0,FR,BE,true,false)",
                          "qxBackup_OnlineSetProvider(2)", "qxBackup_GetOnlineFileSystemDaoRoot()",
                          "qxBackup_RefreshLocalDao(OSRFS)", "qxBackup_stopUploadDroppedItems()"}));
    QCOMPARE(condition.count(), 2);
    QCOMPARE(condition.at(0).at(0).toBool(), true);
    QCOMPARE(condition.at(1).at(0).toBool(), false);

    // The provider and the refresh clear a refusal; the account creation
    // leaves it for the poller.
    qx::fake::setAnswer("qxBackup_OnlineSetProvider", Answer::error(L"1", L"FATAL", L"Provider Error"));
    c->setOnlineProvider("3");
    QVERIFY(pendingError().isEmpty());
    // Refuses the second of the two calls the refresh makes, so the clearing has to come after
    // that one.
    qx::fake::setAnswer("qxBackup_RefreshLocalDao", Answer::error(L"1", L"FATAL", L"Cant"));
    c->refreshOnlineDao();
    QVERIFY(pendingError().isEmpty());
    qx::fake::setAnswer("qxBackup_OnlineCreateAccount", Answer::error(L"1", L"FATAL", L"not ready"));
    // The checks above found no pending error, so the "not ready" seen next comes from this call.
    c->onlineCreateAccount("ann@example.com", "pw", "0", "FR", "BE", false, true);
    QVERIFY(pendingError().contains("not ready"));
}

void OnlineRequestsTest::linksComeBackUnchanged()
{
    const QSharedPointer<BackupActionController> c = controller();
    const std::wstring link = L"https://web.example/autologin.do?uat=token&page=/files";
    // Contains "?", "=" and "&", which would come out altered if the link were escaped or parsed
    // on the way.
    qx::fake::setAnswer("qxBackup_OnlineGetMyAccountLink", link);
    // A different ending per function, so a method that asked for the wrong link would be caught.
    qx::fake::setAnswer("qxBackup_OnlineGetPurchaseLink", link + L"&shop");
    qx::fake::setAnswer("qxBackup_OnlineGetSearchLink", link + L"&search");
    QCOMPARE(c->onlineGetMyAccountLink(), QString::fromStdWString(link));
    QCOMPARE(c->onlineGetPurchaseLink(true), QString::fromStdWString(link + L"&shop"));
    QCOMPARE(c->onlineGetSearchLink(false), QString::fromStdWString(link + L"&search"));
    QCOMPARE(engineCalls(), QStringList({"qxBackup_OnlineGetMyAccountLink()", "qxBackup_OnlineGetPurchaseLink(true)",
                                         "qxBackup_OnlineGetSearchLink(false)"}));
    // A refusal comes back as the engine's document, and stays pending.
    qx::fake::setAnswer("qxBackup_OnlineGetSearchLink", Answer::error(L"1", L"FATAL", L"not logged in"));
    // The return value does not separate a link from an error: on refusal it is a non-empty text
    // too, so a caller cannot take any non-empty result for a link.
    QVERIFY(c->onlineGetSearchLink(true).contains("not logged in"));
    QVERIFY(pendingError().contains("not logged in"));
}

void OnlineRequestsTest::theLoginIsKeptInTheOpenProfileAndSent()
{
    const QSharedPointer<BackupActionController> c = controller();
    const QSharedPointer<qx::model::BackupProfileModel> profile(new qx::model::BackupProfileModel);
    // Makes this the open profile, the one onlineLogin writes the address to.
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(profile);
    c->onlineLogin("ann@example.com", "s3cret", QString());
    QCOMPARE(profile->getOnlineLogin(), QString("ann@example.com"));
    // The null third argument reaches the engine as an empty string and not as "(null)".
    QCOMPARE(engineCalls().last(), QString("qxBackup_OnlineSetCredential(ann@example.com,s3cret,)"));

    // No open profile: nothing kept, the engine is still asked; a refusal
    // stays pending for the poller.
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(QSharedPointer<qx::model::ProfileModel>());
    // Drops the first login's entries so that the exact list below covers the second login alone.
    qx::fake::clearCalls();
    qx::fake::setAnswer("qxBackup_OnlineSetCredential", Answer::error(L"1", L"FATAL", L"not ready"));
    c->onlineLogin("bob@example.com", "other", "FR");
    QCOMPARE(engineCalls(), QStringList({"qxBackup_OnlineSetCredential(bob@example.com,other,FR)"}));
    // The test's own pointer keeps the closed profile alive. It still holds the first address, so
    // the login goes to the profile open at that moment, not to one the controller remembered.
    QCOMPARE(profile->getOnlineLogin(), QString("ann@example.com"));
    QVERIFY(pendingError().contains("not ready"));
}

void OnlineRequestsTest::loginInfoSendsTheRememberedCredentialsOrNone()
{
    const QSharedPointer<BackupActionController> c = controller();
    // Before any login, and after one with an empty password, the engine
    // uses the account stored in the profile.
    c->setOnlineLoginInfo("FR");
    // An empty password makes the whole pair unusable: the next call sends null for the address
    // too, although one was given here.
    c->onlineLogin("ann@example.com", QString(), QString());
    c->setOnlineLoginInfo(QString());
    c->onlineLogin("ann@example.com", "s3cret", QString());
    // Now both were given, so they are sent along with the country without being passed again.
    c->setOnlineLoginInfo("BE");
    QStringList sent;
    // The logins add qxBackup_OnlineSetCredential entries of their own, which are filtered out
    // here.
    for (const QString& call : engineCalls())
        if (call.startsWith("qxBackup_OnlineSetInfo"))
            sent << call;
    // In the second entry the null country is sent as an empty string while the missing
    // credentials stay null, so both forms must be kept apart.
    QCOMPARE(sent, QStringList({"qxBackup_OnlineSetInfo(FR,(null),(null))", "qxBackup_OnlineSetInfo(,(null),(null))",
                                "qxBackup_OnlineSetInfo(BE,ann@example.com,s3cret)"}));
}

void OnlineRequestsTest::accountSpaceAskedAndAnnounced()
{
    const QSharedPointer<BackupActionController> c = controller();
    using Space = QPair<qint64, qint64>;
    // The alias is needed inside QCOMPARE: written out, the comma in QPair<qint64, qint64> would
    // be read as separating macro arguments.
    const Space none(0, 0);
    qx::fake::setAnswer("qxBackup_OnlineGetAccountSpace",
                        L"<?xml version=\"1.0\" ?>\n<event type=\"online_space\">\n"
                        L"    <usedonlinespace>1073741824</usedonlinespace>\n"
                        L"    <totalonlinespace>5368709120</totalonlinespace>\n</event>\n");
    // 5368709120 is above 4294967295, the largest unsigned 32-bit value, so reading the sizes into
    // 32 bits would fail here.
    QCOMPARE(c->onlineGetAccountSpace(), qMakePair(qint64(1073741824), qint64(5368709120)));
    // A refusal gives (0, 0) and leaves nothing for the poller.
    qx::fake::setAnswer("qxBackup_OnlineGetAccountSpace",
                        Answer::error(L"0", L"ERROR", L"[qxBackup_OnlineGetAccountSpace] Error"));
    QCOMPARE(c->onlineGetAccountSpace(), none);
    QVERIFY(pendingError().isEmpty());

    QSignalSpy space(c.data(), &BackupActionController::signal_onlineSpace);
    qx::fake::pushEvent(L"<event type=\"online_space\"><usedonlinespace>1024</usedonlinespace>"
                        L"<totalonlinespace>2048</totalonlinespace></event>");
    // The used size is not a number and the total is absent. The signal is still expected, with
    // (0, 0), so a receiver cannot tell this from an account that reports no space.
    qx::fake::pushEvent(L"<event type=\"online_space\"><usedonlinespace>many</usedonlinespace></event>");
    c->slot_pollerTimer();
    QCOMPARE(space.count(), 2);
    QCOMPARE(space.at(0).at(0).value<Space>(), qMakePair(qint64(1024), qint64(2048)));
    QCOMPARE(space.at(1).at(0).value<Space>(), none);
}

void OnlineRequestsTest::anUploadEndsWithItsEndOrAnException()
{
    const QSharedPointer<BackupActionController> c = controller();
    // Only the URL matters to these calls; the test does not create the file.
    const QList<QUrl> files = {QUrl::fromLocalFile("/tmp/a.txt")};
    // Ended by its end event.
    QVERIFY(c->uploadDroppedItems("OSRFS:/Backup/", files));
    qx::fake::pushEvent(L"<event type=\"online_drop_begin\"/>");
    c->slot_pollerTimer();
    // The begin event must not end the upload; it stays in progress until the end event is polled.
    QVERIFY(c->isSyncInProgress());
    qx::fake::pushEvent(L"<event type=\"online_drop_end\"><status>0</status></event>");
    c->slot_pollerTimer();
    QVERIFY(!c->isSyncInProgress());

    // Ended by the exception of an upload the engine could not start.
    QVERIFY(c->uploadDroppedItems("OSRFS:/Backup/", files));
    // True straight after the call, before any event of this upload: the request itself marks it
    // as running. Without an end on exception, an upload that never began would stay marked.
    QVERIFY(c->isSyncInProgress());
    qx::fake::pushEvent(L"<event type=\"exception\"><code>0</code><message>not logged in</message></event>");
    c->slot_pollerTimer();
    QVERIFY(!c->isSyncInProgress());

    // An exception ends no vault drop: its own "sync_end" does.
    QVERIFY(c->secureDropItems("SPFS:/VAULT/", files));
    // The same kind of event that ended the upload above. Whether it ends the work depends on
    // which drop is running, so the two must not share one rule.
    qx::fake::pushEvent(L"<event type=\"exception\"><code>0</code></event>");
    c->slot_pollerTimer();
    // The test stops with the vault drop still running; the factory resets in cleanup and init
    // keep that state from the next test.
    QVERIFY(c->isSyncInProgress());
}

QX_TEST_CLASS(OnlineRequestsTest)
#include "OnlineRequestsTest.moc"
