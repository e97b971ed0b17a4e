// The backup editions' application controller over the fake engine, with
// stand-ins for its four windows (the login window runs a real login
// controller): the road from the engine's start, the transitions between
// set-up, login and main windows, the default profile opened by the drive's
// button with its password, the tray's menus, and the quit.
//
// Its stand-ins and helpers share their names with LockvaneControllerTest's:
// unity-build: off
#include "controller/ControllerTestSupport.h"
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "controller/AppController.h"
#include "controller/AppWindows.h"
#include "controller/LoginController.h"
#include "controller/UpdateQuestion.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/EulaVerification.h"
#include "core/InstallPathSingleton.h"
#include "core/QxApplication.h"
#include "model/EventLoggerModel.h"
#include "view/frame/MessageDialog.h"
#include "view/tray/CustomSystray.h"
#include "view/tray/SysTray.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

using qx::controller::AbstractAppController;
using qx::controller::AppController;
using qx::controller::AppWindows;
using qx::core::ActionControllerLazyFactory;
using qx::core::AppActionController;
using qx::core::BackupActionController;
using qx::core::QxApplication;
using qx::fake::Answer;

namespace {

// Given both to the application and to the stored agreement, so that the two match and no
// agreement dialog opens. agreementRejectedQuits() stores another version to break the match.
const QString kVersion = QStringLiteral("1.1.19755");

// The login window as the controller sees it: its own login controller,
// whose main screen is the window's login done.
class LoginStandIn : public QWidget {
    Q_OBJECT

  public:
    // The connection comes before intialize(), so that a main-screen signal emitted during that
    // call would not be lost.
    explicit LoginStandIn(bool flag)
    {
        connect(&controller, &qx::controller::LoginController::signal_openMainScreen, this,
                &LoginStandIn::signal_loginDone);
        controller.intialize(flag);
    }
    // A real controller: a request result of kind 8 makes it open the main screen, which the
    // window passes on as signal_loginDone.
    qx::controller::LoginController controller;

  signals:
    void signal_windowClosed();
    void signal_newProfile();
    void signal_profileListEmpty();
    void signal_loginDone();
    void signal_displayMainWindowTab(int tab);
    void signal_enableSysTray();
    void signal_disableSysTray();
};

// Keeps what the application controller sets on the dialog, so that state() can print the profile,
// the hint and the bad-password mark.
class PasswordStandIn : public QDialog {
    Q_OBJECT

  public:
    QString profile;
    QString hint;
    bool bad = false;

  signals:
    void signal_login(const QString& profile, const QString& password);
};

// The application controller receives this window as a plain QWidget and cannot know its class. It
// can reach the signals only by name through the meta-object, so their names and parameters must
// stay those of the real window.
class SetupStandIn : public QWidget {
    Q_OBJECT

  public:
    bool installerSkipped = false;
    bool engineStarted = false;

  signals:
    void signal_windowClosed();
    void signal_hideSystemTray();
    void signal_setupDone();
    void signal_languageChanged();
};

// Its slots, too, are found by name. They record their calls, so a test can tell a call that came
// once from one that came twice.
class MainStandIn : public QWidget {
    Q_OBJECT

  public:
    bool fromSetup = false;
    int changeProfileCalls = 0;
    QList<int> tabs;

  public slots:
    void slot_actionChangeProfile() { ++changeProfileCalls; }
    void slot_displayMainWindowTab(int tab) { tabs << tab; }

