// ctest-label: engine
// The backup controller's online requests over the real engine, whose
// account and storage services are played by the engine's loopback HTTPS
// test service (a CA of the run, test partner keys): the login's kinds and
// the space after it, an online backup of a small folder to its end, the
// page links, and the password and the links' token kept out of the
// engine's trace and the program's logs.
#include "support/QxTest.h"
#include "engine/EngineTestSupport.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "core/EngineText.h"
#include "core/InstallPathSingleton.h"
#include "core/PrivateTempFolder.h"

#include "support/AccountServiceFake.h"
#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"
#include "support/StorageServiceFake.h"
#include "support/TraceCapture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <qxBackup.h>

#include <memory>

using qx::core::ActionControllerLazyFactory;
using qx::core::BackupActionController;
using qx::core::fromEngine;
using qx::core::InstallPathSingleton;
using qx::test::writeFile;
using qx::core::lastRequestType_t;
using qx::test::AccountServiceFake;
using qx::test::HttpsTestService;
using qx::test::OnlineTestInstallation;
using qx::test::StorageServiceFake;

namespace {

// Filled by recordOnlineEvent in order of arrival, each entry pairing an event's kind with its
// XML. The list outlives a test function, so the login and backup tests clear it before their
// request; a kind left over from earlier would end their waits at once.
QList<QPair<int, QString>> s_onlineEvents;

// Installed through watchDispatchForTesting. The event is turned into text at once, so the checks
// can search a plain string long after the dispatch has ended.
void recordOnlineEvent(const QDomElement& event, lastRequestType_t kind)
{
    QString text;
    QTextStream stream(&text);
    event.save(stream, 0);
    s_onlineEvents << qMakePair(int(kind), text);
}

// Keeps repeats and order, so indexOf on the result gives the first arrival of a kind.
QList<int> kinds()
{
    QList<int> list;
    for (const auto& event : s_onlineEvents)
        list << event.first;
    return list;
}

// Searches from the newest entry back, so a repeated kind gives its latest event. With no such
// event the string is null, and a contains() check on it fails.
QString lastOfKind(int kind)
{
    for (int i = s_onlineEvents.size() - 1; i >= 0; --i)
        if (s_onlineEvents.at(i).first == kind)
            return s_onlineEvents.at(i).second;
    return QString();
}

using Space = QPair<qint64, qint64>;

// The last test looks for both texts as plain substrings of the trace and logs, so they must be
// strings that nothing else in the run would write.
const char kPassword[] = "s3cret-Pa55";
const char kToken[] = "uat-7f3a9c";

} // namespace

// One engine run serves all the tests: initTestCase builds the services and starts the engine, and
// cleanupTestCase takes them down.
class OnlineRequestsOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test runs these slots in the order declared, and the order matters: the backup and the
    // links use the account logged in here, and neither later test logs in itself.
    void loginGivesItsKindsThenTheSpace();
    void anOnlineBackupRunsToItsEnd();
    void linksComeBackAndSecretsStayOutOfTraceAndLogs();

  private:
    // The account and storage fakes are built on *service_, so they must go before it, and the
    // service is built from the installation's certificate. cleanupTestCase resets them in that
    // order.
    std::unique_ptr<OnlineTestInstallation> installation_;
    std::unique_ptr<HttpsTestService> service_;
    std::unique_ptr<AccountServiceFake> accounts_;
    std::unique_ptr<StorageServiceFake> storage_;
    std::unique_ptr<qx::test::TraceCapture> trace_;
    // What addResource returned for "Backup"; the backup test passes it to describe() to list what
    // was stored.
    std::string resource_;
    QSharedPointer<BackupActionController> c_;
};

