// ctest-label: engine
// The backup controller over the real libqxBackup, in this run's fresh HOME:
// set-up, start and the engine's "engine_started" through the poller, the
// host information it carries, a start the engine refuses, and the
// temporary restore folders removed without following links.
#include "engine/EngineTestSupport.h"
#include "engine/OverEngine.h"
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "core/InstallPathSingleton.h"
#include "model/HostInfoModel.h"
#include "model/ModelLazyFactory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qxBackup.h>

using qx::core::ActionControllerLazyFactory;
using qx::core::BackupActionController;
using qx::core::InstallPathSingleton;
using qx::core::lastRequestType_t;
using qx::core::RequestResult;

namespace {

using qx::test::readFile;
using qx::test::writeFile;

QList<int> s_kinds;
// The events handed out that were not elements.
int s_nonElements = 0;

void recordKind(const QDomElement& event, lastRequestType_t kind)
{
    s_kinds << kind;
    if (event.isNull())
        ++s_nonElements;
}

QString answer(const wchar_t* text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

// Whether anything, a dangling link included, is at the path.
bool present(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

class BackupControllerOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void startsAndReportsTheEngine();
    void anEmptyDataPathIsRefused();
    void stopRemovesRestoreFoldersWithoutFollowingLinks_data();
    void stopRemovesRestoreFoldersWithoutFollowingLinks();

  private:
    QTemporaryDir* root_ = nullptr;
    QString base_;
};

void BackupControllerOverEngineTest::init()
{
    ActionControllerLazyFactory::reset();
    InstallPathSingleton::resetForTesting();
    edition::makeTest();
    root_ = new QTemporaryDir(QDir::homePath() + "/controller-XXXXXX");
    QVERIFY(root_->isValid());
    base_ = QDir(root_->path()).canonicalPath();
    s_kinds.clear();
    s_nonElements = 0;
    BackupActionController::watchDispatchForTesting(&recordKind);
}

void BackupControllerOverEngineTest::cleanup()
{
    BackupActionController::watchDispatchForTesting(nullptr);
    ActionControllerLazyFactory::reset();
    InstallPathSingleton::resetForTesting();
    qxBackup_ClearLastError();
    delete root_;
    root_ = nullptr;
}

void BackupControllerOverEngineTest::startsAndReportsTheEngine()
{
    const QString data = base_ + "/device";
    QVERIFY(QDir().mkpath(data));
    InstallPathSingleton::setInstallPath(data, false);
    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    QVERIFY(!c.isNull());
    QSignalSpy started(c.data(), &BackupActionController::signal_engineStarted);
    QSignalSpy requests(c.data(), &BackupActionController::signal_requestProcessed);
    QVERIFY(started.isValid() && requests.isValid());

    c->setupEngine("1");
    c->startEngine();
    QVERIFY2(requests.isEmpty(), "the engine refused the start");
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 10000);

    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.at(0).at(0).value<lastRequestType_t>(), qx::core::REQ_ENGINE_STARTED);
    QVERIFY(!requests.at(0).at(1).value<RequestResult>().isError());

    // The trees the event names are the ones the engine answers for them.
    const auto host = qx::model::ModelLazyFactory::getHostInfoModel();
    QCOMPARE(host->getHostHostDao(), answer(qxBackup_GetHostFileSystemDaoRoot()));
    QCOMPARE(host->getLocalHostDao(), answer(qxBackup_GetLocalHostFileSystemDaoRoot()));
    QCOMPARE(host->getDeviceDao(), answer(qxBackup_GetDeviceFileSystemDaoRoot()));
    QCOMPARE(QStringList({host->getHostHostDao(), host->getLocalHostDao(), host->getDeviceDao()}),
             QStringList({"HPFS", "LHOSTPFS", "SPFS"}));
    QVERIFY(!host->getCurrentHostId().isEmpty());

    // The engine indents its events documents: no node between them counts
    // as an event (events the program does not know, "engine_starting",
    // are kind 85 by their name).
    QVERIFY(s_kinds.contains(qx::core::REQ_ENGINE_STARTED));
    QCOMPARE(s_nonElements, 0);

    QVERIFY(c->isOnlineSupported());

    c->stopEngine();
    c->tearDownEngine();
}

