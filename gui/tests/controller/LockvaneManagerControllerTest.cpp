// The manager-mode controller over the fake engine, offscreen with a
// stand-in tray host: the tray and its menu, the uninstall mode (alone, and
// with a child holding the manager's lock), a second manager, no automatic
// scan, both orders of a find and the end of the scan, a second find, the
// update or the launch by the versions, a stub program started with its
// argument vector and working folder, programs that may not be used, a
// program already running, the device unplugged, no tray host at all; and
// the controller factory's table.
//
// Its helpers (namespace managertest, used whole) share their names with
// LockvaneControllerTest's:
// unity-build: off
#include "controller/ControllerTestSupport.h"
#include "support/QxTest.h"

#include "branding/EditionSupport.h"
#include "branding/TestEdition.h"
#include "controller/AbstractMailerController.h"
#include "controller/ControllerFactory.h"
#include "controller/LockvaneController.h"
#include "controller/LockvaneManagerController.h"
#include "controller/TrayHost.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/InstallPathSingleton.h"
#include "core/PrivateTempFolder.h"
#include "core/QxApplication.h"
#include "model/ModelLazyFactory.h"
#include "support/ScriptedDrives.h"
#include "view/login/AboutWidget.h"
#include "view/tray/CustomSystray.h"
#include "view/tray/SysTray.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QMenu>
#include <QProcess>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>

using qx::controller::LockvaneManagerController;
using qx::core::AppActionController;
using qx::core::BackupActionController;
using qx::core::QxApplication;
using qx::fake::Answer;

namespace managertest {

// Holds the lock file named by its first argument for up to 30 s (until it
// is killed), saying "locked" once it holds it.
int holdLockChild(int argc, char** argv)
{
    // The exit codes tell the failures apart: 2 for a call without a path, 1 for a lock that could
    // not be taken.
    if (argc < 2)
        return 2;
    QLockFile lock(QString::fromLocal8Bit(argv[1]));
    // A timeout of 0 means one attempt without waiting. If another process has the lock, the child
    // ends without printing, and LockHolder::held() turns out false in the parent.
    if (!lock.tryLock(0))
        return 1;
    // Output to a pipe is buffered in full, so without the flush the parent would wait in
    // waitForReadyRead() while the word still sat in this process.
    std::printf("locked\n");
    std::fflush(stdout);
    // 300 steps of 100 ms make the 30 s. The limit lets the child end by itself if the parent dies
    // without killing it.
    for (int i = 0; i < 300; ++i)
        QThread::msleep(100);
    return 0;
}
// The name must stay the same as the one LockHolder passes to childEnvironment().
QX_TEST_CHILD(ManagerLockChild, holdLockChild)

const QString kVersion = QStringLiteral("1.1.9");

// init() resets the fake engine, so the tests compare these counts as absolute numbers for one
// test, not as differences.
int count(const char* name)
{
    return int(qx::fake::calls(name).size());
}

// The arguments of the call with the given index, 0 being the first. A call that was not made
// gives an empty list, and uninstall() uses this to show that the removal was not requested.
QStringList args(const char* name, int index = 0)
{
    QStringList list;
    const std::vector<qx::fake::Call> calls = qx::fake::calls(name);
    if (index < int(calls.size()))
        for (const std::wstring& a : calls.at(index).args)
            list << QString::fromStdWString(a);
    return list;
}

// The texts of the pop-ups shown, without their titles.
QStringList popups()
{
    QStringList texts = controllertest::popups();
    texts.removeAll("T(PRODUCTNAME)");
    return texts;
}

// Hides the pop-ups without deleting them. A test calls it between two steps so that the next
// popups() holds just the texts of the second step.
void closePopups()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<qx::view::CustomSystray*>(w) != nullptr)
            w->hide();
}

// Both sides of a comparison are drawn at 32 x 32, because an icon may hold several sizes. QImage
// is used since its == compares pixels, which QPixmap does not offer.
QImage imageOf(const QIcon& icon)
{
    return icon.pixmap(32, 32).toImage();
}

