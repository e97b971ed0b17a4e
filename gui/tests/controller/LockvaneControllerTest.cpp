// The vault edition's application controller over the fake engine, with
// stand-ins for the vault's login and main windows: the road from the
// engine's start to the main window, the agreement (the real dialog), the
// quit checks, the language, the tray's announcements and the quit from
// every state.
#include "controller/ControllerTestSupport.h"
#include "support/QxTest.h"

#include "branding/EditionSupport.h"
#include "branding/TestEdition.h"
#include "controller/LockvaneController.h"
#include "controller/UpdateQuestion.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/EulaVerification.h"
#include "core/InstallPathSingleton.h"
#include "core/QxApplication.h"
#include "model/ModelLazyFactory.h"
#include "support/PrivateMountChild.h"
#include "support/ScriptedDrives.h"
#include "support/ScriptedVaults.h"
#include "view/frame/SplashScreen.h"
#include "view/login/EulaDialog.h"
#include "view/tray/CustomSystray.h"
#include "view/tray/SysTray.h"
#include "view/login/InstallWidgetv2.h"
#include "view/vault/LockvaneLoginWidget.h"
#include "view/vault/LockvaneLoginWindow.h"
#include "view/vault/LockvaneSetupWidget.h"
#include "view/vault/WindowFactory.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <grp.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using qx::controller::AbstractAppController;
using qx::controller::LockvaneController;
using qx::core::ActionControllerLazyFactory;
using qx::core::AppActionController;
using qx::core::BackupActionController;
using qx::core::QxApplication;
using controllertest::popups;

namespace {

// The version the program has in these tests, set in init(). The stored versions of
// agreement_data() are judged against it: 1.1 asks again, 1.1.19755 does not.
const QString kVersion = QStringLiteral("1.1.19755");

// The vault's login window as the controller sees it.
class LoginStandIn : public QWidget {
    Q_OBJECT

  signals:
    // The controller gets this widget as a plain QWidget, so it can reach the signals just by name
    // through the meta-object. Renaming one here breaks the link without a compile error.
    void signal_windowClosed();
    // Emitted by toMain() in place of a real login; the controller then asks the factory for the
    // main window.
    void signal_loginDone();
};

// The vault's main window as the controller sees it: it records the calls
// of its two slots.
class MainStandIn : public QWidget {
    Q_OBJECT

  public:
    // Zero is a result too: noTrayHost() checks that no call came before the event loop ran.
    int showHideCalls = 0;
    int proxyCalls = 0;

  public slots:
    // Counts but does not change the widget's visibility; a test that needs the window hidden
    // calls hide() itself.
    void slot_showHideLockvane() { ++showHideCalls; }
    void slot_openProxySettings() { ++proxyCalls; }

  signals:
    void signal_windowClosed();
    // The two flags are told apart in announcedHide(): visible false with the widget still shown
    // gives no notice, and a real hide gives one just when announce is true.
    void signal_showHide(bool visible, bool announce);
    void signal_enableSysTray();
    void signal_disableSysTray();
    void signal_sendSystrayMessage(const QString& text);
};

// The controller with its protected parts reachable.
class OpenController : public LockvaneController {
  public:
    using LockvaneController::getLocalLanguage;
    using LockvaneController::slot_engineStarted;
};

// The recorded calls start anew with qx::fake::reset() in init(), so a count belongs to one row.
// The cast gives QCOMPARE the int it needs beside a literal.
int count(const char* name)
{
    return int(qx::fake::calls(name).size());
}

// The fake's texts, with the place of the folder in the data folder's.
void scriptFolderTexts()
{
    // Replaces the fake's answer for all keys, so it has to be set before the text under test is
    // asked for.
    qx::fake::setAnswer("qxAPP_Translate", [](const qx::fake::Call& call) {
        const std::wstring key = call.args.at(0);
        // rfind() at position 0 is a starts-with test. QT_SYNC_DATA_FOLDER_MISSING gives
        // "T(QT_SYNC_DATA_FOLDER_MISSING) %1", and with the folder filled in the box shows
        // "T(QT_SYNC_DATA_FOLDER_MISSING) /nonexistent/qx". Other keys get no place to fill.
        return qx::fake::Answer(L"T(" + key + L")" + (key.rfind(L"QT_SYNC_DATA_FOLDER_", 0) == 0 ? L" %1" : L""));
    });
}

// The quit check's message box text over a controller made with the
// arguments; empty when the start goes on.
QString quitMessage(const QStringList& arguments)
{
    scriptFolderTexts();
    // The first entry takes the place of the program's name, as in argv, so the given arguments
    // start after it.
    QxApplication::commandLine.parse(QStringList{QStringLiteral("MorvaneBackup")} + arguments);
    const QSharedPointer<OpenController> c(new OpenController);
    QString text;
    QTimer probe;
    // checkCommonQuit() blocks while its box is open. The timer fires from the box's own event
    // loop, keeps the text and accepts the box, which lets the call return.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->accept();
        }
    });
    probe.start(2);
    // The result is not needed: a text left empty already says that no box came.
    c->checkCommonQuit();
    return text;
}

// Keeps the order of the arguments, so a test can name them by position, and gives QCOMPARE a type
// it can print.
QStringList args(const qx::fake::Call& call)
{
    QStringList list;
    for (const std::wstring& a : call.args)
        list << QString::fromStdWString(a);
    return list;
}

// The tray menu's label keys, a separator as "-".
QStringList menuKeys(qx::view::SysTray* tray)
{
    // Read from the "texttag" property and not from the shown text, so the list compares directly
    // with getActionTag().
    QStringList keys;
    for (QAction* a : tray->menu()->actions())
        keys << (a->isSeparator() ? QStringLiteral("-") : a->property("texttag").toString());
    return keys;
}

// Accepts the agreement as a user does: the box ticked, Next clicked.
void acceptAgreement()
{
    // Must be called while the dialog is open, as from a WhileModal action: without a modal widget
    // the pointer is null.
    QWidget* dialog = QApplication::activeModalWidget();
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
        if (box->isVisible())
            box->click();
    // The boxes are ticked first because a disabled Next is passed over. The button is known by
    // its key, which the fake leaves readable in the text as "T(QT_SYNC_BUTTON_NEXT)".
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->isVisible() && button->isEnabled() && button->text().contains(QLatin1String("QT_SYNC_BUTTON_NEXT")))
            button->click();
}

} // namespace