  signals:
    void signal_windowClosed();
    void signal_hideSystemTray();
    void signal_changeProfile();
    void signal_enableSysTray();
    void signal_disableSysTray();
};

// The using-declarations open members to the tests; nothing is overridden, so the behaviour tested
// is that of AppController.
class OpenController : public AppController {
  public:
    using AppController::openAskPasswordDialog;
    using AppController::slot_displayMainWindowTab;
    using AppController::slot_engineStarted;
};

// A profile document: "Name" plain, "Name*" the default, "Name*!" the
// default and encrypted.
std::wstring profileDocument(const QString& entry)
{
    // The marks are removed from the name and read again below: "Safe*!" gives the name Safe,
    // isDefault "true" and doCrypt "true".
    const QString name = QString(entry).remove('*').remove('!');
    // One arg() call with three values fills the places in a single pass, and %1 twice with the
    // same name. The recovery text is the hint that the password dialog shows later.
    return QString("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<profile version=\"2\">\n"
                   "  <profileinfo uid=\"uid-%1\" creationDate=\"20240102T030405\">\n"
                   "    <login name=\"%1\" hostPlatform=\"mac\" hostId=\"host-1\" isDefault=\"%2\" />\n"
                   "    <encryption doCrypt=\"%3\" recovery=\"the hint\" />\n"
                   "  </profileinfo>\n  <options><syncRules /></options>\n</profile>\n")
        .arg(name, entry.contains('*') ? "true" : "false", entry.contains('!') ? "true" : "false")
        .toStdWString();
}

// The engine knows these profiles.
void setProfiles(const QStringList& entries)
{
    // A later call replaces both answers, so a test can change the engine's profiles halfway. An
    // empty list gives an empty profiles element, not an error.
    QString list = "<profiles>";
    for (const QString& entry : entries)
        list += "<name>" + QString(entry).remove('*').remove('!') + "</name>";
    qx::fake::setAnswer("qxBackup_ListProfiles", Answer((list + "</profiles>").toStdWString()));
    // The function runs long after this call has returned, so it captures the entries by value.
    qx::fake::setAnswer("qxBackup_ReadProfile", [entries](const qx::fake::Call& call) {
        const QString name = QString::fromStdWString(call.args.at(0));
        for (const QString& entry : entries)
            if (QString(entry).remove('*').remove('!') == name)
                return Answer(profileDocument(entry));
        // A name that is not in the list is refused with an error, as for a profile that cannot be
        // read.
        return Answer::error(L"1", L"FATAL", L"Profile doesn't exist (or bad xml)");
    });
}

// "load(name,password)" for each profile the engine was asked to load.
QStringList loads()
{
    // The calls stand in the order they were made. An empty password shows as nothing after the
    // comma, as in "load(Work,)".
    QStringList out;
    for (const qx::fake::Call& call : qx::fake::calls("qxBackup_SetCurrentProfile"))
        out << "load(" + QString::fromStdWString(call.args.at(0)) + "," + QString::fromStdWString(call.args.at(1)) +
                   ")";
    return out;
}

// Compares menus by the text tags of their actions and not by the translated texts, so the
// language has no influence on the result.
QStringList menuKeys(qx::view::SysTray* tray)
{
    QStringList keys;
    for (QAction* a : tray->menu()->actions())
        keys << (a->isSeparator() ? QStringLiteral("-") : a->property("texttag").toString());
    return keys;
}

// Builds the expected list in the form menuKeys() returns, with 0 standing for a separator.
QStringList menuOf(qx::view::SysTray* tray, const QList<int>& actions)
{
    QStringList keys;
    for (int a : actions)
        keys << (a == 0 ? QStringLiteral("-") : tray->getActionTag(qx::view::action_t(a)));
    return keys;
}

} // namespace

class AppControllerTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void roadToTheFirstWindow();
    void transitions_data();
    void transitions();
    void changeOfProfileWithoutAvailableProfile();
    void trayMenus();
    void silentLoginKeepsTheWindowHidden();
    void mainWindowTabConnectedOnce();
    void windowsReleasedOutsideTheirSignals();
    void leaving_data();
    void leaving();
    void missingWindows_data();
    void missingWindows();
    void closingTheMainWindowForgetsTheSession();
    void agreementRejectedQuits();

  private:
    QSharedPointer<OpenController> make(const QStringList& arguments = {});
    // The engine's start up to the first window.
    void toFirstWindow(OpenController* c);
    QString state(OpenController* c) const;
    QString eulaFile() const;

    QSharedPointer<edition::TestEdition> m_edition;
    QScopedPointer<QTemporaryDir> m_install;
    // The controller owns the windows, so these are guarded pointers: they become null when a
    // window is deleted, which the tests use to see its release.
    QPointer<LoginStandIn> m_login;
    QPointer<SetupStandIn> m_setup;
    QPointer<MainStandIn> m_main;
    QPointer<PasswordStandIn> m_password;
    // Counts how often the controller asked for a login window, so a test can prove that it never
    // did.
    int m_logins = 0;
    // Lives from init() to cleanup() with an empty list of answers, as a watch for dialogs that a
    // test did not foresee.
    QScopedPointer<controllertest::ModalSequence> m_unexpected;
};