// Finds the colour by drawing the tray's icon and comparing it with the three resource icons in
// turn. The word "other" makes a failed QCOMPARE readable. The tray must exist, so the test
// without a tray host does not call this.
QString colourOf(const qx::view::SysTray* tray)
{
    const QImage shown = imageOf(tray->icon());
    for (const char* colour : {"Blue", "Green", "Red"})
        if (shown == imageOf(QIcon(QString(":/res/images/Lockvane/%1_64x64.png").arg(colour))))
            return colour;
    return "other";
}

// A child process holding the manager's lock while it lives.
class LockHolder {
  public:
    // Runs this same test program again, with an environment that selects the lock child, and
    // blocks until the child has reported. The && chain stops at the first failure: 10 s for the
    // start, then 20 s for the output, then the word itself. Tests must check held() before they
    // rely on the lock.
    explicit LockHolder(const QString& file)
    {
        child_.setProcessEnvironment(qx::test::childEnvironment("ManagerLockChild"));
        child_.start(QCoreApplication::applicationFilePath(), {file});
        held_ = child_.waitForStarted(10000) && child_.waitForReadyRead(20000) &&
                child_.readAll().contains("locked");
    }
    // A killed child leaves its lock file on disk. QLockFile treats such a file as stale once the
    // owning process is gone, so waiting for the end matters: a child still alive would keep the
    // lock from the next test.
    ~LockHolder()
    {
        child_.kill();
        child_.waitForFinished(10000);
    }
    bool held() const { return held_; }

  private:
    QProcess child_;
    bool held_ = false;
};

} // namespace managertest

using namespace managertest;

// Each test gets a controller from make(), drives it by emitting the signals of the app and backup
// action controllers, and reads the outcome from the fake engine's recorded calls, the tray icon,
// the pop-ups and the global gquit. Since the manager is one shared object, init() and cleanup()
// must put back all the global state between tests.
class LockvaneManagerControllerTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void factory_data();
    void factory();
    void trayAndScan();
    void uninstall_data();
    void uninstall();
    void aSecondManagerQuitsBeforeScanning();
    void noAutoscan();
    void findAndScanEndStartTheEngineOnce_data();
    void findAndScanEndStartTheEngineOnce();
    void updateOrLaunch_data();
    void updateOrLaunch();
    void theStubGetsItsArgumentsAndFolder();
    void refusedPrograms_data();
    void refusedPrograms();
    void alreadyRunningStartsNothing();
    void failedEngineStartEndsTheHandling();
    void unplugTurnsRed();
    void noTrayHost();
    void aboutBox();
    void exitQuits();

  private:
    QSharedPointer<LockvaneManagerController> make(const QStringList& arguments = {});
    void start(LockvaneManagerController* c);
    // A bundle "<drive>/<name>" with a stub program that records its
    // arguments and working folder in record().
    QString makeBundle(const QString& name = "BrellonGatewell.app");
    // Found, the scan ended and the backup engine started.
    void toEngineStarted(LockvaneManagerController* c, const QString& bundle);
    // The file's existence is the sign that the stub ran. It lies in the temporary drive folder,
    // which init() makes anew, so it is absent when a test begins.
    QString record() const { return m_drive->path() + "/launched.txt"; }
    QString lockFile() const;

    // The folder that init() scripts as the removable drive. Replacing the pointer deletes the
    // folder of the previous test with its bundles and its record file.
    QScopedPointer<QTemporaryDir> m_drive;
    QScopedPointer<QTemporaryDir> m_install;
    // Kept for the values the tests compare against, such as the application name in the lock
    // file's path and the style sheet.
    QSharedPointer<qx::branding::IBranding> m_edition;
};

