// ctest-label: engine
// The desktop controller over the real libqxBackup set up as the desktop
// application, in this run's fresh HOME: an import folder holding a backup
// of another installation is scanned and its profile offered, then opened,
// moved to another folder and listed at its new place.
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/DesktopBackupActionController.h"
#include "core/InstallPathSingleton.h"
#include "engine/OverEngine.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <qxBackup.h>

#include <cstdio>

using qx::core::ActionControllerLazyFactory;
using qx::core::DesktopBackupActionController;
using qx::core::InstallPathSingleton;
using qx::model::BackupProfileModel;
using qx::model::ProfileModel;
using qx::test::waitFor;

namespace {

// The parent puts the import folder in the child's environment under this name and
// installationChild reads it back, so both sides must use the same constant.
const char kImportVariable[] = "QX_IMPORT_FOLDER";

// Fetches the engine's events until one of the type came, for at most 20 s.
bool waitForEvent(const QString& type)
{
    // The fetched text is only searched, not kept: whatever other events came in the same answer
    // are lost to a later wait. That suits the child, which waits once, for type="engine_started".
    return waitFor([&] { return QString::fromWCharArray(qxBackup_GetEvents(250)).contains("type=\"" + type + "\""); });
}

// Another installation (the backup edition) makes the profile "Found" in
// the folder named by the environment.
int installationChild(int, char**)
{
    const QString folder = qEnvironmentVariable(kImportVariable);
    qxBackup_Setup(L"1");
    qxBackup_Start(folder.toStdWString().c_str(), L"MORVANEONLINE", L"1", L"1.1");
    if (!waitForEvent("engine_started")) {
        std::printf("the engine did not start\n");
        return 1;
    }
    // The answer is copied into a QString before the engine is stopped and torn down, so printing
    // and comparing it below needs nothing from the engine.
    const QString answer = QString::fromWCharArray(qxBackup_CreateProfile(L"Found", L"found secret", L"hint"));
    qxBackup_Stop();
    qxBackup_TearDown();
    std::printf("%s\n", qPrintable(answer));
    return answer == "SUCCESS" ? 0 : 1;
}
QX_TEST_CHILD(InstallationChild, installationChild)

QString destinationsOf(const QList<QSharedPointer<ProfileModel> >& profiles)
{
    // Gives the whole list as one text to compare, so a surplus profile fails the check too. One
    // profile gives "Found available <folder>", two are joined by "; ", and an empty list gives an
    // empty text.
    QStringList seen;
    for (const auto& p : profiles)
        seen << QString("%1 %2 %3").arg(p->getProfileName(), p->isAvailable() ? "available" : "away",
                                         p->getProfileDestination());
    return seen.join("; ");
}

} // namespace

class DesktopProfilesOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void scanOpenMoveAndList();

  private:
    // Set in initTestCase and released in cleanupTestCase, so the engine runs throughout the test
    // between them.
    QSharedPointer<DesktopBackupActionController> c_;
};

void DesktopProfilesOverEngineTest::initTestCase()
{
    const auto edition = edition::makeTest();
    edition->desktop = true;
    edition->setBrandingName("MORVANEONLINE");
    ActionControllerLazyFactory::reset();
    InstallPathSingleton::resetForTesting();
    const QString data = QDir::homePath() + "/desktop";
    QVERIFY(QDir().mkpath(data));
    // The install path is set before the controller is obtained and the engine started. It lies
    // beside the import folder, not above it, which lets the first listing be empty.
    InstallPathSingleton::setInstallPath(data, false);
    c_ = DesktopBackupActionController::getInstance();
    QVERIFY(!c_.isNull());
    bool started = false;
    QObject context;
    // Connected before startEngine so that the signal cannot be missed; the connection ends with
    // the local context, because the lambda refers to a local flag.
    connect(c_.data(), &DesktopBackupActionController::signal_engineStarted, &context, [&] { started = true; });
    c_->setupEngine(QString());
    c_->startEngine();
    QVERIFY2(waitFor([&] { return started; }), "the engine did not start");
}