void AppControllerTest::init()
{
    qx::fake::reset();
    ActionControllerLazyFactory::reset();
    AppActionController::release();
    m_edition = edition::makeTest();
    // On for all tests here, as they push the drive's button and count the start of its listener.
    m_edition->backupButton = true;
    qx::controller::UpdateQuestion::resetForTesting();
    // Several controllers are built one after another in this process, so the running lock is
    // given back before and after each test.
    AbstractAppController::releaseRunningLockForTesting();
    // The command line is global and is written to during a run: the button sets forceBackup in
    // it, and a silent login leaves a profile and a password.
    QxApplication::commandLine = qx::parser::CommandLineParser();
    QxApplication::setVersionNumberForTesting(kVersion);
    // A new folder for each test, so no agreement file is inherited. eulaFile() reads this folder
    // and the edition, so both must be set before it is called.
    m_install.reset(new QTemporaryDir);
    qx::core::InstallPathSingleton::setInstallPath(m_install->path(), false);
    // The agreement's version is stored in this folder, which does not exist yet in a new
    // temporary directory.
    QDir().mkpath(QFileInfo(eulaFile()).path());
    // The agreement of this version accepted already.
    qx::core::EulaVerification(QFileInfo(eulaFile()).path()).setEulaVersion(kVersion);
    // No test waits for a dialog it did not expect.
    m_unexpected.reset(new controllertest::ModalSequence({}, 20000));
    // The login profile model is shared by the process; a profile or typed password left in it
    // would reach the next login.
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(QSharedPointer<qx::model::ProfileModel>());
    qx::model::ModelLazyFactory::getLoginProfileModel()->setTypedPassword(QString());
    setProfiles({"Home"});
    m_logins = 0;
    // The maker runs each time the controller needs a login window, so m_login points to the
    // latest one and m_logins grows by one.
    AppWindows::setLoginWindowMaker([this](bool flag) {
        ++m_logins;
        auto* w = new LoginStandIn(flag);
        m_login = w;
        AppWindows::LoginWindow made;
        // The window passes to the controller here. The test keeps just its guarded pointer and
        // must not delete the window.
        made.window.reset(w);
        // Captures the bare pointer, so it may be called only while the window lives. The answer
        // comes from the real login controller, which has read the command line.
        made.isSilentMode = [w] { return w->controller.isSilentMode(); };
        return made;
    });
    AppWindows::setPasswordDialogMaker([this](const QString& name) {
        auto* d = new PasswordStandIn;
        d->profile = name;
        m_password = d;
        AppWindows::PasswordDialog made;
        made.dialog.reset(d);
        // Called by the controller to give the profile again, now with its recovery hint.
        made.setProfileManager = [d](const QString& profile, const QString& hint) {
            d->profile = profile;
            d->hint = hint;
        };
        made.setBadPassword = [d](bool bad) { d->bad = bad; };
        return made;
    });
    // The third argument is ignored; the first two are kept for roadToTheFirstWindow() to check.
    AppWindows::setSetupWindowMaker([this](bool skipped, bool started, bool) {
        auto* w = new SetupStandIn;
        w->installerSkipped = skipped;
        w->engineStarted = started;
        m_setup = w;
        return QSharedPointer<QWidget>(w);
    });
    AppWindows::setMainWindowMaker([this](bool fromSetup) {
        auto* w = new MainStandIn;
        w->fromSetup = fromSetup;
        m_main = w;
        return QSharedPointer<QWidget>(w);
    });
    gquit = false;
}

// Looks first for an unexpected dialog, then clears the quit, the makers and the global objects.
void AppControllerTest::cleanup()
{
    // Must be read before the watch is deleted on the next line, as its verdict is lost with it.
    QVERIFY2(!m_unexpected->timedOut(), "a dialog no test answered");
    m_unexpected.reset();
    if (gquit)
        controllertest::forgetQuit();
    gquit = false;
    // The makers hold a pointer to this test object. Passing null removes them, so that none is
    // called after the object is gone, and the program's own factory applies again.
    AppWindows::setLoginWindowMaker(nullptr);
    AppWindows::setPasswordDialogMaker(nullptr);
    AppWindows::setSetupWindowMaker(nullptr);
    AppWindows::setMainWindowMaker(nullptr);
    AbstractAppController::releaseRunningLockForTesting();
    QxApplication::commandLine = qx::parser::CommandLineParser();
    ActionControllerLazyFactory::reset();
    AppActionController::release();
}

// Follows the edition's data folder name, so it names the place where the application looks for
// the agreement.
QString AppControllerTest::eulaFile() const
{
    return m_install->path() + QLatin1Char('/') + m_edition->getDataFolderName() + QStringLiteral("/eula.xml");
}

QSharedPointer<OpenController> AppControllerTest::make(const QStringList& arguments)
{
    // The parser takes a full argument list, so a program name stands first. It is parsed before
    // the controller is built, so that the controller finds the options in place.
    QxApplication::commandLine.parse(QStringList{QStringLiteral("MorvaneBackup")} + arguments);
    return QSharedPointer<OpenController>(new OpenController);
}

// Plays the engine's part in its real order: the application part is up, the backup engine may
// start, the backup engine has started. The tray appears from the event loop, so the helper waits
// for it before going on.
void AppControllerTest::toFirstWindow(OpenController* c)
{
    const QSharedPointer<AppActionController> services = AppActionController::getInstance();
    emit services->signal_engineAppStarted();
    QTRY_VERIFY(c->sysTray() != nullptr);
    emit services->signal_startEngineBackup();
    emit BackupActionController::getInstance()->signal_engineStarted();
    // A missing window or a rejected agreement ends in a quit and not in a window; without gquit
    // in the condition those tests would wait until the time limit.
    QTRY_VERIFY(c->windowState() != 0 || gquit);
}