// Puts the global state at a known start before a controller exists. The alias is answered before
// the edition is made, and the check after it stops a test here if the edition is not the
// manager's, because Qt Test skips a test function whose init() failed.
void LockvaneManagerControllerTest::init()
{
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    qx::model::ModelLazyFactory::release();
    AppActionController::release();
    edition::answerAlias("MANAGER");
    m_edition = edition::make("LOCKVANEBRELLON", "/opt/Brellon/BrellonGatewell_Manager.app");
    QVERIFY(m_edition->isBackupManager());
    QxApplication::commandLine = qx::parser::CommandLineParser();
    // Fixes the running version, against which the rows of updateOrLaunch() choose their profile
    // versions.
    QxApplication::setVersionNumberForTesting(kVersion);
    // With (1, 1) the controller makes a tray. noTrayHost() overrides this with (0, 0) before it
    // calls make(), and cleanup() sets (-1, -1).
    qx::controller::TrayHost::setForTesting(1, 1);
    m_drive.reset(new QTemporaryDir);
    m_install.reset(new QTemporaryDir);
    // The drive's path is the temporary folder, so a bundle from makeBundle() lies on a known
    // removable drive. The "outside" row of refusedPrograms() depends on this too.
    qx::test::scriptDrives({"KEY|REMOVABLE|900|1000|" + m_drive->path() + "|key"});
    qx::core::InstallPathSingleton::setInstallPath(m_install->path(), false);
    gquit = false;
}

void LockvaneManagerControllerTest::cleanup()
{
    // The test's own pointer to the controller is already gone when this runs. Releasing the
    // shared instance is what makes the next getInstance() build a new controller instead of
    // handing over this one with its tray and its lock.
    closePopups();
    LockvaneManagerController::releaseForTesting();
    if (gquit)
        controllertest::forgetQuit();
    // Cleared after the test above, which still needs the value to know whether a quit has to be
    // forgotten.
    gquit = false;
    qx::controller::TrayHost::setForTesting(-1, -1);
    QxApplication::commandLine = qx::parser::CommandLineParser();
    qx::core::ActionControllerLazyFactory::reset();
    AppActionController::release();
}

// This must be the very path the manager locks. If the two differed, the child would hold a lock
// that nobody else wants, and the tests with a second manager would fail.
QString LockvaneManagerControllerTest::lockFile() const
{
    return qx::core::PrivateTempFolder::path() + "/" + m_edition->getApplicationName() + ".lock";
}

// The command line is parsed before the instance is requested, so options such as --uninstall or
// --no-autoscan are in place from the controller's first step. The program name leads the list, as
// in argv.
QSharedPointer<LockvaneManagerController> LockvaneManagerControllerTest::make(const QStringList& arguments)
{
    QxApplication::commandLine.parse(QStringList{"BrellonGatewell_Manager"} + arguments);
    return LockvaneManagerController::getInstance();
}

void LockvaneManagerControllerTest::start(LockvaneManagerController* c)
{
    // Three outcomes end the wait below: a tray was made, a scan was requested (the case without a
    // tray host), or the program is quitting (the case of a second manager). A timeout returns
    // from this helper alone, and the test goes on to its own checks.
    emit AppActionController::getInstance()->signal_engineAppStarted();
    // The whole start runs in one call, after the tray is made.
    QTRY_VERIFY(c->sysTray() != nullptr || count("qxAPP_ScanDevices") > 0 || gquit);
}

// The name must end in ".app": the four characters are cut to name the program, so
// "BrellonGatewell.app" holds Contents/MacOS/BrellonGatewell. An empty result means the stub could
// not be written.
QString LockvaneManagerControllerTest::makeBundle(const QString& name)
{
    const QString bundle = m_drive->path() + "/" + name;
    QDir().mkpath(bundle + "/Contents/MacOS");
    QString program = name;
    program.chop(4);
    QFile stub(bundle + "/Contents/MacOS/" + program);
    if (!stub.open(QIODevice::WriteOnly))
        return QString();
    // The script writes one argument per line and then its working folder to a ".part" file, and
    // renames that at the end. A test that sees record() therefore reads complete content. The
    // single arg() fills all the %1 places and leaves the shell's %s alone. The quotes keep a path
    // with spaces in one piece.
    stub.write(QString("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part'\npwd >> '%1.part'\nmv '%1.part' '%1'\n")
                   .arg(record())
                   .toUtf8());
    // Closing writes out the buffered text before the file can be run. A newly created file has no
    // execute permission, hence the added bits.
    stub.close();
    stub.setPermissions(stub.permissions() | QFile::ExeOwner | QFile::ExeUser);
    return bundle;
}

