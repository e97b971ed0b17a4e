// The application-services requests over the fake engine: each request's
// export and its rule for emptying the application channel (read from the
// fake's call log), the answers read, the interface language per edition,
// the four proxy cases, and the update's launch (paths per edition, and the
// smart-drive launcher started as a program whose arguments a stand-in
// records).
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/InstallPathSingleton.h"
#include "core/LanguageUtils.h"
#include "core/QxApplication.h"
#include "fakeengine/FakeEngine.h"
#include "model/DownloadUpdateModel.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using qx::core::ActionControllerLazyFactory;
using qx::core::AppActionController;
using qx::core::InstallPathSingleton;
using qx::core::Proxy;
using qx::fake::Answer;

namespace {

// The fake's calls since the last clear, as "name(arg,arg)".
QStringList calls()
{
    // Arguments are joined by bare commas without quoting, so an empty one shows as two commas in
    // a row.
    QStringList out;
    for (const qx::fake::Call& call : qx::fake::calls()) {
        QStringList args;
        for (const std::wstring& arg : call.args)
            args << QString::fromStdWString(arg);
        out << QString::fromStdString(call.name) + "(" + args.join(',') + ")";
    }
    return out;
}

// Asked for anew at each use rather than kept, because init() and cleanup() release the controller
// between tests.
QSharedPointer<AppActionController> app()
{
    return AppActionController::getInstance();
}

// Creates the parent folders, replaces what the file held and adds the owner's execute bit to the
// permissions it already has. Returns false if the open, the write or the permission change fails.
// The result of mkpath is not read, since a missing folder makes the open fail.
bool makeExecutable(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

} // namespace

// Each test sets up the fake's answers and the edition, calls the controller and then compares the
// fake's call log. The log is mostly compared as a whole, so that an extra engine call fails a
// test just as a missing one does.
class AppServicesTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void clearRules_data();
    void clearRules();
    void answersRead_data();
    void answersRead();
    void scanAnnouncesTheBackupCheck();
    void language_data();
    void language();
    void proxy_data();
    void proxy();
    void updatePaths_data();
    void updatePaths();
    void launcherStartedThenQuit();
    void withoutLauncherNoQuit();

  private:
    // A bundle below the temporary folder, set as the running one; its
    // folder is the install folder.
    void runFromBundle();

    // The edition init() makes. Tests change it before they first ask for the controller, so that
    // the controller works under the changed settings from the start.
    QSharedPointer<edition::TestEdition> m_edition;
    // Created in init() and deleted in cleanup(), so that no data row finds files left by another.
    QTemporaryDir* m_dir = nullptr;
    QString m_base;
};

// Qt Test runs this before each data row, not once per test function, so answers, calls and
// instances do not carry over from row to row.
void AppServicesTest::init()
{
    qx::fake::reset();
    ActionControllerLazyFactory::reset();
    InstallPathSingleton::resetForTesting();
    AppActionController::release();
    m_edition = edition::makeTest();
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    // The canonical form, because the temporary folder may be reached through a symbolic link, as
    // on macOS. The tests compare paths as text, and a link on one side only would make equal
    // places differ.
    m_base = QDir(m_dir->path()).canonicalPath();
    // A global that the update tests read after executeUpdate(). A true value left over would fail
    // the checks that the program goes on running.
    gquit = false;
}

void AppServicesTest::cleanup()
{
    // language() turns the direction of the whole application, so it is put back for the tests
    // that follow.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    // The override names a file in the temporary folder, so it is withdrawn before that folder is
    // deleted below.
    InstallPathSingleton::setExecutableFileForTesting(QString());
    InstallPathSingleton::resetForTesting();
    ActionControllerLazyFactory::reset();
    AppActionController::release();
    gquit = false;
    delete m_dir;
    m_dir = nullptr;
}

void AppServicesTest::runFromBundle()
{
    const QString executable = m_base + "/media/u/KEY/MorvaneBackup.app/Contents/MacOS/MorvaneBackup";
    QVERIFY(makeExecutable(executable, "#!/bin/sh\n"));
    // The running bundle here is also the edition's application in the install folder.
    // updatePaths() keeps the two apart, to tell which one is used.
    InstallPathSingleton::setExecutableFileForTesting(executable);
    InstallPathSingleton::setInstallPath(m_base + "/media/u/KEY", false);
}

typedef std::function<void()> Request;
// Test data columns store their values through Qt's metatype system, so a callable has to be
// declared to it before addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(Request)