// init() and cleanup() run around each row. The tests play the engine by emitting its signals,
// while the window makers set in init() leave the newest windows in m_login and m_main for them to
// look at.
class LockvaneControllerTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void roadInOrder();
    void engineSetUpOnce();
    void internetConnectionReachesTheOnlineController();
    void agreement_data();
    void agreement();
    void agreementAcceptedThroughTheDialog();
    void openLoginWhileTheAgreementIsOpen();
    void loginDoneGivesTheMainWindow();
    void noMainWindowKeepsTheLogin();
    void quitOnce_data();
    void quitOnce();
    void announcedHide();
    void noTrayHost();
    void failedStart();
    void trayDisabledDuringModalDialogs();
    void quitChecks_data();
    void quitChecks();
    void dataFolderThatCannotBeUsed_data();
    void closeControlsOfTheLoginWindowQuit_data();
    void closeControlsOfTheLoginWindowQuit();
    void dataFolderThatCannotBeUsed();
    void afterSetup_data();
    void afterSetup();
    void language_data();
    void language();

  private:
    // The controller made after the command line and the edition were set.
    QSharedPointer<OpenController> make(const QStringList& arguments = {});
    // The road up to the login window.
    void toLogin(OpenController* c);
    // And on to the main window.
    MainStandIn* toMain(OpenController* c);
    QString eulaFile() const;
    void writeEula(const QString& version);

    // Made anew in init(); closeControlsOfTheLoginWindowQuit() puts the shipped edition in its
    // place for its own rows.
    QSharedPointer<edition::TestEdition> m_edition;
    // A new folder for each row; the reset in init() deletes the one before it with its files.
    QScopedPointer<QTemporaryDir> m_install;
    // These two pointers watch but do not own: the widgets belong to the shared pointers given to
    // the controller. They turn null when a window is deleted, which the tests use to see a
    // release.
    QPointer<LoginStandIn> m_login;
    QPointer<MainStandIn> m_main;
    // The login windows made since init(), shown or not.
    int m_logins = 0;
    // Read when the main window is asked for, so a test may set it at any time before the login is
    // done.
    bool m_noMain = false;
};

void LockvaneControllerTest::init()
{
    // The fake, the services and the command line are shared by the whole process, so what the
    // last row left in them is dropped before this row makes its controller.
    qx::fake::reset();
    ActionControllerLazyFactory::reset();
    AppActionController::release();
    m_edition = edition::makeTest();
    m_edition->vault = true;
    m_edition->notifications = true;
    qx::controller::UpdateQuestion::resetForTesting();
    // A checkCommonQuit() that lets the start go on takes the running copy's lock; a row that got
    // so far must not keep it for the next.
    AbstractAppController::releaseRunningLockForTesting();
    // Pretends that a tray host is there, so hiding the main window does not depend on the desktop
    // the test runs on. noTrayHost() sets zeros instead.
    LockvaneController::setTrayHostForTesting(1, 1);
    QxApplication::commandLine = qx::parser::CommandLineParser();
    QxApplication::setVersionNumberForTesting(kVersion);
    m_install.reset(new QTemporaryDir);
    qx::core::InstallPathSingleton::setInstallPath(m_install->path(), false);
    // Needs both m_install and m_edition, as eulaFile() builds the path from them. The folder must
    // exist before writeEula() can create the file in it.
    QDir().mkpath(QFileInfo(eulaFile()).path());
    m_logins = 0;
    m_noMain = false;
    // The window is handed over hidden: showing it is the controller's work, and the tests check
    // isVisible() for that.
    qx::view::WindowFactory::setLoginWindowMaker([this](QWidget*) {
        ++m_logins;
        auto* w = new LoginStandIn;
        m_login = w;
        return QSharedPointer<QWidget>(w);
    });
    qx::view::WindowFactory::setMainWindowMaker([this](bool) {
        // A null window is how the factory says that there is no main window.
        if (m_noMain)
            return QSharedPointer<QWidget>();
        auto* w = new MainStandIn;
        m_main = w;
        // Unlike the login window this one is already shown when handed over; announcedHide()
        // needs it visible until it hides it.
        w->show();
        return QSharedPointer<QWidget>(w);
    });
    gquit = false;
}

void LockvaneControllerTest::cleanup()
{
    if (gquit)
        controllertest::forgetQuit();
    gquit = false;
    // The makers capture this object and write to its members, so they are taken out after each
    // row.
    qx::view::WindowFactory::setLoginWindowMaker(nullptr);
    qx::view::WindowFactory::setMainWindowMaker(nullptr);
    LockvaneController::setTrayHostForTesting(-1, -1);
    AbstractAppController::releaseRunningLockForTesting();
    QxApplication::commandLine = qx::parser::CommandLineParser();
    ActionControllerLazyFactory::reset();
    AppActionController::release();
}

QString LockvaneControllerTest::eulaFile() const
{
    // Built from the edition's data folder name; callers that need just the folder for
    // EulaVerification take it with QFileInfo.
    return m_install->path() + QLatin1Char('/') + m_edition->getDataFolderName() + QStringLiteral("/eula.xml");
}

void LockvaneControllerTest::writeEula(const QString& version)
{
    // A local object: the file is flushed and closed at the return, so the controller reads the
    // full content later.
    QFile file(eulaFile());
    // In a helper QVERIFY leaves just the helper; the calling test is marked as failed but runs
    // on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<eula version=\"%1\"/>\n")
                   .arg(version)
                   .toUtf8());
}

QSharedPointer<OpenController> LockvaneControllerTest::make(const QStringList& arguments)
{
    QxApplication::commandLine.parse(QStringList{QStringLiteral("MorvaneBackup")} + arguments);
    return QSharedPointer<OpenController>(new OpenController);
}

void LockvaneControllerTest::toLogin(OpenController* c)
{
    // The signals are sent in the engine's order: application up, start of the backup engine,
    // engine started. The wait for the tray icon between them is needed because the first one is
    // handled from the event loop.
    const QSharedPointer<AppActionController> services = AppActionController::getInstance();
    emit services->signal_engineAppStarted();
    QTRY_VERIFY(c->sysTray() != nullptr);
    emit services->signal_startEngineBackup();
    emit BackupActionController::getInstance()->signal_engineStarted();
    // State 1 is the login window. An agreement opens its own event loop during this wait, so a
    // test has to set up its answer before it calls toLogin().
    QTRY_VERIFY(c->windowState() == 1);
}