// The state word, the windows shown (a hidden one in brackets) and the
// password dialog.
QString AppControllerTest::state(OpenController* c) const
{
    // A quit hides all the rest, whatever windows are still there.
    if (gquit)
        return QStringLiteral("quit");
    QStringList parts{QString::number(c->windowState())};
    // A window that does not exist adds nothing. With a hidden login and a refused password the
    // whole reads "1 (login) password(Safe,the hint,bad)".
    const auto shown = [&parts](QWidget* w, const QString& name) {
        if (w != nullptr)
            parts << (w->isVisible() ? name : "(" + name + ")");
    };
    shown(c->loginWindow(), "login");
    shown(c->setupWindow(), "setup");
    // The cast gives null for a missing window as well as for a foreign one, so neither is
    // printed.
    if (auto* main = qobject_cast<MainStandIn*>(c->mainWindow()))
        shown(main, main->fromSetup ? "main after setup" : "main");
    if (auto* password = qobject_cast<PasswordStandIn*>(c->passwordDialog()))
        shown(password, QString("password(%1,%2%3)")
                            .arg(password->profile, password->hint, password->bad ? ",bad" : ""));
    return parts.join(' ');
}

// Follows the start step by step, where the other tests use toFirstWindow(), and checks after each
// signal what exists and what the engine was asked.
void AppControllerTest::roadToTheFirstWindow()
{
    m_edition->productLine = qx::branding::IBranding::PRODUCT_LINE_BACKUP;
    const auto c = make();
    const QSharedPointer<AppActionController> services = AppActionController::getInstance();
    QVERIFY(c->splashScreen() != nullptr);
    emit services->signal_engineAppStarted();
    // The signal only queues the work: there is no tray directly after it, and one appears when
    // the event loop has run.
    QVERIFY(c->sysTray() == nullptr);
    QTRY_VERIFY(c->sysTray() != nullptr);
    QVERIFY(c->sysTray()->isVisible());
    QCOMPARE(int(qx::fake::calls("qxAPP_SetLanguage").size()), 1);
    QCOMPARE(int(qx::fake::calls("qxAPP_CheckForUpdate").size()), 1);
    // The ninth argument of the update check; in this fresh install folder it must say
    // "FIRSTINSTALL".
    QCOMPARE(QString::fromStdWString(qx::fake::calls("qxAPP_CheckForUpdate").front().args.at(8)),
             QStringLiteral("FIRSTINSTALL"));
    QCOMPARE(int(qx::fake::calls("qxAPP_StartButtonListener").size()), 1);
    QCOMPARE(QString::fromStdWString(qx::fake::calls("qxAPP_StartButtonListener").front().args.at(0)),
             qx::core::InstallPathSingleton::getSerial());

    // Twice announced, once set up and started.
    emit services->signal_startEngineBackup();
    emit services->signal_startEngineBackup();
    QCOMPARE(int(qx::fake::calls("qxBackup_Setup").size()), 1);
    QCOMPARE(int(qx::fake::calls("qxBackup_Start").size()), 1);
    // Still no window: the set-up and start calls have returned, but the engine has not yet
    // announced that it started.
    QCOMPARE(c->windowState(), 0);

    // No configuration: the set-up window, told the engine started.
    emit BackupActionController::getInstance()->signal_engineStarted();
    // This test gives no answer for qxBackup_IsConfigFound, so the fake's own one leads to the
    // set-up window, state 3.
    QTRY_COMPARE(c->windowState(), 3);
    QVERIFY(m_setup->isVisible());
    QVERIFY(m_setup->engineStarted);
    QVERIFY(!m_setup->installerSkipped);
    QVERIFY(c->splashScreen() == nullptr);
    // The login window was not merely hidden on this road but never made.
    QVERIFY(m_login.isNull());
    // The agreement is not asked on this road, the version is stored.
    QCOMPARE(qx::core::EulaVerification(QFileInfo(eulaFile()).path()).getOldEulaVersion(), kVersion);
    // The engine's start is no longer followed.
    emit BackupActionController::getInstance()->signal_engineStarted();
    // Gives a queued reaction to the second announcement the time to run; the window state must
    // still be 3 afterwards.
    QTest::qWait(20);
    QVERIFY(!gquit);
    QCOMPARE(c->windowState(), 3);
}