// Leads a new controller to the point where the engine has answered. The start call comes after
// both the find and the scan's end, so it is waited for. The engine's answer is then played by
// emitting the signal here. The count of 1 requires that the test has not caused an engine start
// before.
void LockvaneManagerControllerTest::toEngineStarted(LockvaneManagerController* c, const QString& bundle)
{
    start(c);
    emit AppActionController::getInstance()->signal_installationFound(bundle);
    QTRY_COMPARE(count("qxBackup_Start"), 1);
    emit BackupActionController::getInstance()->signal_engineStarted();
}

void LockvaneManagerControllerTest::factory_data()
{
    QTest::addColumn<bool>("manager");
    QTest::newRow("manager edition: one object") << true;
    QTest::newRow("vault edition: a new controller each time") << false;
}

// init() has already set up the manager edition, so just the other row has to replace it. Both
// pointers are held at once, which means that equal addresses prove one shared object and not
// memory used again.
void LockvaneManagerControllerTest::factory()
{
    QFETCH(bool, manager);
    if (!manager)
        edition::makeTest()->vault = true;
    using qx::controller::ControllerFactory;
    const auto first = ControllerFactory::createAppController();
    const auto second = ControllerFactory::createAppController();
    QVERIFY(!first.isNull());
    QCOMPARE(first == second, manager);
    QCOMPARE(qobject_cast<LockvaneManagerController*>(first.data()) != nullptr, manager);
    QCOMPARE(qobject_cast<qx::controller::LockvaneController*>(first.data()) != nullptr, !manager);
    QVERIFY(ControllerFactory::createMailerController().isNull());
}

void LockvaneManagerControllerTest::trayAndScan()
{
    const auto c = make();
    // The manager lives in the tray without a main window. With Qt's default, closing the last
    // window, such as the about box, would end the program.
    QVERIFY(!qApp->quitOnLastWindowClosed());
    QCOMPARE(qApp->styleSheet(), m_edition->getStyleSheet());
    start(c.data());
    qx::view::SysTray* tray = c->sysTray();
    QVERIFY(tray != nullptr);
    QVERIFY(tray->isVisible());
    // The entries are compared by their text tags and not by their shown texts, so the order is
    // checked independently of the language. A separator counts as "-".
    QStringList keys;
    for (QAction* a : tray->menu()->actions())
        keys << (a->isSeparator() ? QString("-") : a->property("texttag").toString());
    QCOMPARE(keys, (QStringList{"QT_BACKUP_BCKP_MAIN_INTERFACE_ABOUT_BTN", "-", "QT_BACKUP_BCKP_G_EXIT", "-",
                                "QT_BACKUP_BCKP_DISABLE_NOTIFICATION"}));
    QCOMPARE(count("qxAPP_ScanDevices"), 1);
    QCOMPARE(colourOf(tray), QString("Blue"));
    QVERIFY(!gquit);
    // Under the sheet, the style the manager chose.
    qApp->setStyleSheet(QString());
    // Cleanlooks is expected where Qt offers that style, and Fusion otherwise. The sheet had to go
    // first because Qt wraps the application's style in another one while a sheet is set.
    QCOMPARE(qApp->style()->objectName().toLower(),
             QStyleFactory::keys().contains("Cleanlooks", Qt::CaseInsensitive) ? QString("cleanlooks") : QString("fusion"));
}

void LockvaneManagerControllerTest::uninstall_data()
{
    QTest::addColumn<bool>("otherRuns");
    QTest::newRow("alone") << false;
    QTest::newRow("the lock held by a child") << true;
}