MainStandIn* LockvaneControllerTest::toMain(OpenController* c)
{
    toLogin(c);
    // A failed check in toLogin() does not stop this function, so the pointer is tested before the
    // emit uses it.
    if (m_login.isNull())
        return nullptr;
    // The main window is made inside this emit, so m_main can be read right after it. It stays
    // null when m_noMain is set.
    emit m_login->signal_loginDone();
    return m_main.data();
}

// Sends the engine's signals one by one and checks after each what has come and what must not have
// come yet: no tray before the event loop, no setup before signal_startEngineBackup, no login
// window before signal_engineStarted.
void LockvaneControllerTest::roadInOrder()
{
    const auto c = make();
    QVERIFY(c->splashScreen() != nullptr && c->splashScreen()->isVisible());
    const QSharedPointer<AppActionController> services = AppActionController::getInstance();
    emit services->signal_engineAppStarted();
    // Queued: nothing before the event loop runs.
    QVERIFY(c->sysTray() == nullptr);
    QTRY_VERIFY(c->sysTray() != nullptr);
    QVERIFY(c->sysTray()->isVisible());
    QCOMPARE(count("qxAPP_SetLanguage"), 1);
    QCOMPARE(count("qxAPP_CheckForUpdate"), 1);
    const QStringList check = args(qx::fake::calls("qxAPP_CheckForUpdate").front());
    // The slices below cover the ten arguments without a gap: 0 and 1 alone, mid(2, 2) for 2 and
    // 3, mid(4, 3) for 4 to 6, 7 alone, mid(8) for 8 and 9.
    QCOMPARE(check.size(), 10);
    QCOMPARE(check.value(0), QString::number(m_edition->getProductID()));
    QCOMPARE(check.value(1), kVersion);
    QCOMPARE(check.mid(2, 2), QStringList({qx::core::InstallPathSingleton::getVid(),
                                            qx::core::InstallPathSingleton::getPid()}));
    QCOMPARE(check.mid(4, 3), QStringList({"0", "0", ""}));
    QCOMPARE(check.value(7), qx::core::InstallPathSingleton::getTemporaryUpdatePath());
    QCOMPARE(check.mid(8), QStringList({"FIRSTINSTALL", "false"}));
    QCOMPARE(count("qxBackup_Setup"), 0);

    emit services->signal_startEngineBackup();
    // No wait here: setup and start are done inside the emit. The login window still has to wait
    // for the engine's own signal.
    QCOMPARE(count("qxBackup_Setup"), 1);
    QCOMPARE(count("qxBackup_Start"), 1);
    QVERIFY(m_login.isNull());

    emit BackupActionController::getInstance()->signal_engineStarted();
    QTRY_VERIFY(!m_login.isNull());
    // The splash screen is released once the login window is there, not just hidden.
    QVERIFY(c->splashScreen() == nullptr);
    QVERIFY(m_login->isVisible());
    QCOMPARE(c->windowState(), 1);
    QCOMPARE(m_logins, 1);
    // No configuration: no agreement, the version recorded.
    QCOMPARE(qx::core::EulaVerification(QFileInfo(eulaFile()).path()).getOldEulaVersion(), kVersion);
    QVERIFY(!gquit);
    // The login window's close quits.
    emit m_login->signal_windowClosed();
    QVERIFY(gquit);
}

void LockvaneControllerTest::engineSetUpOnce()
{
    const auto c = make();
    const QSharedPointer<AppActionController> services = AppActionController::getInstance();
    emit services->signal_engineAppStarted();
    QTRY_VERIFY(c->sysTray() != nullptr);
    emit services->signal_startEngineBackup();
    // Sent twice on purpose: the second one must find the engine already set up.
    emit services->signal_startEngineBackup();
    QCOMPARE(count("qxBackup_Setup"), 1);
    QCOMPARE(count("qxBackup_Start"), 1);
    emit BackupActionController::getInstance()->signal_engineStarted();
    emit BackupActionController::getInstance()->signal_engineStarted();
    QTRY_COMPARE(c->windowState(), 1);
    // A second login window could come late from the event loop, after the state is already 1. The
    // wait gives it time before the windows are counted.
    QTest::qWait(50);
    QCOMPARE(m_logins, 1);
}

void LockvaneControllerTest::internetConnectionReachesTheOnlineController()
{
    const QSharedPointer<qx::controller::OnlineBackupController> online =
        qx::controller::OnlineBackupController::getInstance();
    // This is a shared instance that init() does not reset by itself, so the test clears its state
    // before and after.
    online->resetForTesting();
    // The variable keeps the controller alive until the signal has been sent.
    const auto c = make();
    // Checked before the emit as well, so the later true can come from nothing but the signal.
    QVERIFY(!online->isInternetConnected());
    emit BackupActionController::getInstance()->signal_internetConnected();
    QVERIFY(online->isInternetConnected());
    online->resetForTesting();
}

void LockvaneControllerTest::agreement_data()
{
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("stored"); // "-" no file, "?" unreadable
    QTest::addColumn<bool>("asks");
    // The old version would ask in the next rows; without a configuration it does not matter.
    QTest::newRow("no configuration") << false << "1.0.9" << false;
    QTest::newRow("no file") << true << "-" << true;
    QTest::newRow("1.0.9") << true << "1.0.9" << true;
    // The shorter 1.1 counts as older than 1.1.19755, so it asks.
    QTest::newRow("1.1") << true << "1.1" << true;
    QTest::newRow("1.1.19755") << true << "1.1.19755" << false;
    // Counts as newer, its second part 10 being above the 1 of 1.1.19755. There is no question,
    // and the file then holds 1.1.19755.
    QTest::newRow("1.10") << true << "1.10" << false;
    // Text that is no version is treated like an old one: it asks.
    QTest::newRow("x") << true << "x" << true;
    QTest::newRow("unreadable") << true << "?" << true;
}