void AppServicesTest::clearRules_data()
{
    // A row names the request, the engine function behind it, whether that function answers with
    // an error, and the full call log expected afterwards.
    QTest::addColumn<Request>("request");
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("failing");
    QTest::addColumn<QStringList>("expected");

    // The parameter types turn each lambda into a Request and each braced list into a QStringList.
    // Streamed straight into the row, a lambda would keep its own type and not match the column.
    const auto row = [](const char* name, Request request, const QString& function, bool failing,
                        const QStringList& expected) {
        QTest::newRow(name) << request << function << failing << expected;
    };
    const QString clear = "qxAPP_ClearLastError()";
    // The rows fall into three groups. Translate, meta tag and login item leave the channel alone
    // even though their call fails. The check, the download and the stop clear it only when
    // refused. The others expect the clear after their call, several of them with an answer that
    // is no error.
    row("translate", [] { AppActionController::translate("KEY"); }, "qxAPP_Translate", true,
        {"qxAPP_Translate(KEY)"});
    row("meta tag", [] { AppActionController::setMetaTag("TAG", "v"); }, "qxAPP_SetMetaTag", true,
        {"qxAPP_SetMetaTag(TAG,v)"});
    row("application info",
        [] {
            QString alias, branding;
            AppActionController::getApplicationInfo("A.app", alias, branding);
        },
        "qxAPP_GetAppInfo", false, {"qxAPP_GetAppInfo(A.app)", clear});
    row("language", [] { app()->setLanguage("FR"); }, "qxAPP_SetLanguage", true, {"qxAPP_SetLanguage(FR)", clear});
    row("process running", [] { app()->isProcessRunning("Finder"); }, "qxAPP_IsProcessRunning", false,
        {"qxAPP_IsProcessRunning(Finder)", clear});
    // The count has no engine function of its own: it comes from the same question as the running
    // state, and answersRead() reads both from one answer.
    row("process count", [] { app()->getNumberOfProcessRunning("Finder"); }, "qxAPP_IsProcessRunning", true,
        {"qxAPP_IsProcessRunning(Finder)", clear});
    row("manager installed", [] { app()->isManagerInstalled(); }, "qxAPP_IsManagerInstalled", false,
        {"qxAPP_IsManagerInstalled()", clear});
    // Installing and removing share one engine function, and its last argument tells them apart:
    // true installs, false removes.
    row("install manager", [] { app()->installManagerSoftware(); }, "qxAPP_XstallSoftware", false,
        {"qxAPP_XstallSoftware(MANAGER,true)", clear});
    row("remove manager", [] { app()->uninstallManagerSoftware(); }, "qxAPP_XstallSoftware", true,
        {"qxAPP_XstallSoftware(MANAGER,false)", clear});
    row("login item", [] { app()->createDesktopLoginItem("/Apps/M.app"); }, "qxAPP_CreateDesktopLoginItem", true,
        {"qxAPP_CreateDesktopLoginItem(/Apps/M.app)"});
    row("button listener", [] { app()->startButtonListener("SER1"); }, "qxAPP_StartButtonListener", true,
        {"qxAPP_StartButtonListener(SER1)", clear});
    row("scan", [] { app()->scanDevices(); }, "qxAPP_ScanDevices", false, {"qxAPP_ScanDevices()", clear});
    // Shared by the accepted and the refused row, so that only the engine's answer differs between
    // them. The empty seventh argument gives the two commas before /tmp/u in the expected call.
    const Request check = [] {
        app()->checkForUpdate("1234", "1.1.20000", "781", "5567", 0, 0, "", "/tmp/u", "MANUALUPDATE", true);
    };
    const QString checked = "qxAPP_CheckForUpdate(1234,1.1.20000,781,5567,0,0,,/tmp/u,MANUALUPDATE,true)";
    row("check, accepted", check, "qxAPP_CheckForUpdate", false, {checked});
    row("check, refused", check, "qxAPP_CheckForUpdate", true, {checked, clear});
    const Request download = [] { app()->startUpdateDownload("/tmp/u"); };
    row("download, accepted", download, "qxAPP_StartUpdateDownload", false, {"qxAPP_StartUpdateDownload(/tmp/u)"});
    row("download, refused", download, "qxAPP_StartUpdateDownload", true,
        {"qxAPP_StartUpdateDownload(/tmp/u)", clear});
    const Request stop = [] { app()->stopDownload(); };
    row("stop, accepted", stop, "qxAPP_StopDownload", false, {"qxAPP_StopDownload()"});
    row("stop, refused", stop, "qxAPP_StopDownload", true, {"qxAPP_StopDownload()", clear});
}