// Each case: the configuration found or not, the engine's profiles, the
// steps, and the state after the first window and after each step.
void AppControllerTest::transitions_data()
{
    // State numbers are 1 for login, 2 for main and 3 for set-up. A row has one state more than it
    // has steps, since the first is taken before any step.
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QStringList>("profiles");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<QStringList>("loaded");

    // The first state shows that no login comes in between: the set-up leads straight to a main
    // window that was told it follows a set-up.
    QTest::newRow("no configuration, set-up done")
        << false << QStringList{"Home"} << QStringList{"setupDone"}
        << QStringList{"3 setup", "2 main after setup"} << QStringList();
    QTest::newRow("configuration, login done")
        << true << QStringList{"Home"} << QStringList{"loginDone"} << QStringList{"1 login", "2 main"}
        << QStringList();
    QTest::newRow("new profile, then set-up done")
        << true << QStringList{"Home"} << QStringList{"newProfile", "setupDone"}
        << QStringList{"1 login", "3 setup", "2 main after setup"} << QStringList();
    QTest::newRow("new profile from the tray")
        << true << QStringList{"Home"} << QStringList{"trayNewProfile"} << QStringList{"1 login", "3 setup"}
        << QStringList();
    // An empty list reported by the login window leads to the set-up, as there is nothing to log
    // in to.
    QTest::newRow("empty profile list") << true << QStringList() << QStringList{"listEmpty"}
                                        << QStringList{"1 login", "3 setup"} << QStringList();
    QTest::newRow("change of profile, one available")
        << true << QStringList{"Home*"} << QStringList{"loginDone", "changeProfile"}
        << QStringList{"1 login", "2 main", "1 login"} << QStringList();
    // The second main window no longer says "after setup", because it was reached through a login.
    QTest::newRow("change of profile from the set-up")
        << false << QStringList{"Home"} << QStringList{"setupDone", "changeProfile", "loginDone"}
        << QStringList{"3 setup", "2 main after setup", "1 login", "2 main"} << QStringList();
    // Of two profiles the button takes the default one, Work, and loads it with an empty password.
    // The login window stays until the engine's answer of kind 8 opens the main window.
    QTest::newRow("button during login, default profile")
        << true << QStringList{"Home", "Work*"} << QStringList{"button", "kind8"}
        << QStringList{"1 login", "1 login", "2 main"} << QStringList{"load(Work,)"};
    // Without a default profile the button has nothing to load, so the login window stays and the
    // engine is not called.
    QTest::newRow("button during login, no default profile")
        << true << QStringList{"Home"} << QStringList{"button"} << QStringList{"1 login", "1 login"}
        << QStringList();
    // Once the main window is open, the button causes no load, although a default profile exists.
    // The next row expects the same of the set-up window.
    QTest::newRow("button during the main window")
        << true << QStringList{"Work*"} << QStringList{"loginDone", "button"} << QStringList{"1 login", "2 main", "2 main"}
        << QStringList();
    QTest::newRow("button during the set-up")
        << false << QStringList{"Work*"} << QStringList{"button"} << QStringList{"3 setup", "3 setup"}
        << QStringList();
    // The button hides the login and asks for the password. "wrong" is sent to the engine, whose
    // kind 51 marks the dialog bad without closing it; "right" is then sent from the same dialog,
    // and kind 8 opens the main window. Both loads are recorded.
    QTest::newRow("encrypted default, bad then right password")
        << true << QStringList{"Safe*!"}
        << QStringList{"button", "password:wrong", "kind51", "password:right", "kind8"}
        << QStringList{"1 login", "1 (login) password(Safe,the hint)", "1 (login) password(Safe,the hint)",
                       "1 (login) password(Safe,the hint,bad)", "1 (login) password(Safe,the hint,bad)", "2 main"}
        << QStringList{"load(Safe,wrong)", "load(Safe,right)"};
    // Cancelling brings the hidden login back and loads nothing, and a normal login still works
    // afterwards.
    QTest::newRow("encrypted default, cancelled")
        << true << QStringList{"Safe*!"} << QStringList{"button", "cancel", "loginDone"}
        << QStringList{"1 login", "1 (login) password(Safe,the hint)", "1 login", "2 main"} << QStringList();
}

// Runs one row as a script: each step emits one signal of a window, the tray or the engine, and
// the state is noted after it.
void AppControllerTest::transitions()
{
    QFETCH(bool, configured);
    QFETCH(QStringList, profiles);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, states);
    QFETCH(QStringList, loaded);
    // The answers must be in place before the start, as the controller asks for the configuration
    // on its way to the first window.
    qx::fake::setAnswer("qxBackup_IsConfigFound", Answer(configured ? L"true" : L"false"));
    setProfiles(profiles);
    const auto c = make();
    toFirstWindow(c.data());
    QStringList seen{state(c.data())};
    const QSharedPointer<AppActionController> services = AppActionController::getInstance();
    for (const QString& step : steps) {
        if (step == "setupDone")
            emit m_setup->signal_setupDone();
        else if (step == "loginDone")
            emit m_login->signal_loginDone();
        else if (step == "newProfile")
            emit m_login->signal_newProfile();
        else if (step == "trayNewProfile")
            emit c->sysTray()->signal_newProfile();
        else if (step == "listEmpty")
            emit m_login->signal_profileListEmpty();
        else if (step == "changeProfile")
            emit m_main->signal_changeProfile();
        else if (step == "button")
            emit services->signal_driveBackupButtonPushed();
        else if (step.startsWith("password:"))
            emit m_password->signal_login(m_password->profile, step.section(':', 1));
        else if (step == "cancel")
            m_password->reject();
        else if (step.startsWith("kind"))
            emit BackupActionController::getInstance()->signal_requestProcessed(
                qx::core::lastRequestType_t(step.mid(4).toInt()), qx::core::RequestResult());
        else
            QFAIL(qPrintable("unknown step " + step));
        // Taken without running the event loop in between, so a transition has to be complete when
        // the signal returns; one that was merely queued would show the old state.
        seen << state(c.data());
    }
    QCOMPARE(seen, states);
    // Checks that the loads asked for are these and no others, in this order. An empty list means
    // that the row must not load a profile.
    QCOMPARE(loads(), loaded);
    // The backup button sets the force-backup flag; the main window clears it.
    if (steps.contains("button") && c->windowState() == 1)
        QVERIFY(QxApplication::commandLine.getLoginPolicy()->forceBackup);
    if (c->windowState() == 2)
        QVERIFY(!QxApplication::commandLine.getLoginPolicy()->forceBackup);
}

