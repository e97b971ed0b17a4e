// The command line: the chain of tests, values, the data path and the
// passwords wiped from the process's own arguments.
#include "support/QxTest.h"

#include "core/InstallPathSingleton.h"
#include "fakeengine/FakeEngine.h"
#include "parser/CommandLineParser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <unistd.h>

using qx::core::InstallPathSingleton;
using qx::parser::CommandLineParser;

namespace {

// Everything the parser holds that differs from its defaults, in field order.
QString describe(CommandLineParser& parser)
{
    QStringList out;
    out << QStringLiteral("action=%1").arg(parser.getAction());
    if (parser.isQ9())
        out << "q9";
    if (parser.isSkipInstaller())
        out << "skipInstaller";
    if (parser.isSkipSplashscreen())
        out << "skipSplashscreen";
    if (!parser.getDatapath()->isEmpty())
        out << "datapath=" + *parser.getDatapath();
    const CommandLineParser::LoginPolicy* login = parser.getLoginPolicy();
    if (login->useProfile)
        out << "useProfile";
    if (login->forceBackup)
        out << "forceBackup";
    if (login->noAutoScan)
        out << "noAutoScan";
    if (login->managerInstall)
        out << "managerInstall";
    if (!login->profile.isEmpty())
        out << "profile=" + login->profile;
    if (!login->password.isEmpty())
        out << "pwd=" + login->password;
    if (!login->newPassword.isEmpty())
        out << "newpwd=" + login->newPassword;
    if (!parser.getBrandingName()->isEmpty())
        out << "branding=" + *parser.getBrandingName();
    if (!parser.getSvnRevision()->isEmpty())
        out << "revision=" + *parser.getSvnRevision();
    if (!parser.isAutoUpdateEnabled())
        out << "noAutoUpdate";
    if (parser.isLaunchedByManager())
        out << "launchedByManager";
    if (parser.isStartMinimized())
        out << "minimized";
    return out.join(' ');
}

// The child: parses its arguments as the program does, wipes the passwords,
// says what it parsed, then waits for its parent to have looked at its
// command line.
int commandLineChild(int argc, char** argv)
{
    CommandLineParser parser;
    parser.parse(QCoreApplication::arguments());
    CommandLineParser::wipePasswords(argc, argv);
    const CommandLineParser::LoginPolicy* login = parser.getLoginPolicy();
    const bool kept = login->password == QLatin1String("secret") && login->newPassword == QLatin1String("n3wsecret");
    // What the program would hand on to the engine afterwards.
    const QString after = QCoreApplication::arguments().join(QLatin1Char('|'));
    std::printf("%s %s\n", kept ? "kept" : "lost", after.toLocal8Bit().constData());
    std::fflush(stdout);
    char byte;
    while (::read(0, &byte, 1) < 0) {
    }
    return 0;
}
QX_TEST_CHILD(CommandLineChild, commandLineChild)

} // namespace

class CommandLineParserTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void defaults();
    void arguments_data();
    void arguments();
    void aSecondParseAddsToTheFirst();
    void loginPolicyOperations();
    void dataPathSetsTheInstallFolder_data();
    void dataPathSetsTheInstallFolder();
    void passwordsLeaveTheProcessCommandLine();
};

void CommandLineParserTest::init()
{
    qx::fake::reset();
    InstallPathSingleton::resetForTesting();
}

void CommandLineParserTest::cleanup()
{
    InstallPathSingleton::resetForTesting();
}

void CommandLineParserTest::defaults()
{
    CommandLineParser parser;
    QCOMPARE(describe(parser), QString("action=0"));
    QVERIFY(parser.isAutoUpdateEnabled());
}