// Each case rejects a dialog if one comes: the program quits and the file
// is left as it was; without a dialog the version is recorded.
void LockvaneControllerTest::agreement()
{
    QFETCH(bool, configured);
    QFETCH(QString, stored);
    QFETCH(bool, asks);
    if (stored == QLatin1String("?")) {
        // A folder where the file should be: nothing can be read from it.
        QVERIFY(QDir().mkpath(eulaFile()));
    } else if (stored != QLatin1String("-")) {
        writeEula(stored);
    }
    QFile before(eulaFile());
    // No file and a folder in its place both read as "none". The comparison after the dialog thus
    // also shows that a rejected agreement created no file.
    const QByteArray content = before.open(QIODevice::ReadOnly) ? before.readAll() : QByteArray("none");
    before.close();
    qx::fake::setAnswer("qxBackup_IsConfigFound", qx::fake::Answer(configured ? L"true" : L"false"));

    const auto c = make();
    // Has to exist before toLogin(), because the dialog blocks in there. In the rows that ask
    // nothing the answer stays unused and classes() is empty.
    controllertest::ModalSequence answers({QDialog::Rejected});
    toLogin(c.data());
    QVERIFY(!answers.timedOut());
    if (asks) {
        QCOMPARE(answers.classes(), QStringList({"qx::view::EulaDialog"}));
        QVERIFY(gquit);
        // Both are allowed: the window was not made, or it was made and kept hidden. What counts
        // is that the user does not see it.
        QVERIFY(m_login.isNull() || !m_login->isVisible());
        QFile after(eulaFile());
        const QByteArray now = after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray("none");
        QCOMPARE(now, content);
    } else {
        QVERIFY(answers.classes().isEmpty());
        QVERIFY(!gquit);
        // The login window is visible and the program runs on, although no dialog was answered.
        QVERIFY(m_login->isVisible());
        QCOMPARE(qx::core::EulaVerification(QFileInfo(eulaFile()).path()).getOldEulaVersion(), kVersion);
    }
}

void LockvaneControllerTest::agreementAcceptedThroughTheDialog()
{
    writeEula(QStringLiteral("1.0.9"));
    qx::fake::setAnswer("qxBackup_IsConfigFound", qx::fake::Answer(L"true"));
    const auto c = make();
    bool trayWasDisabled = false;
    controllertest::WhileModal accept(
        [&] {
            // Has to be read while the dialog is open, since the menu is enabled again once it has
            // closed.
            trayWasDisabled = !c->sysTray()->menu()->isEnabled();
            acceptAgreement();
        },
        [] { return false; }, QDialog::Rejected, 10000);
    // The agreement opens in here, and the action above runs from the dialog's event loop.
    toLogin(c.data());
    QVERIFY(accept.sawDialog());
    QCOMPARE(accept.dialogClass(), QStringLiteral("qx::view::EulaDialog"));
    QVERIFY(!accept.timedOut());
    QVERIFY(!gquit);
    QVERIFY(trayWasDisabled);
    // Accepting must undo what the open dialog did: the menu works again and agreementDialog() is
    // null.
    QVERIFY(c->sysTray()->menu()->isEnabled());
    QVERIFY(c->agreementDialog() == nullptr);
    QVERIFY(m_login->isVisible());
    QCOMPARE(qx::core::EulaVerification(QFileInfo(eulaFile()).path()).getOldEulaVersion(), kVersion);
}

void LockvaneControllerTest::openLoginWhileTheAgreementIsOpen()
{
    writeEula(QStringLiteral("1.0.9"));
    qx::fake::setAnswer("qxBackup_IsConfigFound", qx::fake::Answer(L"true"));
    const auto c = make();
    int dialogs = 0;
    // Starts as true, so the test fails if the action does not run; just a window seen hidden
    // behind the agreement makes it false.
    bool secondShown = true;
    controllertest::WhileModal during(
        [&] {
            ++dialogs;
            // Asks for the login window again while the agreement is unanswered. This must neither
            // open a second agreement nor show the window early.
            c->openLogin();
            secondShown = !m_login.isNull() && m_login->isVisible();
            acceptAgreement();
        },
        [] { return false; }, QDialog::Rejected, 10000);
    toLogin(c.data());
    QCOMPARE(dialogs, 1);
    // One window comes from the start road and one from openLogin() inside the dialog, yet there
    // was a single agreement.
    QCOMPARE(m_logins, 2);
    QVERIFY(!secondShown);
    QVERIFY(!gquit);
    // The login window made last is the one shown.
    QTRY_VERIFY(m_login->isVisible());
}

void LockvaneControllerTest::loginDoneGivesTheMainWindow()
{
    const auto c = make();
    toLogin(c.data());
    // Kept apart from m_login to follow this one window through its release.
    QPointer<LoginStandIn> login = m_login;
    // toMain() sends the engine's signals once more. As engineSetUpOnce() shows, repeated ones
    // make no second login window, so the pointer above is still the window whose login is done.
    MainStandIn* main = toMain(c.data());
    QVERIFY(main != nullptr);
    QCOMPARE(c->windowState(), 2);
    QVERIFY(c->loginWindow() == nullptr);
    // Hidden at once but still alive: signal_loginDone is emitted by this widget, and deleting it
    // during its own emit would leave the caller with a dead object.
    QVERIFY(!login.isNull() && !login->isVisible());
    // Released from the event loop, not inside its own signal.
    QTRY_VERIFY(login.isNull());
    // Compares order and separators too, so a new menu entry has to be added here at its place.
    QCOMPARE(menuKeys(c->sysTray()),
             QStringList({c->sysTray()->getActionTag(qx::view::ACTION_SHOW_HIDE),
                          c->sysTray()->getActionTag(qx::view::ACTION_NOTIFICATIONS), "-",
                          c->sysTray()->getActionTag(qx::view::ACTION_PROXY_SETTINGS), "-",
                          c->sysTray()->getActionTag(qx::view::ACTION_QUIT)}));
    // The connections.
    emit c->sysTray()->signal_showHide();
    QCOMPARE(main->showHideCalls, 1);
    emit c->sysTray()->signal_openProxySettings();
    QCOMPARE(main->proxyCalls, 1);
    emit main->signal_disableSysTray();
    QVERIFY(!c->sysTray()->menu()->isEnabled());
    emit main->signal_enableSysTray();
    QVERIFY(c->sysTray()->menu()->isEnabled());
    emit main->signal_sendSystrayMessage(QStringLiteral("backed up"));
    // Popups come later, from the event loop. The list is joined and searched because a popup may
    // hold more than the message.
    QTRY_VERIFY(popups().join('|').contains(QLatin1String("backed up")));
    QVERIFY(!gquit);
    emit main->signal_windowClosed();
    QVERIFY(gquit);
}