void BackupControllerOverEngineTest::anEmptyDataPathIsRefused()
{
    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    QSignalSpy requests(c.data(), &BackupActionController::signal_requestProcessed);
    QSignalSpy mailer(c.data(), &BackupActionController::signal_startMailerEngine);
    c->setupEngine("1");
    c->startEngine(QString());

    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.at(0).at(0).value<lastRequestType_t>(), qx::core::REQ_ENGINE_STARTED);
    const RequestResult result = requests.at(0).at(1).value<RequestResult>();
    QVERIFY(result.isError());
    QCOMPARE(result.getCriticity(), QString("FATAL"));
    QVERIFY2(result.getMessage().contains("[qxBackup_Start] Can't start application"), qPrintable(result.getMessage()));
    // Cleared before it was reported.
    QCOMPARE(qxBackup_IsErrorSet(), 0);
    QCOMPARE(mailer.count(), 1);
    c->tearDownEngine();
}

void BackupControllerOverEngineTest::stopRemovesRestoreFoldersWithoutFollowingLinks_data()
{
    // What each restore folder is before the stop: "folder" a folder holding
    // a file, a link to an outside folder and a link to an outside file;
    // "link" a link to the outside folder; "dangling" a link to nothing;
    // "file" a plain file; "none" nothing.
    QTest::addColumn<QString>("onDrive");
    QTest::addColumn<QString>("offDrive");
    QTest::newRow("folders with links inside") << "folder" << "folder";
    QTest::newRow("both folders are links") << "link" << "link";
    QTest::newRow("a link and a folder") << "folder" << "link";
    QTest::newRow("dangling links") << "dangling" << "dangling";
    QTest::newRow("files") << "file" << "file";
    QTest::newRow("nothing there") << "none" << "none";
}

void BackupControllerOverEngineTest::stopRemovesRestoreFoldersWithoutFollowingLinks()
{
    QFETCH(QString, onDrive);
    QFETCH(QString, offDrive);
    QVERIFY(QDir().mkpath(base_ + "/device"));
    InstallPathSingleton::setInstallPath(base_ + "/device", false);
    const QString outside = base_ + "/outside";
    QVERIFY(writeFile(outside + "/keep/letter.txt", "kept"));
    QVERIFY(writeFile(outside + "/alone.txt", "alone"));
    const QString onDrivePath = InstallPathSingleton::getTemporaryRestorePath(true);
    const QString offDrivePath = InstallPathSingleton::getTemporaryRestorePath(false);
    QCOMPARE(onDrivePath, base_ + "/device/.lockvanetempfilesRO");
    QVERIFY(!offDrivePath.startsWith(base_));
    QFile::remove(offDrivePath);
    QDir(offDrivePath).removeRecursively();

    const auto make = [&](const QString& path, const QString& kind) {
        if (kind == "folder") {
            QVERIFY(writeFile(path + "/opened/report.txt", "restored"));
            QVERIFY(QFile::link(outside + "/keep", path + "/opened/keep"));
            QVERIFY(QFile::link(outside + "/alone.txt", path + "/alone.txt"));
        } else if (kind == "link") {
            QVERIFY(QFile::link(outside, path));
        } else if (kind == "dangling") {
            QVERIFY(QFile::link(base_ + "/gone", path));
        } else if (kind == "file") {
            QVERIFY(writeFile(path, "plain"));
        }
    };
    make(onDrivePath, onDrive);
    make(offDrivePath, offDrive);

    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    c->setupEngine("1");
    c->stopEngine();

    QVERIFY2(!present(onDrivePath), qPrintable(onDrivePath));
    QVERIFY2(!present(offDrivePath), qPrintable(offDrivePath));
    // Nothing a link pointed to was touched.
    QCOMPARE(readFile(outside + "/keep/letter.txt"), QByteArray("kept"));
    QCOMPARE(readFile(outside + "/alone.txt"), QByteArray("alone"));
    QCOMPARE(QDir(outside).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList({"alone.txt", "keep"}));
    QVERIFY(QFileInfo(base_ + "/device").isDir());
    c->tearDownEngine();
}

QX_TEST_CLASS(BackupControllerOverEngineTest)
#include "BackupControllerOverEngineTest.moc"