// The profiles vanish while the main window is open. The change of profile must still end at the
// login window, with a notice and without quitting.
void AppControllerTest::changeOfProfileWithoutAvailableProfile()
{
    // An edition whose tray shows its notices as pop-ups.
    m_edition->vault = true;
    m_edition->notifications = true;
    qx::fake::setAnswer("qxBackup_IsConfigFound", Answer(L"true"));
    const auto c = make();
    toFirstWindow(c.data());
    emit m_login->signal_loginDone();
    QCOMPARE(c->windowState(), 2);
    // Replaces the engine's list after the login, so the controller has to ask again to notice
    // that it is empty.
    setProfiles({});
    emit m_main->signal_changeProfile();
    QCOMPARE(state(c.data()), QStringLiteral("1 login"));
    // The notice comes later than the window, so it is waited for while the state above is checked
    // at once.
    QTRY_VERIFY(controllertest::popups().contains(AppActionController::translate("QT_BACKUP_BCKP_PROFILE_EMPTY_WARNING")));
    QVERIFY(!gquit);

    // The list checked directly: nothing available, then one available.
    QSharedPointer<qx::model::ProfileModel> away(new qx::model::ProfileModel);
    // The profile is the default but not available, and the second condition wins: nothing is
    // loaded and the login window stays.
    away->setAvailable(false);
    away->setDefaultProfile(true);
    c->protocolChief({away}, true);
    QCOMPARE(loads(), QStringList());
    QCOMPARE(state(c.data()), QStringLiteral("1 login"));
}

// Takes one controller through login, set-up and main window and checks at each the tray's menu,
// its show entry and the signals that disable and enable it.
void AppControllerTest::trayMenus()
{
    using namespace qx::view;
    qx::fake::setAnswer("qxBackup_IsConfigFound", Answer(L"true"));
    const auto c = make();
    toFirstWindow(c.data());
    SysTray* tray = c->sysTray();
    // The new-profile entry is offered at the login alone; the set-up's menu has neither this nor
    // the change of profile.
    QCOMPARE(menuKeys(tray), menuOf(tray, {ACTION_SHOW_HIDE, ACTION_NEW_PROFILE, 0, ACTION_QUIT}));
    emit m_login->signal_disableSysTray();
    QVERIFY(!tray->menu()->isEnabled());
    emit m_login->signal_enableSysTray();
    QVERIFY(tray->menu()->isEnabled());
    // The tray's show entry toggles the login window.
    emit tray->signal_showHide();
    QVERIFY(!m_login->isVisible());
    emit tray->signal_showHide();
    QVERIFY(m_login->isVisible());

    emit m_login->signal_newProfile();
    // The menu is rebuilt with the change of window, so the entry is gone as soon as the signal
    // returns.
    QCOMPARE(menuKeys(tray), menuOf(tray, {ACTION_SHOW_HIDE, 0, ACTION_QUIT}));
    emit tray->signal_showHide();
    QVERIFY(!m_setup->isVisible());
    emit tray->signal_showHide();
    // The tray's new-profile entry belongs to the login window only.
    emit tray->signal_newProfile();
    // The signal is sent although the menu has no such entry now, and the set-up window must
    // remain as it was.
    QCOMPARE(state(c.data()), QStringLiteral("3 setup"));

    emit m_setup->signal_setupDone();
    QCOMPARE(menuKeys(tray), menuOf(tray, {ACTION_SHOW_HIDE, ACTION_CHANGE_PROFILE, 0, ACTION_QUIT}));
    emit tray->signal_changeProfile();
    // The tray does not change the profile itself but passes the wish to the main window's slot,
    // which must be reached exactly once.
    QCOMPARE(m_main->changeProfileCalls, 1);
    emit m_main->signal_disableSysTray();
    QVERIFY(!tray->menu()->isEnabled());
    emit m_main->signal_enableSysTray();
    QVERIFY(tray->menu()->isEnabled());
    emit tray->signal_showHide();
    QVERIFY(!m_main->isVisible());
    // The controller's own notion of visibility must follow the window when the tray hides it.
    QVERIFY(!c->isVisibleState());
    emit tray->signal_showHide();
    QVERIFY(c->isVisibleState());
}