void AppServicesTest::clearRules()
{
    QFETCH(Request, request);
    QFETCH(QString, function);
    QFETCH(bool, failing);
    QFETCH(QStringList, expected);
    // A failing row gets an error document. The check and both download functions get an empty
    // answer, which counts as accepted. The remaining functions keep the fake's default answer.
    if (failing)
        qx::fake::setAnswer(function.toStdString(), Answer::error(L"1", L"ERROR", L"refused"));
    else if (function == "qxAPP_CheckForUpdate" || function.contains("Download"))
        qx::fake::setAnswer(function.toStdString(), Answer(L""));
    // Builds the controller before the log is emptied, so that whatever its construction calls
    // stays out of the comparison.
    app();
    qx::fake::clearCalls();
    request();
    QCOMPARE(calls(), expected);
    // A request that empties the channel leaves nothing behind.
    if (expected.contains("qxAPP_ClearLastError()"))
        QVERIFY(qx::fake::errorText(qx::fake::Channel::Application).empty());
}

void AppServicesTest::answersRead_data()
{
    QTest::addColumn<QString>("process");
    QTest::addColumn<QString>("manager");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("installed");
    QTest::newRow("running twice, installed") << "<process name=\"M\" running=\"true\" count=\"2\" />"
                                              << "<manager installed=\"true\" />" << true << 2 << true;
    QTest::newRow("not running") << "<process name=\"M\" running=\"false\" count=\"0\" />"
                                 << "<manager installed=\"false\" />" << false << 0 << false;
    // Without a count attribute the count is -1, while the running state is still read. A manager
    // element without its attribute means not installed.
    QTest::newRow("no count") << "<?xml version=\"1.0\" ?>\n<process name=\"M\" running=\"true\" />"
                              << "<manager/>" << true << -1 << false;
    // A count that is present but no number gives 0, not the -1 of a missing one. The text TRUE
    // does not count as true, as the comparison minds letter case.
    QTest::newRow("count no number") << "<process running=\"true\" count=\"many\" />"
                                     << "<manager installed=\"TRUE\" />" << true << 0 << false;
    // An error document has none of the attributes asked for, so it reads as not running, count -1
    // and not installed.
    QTest::newRow("error documents")
        << "<error code=\"1\" criticity=\"FATAL\">[qxAPP_isProcessRunning] Error</error>"
        << "<error code=\"1\" criticity=\"FATAL\">[qxAPP_IsManagerInstalled] Error</error>" << false << -1 << false;
}

void AppServicesTest::answersRead()
{
    QFETCH(QString, process);
    QFETCH(QString, manager);
    QFETCH(bool, running);
    QFETCH(int, count);
    QFETCH(bool, installed);
    // This one answer serves both isProcessRunning() and getNumberOfProcessRunning().
    qx::fake::setAnswer("qxAPP_IsProcessRunning", Answer(process.toStdWString()));
    qx::fake::setAnswer("qxAPP_IsManagerInstalled", Answer(manager.toStdWString()));
    QCOMPARE(app()->isProcessRunning("M"), running);
    QCOMPARE(app()->getNumberOfProcessRunning("M"), count);
    QCOMPARE(app()->isManagerInstalled(), installed);
}

void AppServicesTest::scanAnnouncesTheBackupCheck()
{
    // The engine's scan fails here and the signal is still expected. The count is read without an
    // event loop in between, so the signal has to be sent before scanDevices() returns.
    QSignalSpy announced(app().data(), &AppActionController::signal_startBackupIfFound);
    qx::fake::setAnswer("qxAPP_ScanDevices", Answer::error(L"1", L"FATAL", L"qxAPP_ScanDevices issue"));
    app()->scanDevices();
    QCOMPARE(announced.count(), 1);
}