void LockvaneControllerTest::noMainWindowKeepsTheLogin()
{
    m_noMain = true;
    const auto c = make();
    toLogin(c.data());
    // The maker returns null, so the login window must stay shown and the state stay 1; otherwise
    // no window would be left.
    emit m_login->signal_loginDone();
    QCOMPARE(c->windowState(), 1);
    QVERIFY(c->loginWindow() != nullptr);
    QVERIFY(m_login->isVisible());
}

void LockvaneControllerTest::quitOnce_data()
{
    QTest::addColumn<int>("state"); // 0 splash, 1 login, 2 main
    QTest::addColumn<QString>("by"); // "tray", "unplug"
    QTest::addColumn<bool>("stops"); // the engine stopped first
    // An exit from the tray stops the engine before the teardown; the two unplugged rows go
    // straight to the teardown.
    QTest::newRow("login, tray exit") << 1 << "tray" << true;
    QTest::newRow("main, tray exit") << 2 << "tray" << true;
    QTest::newRow("splash, unplugged") << 0 << "unplug" << false;
    QTest::newRow("main, unplugged") << 2 << "unplug" << false;
}

void LockvaneControllerTest::quitOnce()
{
    QFETCH(int, state);
    QFETCH(QString, by);
    QFETCH(bool, stops);
    const auto c = make();
    // Leaves out signal_engineStarted, so the splash screen stays and no login window is made.
    if (state == 0) {
        emit AppActionController::getInstance()->signal_engineAppStarted();
        QTRY_VERIFY(c->sysTray() != nullptr);
        emit AppActionController::getInstance()->signal_startEngineBackup();
    } else if (state == 1) {
        toLogin(c.data());
    } else {
        QVERIFY(toMain(c.data()) != nullptr);
    }
    QCOMPARE(c->windowState(), state);
    if (by == QLatin1String("tray")) {
        // The exit is asked twice: the second must change nothing, which the counts of 1 below
        // check.
        emit c->sysTray()->signal_quitApplication();
        emit c->sysTray()->signal_quitApplication();
    } else {
        // With false the program must go on, and the short wait lets a wrong quit show itself. It
        // is the signal with true that quits.
        emit BackupActionController::getInstance()->signal_devicePlugged(false);
        QTest::qWait(20);
        QVERIFY(!gquit);
        emit BackupActionController::getInstance()->signal_devicePlugged(true);
        QTRY_VERIFY(gquit);
    }
    QVERIFY(gquit);
    // Both teardowns run once in each row, whether the engine was stopped before or not.
    QCOMPARE(count("qxAPP_TearDown"), 1);
    QCOMPARE(count("qxBackup_TearDown"), 1);
    QCOMPARE(count("qxBackup_Stop"), stops ? 1 : 0);
}

void LockvaneControllerTest::announcedHide()
{
    const auto c = make();
    MainStandIn* main = toMain(c.data());
    QVERIFY(main != nullptr);
    // Translated in the same way as the notice, so it matches the popup whatever text the fake
    // gives.
    const QString locked = AppActionController::translate(QStringLiteral("QT_QJ_VAULT_LOCKED"));
    // The drop box hidden, the window still shown: no notice.
    emit main->signal_showHide(false, true);
    // That nothing comes can be checked just after giving it time, hence a fixed wait and not a
    // QTRY.
    QTest::qWait(50);
    QVERIFY(!popups().contains(locked));
    QCOMPARE(main->showHideCalls, 0);
    QVERIFY(!gquit);
    // Shown again, then really hidden.
    emit main->signal_showHide(true, false);
    // The labels are copied before the hide. The first entry is show/hide, and its text must
    // change with the window's state.
    const QStringList shownLabels = [&] {
        QStringList l;
        for (QAction* a : c->sysTray()->menu()->actions())
            l << a->text();
        return l;
    }();
    // The widget is hidden before the signal: the controller goes by the window's real visibility,
    // as the case above showed.
    main->hide();
    emit main->signal_showHide(false, true);
    QStringList hiddenLabels;
    for (QAction* a : c->sysTray()->menu()->actions())
        hiddenLabels << a->text();
    QVERIFY(shownLabels.first() != hiddenLabels.first());
    QTRY_VERIFY(popups().contains(locked));
    QVERIFY(!gquit);
    // Hidden without announcing: no second notice is made.
    const int before = popups().count(locked);
    emit main->signal_showHide(false, false);
    QTest::qWait(50);
    // Compared with the count taken before and not with 1, so the earlier notice does not matter.
    QCOMPARE(popups().count(locked), before);
}

void LockvaneControllerTest::noTrayHost()
{
    const auto c = make();
    MainStandIn* main = toMain(c.data());
    QVERIFY(main != nullptr);
    // Set after the main window is there, so the start itself runs as with a tray.
    LockvaneController::setTrayHostForTesting(0, 0);
    main->hide();
    emit main->signal_showHide(false, true);
    // Queued: the show road runs from the event loop.
    QCOMPARE(main->showHideCalls, 0);
    // Without a tray icon a hidden window could not be brought back, so the controller calls the
    // window's own show slot, once.
    QTRY_COMPARE(main->showHideCalls, 1);
    QVERIFY(!gquit);
    // Its password entry cancelled.
    emit main->signal_showHide(false, false);
    QVERIFY(gquit);
    // This quit takes the normal road, with the engine stopped, as an exit from the tray does.
    QCOMPARE(count("qxBackup_Stop"), 1);
}

void LockvaneControllerTest::failedStart()
{
    // Just the start fails; qxBackup_Setup keeps the fake's usual answer.
    qx::fake::setAnswer("qxBackup_Start", qx::fake::Answer::error(L"12", L"FATAL", L"no data folder"));
    const auto c = make();
    // The one dialog expected is the error message, and accepting it lets the quit go on.
    controllertest::ModalSequence answers({QDialog::Accepted});
    const QSharedPointer<AppActionController> services = AppActionController::getInstance();
    emit services->signal_engineAppStarted();
    QTRY_VERIFY(c->sysTray() != nullptr);
    emit services->signal_startEngineBackup();
    QTRY_VERIFY(gquit);
    QCOMPARE(answers.classes(), QStringList({"qx::view::MessageDialog"}));
    QVERIFY(c->splashScreen() == nullptr);
    // signal_engineStarted is not sent and no login window may come; the teardown still runs once.
    QVERIFY(m_login.isNull());
    QCOMPARE(count("qxAPP_TearDown"), 1);
}

