// ctest-label: engine
// The backup editions' login controller over the real libqxBackup, in this
// run's fresh HOME: a password profile named on the command line opened
// without the window, first with a wrong password (the chooser), then with
// the right one typed; a profile whose options file was removed is not
// offered, and one listed before cannot be opened. And the marketing notifiers' settings file on a
// tmpfs unmounted while the profile is open (a private mount namespace):
// it reads null, drops what is written and makes nothing anew.
#include "controller/LoginSignals.h"
#include "support/ModalAnswers.h"
#include "support/QxTest.h"

#include "controller/LoginController.h"
#include "core/BackupActionController.h"
#include "core/MarketingNotifierSettings.h"
#include "core/ProfileSettings.h"
#include "core/QxApplication.h"
#include "engine/OverEngine.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mount.h>

using qx::controller::LoginController;
using qx::core::BackupActionController;
using qx::core::lastRequestType_t;
using qx::core::MarketingNotifierSettings;
using qx::core::QxApplication;
using qx::core::RequestResult;
using qx::model::BackupProfileModel;
using qx::test::kNoMounts;
using qx::test::waitFor;

namespace {

// True once the engine made the profile.
bool create(const QString& name, const QString& password)
{
    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    bool made = false;
    QObject context;
    QObject::connect(c.data(), &BackupActionController::signal_requestProcessed, &context,
                     [&](lastRequestType_t kind, RequestResult r) {
                         made = made || (kind == qx::core::REQ_CREATE_PROFILE && !r.isError());
                     });
    const QSharedPointer<BackupProfileModel> profile(new BackupProfileModel);
    profile->setProfileName(name);
    profile->setProfilePassword1(password);
    profile->setProfileHint("a hint");
    c->createProfile(profile);
    return waitFor([&] { return made; });
}

bool logOff()
{
    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    bool off = false;
    QObject context;
    QObject::connect(c.data(), &BackupActionController::signal_loggedOff, &context, [&] { off = true; });
    return c->logOffCurrentProfile() && waitFor([&] { return off; });
}

int fail(const QString& what)
{
    std::printf("%s\n", what.toLocal8Bit().constData());
    return 1;
}

// In a mount namespace of its own: the settings file on a small tmpfs,
// which goes away while the settings object lives.
int marketingTmpfsChild(int, char**)
{
    const QString mount = QDir::homePath() + "/device";
    QDir().mkpath(mount);
    if (::mount("none", mount.toLocal8Bit().constData(), "tmpfs", 0, "size=4m,mode=0755") != 0) {
        std::printf("cannot mount a tmpfs: %s\n", std::strerror(errno));
        return kNoMounts;
    }
    const QString folder = mount + "/Backup/Work";
    QDir().mkpath(folder);
    {
        const QSharedPointer<MarketingNotifierSettings> settings(new MarketingNotifierSettings(folder));
        settings->setValue("Quota", "lastWarning", "kept");
        if (settings->getValue("Quota", "lastWarning", "none") != "kept")
            return fail("a value written was not read back");
        if (!QFile::exists(MarketingNotifierSettings::fileNameIn(folder)))
            return fail("the file was not written at once");

        if (::umount2(mount.toLocal8Bit().constData(), MNT_DETACH) != 0)
            return fail(QString("cannot unmount: ") + std::strerror(errno));
        if (!settings->getValue("Quota", "lastWarning", "none").isNull())
            return fail("the file read after the device went: " + settings->getValue("Quota", "lastWarning", "none"));
        settings->setValue("Quota", "lastWarning", "dropped");
        settings->setValue("Invitation", "lastPopupDate", "20240101T000000");
        // The invitation's rule over a file that went: no crash, nothing stored.
        qx::core::RecurringNotifs recurring(settings);
        recurring.haveToPopup();
        if (!settings->getValue("Invitation", "lastPopupDate", "none").isNull())
            return fail("a value written after the device went was read");
        if (QFileInfo::exists(mount + "/Backup"))
            return fail("a write made the folder again where the device was");
    }
    // Destroyed: the emptying of the file makes nothing either.
    if (QFileInfo::exists(mount + "/Backup"))
        return fail("the destruction made the folder again where the device was");
    std::printf("ok\n");
    return 0;
}
QX_TEST_CHILD(MarketingTmpfsChild, marketingTmpfsChild)

} // namespace

class FlowControllersOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void commandLineProfileWrongThenRightPassword();
    void removedOptionsFile();
    void marketingFileOnADeviceThatGoes();

  private:
    QSharedPointer<LoginController> make(const QStringList& arguments);
};