void OnlineRequestsOverEngineTest::initTestCase()
{
    installation_.reset(new OnlineTestInstallation);
    service_.reset(new HttpsTestService(installation_->serverCertificate()));
    // The service needs the installation's certificate to be built, and its address can be asked
    // for only once it exists, hence the order of these three steps.
    installation_->pointAt(service_->baseUrl());
    accounts_.reset(new AccountServiceFake(*service_, OnlineTestInstallation::kWebKey,
                                           OnlineTestInstallation::kPartnerId));
    // "S1" is also given to the storage service below; the two must agree for this account to
    // reach that storage.
    accounts_->addAccount("alice@example.com", kPassword, "C1", "S1", kToken);
    accounts_->setPartnerParameter("AUTOLOGIN_URL", "https://web.example/autologin.do?page=/");
    accounts_->setPartnerParameter("BACKUP_RESOURCE", "Backup");
    storage_.reset(new StorageServiceFake(*service_, OnlineTestInstallation::kStorageKey, "S1"));
    resource_ = storage_->addResource("Backup");
    storage_->setSpace("1024", "2048");
    trace_.reset(new qx::test::TraceCapture);
    // The storage client's network log switched on, to be read afterwards.
    qputenv("ORBELI_NETWORK_LOG", "1");

    // Controller and install path are process-wide, so both are cleared before the new path is set
    // and getInstance() is called.
    ActionControllerLazyFactory::reset();
    InstallPathSingleton::resetForTesting();
    // The engine finds the service's partner by the branding name.
    edition::makeTest()->setBrandingName("MORVANEONLINE");
    // Set before the engine starts, so that the profile's loading further down is recorded too.
    BackupActionController::watchDispatchForTesting(&recordOnlineEvent);
    const QString data = QDir::homePath() + "/device";
    const QString source = QDir::homePath() + "/online source";
    QVERIFY(QDir().mkpath(data));
    QVERIFY(writeFile(source + "/a.txt", "alpha"));
    QVERIFY(writeFile(source + "/sub/b.txt", "bravo"));
    InstallPathSingleton::setInstallPath(data, false);
    c_ = BackupActionController::getInstance();
    QVERIFY(!c_.isNull());
    QVERIFY(qx::test::startEngine(*c_));

    // The two calls report success differently: creation answers "SUCCESS", while choosing the
    // profile answers an empty string and its loading is told later by an event.
    QCOMPARE(fromEngine(qxBackup_CreateProfile(L"online", L"", nullptr)), QString("SUCCESS"));
    s_onlineEvents.clear();
    QCOMPARE(fromEngine(qxBackup_SetCurrentProfile(L"online", L"")), QString());
    QTRY_VERIFY_WITH_TIMEOUT(kinds().contains(qx::core::REQ_PROFILE_LOADED), 20000);
    QVERIFY(qx::test::backUpOnly(source));
}

void OnlineRequestsOverEngineTest::cleanupTestCase()
{
    // The engine goes before the services it talks to.
    qx::test::endEngine(c_);
    trace_.reset();
    storage_.reset();
    accounts_.reset();
    service_.reset();
    installation_.reset();
    qunsetenv("ORBELI_NETWORK_LOG");
}

void OnlineRequestsOverEngineTest::loginGivesItsKindsThenTheSpace()
{
    s_onlineEvents.clear();
    c_->onlineLogin("alice@example.com", kPassword, QString());
    // The login runs on after the call returns. The wait keeps the event loop turning, so events
    // can still be dispatched meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(kinds().contains(qx::core::REQ_ONLINE_SET_CREDENTIAL_END), 30000);
    const QList<int> seen = kinds();
    // Needed before the comparison of positions: a missing BEGIN would give -1, which is less than
    // any index and would pass as being in order.
    QVERIFY(seen.indexOf(qx::core::REQ_ONLINE_SET_CREDENTIAL_BEGIN) >= 0);
    QVERIFY(seen.indexOf(qx::core::REQ_ONLINE_SET_CREDENTIAL_BEGIN) < seen.indexOf(qx::core::REQ_ONLINE_SET_CREDENTIAL_END));
    QVERIFY2(lastOfKind(qx::core::REQ_ONLINE_SET_CREDENTIAL_END).contains("SUCCESS"),
             qPrintable(lastOfKind(qx::core::REQ_ONLINE_SET_CREDENTIAL_END)));
    // The logged-in account's space, as the storage service tells it.
    QCOMPARE(c_->onlineGetAccountSpace(), qMakePair(qint64(1024), qint64(2048)));
    QCOMPARE(qxBackup_IsErrorSet(), 0);
}