void LockvaneControllerTest::trayDisabledDuringModalDialogs()
{
    // The update question, asked when the provider is announced, the two
    // update reports and the ready install's question.
    const auto c = make();
    const QSharedPointer<AppActionController> services = AppActionController::getInstance();
    emit services->signal_engineAppStarted();
    QTRY_VERIFY(c->sysTray() != nullptr);
    QStringList seen;
    QTimer probe;
    // Notes the dialog's class with "+" for an enabled tray menu or "-" for a disabled one, as
    // often as the timer fires while a dialog is open.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != nullptr)
            seen << QString::fromLatin1(QApplication::activeModalWidget()->metaObject()->className()) +
                        (c->sysTray()->menu()->isEnabled() ? "+" : "-");
    });
    probe.start(5);
    // One answer for each dialog in their order: no to the update, the two reports accepted, no to
    // the install.
    controllertest::ModalSequence answers(
        {QDialog::Rejected, QDialog::Accepted, QDialog::Accepted, QDialog::Rejected});
    // Five signals give four dialogs: this one shows nothing by itself, its question comes with
    // signal_startEngineBackup.
    emit services->signal_proposeUpdateDownload();
    emit services->signal_startEngineBackup();
    emit services->signal_noUpdateAvailable();
    emit services->signal_updateConnectionFailed();
    emit services->signal_proposeInstall();
    QVERIFY(!answers.timedOut());
    QCOMPARE(answers.classes().size(), 4);
    // The timer sees a dialog many times. After this step a single entry remains if the menu was
    // disabled at each sight; one enabled sight would add a "+" entry.
    seen.removeDuplicates();
    QCOMPARE(seen, QStringList({"qx::view::MessageDialog-"}));
    QVERIFY(c->sysTray()->menu()->isEnabled());
    // Both questions were rejected, so neither the download nor the install may have started.
    QCOMPARE(count("qxAPP_StartUpdateDownload"), 0);
    QCOMPARE(count("qxAPP_LaunchUpdate"), 0);
}

void LockvaneControllerTest::quitChecks_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("otherCopy");
    QTest::addColumn<QString>("message"); // empty: the start goes on
    // The text is made of two keys around the least length, 4: "abc" is refused, "abcd" passes.
    const QString length =
        "T(QT_BACKUP_BCKP_PROFILE_PASSWORD_LENGTH_ERROR) 4 T(QT_BACKUP_BCKP_PROFILE_CHARACTERS)";
    QTest::newRow("another copy") << QStringList() << true << "T(QT_SYNC_IHM_ALREADY_LAUNCHED)";
    QTest::newRow("data path missing")
        << QStringList({"--datapath=/nonexistent/qx"}) << false << "T(QT_SYNC_DATA_FOLDER_MISSING) /nonexistent/qx";
    // The test program itself serves as a path that exists but is no folder; it gets the same
    // message as a missing one.
    QTest::newRow("data path a file") << QStringList({"--datapath=" + QCoreApplication::applicationFilePath()})
                                      << false
                                      << "T(QT_SYNC_DATA_FOLDER_MISSING) " + QCoreApplication::applicationFilePath();
    QTest::newRow("password of 3") << QStringList({"--pwd=abc"}) << false << length;
    QTest::newRow("new password of 3") << QStringList({"--newpwd=abc"}) << false << length;
    QTest::newRow("password of 4") << QStringList({"--pwd=abcd", "--newpwd=wxyz"}) << false << "";
    // An empty password is not taken as one that is too short: the start goes on.
    QTest::newRow("empty password") << QStringList({"--pwd="}) << false << "";
}

void LockvaneControllerTest::quitChecks()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, otherCopy);
    QFETCH(QString, message);
    QProcess holder;
    if (otherCopy) {
        // A copy of its own: it takes the lock and keeps it until told.
        holder.setProcessEnvironment(qx::test::childEnvironment(QStringLiteral("holdRunningLock")));
        // Runs this same test program again; its environment makes it the holdRunningLock child
        // instead of a test run.
        holder.start(QCoreApplication::applicationFilePath(), QStringList());
        // Waits for the child's word, since without it this process could reach the lock first and
        // the row would find no other copy.
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("HELD"));
    }
    scriptFolderTexts();
    const auto c = make(arguments);
    controllertest::ModalSequence answers({QDialog::Accepted});
    QStringList texts;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // The timer fires again while the box is open, so just the first sight is kept.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            if (texts.isEmpty())
                texts << box->windowTitle() << box->text() << QString::number(int(box->icon()));
    });
    probe.start(2);
    // Blocks while a box is open; the timer and the sequence above work from the box's event loop.
    const bool quits = c->checkCommonQuit();
    if (otherCopy) {
        // The child reads its input until the end, so closing the channel ends it and frees the
        // lock. This is done before the checks, which may leave the function.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(30000));
    }
    QCOMPARE(quits, !message.isEmpty());
    if (message.isEmpty()) {
        QVERIFY(answers.classes().isEmpty());
        return;
    }
    QCOMPARE(answers.classes(), QStringList({"QMessageBox"}));
    QCOMPARE(texts, QStringList({m_edition->getApplicationName(), message,
                                 QString::number(int(QMessageBox::Critical))}));
    // The refusal has to come before the engine is touched.
    QCOMPARE(count("qxBackup_Setup"), 0);
    if (otherCopy) {
        // The copy ended: the lock is this one's now.
        AbstractAppController::releaseRunningLockForTesting();
        QVERIFY(!c->checkCommonQuit());
    }
}

void LockvaneControllerTest::dataFolderThatCannotBeUsed_data()
{
    QTest::addColumn<QString>("mode");  // octal mode of the folder checked, or "ro" for a read-only mount
    QTest::addColumn<bool>("inner");    // the folder checked is the edition's data folder in the data path
    QTest::addColumn<QString>("cause"); // the key's last words
    QTest::addColumn<QString>("road");  // "data path" (--datapath) or "in place" (beside the program)
    // 555 leaves reading and entering but takes writing away.
    QTest::newRow("not writable") << "555" << false << "NOT_WRITABLE" << "data path";
    QTest::newRow("beside the program, not writable") << "555" << false << "NOT_WRITABLE" << "in place";
    QTest::newRow("unreadable") << "000" << false << "UNREADABLE" << "data path";
    // 333 leaves writing and entering but takes reading away, so the folder fails for that one
    // reason.
    QTest::newRow("edition's folder unreadable") << "333" << true << "UNREADABLE" << "data path";
    QTest::newRow("edition's folder not writable") << "555" << true << "NOT_WRITABLE" << "data path";
    QTest::newRow("read-only file system") << "ro" << false << "READ_ONLY" << "data path";
}