void LockvaneManagerControllerTest::uninstall()
{
    QFETCH(bool, otherRuns);
    QScopedPointer<LockHolder> holder;
    if (otherRuns) {
        // The child must have the lock before make(), so that the manager finds it taken whenever
        // it tries.
        holder.reset(new LockHolder(lockFile()));
        QVERIFY(holder->held());
    }
    const auto c = make({"--uninstall"});
    start(c.data());
    // Both rows end in the same 5 s quit timer. They differ in what happens before it: alone, the
    // removal is requested from the engine and no pop-up appears; with the lock taken, the pop-up
    // asks to close the other manager and the engine gets no request.
    QTRY_VERIFY(c->quitTimer().isActive());
    QCOMPARE(c->quitTimer().interval(), 5000);
    QCOMPARE(args("qxAPP_XstallSoftware"), otherRuns ? QStringList() : (QStringList{"MANAGER", "false"}));
    QCOMPARE(popups(), otherRuns ? QStringList{"T(QT_MANAGER_CLOSE_BEFORE_UNINSTALL)"} : QStringList());
    QCOMPARE(count("qxAPP_ScanDevices"), 0);
    QVERIFY(!gquit);
    // The timer's end quits.
    const_cast<QTimer&>(c->quitTimer()).start(0);
    // The timer was restarted with 0 ms because its real 5 s equal the default limit of
    // QTRY_VERIFY, and the test would be a race between the two.
    QTRY_VERIFY(gquit);
}

void LockvaneManagerControllerTest::aSecondManagerQuitsBeforeScanning()
{
    LockHolder holder(lockFile());
    QVERIFY(holder.held());
    const auto c = make();
    start(c.data());
    QTRY_VERIFY(gquit);
    QCOMPARE(count("qxAPP_ScanDevices"), 0);
    // The tray object exists even in the manager that gives way, so it is the visibility that has
    // to be checked.
    QVERIFY(!c->sysTray()->isVisible());
}

void LockvaneManagerControllerTest::noAutoscan()
{
    const auto c = make({"--no-autoscan"});
    start(c.data());
    // No wait is needed before this check: the scan would be requested in the same call that makes
    // the tray, and start() returned after that call.
    QCOMPARE(count("qxAPP_ScanDevices"), 0);
    QCOMPARE(colourOf(c->sysTray()), QString("Blue"));
}

void LockvaneManagerControllerTest::findAndScanEndStartTheEngineOnce_data()
{
    QTest::addColumn<bool>("scanEndFirst");
    QTest::newRow("found, then the scan's end") << false;
    QTest::newRow("the scan's end, then found") << true;
}

void LockvaneManagerControllerTest::findAndScanEndStartTheEngineOnce()
{
    QFETCH(bool, scanEndFirst);
    const QString bundle = makeBundle();
    const auto c = make();
    const auto services = AppActionController::getInstance();
    // The scan's end comes from the scan itself, queued behind the start.
    if (scanEndFirst) {
        // This order lets the scan finish first. The count of 0 shows that the scan's end alone
        // does not start the engine.
        start(c.data());
        QTRY_VERIFY(!c->isWaitingForScan());
        QCOMPARE(count("qxBackup_Start"), 0);
        emit services->signal_installationFound(bundle);
    } else {
        // The helper start() is not used here because it may run the event loop. Emitting both
        // signals back to back puts the find before the scan's end, which is still queued.
        emit services->signal_engineAppStarted();
        emit services->signal_installationFound(bundle);
    }
    // A second find while the first is handled is ignored.
    emit services->signal_installationFound(m_drive->path() + "/Other.app");
    QTRY_COMPARE(count("qxBackup_Start"), 1);
    QTRY_VERIFY(!c->isWaitingForScan());
    // QTRY_COMPARE returns at the first 1 it sees. The extra 50 ms give a wrong second start the
    // time to show up in the count that follows.
    QTest::qWait(50);
    QCOMPARE(count("qxBackup_Start"), 1);
    QCOMPARE(count("qxBackup_Setup"), 1);
    QCOMPARE(count("qxAPP_ScanDevices"), 1);
    // The engine is started with the drive's folder, not with the bundle: for
    // "<drive>/BrellonGatewell.app" it gets "<drive>". The program path still names the first
    // bundle, so Other.app has left no trace.
    QCOMPARE(args("qxBackup_Start").value(0), m_drive->path());
    QCOMPARE(c->vaultProgramPath(), bundle);
    QCOMPARE(colourOf(c->sysTray()), QString("Green"));
    QCOMPARE(popups(), QStringList{"T(QT_QJ_VAULT_ACCESSIBLE)"});
}