void AppServicesTest::language_data()
{
    QTest::addColumn<QList<int>>("supported");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("rightToLeft");
    // With this list nothing is added to the edition's languages. Every code then goes through as
    // given, even the unknown XX.
    const QList<int> all;
    const QList<int> withArabic{qx::core::LANG_GE, qx::core::LANG_AR};
    const QList<int> withoutArabic{qx::core::LANG_GE, qx::core::LANG_FR};
    QTest::newRow("every language, AR") << all << "AR" << "AR" << true;
    QTest::newRow("every language, FR") << all << "FR" << "FR" << false;
    QTest::newRow("every language, an unknown code") << all << "XX" << "XX" << false;
    QTest::newRow("listed, AR") << withArabic << "AR" << "AR" << true;
    // DE is accepted for the listed LANG_GE, and it is kept as DE rather than rewritten.
    QTest::newRow("listed, GE by its other code") << withArabic << "DE" << "DE" << false;
    // A code that is not listed falls back to EN, although English is not in this list either.
    QTest::newRow("not listed, AR") << withoutArabic << "AR" << "EN" << false;
    QTest::newRow("not listed, an unknown code counts as English") << withArabic << "XX" << "EN" << false;
}

void AppServicesTest::language()
{
    QFETCH(QList<int>, supported);
    QFETCH(QString, code);
    QFETCH(QString, chosen);
    QFETCH(bool, rightToLeft);
    for (int language : supported)
        m_edition->languages.insert(language, qx::core::LanguageUtils::langueToString(qx::core::ELanguageDef(language)));
    // From the other direction, so that the change shows.
    QGuiApplication::setLayoutDirection(rightToLeft ? Qt::LeftToRight : Qt::RightToLeft);
    app()->setLanguage(code);
    QCOMPARE(app()->getLanguage(), chosen);
    // The log is not emptied in this test, so it also shows that building the controller made no
    // engine call of its own.
    QCOMPARE(calls(), QStringList({"qxAPP_SetLanguage(" + chosen + ")", "qxAPP_ClearLastError()"}));
    QCOMPARE(QGuiApplication::layoutDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
}

void AppServicesTest::proxy_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("expected");
    const QString clear = "qxAPP_ClearLastError()";
    // Automatic wins over the host given: host, user and password go out as null pointers and the
    // port as 0.
    QTest::newRow("automatic") << true << true << "ignored.example"
                               << QStringList{"qxAPP_SetProxySetting(true,(null),0,(null),(null))", clear};
    // A manual proxy without a host is not sent, so not even the clear is expected. The change
    // signal still comes once, as proxy() checks for every row.
    QTest::newRow("manual without host") << true << false << "" << QStringList{};
    // The first argument is the automatic flag, not the enabled one, so it is false here and in
    // the last row alike.
    QTest::newRow("manual") << true << false << "proxy.example"
                            << QStringList{"qxAPP_SetProxySetting(false,proxy.example,3128,ann,s3cret)", clear};
    // With the proxy switched off the host goes out as an empty string, not as null like the user
    // and the password, and the 3128 given becomes port 0.
    QTest::newRow("none") << false << false << "proxy.example"
                          << QStringList{"qxAPP_SetProxySetting(false,,0,(null),(null))", clear};
}

void AppServicesTest::proxy()
{
    QFETCH(bool, enabled);
    QFETCH(bool, automatic);
    QFETCH(QString, host);
    QFETCH(QStringList, expected);
    QSignalSpy changed(app().data(), &AppActionController::signal_proxyChanged);
    qx::fake::clearCalls();
    app()->setProxy(Proxy(enabled, automatic, host, 3128, "ann", "s3cret"));
    QCOMPARE(calls(), expected);
    QCOMPARE(changed.count(), 1);
}

void AppServicesTest::updatePaths_data()
{
    QTest::addColumn<QString>("download");
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<QString>("executable");
    const QString file = "/Contents/MacOS/MorvaneBackup";
    QTest::newRow(".app") << "/tmp/u/update/MorvaneBackup.app" << false << true
                          << "/tmp/u/update/MorvaneBackup.app" + file;
    // The closing slash has to go before /Contents/MacOS/MorvaneBackup is added, or the path would
    // hold a double slash.
    QTest::newRow(".app/") << "/tmp/u/update/MorvaneBackup.app/" << false << true
                           << "/tmp/u/update/MorvaneBackup.app" + file;
    QTest::newRow("neither") << "/tmp/u/update/MorvaneBackup" << false << false
                             << "/tmp/u/update/MorvaneBackup.app" + file;
    // New.app differs from the edition's application name, which shows that the bundle comes from
    // the download path, while the executable inside it keeps the name MorvaneBackup.
    QTest::newRow("desktop edition, .app") << "/tmp/u/update/New.app" << true << true << "/tmp/u/update/New.app" + file;
    QTest::newRow("desktop edition, neither") << "/tmp/u/update/New" << true << true << "/tmp/u/update/New.app" + file;
}