// The parent prepares the folder and the expected text, and a child does the check, because
// dropping root or mounting would change the test process itself for the rows after it.
void LockvaneControllerTest::dataFolderThatCannotBeUsed()
{
    QFETCH(QString, mode);
    QFETCH(bool, inner);
    QFETCH(QString, cause);
    QFETCH(QString, road);
    // Under /tmp and open to all: the unprivileged child must reach it.
    char base[] = "/tmp/qx-datafolder-XXXXXX";
    // mkdtemp() writes the final name into the array, so it must be a writable buffer and is read
    // just after the call.
    QVERIFY(::mkdtemp(base) != nullptr);
    const QString root = QString::fromLocal8Bit(base);
    const auto cleanup = qScopeGuard([&] {
        // The modes are given back first: without root a folder of mode 000 cannot be listed or
        // emptied.
        QProcess::execute("chmod", {"-R", "u+rwx", root});
        QDir(root).removeRecursively();
    });
    // mkdtemp() makes the folder for its owner alone; 0755 lets the other user pass through it.
    QVERIFY(::chmod(base, 0755) == 0);
    const QString data = root + "/data";
    const QString checked = inner ? data + "/" + m_edition->getDataFolderName() : data;
    // Created before the modes are set, as nothing could be made in a closed folder afterwards.
    QVERIFY(QDir().mkpath(checked));
    // Only the folder of the row is refused.
    QVERIFY(::chmod(QFile::encodeName(data).constData(), inner ? 0777 : 0755) == 0);
    // The text is read in base 8, so "555" becomes 0555 and not the decimal number. A read-only
    // row keeps the plain mode, as the refusal has to come from the mount.
    if (mode != "ro")
        QVERIFY(::chmod(QFile::encodeName(checked).constData(), mode.toUInt(nullptr, 8)) == 0);
    QProcessEnvironment environment = qx::test::childEnvironment("dataFolderChild");
    environment.insert("QX_DATA_PATH", data);
    environment.insert("QX_DATA_FOLDER", checked);
    environment.insert("QX_DATA_MOUNT", mode == "ro" ? "ro" : "");
    environment.insert("QX_DATA_ROAD", road);
    // For the first row this is "T(QT_SYNC_DATA_FOLDER_NOT_WRITABLE) " and the data path; in the
    // inner rows the edition's folder stands there.
    environment.insert("QX_DATA_EXPECTED", "T(QT_SYNC_DATA_FOLDER_" + cause + ") " + checked);
    qx::test::ChildOutcome outcome;
    if (mode == "ro") {
        outcome = qx::test::runWithPrivateMounts(environment);
    } else {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(60000));
        outcome.said = QString::fromLocal8Bit(child.readAll()).trimmed();
        // The child ends with 0 even when the text differs, so its last line decides. The exit
        // status catches a crash or a failed drop of root.
        outcome.passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                         outcome.said.endsWith("ok");
    }
    // A system that does not allow the mount is no failure of the program, so the row is skipped
    // and the reason printed.
    if (!outcome.skipReason.isEmpty())
        QSKIP(qPrintable(outcome.skipReason));
    QVERIFY2(outcome.passed, qPrintable(outcome.said));
}

void LockvaneControllerTest::closeControlsOfTheLoginWindowQuit_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("install page, no drive") << "install";
    QTest::newRow("creation page") << "creation";
    QTest::newRow("login page") << "login";
}

void LockvaneControllerTest::closeControlsOfTheLoginWindowQuit()
{
    QFETCH(QString, page);
    // The shipped edition's own login window, not a stand-in.
    edition::make("LOCKVANEBRELLON");
    qx::view::WindowFactory::setLoginWindowMaker(nullptr);
    qx::test::scriptDrives({});
    if (page == "login") {
        qx::fake::setAnswer("qxBackup_IsConfigFound", qx::fake::Answer(L"true"));
        qx::test::scriptVaults({"Travel|EN|"});
    }
    // --skipInstaller leads past the install page to the creation page. The login row gets its
    // page from the configuration and the scripted vault instead.
    const auto c = make(page == "creation" ? QStringList{"--skipInstaller"} : QStringList());
    // Declared after the controller, so the models are released before the controller goes, also
    // when a check leaves early.
    const auto release = qScopeGuard([] { qx::model::ModelLazyFactory::release(); });
    if (page == "login") {
        // With a configuration the agreement comes first (the login window,
        // modal too, comes after it).
        controllertest::ModalSequence agreement({QDialog::Accepted});
        toLogin(c.data());
        QCOMPARE(agreement.classes(), QStringList{"qx::view::EulaDialog"});
    } else {
        toLogin(c.data());
    }
    qx::view::LockvaneLoginWindow* window = nullptr;
    // The window is searched among the visible ones because m_login stays null with the real
    // maker.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* login = qobject_cast<qx::view::LockvaneLoginWindow*>(w))
            if (login->isVisible())
                window = login;
    QVERIFY(window != nullptr);
    QWidget* shown = window->widget().data();
    // The casts give the branches one common type; the three pages are different classes. The
    // check makes sure that the row closes the page it names.
    QCOMPARE(shown, page == "install"  ? static_cast<QWidget*>(window->installPage())
                    : page == "login" ? static_cast<QWidget*>(window->loginPage())
                                      : static_cast<QWidget*>(window->createPage()));
    QSignalSpy closed(window, &qx::view::QxWindow::signal_windowClosed);
    QVERIFY(!gquit);
    QVERIFY(window->closeControl() != nullptr && window->closeControl()->isVisible());
    QTest::mouseClick(window->closeControl(), Qt::LeftButton);
    // The close is handled inside the click, so both the signal and the quit can be checked
    // without a wait.
    QCOMPARE(closed.count(), 1);
    QVERIFY(gquit);
}