void LockvaneManagerControllerTest::updateOrLaunch_data()
{
    QTest::addColumn<QString>("profileVersion");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("update");
    // The versions must be compared part by part as numbers: 10 is greater than 9, so this row is
    // an update. As text, "1.1.10" would sort before "1.1.9" and the program would be launched
    // instead.
    QTest::newRow("1.1.9 against 1.1.10") << "1.1.10" << QStringList() << true;
    QTest::newRow("1.1.9 against 1.2.0") << "1.2.0" << QStringList() << true;
    QTest::newRow("equal") << "1.1.9" << QStringList() << false;
    QTest::newRow("older profile") << "1.1.8" << QStringList() << false;
    // An empty version makes updateOrLaunch() answer the read with an error. Without a version to
    // compare, the program is launched as it is.
    QTest::newRow("unreadable profile") << "" << QStringList() << false;
    QTest::newRow("--no-auto-update") << "1.2.0" << QStringList{"--no-auto-update"} << false;
}

void LockvaneManagerControllerTest::updateOrLaunch()
{
    QFETCH(QString, profileVersion);
    QFETCH(QStringList, arguments);
    QFETCH(bool, update);
    // One profile is listed, and it is the default, so the version given in its document below is
    // the one that decides.
    qx::fake::setAnswer("qxBackup_ListProfilesExt",
                        Answer(L"<profiles><profile name=\"Travel\" isDefault=\"true\" doCrypt=\"true\" /></profiles>"));
    if (profileVersion.isEmpty())
        qx::fake::setAnswer("qxBackup_ReadProfile", Answer::error(L"1", L"MEDIUM", L"Cannot read"));
    else
        qx::fake::setAnswer("qxBackup_ReadProfile",
                            Answer(QString("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<profile version=\"2\">"
                                           "<profileinfo uid=\"u\"><login name=\"Travel\" hostPlatform=\"mac\" />"
                                           "</profileinfo><options><gui version=\"%1\" language=\"EN\" />"
                                           "<syncRules /></options></profile>")
                                       .arg(profileVersion)
                                       .toStdWString()));
    const QString bundle = makeBundle();
    const auto c = make(arguments);
    toEngineStarted(c.data(), bundle);
    if (update) {
        // The update is given the installed manager's path and the program inside the bundle. The
        // stub must not run, the engine is not torn down, and the find stays in handling, unlike
        // in the launch branch.
        QTRY_COMPARE(count("qxAPP_LaunchUpdate"), 1);
        QCOMPARE(args("qxAPP_LaunchUpdate"),
                 (QStringList{m_install->path() + "/" + m_edition->getApplicationName(),
                              bundle + "/Contents/MacOS/BrellonGatewell", "0"}));
        QTest::qWait(100);
        QVERIFY(!QFile::exists(record()));
        QCOMPARE(count("qxBackup_TearDown"), 0);
        QVERIFY(c->isHandlingInstallation());
    } else {
        // The stub is a separate process, so its file has to be waited for. By then the engine has
        // been stopped and torn down once each, and the controller is free for another find.
        QTRY_VERIFY(QFile::exists(record()));
        QCOMPARE(count("qxAPP_LaunchUpdate"), 0);
        QCOMPARE(count("qxBackup_Stop"), 1);
        QCOMPARE(count("qxBackup_TearDown"), 1);
        QVERIFY(!c->isHandlingInstallation());
    }
}