void OnlineRequestsOverEngineTest::anOnlineBackupRunsToItsEnd()
{
    // Both spies must exist before the start, since a spy records nothing emitted before it was
    // made.
    QSignalSpy progress(c_.data(), &BackupActionController::signal_processOnlineBackup);
    QSignalSpy space(c_.data(), &BackupActionController::signal_onlineSpace);
    s_onlineEvents.clear();
    c_->startOnlineBackup();
    QCOMPARE(qxBackup_IsErrorSet(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(kinds().contains(qx::core::REQ_ONLINE_BACKUP_END), 60000);
    // The end event also has to carry status 0; its arrival alone tells just that the run is over.
    QVERIFY2(lastOfKind(qx::core::REQ_ONLINE_BACKUP_END).contains("<status>0</status>"),
             qPrintable(lastOfKind(qx::core::REQ_ONLINE_BACKUP_END)));
    QVERIFY(kinds().contains(qx::core::REQ_ONLINE_BACKUP_BEGIN));
    // Every event of the run reached the online backup's signal, its end
    // last.
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(1).value<lastRequestType_t>(), qx::core::REQ_ONLINE_BACKUP_END);
    // b.txt lies in the sub folder, so finding it shows that the backup went below the source's
    // top level.
    const QString tree = QString::fromStdString(storage_->describe(resource_));
    QVERIFY2(tree.contains("a.txt") && tree.contains("b.txt"), qPrintable(tree));
    // The end of the run refreshes the account's space.
    QTRY_VERIFY_WITH_TIMEOUT(kinds().contains(qx::core::REQ_ONLINE_SPACE), 30000);
    QVERIFY(lastOfKind(qx::core::REQ_ONLINE_SPACE).contains("2048"));
    QVERIFY(!space.isEmpty());
    // Space stands in for the pair type because the comma in QPair<qint64, qint64> would be taken
    // by the macro as an argument separator.
    QCOMPARE(space.last().at(0).value<Space>(), qMakePair(qint64(1024), qint64(2048)));
}

void OnlineRequestsOverEngineTest::linksComeBackAndSecretsStayOutOfTraceAndLogs()
{
    const QString account = c_->onlineGetMyAccountLink();
    const QString shop = c_->onlineGetPurchaseLink(true);
    const QString files = c_->onlineGetSearchLink(false);
    // The common start is the AUTOLOGIN_URL given to the account service in initTestCase, and the
    // token is the one its account was added with.
    for (const QString& link : {account, shop, files}) {
        QVERIFY2(link.startsWith("https://web.example/autologin.do?page=/"), qPrintable(link));
        QVERIFY2(link.contains(kToken), qPrintable(link));
    }
    QVERIFY(account != shop && shop != files);

    // The engine's trace and its network log were written; neither, nor any
    // other text file of the run, holds the password or the links' token.
    QString trace;
    // The line break after each cell keeps neighbours apart, so a match found later lies within
    // one cell.
    for (std::size_t slot = 0; slot < 8; ++slot)
        for (const std::string& cell : trace_->cells(slot))
            trace += QString::fromStdString(cell) + "\n";
    // Without this, an empty trace would pass the search for secrets below.
    QVERIFY(trace.contains("qxBackup_OnlineSetCredential"));
    QStringList logs;
    // Hidden makes the walk take in dot files and dot folders as well. Should one folder lie
    // inside another, a file is listed twice, which does not matter to a substring search.
    for (const QString& folder : {qx::core::PrivateTempFolder::path(), QDir::tempPath(), QDir::homePath()}) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (file.endsWith(".txt") && !file.contains("/online source/") && !file.contains("/FILES/"))
                logs << file;
        }
    }
    // Plays the same part for the logs: the network log must have been found, or its silence about
    // the secrets would prove nothing.
    QVERIFY2(logs.join(' ').contains("orbeliNetworkLog.txt"), qPrintable(logs.join(' ')));
    QString written = trace;
    for (const QString& log : logs) {
        QFile file(log);
        if (file.open(QIODevice::ReadOnly))
            written += QString::fromUtf8(file.readAll());
    }
    // These two messages are fixed texts, unlike the earlier ones that quote what they checked, so
    // a failure does not print the secret again.
    QVERIFY2(!written.contains(kPassword), "the password was written");
    QVERIFY2(!written.contains(kToken), "a link's token was written");
}

// The moc include after this is needed because a class with Q_OBJECT is defined in a .cpp file.
QX_TEST_CLASS(OnlineRequestsOverEngineTest)
#include "OnlineRequestsOverEngineTest.moc"