// A profile and a password on the command line log in without showing the window, which
// nevertheless exists and can be shown from the tray.
void AppControllerTest::silentLoginKeepsTheWindowHidden()
{
    qx::fake::setAnswer("qxBackup_IsConfigFound", Answer(L"true"));
    const auto c = make({"--profile=Home", "--pwd=secret"});
    toFirstWindow(c.data());
    QCOMPARE(state(c.data()), QStringLiteral("1 (login)"));
    // The load was asked for on the way to the first window, with the password of the command line
    // and without any signal from the test.
    QCOMPARE(loads(), QStringList{"load(Home,secret)"});
    QCOMPARE(menuKeys(c->sysTray()).value(0), c->sysTray()->getActionTag(qx::view::ACTION_SHOW_HIDE));
    // The user can still bring up the hidden login while the engine is loading.
    emit c->sysTray()->signal_showHide();
    QCOMPARE(state(c.data()), QStringLiteral("1 login"));
    emit c->sysTray()->signal_showHide();
    // The engine loaded it: the main window, the command-line password gone.
    emit BackupActionController::getInstance()->signal_requestProcessed(qx::core::REQ_PROFILE_LOADED,
                                                                         qx::core::RequestResult());
    QCOMPARE(state(c.data()), QStringLiteral("2 main"));
    // The stored options are used up by this login. If they stayed, a later return to the login
    // window would log in silently again.
    QVERIFY(QxApplication::commandLine.getLoginPolicy()->password.isEmpty());
    QVERIFY(!QxApplication::commandLine.getLoginPolicy()->useProfile);
}

// A tab wish from the login window first opens the main window and then passes the tab on, so that
// 3 is its first entry.
void AppControllerTest::mainWindowTabConnectedOnce()
{
    qx::fake::setAnswer("qxBackup_IsConfigFound", Answer(L"true"));
    const auto c = make();
    toFirstWindow(c.data());
    emit m_login->signal_displayMainWindowTab(3);
    QCOMPARE(state(c.data()), QStringLiteral("2 main"));
    QCOMPARE(m_main->tabs, QList<int>{3});
    // Were the main window connected again at each call, the later tabs would be recorded more
    // than once. The list 3, 5, 1 shows one delivery each.
    c->slot_displayMainWindowTab(5);
    c->slot_displayMainWindowTab(1);
    QCOMPARE(m_main->tabs, QList<int>({3, 5, 1}));
}

// A window asks for its own replacement from inside its signal, so deleting it at once would
// destroy the object whose emit is still running. It must be hidden and let go at once, but
// deleted from the event loop.
void AppControllerTest::windowsReleasedOutsideTheirSignals()
{
    qx::fake::setAnswer("qxBackup_IsConfigFound", Answer(L"true"));
    const auto c = make();
    toFirstWindow(c.data());
    // A copy of its own, since m_login moves on to the new window when the controller makes
    // another login.
    const QPointer<LoginStandIn> login = m_login;
    emit login->signal_loginDone();
    // Directly after the signal the old window is alive but hidden, and the controller no longer
    // holds it; the deletion follows in the wait below.
    QVERIFY(!login.isNull());
    QVERIFY(!login->isVisible());
    QVERIFY(c->loginWindow() == nullptr);
    QTRY_VERIFY(login.isNull());
    // A window released no longer reaches the controller.
    const QPointer<MainStandIn> main = m_main;
    emit main->signal_changeProfile();
    QCOMPARE(c->windowState(), 1);
    QTRY_VERIFY(main.isNull());

    // A default profile that is encrypted, so that the button opens the password dialog and no
    // load follows yet.
    setProfiles({"Safe*!"});
    emit AppActionController::getInstance()->signal_driveBackupButtonPushed();
    const QPointer<PasswordStandIn> password = m_password;
    QVERIFY(!password.isNull());
    // The dialog closes itself here, so it is subject to the same rule: dropped by the controller
    // at once, deleted later.
    password->reject();
    QVERIFY(c->passwordDialog() == nullptr);
    QTRY_VERIFY(password.isNull());
}

// How the program is left from each window: the login window's close at
// once, the set-up and main windows' from the event loop, the tray's exit.
void AppControllerTest::leaving_data()
{
    // The third column tells whether the quit comes from the event loop or before the signal
    // returns.
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("by");
    QTest::addColumn<bool>("queued");
    QTest::newRow("login closed") << true << "login" << false;
    QTest::newRow("set-up closed") << false << "setup" << true;
    QTest::newRow("main closed") << true << "main" << true;
    QTest::newRow("tray exit at the login") << true << "tray" << false;
}

void AppControllerTest::leaving()
{
    QFETCH(bool, configured);
    QFETCH(QString, by);
    QFETCH(bool, queued);
    qx::fake::setAnswer("qxBackup_IsConfigFound", Answer(configured ? L"true" : L"false"));
    const auto c = make();
    toFirstWindow(c.data());
    if (by == "login")
        emit m_login->signal_windowClosed();
    else if (by == "setup")
        emit m_setup->signal_windowClosed();
    else if (by == "tray")
        emit c->sysTray()->signal_quitApplication();
    else {
        // The main window is reached through the login first; m_main is set by its maker during
        // this emit.
        emit m_login->signal_loginDone();
        emit m_main->signal_windowClosed();
    }
    // Read before the event loop runs, which tells the two ways apart: a queued quit must not have
    // happened yet.
    QCOMPARE(gquit, !queued);
    QTRY_VERIFY(gquit);
    // However the program is left, the backup engine is stopped once and not a second time by a
    // later clean-up.
    QCOMPARE(int(qx::fake::calls("qxBackup_Stop").size()), 1);
}