void CommandLineParserTest::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    const QString program = "/opt/Morvane/MorvaneBackup.app/Contents/MacOS/MorvaneBackup";

    QTest::newRow("stop") << QStringList{program, "--stop"} << "action=1";
    QTest::newRow("stop is a whole argument") << QStringList{"--stopnow"} << "action=0";
    QTest::newRow("quickstop never stop") << QStringList{"--quickstop"} << "action=4";
    QTest::newRow("quickstop is a whole argument") << QStringList{"x--quickstop"} << "action=0";
    QTest::newRow("later action wins") << QStringList{"--stop", "--reset"} << "action=3";
    QTest::newRow("moveto") << QStringList{"--moveto=/media/u/KEY"} << "action=2";
    QTest::newRow("changepassword") << QStringList{"--changepassword"} << "action=5";
    QTest::newRow("uninstall") << QStringList{"--uninstall"} << "action=6";
    QTest::newRow("flags") << QStringList{"--q9", "--skipInstaller", "--skipSplashscreen", "--force-backup",
                                          "--no-autoscan", "--manager-install", "--no-auto-update",
                                          "--launch-by-manager", "--minimized"}
                           << "action=0 q9 skipInstaller skipSplashscreen forceBackup noAutoScan managerInstall "
                              "noAutoUpdate launchedByManager minimized";
    QTest::newRow("profile with =") << QStringList{"--profile=Work"} << "action=0 useProfile profile=Work";
    QTest::newRow("profile glued") << QStringList{"--profileWork"} << "action=0 useProfile profile=Work";
    QTest::newRow("every = and quote leaves") << QStringList{"--profile=a=b"} << "action=0 useProfile profile=ab";
    QTest::newRow("quoted value") << QStringList{"--profile=\"My Work\""} << "action=0 useProfile profile=My Work";
    QTest::newRow("value as next argument is lost") << QStringList{"--profile", "Work"} << "action=0 useProfile";
    QTest::newRow("every occurrence of the name leaves") << QStringList{"--pwd=ab--pwdcd"} << "action=0 pwd=abcd";
    QTest::newRow("oldpwd then pwd") << QStringList{"--oldpwd=x", "--pwd=y"} << "action=0 pwd=y";
    QTest::newRow("newpwd") << QStringList{"--oldpwd=old", "--newpwd=new"} << "action=0 pwd=old newpwd=new";
    QTest::newRow("reset before profile in the chain") << QStringList{"--profile=--reset"} << "action=3";
    QTest::newRow("first name of the chain wins") << QStringList{"--q9--minimized"} << "action=0 q9";
    QTest::newRow("revision before branding") << QStringList{"--branding=X--revision"}
                                              << "action=0 revision=--brandingX";
    QTest::newRow("branding and revision") << QStringList{"--branding=QUOM", "--revision=1234"}
                                           << "action=0 branding=QUOM revision=1234";
    QTest::newRow("letter case counts") << QStringList{"--Reset", "--SKIPINSTALLER"} << "action=0";
    QTest::newRow("a path with no option") << QStringList{program, "/home/u/My Files/report.txt"} << "action=0";
}

void CommandLineParserTest::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    CommandLineParser parser;
    parser.parse(arguments);
    QCOMPARE(describe(parser), expected);
    // What the program reads before it has an application object.
    QCOMPARE(CommandLineParser::actionIn(arguments), parser.getAction());
}

void CommandLineParserTest::aSecondParseAddsToTheFirst()
{
    CommandLineParser parser;
    parser.parse({"--profile=Work", "--no-auto-update"});
    parser.parse({"--reset"});
    QCOMPARE(describe(parser), QString("action=3 useProfile profile=Work noAutoUpdate"));
}

void CommandLineParserTest::loginPolicyOperations()
{
    CommandLineParser parser;
    CommandLineParser::LoginPolicy* kept = parser.getLoginPolicy();
    parser.parse({"--profile=Work", "--force-backup"});
    QCOMPARE(&parser.resetLoginPolicy(), &parser);
    QCOMPARE(parser.getLoginPolicy(), kept);
    QVERIFY(!kept->useProfile);
    QVERIFY(!kept->forceBackup);
    QCOMPARE(kept->profile, QString("Work"));
    QCOMPARE(&parser.overrideForceBackupPolicy(), &parser);
    QVERIFY(kept->forceBackup);
}

void CommandLineParserTest::dataPathSetsTheInstallFolder_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("datapath") << "--datapath=";
    QTest::newRow("data-path") << "--data-path=";
}

void CommandLineParserTest::dataPathSetsTheInstallFolder()
{
    QFETCH(QString, option);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString canonical = QDir(folder.path()).canonicalPath();

    CommandLineParser parser;
    parser.parse({option + "\"" + folder.path() + "\""});
    QCOMPARE(*parser.getDatapath(), folder.path());
    QVERIFY(parser.isSkipInstaller());
    QCOMPARE(InstallPathSingleton::getInstallPath(), canonical);

    // Without a value the current folder becomes the install folder.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    CommandLineParser bare;
    bare.parse({option.chopped(1)});
    const QString installed = InstallPathSingleton::getInstallPath();
    QDir::setCurrent(before);
    QCOMPARE(installed, canonical);
    QVERIFY(bare.isSkipInstaller());
}

void CommandLineParserTest::passwordsLeaveTheProcessCommandLine()
{
    QProcess child;
    child.setProcessEnvironment(qx::test::childEnvironment("CommandLineChild"));
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--profile=Work", "--pwd=secret", "--newpwd=\"n3wsecret\"", "--reset"});
    QVERIFY(child.waitForStarted(10000));
    while (!child.canReadLine() && child.state() == QProcess::Running)
        QVERIFY2(child.waitForReadyRead(30000), "the child said nothing");
    const QString said = QString::fromLocal8Bit(child.readLine()).trimmed();

    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(child.processId()));
    QVERIFY(cmdline.open(QIODevice::ReadOnly));
    const QByteArray shown = cmdline.readAll();
    cmdline.close();
    child.write("\n");
    child.closeWriteChannel();
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);

    QVERIFY2(said.startsWith("kept "), qPrintable(said));
    QVERIFY2(!said.contains("secret"), qPrintable(said));
    QVERIFY(said.contains("|--pwd|"));
    QVERIFY(said.contains("--profile=Work"));
    QVERIFY(!shown.contains("secret"));
    QVERIFY(shown.contains(QByteArray("--profile=Work\0", 15)));
    QVERIFY(shown.contains(QByteArray("--pwd\0", 6)));
    QVERIFY(shown.contains("--reset"));
}

QX_TEST_CLASS(CommandLineParserTest)
#include "CommandLineParserTest.moc"