void LockvaneManagerControllerTest::theStubGetsItsArgumentsAndFolder()
{
    const QString bundle = makeBundle();
    // Not the update path: the MacOS folder holds two entries.
    QFile(bundle + "/Contents/MacOS/helper.txt").open(QIODevice::WriteOnly);
    const auto c = make();
    toEngineStarted(c.data(), bundle);
    QTRY_VERIFY(QFile::exists(record()));
    QFile file(record());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The stub's lines are its arguments followed by its folder. Two lines therefore mean exactly
    // one argument, with the drive's folder as working folder. Skipping empty parts drops the
    // piece after the last newline.
    QCOMPARE(QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts),
             (QStringList{"--launch-by-manager", m_drive->path()}));
    // The search for a running program uses the bundle's name with its ".app", not the name of the
    // executable inside.
    QCOMPARE(args("qxAPP_IsProcessRunning"), QStringList{"BrellonGatewell.app"});
    QCOMPARE(colourOf(c->sysTray()), QString("Green"));
}

void LockvaneManagerControllerTest::refusedPrograms_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("bundle behind a link") << "linked bundle";
    QTest::newRow("outside the drive") << "outside";
    QTest::newRow("no executable") << "missing";
    QTest::newRow("executable is a link") << "linked executable";
    QTest::newRow("not executable by the system") << "not a program";
}