void LockvaneControllerTest::afterSetup_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("stops");
    QTest::addColumn<QString>("call"); // the engine call it makes
    // "stops" says that the program ends after its task, "call" names the engine call that shows
    // the task was done.
    QTest::newRow("none") << QStringList() << false << "";
    QTest::newRow("--reset") << QStringList({"--reset", "--profile=vault"}) << true << "qxBackup_DeleteProfile";
    QTest::newRow("--changepassword")
        << QStringList({"--changepassword", "--profile=vault", "--oldpwd=old1", "--newpwd=new1"}) << true
        << "qxBackup_SetCurrentProfile";
    // Does not end the start here, unlike the two tasks above.
    QTest::newRow("--moveto") << QStringList({"--moveto"}) << false << "";
}

void LockvaneControllerTest::afterSetup()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, stops);
    QFETCH(QString, call);
    const auto c = make(arguments);
    QCOMPARE(c->checkCommonQuitAfterSetup(), stops);
    if (call.isEmpty())
        return;
    QCOMPARE(count(call.toLatin1().constData()), 1);
    // The first argument is the profile's name, taken from --profile.
    QCOMPARE(args(qx::fake::calls(call.toStdString()).front()).value(0), QStringLiteral("vault"));
}

void LockvaneControllerTest::language_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("offered"); // the edition's map, language numbers
    QTest::addColumn<QString>("q9");      // Q9_ENV_LANGUAGE; empty: not under the launcher
    QTest::addColumn<QString>("chosen");
    QTest::newRow("fr, in the map") << "fr_FR.UTF-8" << "0,6" << "" << "FR";
    // A language missing from a filled map falls back to English, while the empty map of the next
    // row limits nothing.
    QTest::newRow("fr, not in the map") << "fr_FR.UTF-8" << "0,3" << "" << "EN";
    QTest::newRow("fr, empty map") << "fr_FR.UTF-8" << "" << "" << "FR";
    // Under the launcher its variable decides, not the German locale.
    QTest::newRow("launcher, French") << "de_DE.UTF-8" << "" << "1036" << "FR";
    // A value that is no number gives English and does not fall back to the German locale.
    QTest::newRow("launcher, not a number") << "de_DE.UTF-8" << "" << "x" << "EN";
}

// The system locale is read once per process: each case is a child.
void LockvaneControllerTest::language()
{
    QFETCH(QString, locale);
    QFETCH(QString, offered);
    QFETCH(QString, q9);
    QFETCH(QString, chosen);
    QProcess child;
    QProcessEnvironment environment = qx::test::childEnvironment(QStringLiteral("localLanguage"));
    // LC_ALL overrides the other locale variables, so the settings of the machine do not matter.
    environment.insert(QStringLiteral("LC_ALL"), locale);
    environment.insert(QStringLiteral("QX_OFFERED"), offered);
    if (q9.isEmpty()) {
        // Removed and not just left alone, as the test's own environment could hold a value.
        environment.remove(QStringLiteral("Q9_ENV_LANGUAGE"));
    } else {
        environment.insert(QStringLiteral("QX_Q9"), QStringLiteral("1"));
        environment.insert(QStringLiteral("Q9_ENV_LANGUAGE"), q9);
    }
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(QString::fromLatin1(child.readAllStandardOutput()).trimmed(), chosen);
}

namespace {

// The data folder's check from the quit road, in a child: as an
// unprivileged user when it runs as root (root ignores modes), or on a
// read-only mount in a mount namespace of its own. The folder and the
// expected text come in the environment; it says the text it saw.
int dataFolderChild(int, char**)
{
    const QString folder = qEnvironmentVariable("QX_DATA_FOLDER");
    if (qEnvironmentVariable("QX_DATA_MOUNT") == "ro") {
        // The empty read-only file system covers the folder, so writing fails because of the mount
        // and not because of the modes.
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_RDONLY, "size=1m") != 0)
            return qx::test::kNoMounts;
    } else if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        // The groups are dropped before the user, since after setuid() the right to change them is
        // gone. If any step fails the child ends here: as root it would pass the modes and test
        // nothing.
        std::printf("cannot drop root\n");
        return 2;
    }
    // init() does not run in a child, so the edition is set here, before quitMessage() makes the
    // controller.
    edition::makeTest()->vault = true;
    QStringList arguments{"--datapath=" + qEnvironmentVariable("QX_DATA_PATH")};
    if (qEnvironmentVariable("QX_DATA_ROAD") == "in place") {
        // No data path: the data stays beside the program, which skips the
        // install step.
        qx::core::InstallPathSingleton::setInstallPath(qEnvironmentVariable("QX_DATA_PATH"), false);
        arguments = QStringList{"--skipInstaller"};
    }
    const QString text = quitMessage(arguments);
    std::printf("%s\n", text.toUtf8().constData());
    // Printed last because the parent looks at the end of the output; the text before it shows
    // what differed.
    std::printf("%s\n", text == qEnvironmentVariable("QX_DATA_EXPECTED") ? "ok" : "differs");
    return 0;
}

// Takes the running copy's lock, says so, and keeps it until its input
// closes (the parent closes it, or ends).
int holdRunningLock(int, char**)
{
    edition::makeTest();
    const QSharedPointer<OpenController> c(new OpenController);
    // The check takes the lock as it passes, and the controller is kept until the function
    // returns. True means that the start was refused, so there is nothing to hold.
    if (c->checkCommonQuit())
        return 1;
    std::printf("HELD\n");
    // Output to a pipe is buffered, so without the flush the parent would wait for the line until
    // its time runs out.
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}

// Prints the language the controller chooses.
int localLanguage(int, char**)
{
    const QSharedPointer<edition::TestEdition> e = edition::makeTest();
    // Skipping empty parts matters for the empty list: it must leave the map empty, while a kept
    // empty part would be inserted as number 0.
    for (const QString& number : qEnvironmentVariable("QX_OFFERED").split(',', Qt::SkipEmptyParts))
        e->languages.insert(number.toInt(), number);
    // Set before the controller is made, just in the rows that give Q9_ENV_LANGUAGE a value.
    e->setIsQ9(!qEnvironmentVariable("QX_Q9").isEmpty());
    const QSharedPointer<OpenController> c(new OpenController);
    std::printf("%s\n", c->getLocalLanguage().toLatin1().constData());
    return 0;
}

} // namespace

// The names must be those passed to childEnvironment() in the tests, as that is how a child run
// finds its function.
QX_TEST_CHILD(holdRunningLock, holdRunningLock)
QX_TEST_CHILD(dataFolderChild, dataFolderChild)
QX_TEST_CHILD(localLanguage, localLanguage)

QX_TEST_CLASS(LockvaneControllerTest)
#include "LockvaneControllerTest.moc"
