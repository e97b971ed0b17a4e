// ctest-label: engine
// The backup editions' login window over its login controller and the real
// libqxBackup, in this run's fresh HOME: a profile the command line names
// (--profile, --pwd) opens silently, the window never shown; without one,
// the window's OK opens the login model's profile with the typed password,
// a wrong one leaving the window where it was.
#include "support/ChildWidget.h"
#include "support/QxTest.h"

#include "core/BackupActionController.h"
#include "core/EngineText.h"
#include "core/ProfileSettings.h"
#include "core/QxApplication.h"
#include "engine/OverEngine.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "view/frame/PleaseWaitDialog.h"
#include "view/login/LoginWindow.h"

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <qxBackup.h>

using qx::core::BackupActionController;
using qx::core::QxApplication;
using qx::test::child;
using qx::test::waitFor;
using qx::view::LoginWindow;

// Both tests share one engine, one profile and the process-wide login model and command line. The
// setup starts the engine and creates the profile "Travel" with the password "right one", which
// each test then opens through a window of its own. Completion is read from signal_loginDone,
// which arrives through the event loop, so the tests wait for it. The per-test cleanup matters
// because a command line left filled would carry into the next test, which expects a window that
// isn't silent.
class LoginWindowOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void aCommandLineProfileOpensSilently();
    void okOpensTheChosenProfileWithTheTypedPassword();
};

void LoginWindowOverEngineTest::initTestCase()
{
    QVERIFY2(qx::test::startOn(QDir::homePath() + "/data"), "the engine did not start");
    QCOMPARE(qx::core::fromEngine(qxBackup_CreateProfile(L"Travel", L"right one", L"the hint")),
             QString("SUCCESS"));
}

void LoginWindowOverEngineTest::cleanupTestCase()
{
    // The login model outlives this class, so the opened profile is taken out of it before the
    // engine stops.
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(QSharedPointer<qx::model::ProfileModel>());
    qx::test::stop();
}

void LoginWindowOverEngineTest::cleanup()
{
    QxApplication::commandLine = qx::parser::CommandLineParser();
    qx::core::ProfileSettings::resetForTesting();
}

void LoginWindowOverEngineTest::aCommandLineProfileOpensSilently()
{
    // The command line is filled before the window exists, so the window can find the profile and
    // password in it.
    QxApplication::commandLine.parse({"MorvaneBackup", "--profile=Travel", "--pwd=right one"});
    LoginWindow window(false, nullptr);
    // The spy is attached after construction, so the login must finish later, from the event loop;
    // a signal sent by the constructor would be missed and the wait would fail.
    QSignalSpy done(&window, &LoginWindow::signal_loginDone);
    QVERIFY(window.isSilentMode());
    QVERIFY(waitFor([&] { return done.size() > 0; }));
    QCOMPARE(done.size(), 1);
    QVERIFY(!window.isVisible());
    const auto profile = qx::model::ModelLazyFactory::getLoginProfileModel()->getProfile();
    QCOMPARE(profile->getProfileName(), QString("Travel"));
    // Nothing keeps the command line's password once the engine answered.
    QVERIFY(QxApplication::commandLine.getLoginPolicy()->password.isEmpty());
}

void LoginWindowOverEngineTest::okOpensTheChosenProfileWithTheTypedPassword()
{
    LoginWindow window(false, nullptr);
    QVERIFY(!window.isSilentMode());
    QSignalSpy done(&window, &LoginWindow::signal_loginDone);
    bool refused = false;
    // Declared after the flag, so it is destroyed first: that cuts the connection to the
    // long-lived controller before the lambda's captured reference goes stale.
    QObject context;
    QObject::connect(BackupActionController::getInstance().data(), &BackupActionController::signal_requestProcessed,
                     &context, [&](qx::core::lastRequestType_t kind, qx::core::RequestResult) {
                         if (kind == qx::core::REQ_WRONG_PASSWORD)
                             refused = true;
                     });
    const QSharedPointer<qx::model::BackupProfileModel> chosen(new qx::model::BackupProfileModel);
    // Only the name is set here; the password reaches the login through setTypedPassword.
    chosen->setProfileName("Travel");
    const auto login = qx::model::ModelLazyFactory::getLoginProfileModel();
    login->setProfile(chosen);
    window.show();
    QPushButton* ok = child<QPushButton>(window, "okButton");

    login->setTypedPassword("wrong one");
    QTest::mouseClick(ok, Qt::LeftButton);
    // The click doesn't wait for the engine's answer, so the absence of a login is checked only
    // once the refusal has arrived.
    QVERIFY(waitFor([&] { return refused; }));
    QCOMPARE(done.size(), 0);
    QVERIFY(window.isVisible());
    QVERIFY(!window.pleaseWait()->isVisible());

    login->setTypedPassword("right one");
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(waitFor([&] { return done.size() > 0; }));
    QCOMPARE(done.size(), 1);
    // A successful login leaves the window showing, so hiding it falls to whoever receives the
    // signal.
    QVERIFY(window.isVisible());
}

QX_TEST_CLASS(LoginWindowOverEngineTest)
#include "LoginWindowOverEngineTest.moc"