// Without the window the factory should give: the message, then the quit.
void AppControllerTest::missingWindows_data()
{
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("missing");
    QTest::newRow("no set-up window") << false << "setup";
    QTest::newRow("no login window") << true << "login";
    QTest::newRow("no main window") << true << "main";
}

// Takes away one of the three windows and expects an error message followed by the quit, not a
// program running without a window.
void AppControllerTest::missingWindows()
{
    QFETCH(bool, configured);
    QFETCH(QString, missing);
    qx::fake::setAnswer("qxBackup_IsConfigFound", Answer(configured ? L"true" : L"false"));
    // The set-up maker is set to null, while the other two stay in place and return an empty
    // window, so both ways of having none are covered.
    if (missing == "setup") // The program's window factory has none.
        AppWindows::setSetupWindowMaker(nullptr);
    else if (missing == "login")
        AppWindows::setLoginWindowMaker([](bool) { return AppWindows::LoginWindow(); });
    else
        AppWindows::setMainWindowMaker([](bool) { return QSharedPointer<QWidget>(); });
    const auto c = make();
    // Declared before the start, because the message may open while toFirstWindow() is still
    // waiting.
    controllertest::ModalSequence answers({QDialog::Accepted});
    toFirstWindow(c.data());
    // The main window is missed only after the login, so this row needs one more step than the
    // others.
    if (missing == "main" && !m_login.isNull())
        emit m_login->signal_loginDone();
    QTRY_VERIFY(gquit);
    QVERIFY(!answers.timedOut());
    QCOMPARE(answers.classes(), QStringList{"qx::view::MessageDialog"});
    QVERIFY(answers.texts().join('|').contains(AppActionController::translate("QT_SYNC_GENERIC_ERROR")));
    QVERIFY(c->getActiveWindow() == nullptr || !c->getActiveWindow()->isVisible());
}

// The event lists and the typed password live in shared models, not in the window, so deleting the
// window does not clear them; closeMainScreen() has to.
void AppControllerTest::closingTheMainWindowForgetsTheSession()
{
    qx::fake::setAnswer("qxBackup_IsConfigFound", Answer(L"true"));
    const auto c = make();
    toFirstWindow(c.data());
    emit m_login->signal_loginDone();
    const QSharedPointer<qx::model::EventLoggerModel> local =
        qx::model::ModelLazyFactory::getLocalEventLoggerModel();
    const QSharedPointer<qx::model::EventLoggerModel> online =
        qx::model::ModelLazyFactory::getOnlineEventLoggerModel();
    // One entry in each list, so that the zero row counts below show a clearing and not lists that
    // were empty before.
    local->add(QSharedPointer<qx::model::EventLoggerItemModel>(new qx::model::EventLoggerItemModel));
    online->add(QSharedPointer<qx::model::EventLoggerItemModel>(new qx::model::EventLoggerItemModel));
    qx::model::ModelLazyFactory::getLoginProfileModel()->setTypedPassword("typed");
    c->closeMainScreen();
    QCOMPARE(local->rowCount(), 0);
    QCOMPARE(online->rowCount(), 0);
    QVERIFY(qx::model::ModelLazyFactory::getLoginProfileModel()->getTypedPassword().isEmpty());
    QVERIFY(c->mainWindow() == nullptr);
}

// Rejecting the agreement ends the program before a login window is made.
void AppControllerTest::agreementRejectedQuits()
{
    QFile file(eulaFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Replaces what init() stored by 1.0.9. As this differs from the running version 1.1.19755,
    // the agreement must be asked again.
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<eula version=\"1.0.9\"/>\n");
    file.close();
    qx::fake::setAnswer("qxBackup_IsConfigFound", Answer(L"true"));
    const auto c = make();
    controllertest::ModalSequence answers({QDialog::Rejected});
    toFirstWindow(c.data());
    QTRY_VERIFY(gquit);
    QCOMPARE(answers.classes(), QStringList{"qx::view::EulaDialog"});
    // The maker was never called, so the login was not created and hidden behind the dialog
    // either.
    QCOMPARE(m_logins, 0);
    QVERIFY(c->agreementDialog() == nullptr);
    // The rejected version must not be stored: the file keeps 1.0.9, and the mismatch is still
    // there at the next start.
    QCOMPARE(qx::core::EulaVerification(QFileInfo(eulaFile()).path()).getOldEulaVersion(), QString("1.0.9"));
}

QX_TEST_CLASS(AppControllerTest)
#include "AppControllerTest.moc"