void AppServicesTest::updatePaths()
{
    QFETCH(QString, download);
    QFETCH(bool, desktop);
    QFETCH(bool, flag);
    QFETCH(QString, executable);
    m_edition->desktop = desktop;
    // The program runs from a bundle elsewhere than the edition's
    // application in the install folder.
    const QString running = m_base + "/Desk/Morvane Desktop.app/Contents/MacOS/MorvaneBackup";
    QVERIFY(makeExecutable(running, "#!/bin/sh\n"));
    InstallPathSingleton::setExecutableFileForTesting(running);
    // Only the folder is made. The edition's application does not exist in it, so its path has to
    // be composed, not found.
    QVERIFY(QDir().mkpath(m_base + "/media/u/KEY"));
    InstallPathSingleton::setInstallPath(m_base + "/media/u/KEY", false);
    // The running bundle in the desktop editions, else the edition's
    // application in the install folder.
    const QString installed = desktop ? m_base + "/Desk/Morvane Desktop.app" : m_base + "/media/u/KEY/MorvaneBackup.app";
    // executeUpdate() takes nothing but the flag, so the downloaded path has to reach the
    // controller through this model first.
    app()->getDownloadUpdateModel()->sendSignalProposeInstall(download);
    qx::fake::clearCalls();
    app()->executeUpdate(flag);
    // The flag is logged as 1 or 0, unlike the true and false of the other requests.
    QCOMPARE(calls(),
             QStringList({QString("qxAPP_LaunchUpdate(%1,%2,%3)").arg(installed, executable).arg(flag ? 1 : 0)}));
    QVERIFY(!gquit);
}

void AppServicesTest::launcherStartedThenQuit()
{
    runFromBundle();
    const QString record = m_base + "/launched";
    const QString launcher = m_base + "/media/u/KEY/MorvaneBackup.app/Contents/MacOS/qxLauncher.exe";
    // The script writes one argument per line to a .part file and renames it when done. The wait
    // below looks only for the final name, so it cannot catch a half-written record.
    QVERIFY(makeExecutable(launcher, ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record +
                                      ".part' && mv '" + record + ".part' '" + record + "'\n")
                                         .toUtf8()));
    // With this switch the update goes through the launcher in the running bundle instead of the
    // engine's qxAPP_LaunchUpdate.
    m_edition->setIsQ9(true);
    // Quotes, blanks and a dollar reach the launcher as they are: no shell.
    const QString download = m_base + "/update/New \"Morvane\" $HOME.app";
    app()->getDownloadUpdateModel()->sendSignalDownloadDone(download);
    qx::fake::clearCalls();
    app()->executeUpdate(false);

    // The quit flag is set by the time executeUpdate() returns, but the launcher is a process of
    // its own and may write its record later, hence the wait.
    QVERIFY(gquit);
    QTRY_VERIFY(QFileInfo::exists(record));
    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // One line is one argument, so a path broken at its blank would show up as extra entries. The
    // process to wait for is named by its bundle, not by the executable inside.
    QCOMPARE(QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts),
             QStringList({"--delay", "30000", "--wait-process", m_base + "/media/u/KEY/MorvaneBackup.app",
                          "--app-path", download}));
    const QStringList made = calls();
    QVERIFY(made.contains("qxAPP_TearDown()"));
    QVERIFY(made.filter("qxAPP_LaunchUpdate").isEmpty());
}

void AppServicesTest::withoutLauncherNoQuit()
{
    // The bundle made here holds its own executable and no qxLauncher.exe, so the start has to
    // fail.
    runFromBundle();
    m_edition->setIsQ9(true);
    app()->getDownloadUpdateModel()->sendSignalDownloadDone(m_base + "/update/New.app");
    qx::fake::clearCalls();
    // Announced before the call, because Qt Test matches messages as they are printed. It also
    // fails the test if the warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("The update was not installed: the launcher .*"
                                                          "/Contents/MacOS/qxLauncher.exe did not start"));
    app()->executeUpdate(true);
    QVERIFY(!gquit);
    // After a failed start not even qxAPP_TearDown is called, so the program can go on with its
    // engine.
    QCOMPARE(calls(), QStringList());
}

QX_TEST_CLASS(AppServicesTest)
#include "AppServicesTest.moc"