// Each kind starts from a bundle that would be launched and breaks one thing, so the refusal can
// be put down to that one cause.
void LockvaneManagerControllerTest::refusedPrograms()
{
    QFETCH(QString, kind);
    QTemporaryDir elsewhere;
    QString bundle = makeBundle();
    const QString program = bundle + "/Contents/MacOS/BrellonGatewell";
    if (kind == "linked bundle") {
        // The link and its target are on the same drive, so the location is right and the link
        // itself is the reason for the refusal.
        QVERIFY(QFile::link(bundle, m_drive->path() + "/Linked.app"));
        bundle = m_drive->path() + "/Linked.app";
    } else if (kind == "outside") {
        const QString outside = elsewhere.path() + "/BrellonGatewell.app";
        // A folder can be renamed within one file system but not across two. This works because
        // both temporary folders are made under the same system folder.
        QVERIFY(QDir().rename(bundle, outside));
        bundle = outside;
    } else if (kind == "missing") {
        QVERIFY(QFile::remove(program));
    } else if (kind == "linked executable") {
        // The real stub stays runnable at its new place and the link leads to it. Following the
        // link would therefore launch it and create the record file.
        QVERIFY(QFile::rename(program, elsewhere.path() + "/stub"));
        QVERIFY(QFile::link(elsewhere.path() + "/stub", program));
    } else {
        QFile garbage(program);
        QVERIFY(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The length is given because the data holds zero bytes, at the first of which a plain C
        // string would end. Truncating keeps the file's permissions, so the execute bits from
        // makeBundle() remain and the content alone stops the start.
        garbage.write(QByteArray("\x7f\x45\x4c\x46\x00\x00\x00", 7));
    }
    const auto c = make();
    toEngineStarted(c.data(), bundle);
    QTRY_VERIFY(popups().contains("T(QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED)"));
    QVERIFY(!c->isHandlingInstallation());
    QCOMPARE(count("qxBackup_TearDown"), 1);
    // A stub started by mistake would need a moment to write its file, so its absence is checked
    // after a pause.
    QTest::qWait(100);
    QVERIFY(!QFile::exists(record()));
}

void LockvaneManagerControllerTest::alreadyRunningStartsNothing()
{
    qx::fake::setAnswer("qxAPP_IsProcessRunning", Answer(L"<process running=\"true\" />"));
    const QString bundle = makeBundle();
    const auto c = make();
    toEngineStarted(c.data(), bundle);
    // Even when nothing is to be launched, the engine started for the find must be torn down and
    // the handling ended. The tray stays green, as after a launch.
    QTRY_COMPARE(count("qxBackup_TearDown"), 1);
    QTest::qWait(100);
    QVERIFY(!QFile::exists(record()));
    QVERIFY(!c->isHandlingInstallation());
    QCOMPARE(colourOf(c->sysTray()), QString("Green"));
}

void LockvaneManagerControllerTest::failedEngineStartEndsTheHandling()
{
    const QString bundle = makeBundle();
    const auto c = make();
    start(c.data());
    const auto services = AppActionController::getInstance();
    emit services->signal_installationFound(bundle);
    QTRY_COMPARE(count("qxBackup_Start"), 1);
    // The find has already shown its own pop-up. Hiding it leaves the error as the one text in the
    // comparison below.
    closePopups();
    emit BackupActionController::getInstance()->signal_requestProcessed(
        qx::core::REQ_ENGINE_STARTED, qx::core::RequestResult::fromValue("1", "FATAL", "no start", true));
    QCOMPARE(popups(), QStringList{"T(QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED)"});
    QVERIFY(!c->isHandlingInstallation());
    // The next find is handled.
    emit services->signal_installationFound(bundle);
    // A second start proves that the failure released the controller. The scan has already ended,
    // so this find needs no new one.
    QTRY_COMPARE(count("qxBackup_Start"), 2);
}

void LockvaneManagerControllerTest::unplugTurnsRed()
{
    const auto c = make();
    start(c.data());
    emit AppActionController::getInstance()->signal_installDeviceUnplugged("/media/key");
    // No installation was found before, and the path is not that of the scripted drive. The signal
    // alone is enough to turn the icon red and show the message.
    QTRY_COMPARE(colourOf(c->sysTray()), QString("Red"));
    QCOMPARE(popups(), QStringList{"T(QT_MANAGER_DRIVE_UNPLUGGED_BALOON)"});
}

void LockvaneManagerControllerTest::noTrayHost()
{
    qx::controller::TrayHost::setForTesting(0, 0);
    const QString bundle = makeBundle();
    const auto c = make();
    // With no tray to wait for, start() ends here on the scan's count. The find is then handled as
    // usual, up to the launch of the stub.
    toEngineStarted(c.data(), bundle);
    QVERIFY(c->sysTray() == nullptr);
    QCOMPARE(count("qxAPP_ScanDevices"), 1);
    QTRY_VERIFY(QFile::exists(record()));
    emit AppActionController::getInstance()->signal_installDeviceUnplugged("/media/key");
    QTest::qWait(20);
    // Pop-ups belong to the tray, so the unplugging goes by silently. The short wait gives a
    // queued reaction the chance to show itself first.
    QVERIFY(popups().isEmpty());
}

void LockvaneManagerControllerTest::aboutBox()
{
    const auto c = make();
    start(c.data());
    QString shownClass;
    bool heldWhileOpen = false;
    // Must exist before the box is opened, because the emit below comes back after the box is
    // closed and the look at the open box has to happen in between. The variables it fills are
    // declared earlier and so outlive it.
    controllertest::WhileModal modal(
        [&] {
            shownClass = QApplication::activeModalWidget()->metaObject()->className();
            heldWhileOpen = c->aboutBox() != nullptr && c->aboutBox()->isVisible();
        },
        [] { return true; }, QDialog::Accepted);
    emit c->sysTray()->signal_openAbout();
    QVERIFY(!modal.timedOut());
    QCOMPARE(shownClass, QString("qx::view::AboutWidget"));
    QVERIFY(heldWhileOpen);
    // The controller lets go of the box when it closes, so no pointer to a finished dialog
    // remains.
    QVERIFY(c->aboutBox() == nullptr);
}

void LockvaneManagerControllerTest::exitQuits()
{
    const auto c = make();
    start(c.data());
    emit c->sysTray()->signal_quitApplication();
    // The quit happens within the emit, without a turn of the event loop, so all three results can
    // be checked at once.
    QVERIFY(gquit);
    QVERIFY(!c->sysTray()->isVisible());
    QCOMPARE(count("qxAPP_TearDown"), 1);
}

// The include that follows is needed because a Q_OBJECT class defined in a .cpp file gets its
// meta-object code from there.
QX_TEST_CLASS(LockvaneManagerControllerTest)
#include "LockvaneManagerControllerTest.moc"