void DesktopProfilesOverEngineTest::cleanupTestCase()
{
    // The pointer is still null when the set-up failed before obtaining the controller.
    if (!c_.isNull()) {
        c_->stopEngine();
        c_->tearDownEngine();
    }
    c_.reset();
    ActionControllerLazyFactory::reset();
    InstallPathSingleton::resetForTesting();
}

void DesktopProfilesOverEngineTest::scanOpenMoveAndList()
{
    const QString import = QDir::homePath() + "/import";
    QVERIFY(QDir().mkpath(import));
    QProcess child;
    QProcessEnvironment environment = qx::test::childEnvironment("InstallationChild");
    environment.insert(kImportVariable, import);
    child.setProcessEnvironment(environment);
    // Merged channels let the failure message below carry the child's error output as well as its
    // printed answer.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The same executable runs again without arguments; the environment alone selects the child.
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForStarted(10000));
    if (!child.waitForFinished(60000)) {
        child.kill();
        // Waits for the killed process to end before the QProcess object is destroyed.
        child.waitForFinished(10000);
        QFAIL("the installation child did not end in time");
    }
    QVERIFY2(child.exitCode() == 0, child.readAll().constData());

    QList<QSharedPointer<ProfileModel> > listed;
    c_->listProfiles(listed);
    QVERIFY(listed.isEmpty());

    // The scan's findings go out as profiles.
    QList<QSharedPointer<ProfileModel> > found;
    bool scanned = false;
    // One context for the three connections below: they end with this function, while the
    // controller lives on in c_.
    QObject context;
    connect(c_.data(), &DesktopBackupActionController::signal_availableProfileList, &context,
            [&](QList<QSharedPointer<ProfileModel> > profiles) {
                found = profiles;
                scanned = true;
            });
    QVERIFY(c_->scanDevices(import));
    QVERIFY(waitFor([&] { return scanned; }));
    QCOMPARE(destinationsOf(found), "Found available " + import + "/My Backup");

    // Opened from the catalogue, then moved.
    const QSharedPointer<BackupProfileModel> profile(new BackupProfileModel);
    profile->setProfileName("Found");
    // The test keeps its own pointer to this profile, which is how it sees the destination change
    // after the move.
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(profile);
    bool loaded = false;
    connect(c_.data(), &DesktopBackupActionController::signal_loggedIn, &context, [&] { loaded = true; });
    QVERIFY(c_->setCurrentProfile("Found", "found secret"));
    // The move works on the current profile, so the login has to be reported first.
    QVERIFY(waitFor([&] { return loaded; }));

    const QString moved = QDir::homePath() + "/moved";
    QVERIFY(QDir().mkpath(moved));
    bool announced = false;
    connect(c_.data(), &DesktopBackupActionController::signal_profileMoved, &context, [&] { announced = true; });
    QVERIFY(c_->moveCurrentProfile(QDir(moved + "/")));
    // Checked without a wait: the signal has to come before moveCurrentProfile returns.
    QVERIFY(announced);
    QCOMPARE(profile->getProfileDestination(), moved + "/My Backup");
    QVERIFY(QFileInfo(moved + "/My Backup/Found").isDir());
    // Together with the check above, this tells a move from a copy.
    QVERIFY(!QFileInfo::exists(import + "/My Backup/Found"));

    // The list is reused, so it is emptied to keep the earlier result out of the comparison.
    listed.clear();
    c_->listProfiles(listed);
    QCOMPARE(destinationsOf(listed), "Found available " + moved + "/My Backup");
    QCOMPARE(qxBackup_IsErrorSet(), 0);
}

QX_TEST_CLASS(DesktopProfilesOverEngineTest)
#include "DesktopProfilesOverEngineTest.moc"