void FlowControllersOverEngineTest::initTestCase()
{
    QVERIFY2(qx::test::startOn(QDir::homePath() + "/data"), "the engine did not start");
    QVERIFY(create("work", "right secret"));
}

void FlowControllersOverEngineTest::cleanupTestCase()
{
    qx::test::stop();
}

void FlowControllersOverEngineTest::init()
{
    gquit = false;
}

void FlowControllersOverEngineTest::cleanup()
{
    if (gquit)
        qx::test::forgetQuit();
    gquit = false;
    qx::core::ProfileSettings::resetForTesting();
    QxApplication::commandLine = qx::parser::CommandLineParser();
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(QSharedPointer<qx::model::ProfileModel>());
    qx::model::ModelLazyFactory::getLoginProfileModel()->setTypedPassword(QString());
}

QSharedPointer<LoginController> FlowControllersOverEngineTest::make(const QStringList& arguments)
{
    QxApplication::commandLine.parse(QStringList{QStringLiteral("MorvaneBackup")} + arguments);
    return QSharedPointer<LoginController>(new LoginController);
}

void FlowControllersOverEngineTest::commandLineProfileWrongThenRightPassword()
{
    const auto c = make({"--profile=work", "--pwd=wrong secret"});
    logintest::LoginSignals seen(c.data());
    c->intialize(false);
    QVERIFY(c->isSilentMode());
    // The engine's answer comes through the poller: the chooser after all.
    QVERIFY(waitFor([&] { return seen.lines.contains("chooser"); }));
    QCOMPARE(seen.lines, QStringList({"language", "wait", "chooser"}));
    QVERIFY(QxApplication::commandLine.getLoginPolicy()->password.isEmpty());

    // The right password typed in the chooser.
    seen.lines.clear();
    qx::model::ModelLazyFactory::getLoginProfileModel()->setTypedPassword("right secret");
    c->slot_openProfile();
    QVERIFY(waitFor([&] { return seen.lines.contains("main"); }));
    QCOMPARE(seen.lines, QStringList({"wait", "main"}));
    QCOMPARE(qx::model::ModelLazyFactory::getLoginProfileModel()->getProfile()->getProfileName(), QString("work"));
    QVERIFY(qx::core::ProfileSettings::fileName().contains("/work/"));
    QVERIFY(!gquit);
    QVERIFY(logOff());
}

// The engine reads the options file when it lists, reads and opens a
// profile, so a file removed beforehand never reaches the loading: the
// profile is no longer listed, and one listed before cannot be read.
void FlowControllersOverEngineTest::removedOptionsFile()
{
    QVERIFY(create("gone", "its secret"));
    QList<QSharedPointer<qx::model::ProfileModel> > listed;
    BackupActionController::getInstance()->listProfiles(listed);
    QSharedPointer<qx::model::ProfileModel> gone;
    for (const auto& profile : listed)
        if (profile->getProfileName() == "gone")
            gone = profile;
    QVERIFY(!gone.isNull());
    QStringList files;
    QDirIterator it(QDir::homePath(), {"qxOptions.xml"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).dir().dirName() == "gone")
            files << path;
    }
    QCOMPARE(files.size(), 1);
    QVERIFY(QFile::remove(files.first()));

    // Named on the command line: not available, the chooser.
    const auto c = make({"--profile=gone", "--pwd=its secret"});
    logintest::LoginSignals seen(c.data());
    c->intialize(false);
    QCOMPARE(seen.lines, QStringList{"chooser"});
    QVERIFY(!c->isSilentMode());

    // Chosen from the list made before: the open refused, no end.
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(gone);
    qx::model::ModelLazyFactory::getLoginProfileModel()->setTypedPassword("its secret");
    c->slot_openProfile();
    QCOMPARE(seen.lines, QStringList({"chooser", "wait", "unwait", "error(name)"}));
    QTest::qWait(100);
    QVERIFY(!gquit);
    QCOMPARE(seen.lines.size(), 4);
}

void FlowControllersOverEngineTest::marketingFileOnADeviceThatGoes()
{
    const qx::test::ChildOutcome outcome = qx::test::runWithPrivateMounts("MarketingTmpfsChild");
    if (!outcome.skipReason.isEmpty())
        QSKIP(qPrintable(outcome.skipReason));
    QVERIFY2(outcome.passed, qPrintable(outcome.said));
}

QX_TEST_CLASS(FlowControllersOverEngineTest)
#include "FlowControllersOverEngineTest.moc"
