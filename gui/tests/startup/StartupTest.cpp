// The program's start-up and shut-down, each case a real run of the
// program built over the fake engine, in a bundle copied into a temporary
// "device" folder; the fake's call log and the program's report lines are
// read back.

#include "support/QxTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// One line of the fake engine's call log, as Device::finish splits it: the function's name and its
// arguments in call order, tabs and newlines inside them restored.
struct LoggedCall {
    QString name;
    QStringList args;
};

// What is left of one finished run. Device::finish fills it after the process has ended, so the
// tests only look things up here and never touch the process or the log themselves.
struct Run {
    // Stays -1 for a run that crashed or was killed, so a compare with 0 or 1 fails for it.
    int exitCode = -1;
    QList<LoggedCall> calls;
    // Holds only what finish() still found to read: lines a test took from the process while
    // waiting for "STARTED" or "SETUP" are not in here.
    QStringList report; // the program's standard output, line by line
    QString errors;     // its standard error

    // Keeps the log's order and its repeats, so that positions in this list can stand for "called
    // before" and "called after".
    QStringList names() const
    {
        QStringList list;
        for (const auto& call : calls)
            list << call.name;
        return list;
    }
    // Gives an empty list for a function never called. Calling first() on that is not allowed, so
    // check the count or the position before it, or use value(0).
    QList<LoggedCall> of(const QString& name) const
    {
        QList<LoggedCall> list;
        for (const auto& call : calls)
            if (call.name == name)
                list << call;
        return list;
    }
    // Finds the first report line "<key><tab>..." and returns what follows the tab: for "SPLASH"
    // and the line "SPLASH\t1", mid(7) gives "1". Words said without a tab, such as "STARTED", are
    // not found here and need report.contains(). A line that is not there and one with nothing
    // after the tab compare equal.
    QString line(const QString& key) const
    {
        for (const QString& l : report)
            if (l.startsWith(key + QLatin1Char('\t')))
                return l.mid(key.size() + 1);
        return QString();
    }
};

// A device folder with the program's bundle in it.
class Device {
  public:
    // Lays out "<temporary folder>/device/MorvaneBackup.app" and copies the given program into it.
    // QFile::copy takes the permissions along, so the copy can be executed.
    explicit Device(const QString& built = QStringLiteral(QX_FAKE_PROGRAM))
    {
        // The links in the temporary path are resolved, since the tests compare these strings
        // exactly with the paths the program hands to the engine.
        root = QDir(dir.path()).canonicalPath();
        device = root + QStringLiteral("/device");
        const QString macos = device + QStringLiteral("/MorvaneBackup.app/Contents/MacOS");
        QDir().mkpath(macos);
        QDir().mkpath(device + QStringLiteral("/MorvaneBackup.app/Contents/PlugIns"));
        program = macos + QStringLiteral("/MorvaneBackup");
        QFile::copy(built, program);
        // Beside the device folder, not in it, so the log adds nothing to what the program finds
        // on its drive.
        logFile = root + QStringLiteral("/calls.log");
    }

    // Starts a copy and returns without waiting. The caller owns the process and must hand it to
    // finish(), which deletes it. Copies started from one Device are all given the same log path.
    QProcess* start(const QStringList& arguments, const QMap<QString, QString>& settings, bool display = true)
    {
        auto* process = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QX_FAKE_ENGINE_LOG"), logFile);
        // The offscreen platform gives a run its windows without a screen; the other branch takes
        // away the variables that could lead Qt to a display, whatever the test itself was started
        // with.
        if (display) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            // A terminal without any display, as under "xvfb-run -a scripts/run".
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                environment.remove(QLatin1String(name));
        }
        // Put in last, so a case's own setting wins over the inherited environment and over the
        // values above, as LC_ALL does in installDrive.
        for (auto it = settings.begin(); it != settings.end(); ++it)
            environment.insert(it.key(), it.value());
        process->setProcessEnvironment(environment);
        process->start(program, arguments);
        return process;
    }

    // Waits for the end, bounded to 60 s, then gathers status, output and log into a Run and
    // deletes the process. The pointer must not be used afterwards.
    Run finish(QProcess* process)
    {
        Run run;
        // The wait also answers false for a process that has already ended. kill() then does
        // nothing, and the status read below is still the real one.
        if (!process->waitForFinished(60000)) {
            process->kill();
            process->waitForFinished(5000);
        }
        // exitCode() means something only after a normal exit, so a crash or the kill above is
        // turned into -1.
        run.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        run.report = QString::fromUtf8(process->readAllStandardOutput()).split(QLatin1Char('\n'));
        run.errors = QString::fromUtf8(process->readAllStandardError());
        delete process;
        // A log that cannot be opened leaves the list of calls empty; the cases that expect calls
        // then fail on their own compares.
        QFile file(logFile);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
                if (line.isEmpty())
                    continue;
                // The name comes first, the arguments after it. Empty fields are kept, so
                // "f\ta\t\tb" gives the three arguments "a", "" and "b" and later ones do not
                // shift.
                QStringList fields = line.split(QLatin1Char('\t'));
                LoggedCall call;
                call.name = fields.takeFirst();
                // The log writes a tab or newline inside an argument as a backslash and a letter.
                // This is undone only after the split; done earlier, such an argument would fall
                // apart into two.
                for (QString& f : fields)
                    f.replace(QLatin1String("\\t"), QLatin1String("\t")).replace(QLatin1String("\\n"), QLatin1String("\n"));
                call.args = fields;
                run.calls << call;
            }
        }
        return run;
    }

    // The blocking form, for runs that end by themselves. A test that has to act on a running copy
    // uses start() and finish() instead.
    Run run(const QStringList& arguments, const QMap<QString, QString>& settings, bool display = true)
    {
        return finish(start(arguments, settings, display));
    }

    // Builds an answer for QX_HOOK_DRIVES with a single drive. Without a path the drive is the
    // device folder, that is, the one the program runs from. The three-argument arg() replaces in
    // one pass, so a "%" in the path is not taken for a placeholder.
    QString drives(const QString& fileSystem, const QString& writable, const QString& path = QString()) const
    {
        return QStringLiteral("<drives><drive path=\"%1\" driveType=\"REMOVABLE\" fileSystem=\"%2\" isWritable=\"%3\" "
                              "isSystemDisk=\"false\" "
                              "vid=\"\" pid=\"\" serial=\"S1\" free=\"1\" /></drives>")
            .arg(path.isEmpty() ? device : path, fileSystem, writable);
    }

    // Removes the whole tree when the Device goes, the program's copy and the log included, so a
    // Device must outlive the processes started from it.
    QTemporaryDir dir;
    QString root;
    // The folder that holds the bundle. The tests expect to see this very string as the engine's
    // data path.
    QString device;
    QString program;
    QString logFile;
};

// The tags as "NAME=value" in the order they were set. APPALIAS is left out, so a compare of the
// whole list says nothing about it.
QStringList metaTags(const Run& run)
{
    QStringList tags;
    for (const auto& call : run.of(QStringLiteral("qxAPP_SetMetaTag")))
        if (call.args.value(0) != QLatin1String("APPALIAS"))
            tags << call.args.value(0) + QLatin1Char('=') + call.args.value(1);
    return tags;
}

// The calls of a complete shutdown, in order: the backup engine is stopped and torn down before
// the application services. Serves tail() both as the filter and as the expected result.
const QStringList kQuitOrder = {QStringLiteral("qxBackup_Stop"), QStringLiteral("qxBackup_TearDown"),
                                QStringLiteral("qxAPP_TearDown")};

// Cuts nothing off, but keeps the wanted names with their order and repeats. Start, Stop,
// GetEvents and the two TearDown calls come out as kQuitOrder; a second Stop would make four
// entries and fail the compare. To look only at what follows a certain call, pass
// names.mid(position).
QStringList tail(const QStringList& names, const QStringList& wanted)
{
    QStringList seen;
    for (const QString& n : names)
        if (wanted.contains(n))
            seen << n;
    return seen;
}

} // namespace

// Each case makes its own Device, so no run sees another's files or log. The hook is steered
// through QX_HOOK_* variables, and the results come back through the call log and the report
// lines.
class StartupTest : public QObject {
    Q_OBJECT

  private slots:
    // The hook calls quit(false) as soon as the application engine has started, so this run covers
    // the start in full and an orderly end, but no login window.
    void normalStartAndQuit()
    {
        Device device;
        const Run run = device.run({}, {{QStringLiteral("QX_HOOK_QUIT"), QStringLiteral("started")},
                                        {QStringLiteral("QX_HOOK_DRIVES"), device.drives("ext4", "true")}});
        QCOMPARE(run.exitCode, 0);
        // The values of CUSTOMERNAME and PRODUCTLINE are taken from the run itself, at positions 0
        // and 4, so only their names and places are checked. The other tags must match exactly,
        // down to KEYNAME's single space.
        QCOMPARE(metaTags(run),
                 QStringList({QStringLiteral("CUSTOMERNAME=") + metaTags(run).value(0).section('=', 1),
                              QStringLiteral("DATASOURCE=Outlook"), QStringLiteral("KEYNAME= "),
                              QStringLiteral("MORVANE_CONTACT_LINK=https://support.morvane.example/contact/"),
                              QStringLiteral("PRODUCTLINE=") + metaTags(run).value(4).section('=', 1),
                              QStringLiteral("BRANDING=LOCKVANEBRELLON")}));
        const QStringList names = run.names();
        const int drives = names.indexOf(QStringLiteral("qxBackup_GetLocalDrives"));
        const int setup = names.indexOf(QStringLiteral("qxAPP_Setup"));
        const int callback = names.indexOf(QStringLiteral("qxAPP_SetEventCallBack"));
        const int start = names.indexOf(QStringLiteral("qxAPP_Start"));
        // These two checks also prove that the calls were made: one never made has position -1,
        // which cannot be greater than the position before it. The first() calls below rely on
        // this.
        QVERIFY(names.lastIndexOf(QStringLiteral("qxAPP_SetMetaTag")) < drives);
        QVERIFY(drives < setup && setup < callback && callback < start);
        const LoggedCall setupCall = run.of(QStringLiteral("qxAPP_Setup")).first();
        QCOMPARE(setupCall.args.value(0), device.device);
        QCOMPARE(setupCall.args.last(), QStringLiteral("LOCKVANEBRELLON"));
        const LoggedCall startCall = run.of(QStringLiteral("qxAPP_Start")).first();
        // "70" is the hook's translation of QX_PRODUCT_ID, so this also shows that the product id
        // went through the translation.
        QCOMPARE(startCall.args, QStringList({device.device, QStringLiteral("LOCKVANEBRELLON"),
                                              QStringLiteral("70"), QStringLiteral("1.1.19755")}));
        // Printed by a Qt post routine, which runs as the application object is destroyed: the run
        // got as far as that, and with the same version the engine was given.
        QCOMPARE(run.line(QStringLiteral("VERSION")), QStringLiteral("1.1.19755"));
        QVERIFY(run.report.contains(QStringLiteral("STARTED")));
        // Looked up at the moment the engine reports its start, while the splash still has to be
        // up; roadToTheLoginWindow checks that it is gone later.
        QCOMPARE(run.line(QStringLiteral("SPLASH")), QStringLiteral("1"));
        // Searched from qxAPP_Start on, so a shutdown call made too early would be left out and
        // break the compare.
        QCOMPARE(tail(names.mid(start), kQuitOrder), kQuitOrder);
        // The receiver of application events is taken off before the
        // application services go.
        const QList<LoggedCall> receivers = run.of(QStringLiteral("qxAPP_SetEventCallBack"));
        // One call sets the receiver and one takes it off; the null pointer of the second is
        // logged as "(null)".
        QCOMPARE(receivers.size(), 2);
        QCOMPARE(receivers.last().args.value(0), QStringLiteral("(null)"));
        QVERIFY(names.lastIndexOf(QStringLiteral("qxAPP_SetEventCallBack")) <
                names.indexOf(QStringLiteral("qxAPP_TearDown")));
    }

    // The hook calls quit(true) here. The backup engine is then not stopped, but both parts are
    // still torn down, in the usual order.
    void deviceGoneSkipsStop()
    {
        Device device;
        const Run run = device.run({}, {{QStringLiteral("QX_HOOK_QUIT"), QStringLiteral("gone")}});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(tail(run.names(), kQuitOrder),
                 QStringList({QStringLiteral("qxBackup_TearDown"), QStringLiteral("qxAPP_TearDown")}));
    }

    void stopActionsStartNothing_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("stop") << QStringLiteral("--stop");
        QTest::newRow("quickstop") << QStringLiteral("--quickstop");
    }
    // Without a display and with no copy running: nothing starts, the
    // answer is 1 and says so.
    void stopActionsStartNothing()
    {
        // QX_HOOK_QUIT is set although nothing should start: if a copy did start its engine, it
        // would quit at once and fail on the checks below instead of running into the 60 s bound.
        QFETCH(QString, argument);
        Device device;
        const Run run =
            device.run({argument}, {{QStringLiteral("QX_HOOK_QUIT"), QStringLiteral("started")}}, false);
        // With a copy to stop, the same command answers 0, see endsARunningCopy.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(QLatin1String("QT_BACKUP_STOP_NO_RUNNING_COPY")), qPrintable(run.errors));
        QVERIFY(metaTags(run).isEmpty());
        // Before any other engine call, the trace is kept off.
        QCOMPARE(run.names().value(0), QStringLiteral("qxAPP_KeepTraceOff"));
        QCOMPARE(run.of(QStringLiteral("qxAPP_KeepTraceOff")).size(), 1);
        QVERIFY(run.of(QStringLiteral("qxAPP_Setup")).isEmpty());
        QVERIFY(run.of(QStringLiteral("qxAPP_Start")).isEmpty());
        QCOMPARE(run.line(QStringLiteral("VERSION")), QString());
    }

    // Refused is only the combination of NTFS, in upper or lower case, no write access, and the
    // drive being the one the program runs from. Each accepted row changes at least one of the
    // three.
    void installDrive_data()
    {
        QTest::addColumn<QString>("fileSystem");
        QTest::addColumn<QString>("writable");
        QTest::addColumn<bool>("sibling");
        QTest::addColumn<bool>("refused");
        QTest::newRow("NTFS read-only") << "NTFS" << "false" << false << true;
        QTest::newRow("ntfs read-only") << "ntfs" << "false" << false << true;
        QTest::newRow("ntfs writable") << "ntfs" << "true" << false << false;
        QTest::newRow("ntfs sibling") << "ntfs" << "false" << true << false;
        QTest::newRow("ext4") << "ext4" << "true" << false << false;
    }
    void installDrive()
    {
        QFETCH(QString, fileSystem);
        QFETCH(QString, writable);
        QFETCH(bool, sibling);
        QFETCH(bool, refused);
        Device device;
        QString path;
        if (sibling) {
            // The ntfs drive "<root>/dev" beside the install drive "<root>/device".
            path = device.root + QStringLiteral("/dev");
            QDir().mkpath(path);
            // Makes sure the row tests what it is meant to: "<root>/device" begins with
            // "<root>/dev" though neither folder holds the other, so a plain prefix compare would
            // refuse this start.
            QVERIFY(device.device.startsWith(path));
        }
        // The French locale is there for the refused rows, which check that the language was set
        // to "FR" for the message.
        const Run run = device.run({}, {{QStringLiteral("QX_HOOK_QUIT"), QStringLiteral("started")},
                                        {QStringLiteral("LC_ALL"), QStringLiteral("fr_FR.UTF-8")},
                                        {QStringLiteral("QX_HOOK_DRIVES"), device.drives(fileSystem, writable, path)}});
        // An accepted drive must lead to one setup and no message box.
        if (!refused) {
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(run.of(QStringLiteral("qxAPP_Setup")).size(), 1);
            QCOMPARE(run.line(QStringLiteral("BOX")), QString());
            return;
        }
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.of(QStringLiteral("qxAPP_Setup")).isEmpty());
        // In a normal start the language is set after qxAPP_Start. A refused start never gets
        // there, so it has to set the language itself, once, for its message to be translated.
        QCOMPARE(run.of(QStringLiteral("qxAPP_SetLanguage")).size(), 1);
        QCOMPARE(run.of(QStringLiteral("qxAPP_SetLanguage")).first().args, QStringList({QStringLiteral("FR")}));
        // line() has already taken off "BOX", which leaves title, icon, text and number of buttons
        // at 0 to 3.
        const QStringList box = run.line(QStringLiteral("BOX")).split(QLatin1Char('\t'));
        QCOMPARE(box.size(), 4);
        QVERIFY(!box.at(0).isEmpty());
        QCOMPARE(box.at(1), QStringLiteral("critical"));
        // The fake translates a key to "T(key)", so this proves both which message was chosen and
        // that it was translated.
        QCOMPARE(box.at(2), QStringLiteral("T(QT_BACKUP_BCKP_STARTUP_MAC_ON_NTFS)"));
        QCOMPARE(box.at(3), QStringLiteral("1"));
        QCOMPARE(run.report.filter(QStringLiteral("BOX\t")).size(), 1);
    }

    // The engine answers the setup with started="false". The program must end with status 1 before
    // it sets an event receiver or starts the engine.
    void setupRefused()
    {
        Device device;
        const Run run = device.run({}, {{QStringLiteral("QX_HOOK_QUIT"), QStringLiteral("started")},
                                        {QStringLiteral("QX_HOOK_SETUP"),
                                         QStringLiteral("<engineapp><status started=\"false\" /></engineapp>")}});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.of(QStringLiteral("qxAPP_SetEventCallBack")).isEmpty());
        QVERIFY(run.of(QStringLiteral("qxAPP_Start")).isEmpty());
        // No controller: no style sheet was set, no splash reported.
        QCOMPARE(run.line(QStringLiteral("SPLASH")), QString());
    }

    // The hook calls quit(false) inside qxAPP_Start and fires no "engine_started". The status is
    // then 1, not the 0 of a quit after the start, yet the shutdown is complete and in order.
    void quitBeforeTheLoop()
    {
        Device device;
        const Run run = device.run({}, {{QStringLiteral("QX_HOOK_QUIT"), QStringLiteral("before")}});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(tail(run.names(), kQuitOrder), kQuitOrder);
        QVERIFY(!run.report.contains(QStringLiteral("STARTED")));
    }

    // The stored value reads "use|auto|host|port|user|password". The engine and Qt are checked
    // apart because they follow different rules: the engine is told only when "use" is set, and
    // Qt's proxy never carries a user or password in these rows.
    void proxy_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("detected");
        QTest::addColumn<QString>("engine"); // qxAPP_SetProxySetting's arguments, or empty when not called
        QTest::addColumn<QString>("qt");     // Qt's proxy: type, host, port, user, password
        const QString detected = QStringLiteral(
            "<proxy><host>auto.example</host><port>3128</port><user>au</user><password>ap</password></proxy>");
        // A detection that found nothing.
        const QString none = QStringLiteral("<proxies />");
        QTest::newRow("off") << "0|0|h.example|8080|u|p" << none << QString() << "other||0||";
        // The engine receives "u" and "secret", while Qt gets only host and port.
        QTest::newRow("stored") << "1|0|h.example|8080|u|secret" << none << "false|h.example|8080|u|secret"
                                << "http|h.example|8080||";
        // With "use" off and "auto" on, the detected proxy still becomes Qt's, but the engine is
        // not told.
        QTest::newRow("auto, not used") << "0|1||0||" << detected << QString() << "http|auto.example|3128||";
        // The stored host is no fallback for a detection that finds nothing: the engine is called
        // with an empty host and port 0, and Qt gets no HTTP proxy.
        QTest::newRow("auto and used, none found") << "1|1|h.example|8080|u|p" << none << "false||0||"
                                                   << "other||0||";
        // With both on, the detected proxy wins over the stored h.example, its user and password
        // included.
        QTest::newRow("auto and used") << "1|1|h.example|8080|u|p" << detected << "false|auto.example|3128|au|ap"
                                       << "http|auto.example|3128||";
    }
    void proxy()
    {
        QFETCH(QString, stored);
        QFETCH(QString, detected);
        QFETCH(QString, engine);
        QFETCH(QString, qt);
        Device device;
        const Run run = device.run({}, {{QStringLiteral("QX_HOOK_QUIT"), QStringLiteral("started")},
                                        {QStringLiteral("QX_HOOK_PROXY"), stored},
                                        {QStringLiteral("QX_HOOK_DETECTED"), detected}});
        QCOMPARE(run.exitCode, 0);
        const QList<LoggedCall> set = run.of(QStringLiteral("qxAPP_SetProxySetting"));
        // Not being called and being called with empty values are different results: an empty
        // column demands no call, "false||0||" demands one.
        if (engine.isEmpty()) {
            QVERIFY(set.isEmpty());
        } else {
            QCOMPARE(set.size(), 1);
            QCOMPARE(set.first().args.join(QLatin1Char('|')), engine);
        }
        QCOMPARE(run.line(QStringLiteral("QTPROXY")).replace(QLatin1Char('\t'), QLatin1Char('|')), qt);
    }

    // The limit lies at or above 120 and below 144: 120 still gets the normal font.
    void smallFontAboveTheThreshold_data()
    {
        QTest::addColumn<QString>("dpi");
        QTest::addColumn<QString>("smallFont");
        QTest::newRow("96") << "96" << "0";
        QTest::newRow("120") << "120" << "0";
        QTest::newRow("144") << "144" << "1";
    }
    void smallFontAboveTheThreshold()
    {
        QFETCH(QString, dpi);
        QFETCH(QString, smallFont);
        Device device;
        const Run run = device.run({}, {{QStringLiteral("QX_HOOK_QUIT"), QStringLiteral("started")},
                                        {QStringLiteral("QX_HOOK_DPI"), dpi}});
        QCOMPARE(run.exitCode, 0);
        // The hook answers 1 when the application's style sheet ends with the small font sheet.
        QCOMPARE(run.line(QStringLiteral("SMALLFONT")), smallFont);
    }

    void desktopEditionSetsUpInTheBundlesFolder()
    {
        // The desktop application keeps its install folder under the
        // user's data folder; the engine's data path is still the folder
        // that holds the bundle.
        Device device(QStringLiteral(QX_FAKE_DESKTOP_PROGRAM));
        const Run run = device.run(
            {}, {{QStringLiteral("QX_HOOK_QUIT"), QStringLiteral("started")},
                 {QStringLiteral("QX_HOOK_APPINFO"), QStringLiteral("<appInfo branding=\"MORVANEONLINE\" alias=\"DESKTOP\" />")}});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(metaTags(run).contains(QStringLiteral("BRANDING=MORVANEONLINE")));
        const QString installFolder =
            QDir(QDir::homePath()).canonicalPath() + QStringLiteral("/Library/Application Support/MorvaneBackup/MorvaneDesktop");
        // The two calls get different folders in this edition: setup the one that holds the
        // bundle, start the install folder. In normalStartAndQuit both get the device folder.
        QCOMPARE(run.of(QStringLiteral("qxAPP_Setup")).value(0).args.value(0), device.device);
        QCOMPARE(run.of(QStringLiteral("qxAPP_Start")).value(0).args.value(0), installFolder);
        // The program has to create this folder. It lies under the user's home, outside the
        // Device's temporary tree.
        QVERIFY(QFileInfo(installFolder).isDir());
        QCOMPARE(tail(run.names(), kQuitOrder), kQuitOrder);
    }

    // The vault edition's road: application engine started, language, tray,
    // update check, one backup engine set up for two provider
    // announcements, its start, the splash closed and the login window
    // shown; closing it quits in order.
    void roadToTheLoginWindow()
    {
        Device device;
        const Run run = device.run({}, {{QStringLiteral("QX_HOOK_QUIT"), QStringLiteral("login")}});
        QCOMPARE(run.exitCode, 0);
        // Tray shown, splash hidden, both read at the moment the login window is first seen.
        QCOMPARE(run.line(QStringLiteral("LOGIN")), QStringLiteral("1\t0"));
        const QStringList names = run.names();
        const QStringList road = {QStringLiteral("qxAPP_Start"), QStringLiteral("qxAPP_SetLanguage"),
                                  QStringLiteral("qxAPP_CheckForUpdate"), QStringLiteral("qxBackup_Setup"),
                                  QStringLiteral("qxBackup_Start"), QStringLiteral("qxBackup_GetEvents")};
        // Starting at -1 makes one check do for both presence and order: a step never called has
        // position -1, which is not above it, and each later step must come after the one before.
        int last = -1;
        for (const QString& step : road) {
            const int at = names.indexOf(step);
            QVERIFY2(at > last, qPrintable(step));
            last = at;
        }
        const QList<LoggedCall> check = run.of(QStringLiteral("qxAPP_CheckForUpdate"));
        QCOMPARE(check.size(), 1);
        QCOMPARE(check.first().args.size(), 10);
        QCOMPARE(check.first().args.value(0), QStringLiteral("70"));
        QCOMPARE(check.first().args.value(1), QStringLiteral("1.1.19755"));
        // The last two of the ten arguments, at positions 8 and 9.
        QCOMPARE(check.first().args.mid(8), QStringList({QStringLiteral("FIRSTINSTALL"), QStringLiteral("false")}));
        // The hook announces provider "2" twice during the update check; the second announcement
        // must not set up another backup engine.
        QCOMPARE(run.of(QStringLiteral("qxBackup_Setup")).size(), 1);
        QCOMPARE(run.of(QStringLiteral("qxBackup_Setup")).first().args, QStringList({QStringLiteral("2")}));
        QCOMPARE(run.of(QStringLiteral("qxBackup_Start")).size(), 1);
        QCOMPARE(tail(names.mid(names.indexOf(QStringLiteral("qxBackup_Start"))), kQuitOrder), kQuitOrder);
        QCOMPARE(run.report.filter(QStringLiteral("BOX\t")), QStringList());
    }

    // The first window's close control, clicked as a user clicks it, ends
    // the run as the frame's close does: in order, with status 0. Run from
    // a folder that is no drive's root, with no drive plugged, the window
    // shows the install page and its "No Drive detected", which nothing
    // else leaves.
    void theFirstWindowsCloseControlEndsTheRun()
    {
        Device device;
        // With "closecontrol" the hook clicks the page's own close control instead of closing the
        // window's frame.
        const Run run = device.run({}, {{QStringLiteral("QX_HOOK_QUIT"), QStringLiteral("closecontrol")}});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.line(QStringLiteral("CLOSECONTROL")), QStringLiteral("install"));
        QCOMPARE(run.report.filter(QStringLiteral("BOX\t")), QStringList());
        QCOMPARE(tail(run.names(), kQuitOrder), kQuitOrder);
    }

    void commandLineActions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("box");      // the one message box's text, or empty for none
        QTest::addColumn<int>("changes");      // qxBackup_ChangeCurrentProfilePassword calls
        const QStringList change = {QStringLiteral("--changepassword"), QStringLiteral("--profile=vault"),
                                    QStringLiteral("--oldpwd=old1"), QStringLiteral("--newpwd=new1")};
        // Leaves QX_HOOK_CHANGE empty, so the hook scripts no password change for it.
        QTest::newRow("--reset") << QStringList({QStringLiteral("--reset"), QStringLiteral("--profile=vault")})
                                 << QString() << QString() << 0;
        // Refused and wrong password differ on the engine's side, an error answer against a
        // "wrong_password" event, but show the user the same text, and neither may reach the
        // change itself.
        QTest::newRow("change, refused") << change << "refused" << "T(QT_BACKUP_BCKP_PROFILE_LOGIN_PASSWORD_ERROR)"
                                         << 0;
        QTest::newRow("change, wrong password")
            << change << "wrong" << "T(QT_BACKUP_BCKP_PROFILE_LOGIN_PASSWORD_ERROR)" << 0;
        // Here the profile opens and only storing the new password fails, hence one call and the
        // general error text.
        QTest::newRow("change, failed") << change << "failed" << "T(QT_SYNC_GENERIC_ERROR)" << 1;
        QTest::newRow("change, done") << change << "done" << QString() << 1;
    }
    // Each quits in order by itself, the tray never shown, no login window.
    void commandLineActions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, change);
        QFETCH(QString, box);
        QFETCH(int, changes);
        Device device;
        // "login" makes the hook report and close a login window should one appear, so that
        // mistake shows up as a LOGIN line and not as a run that hangs.
        const Run run = device.run(arguments, {{QStringLiteral("QX_HOOK_QUIT"), QStringLiteral("login")},
                                               {QStringLiteral("QX_HOOK_CHANGE"), change}});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.line(QStringLiteral("LOGIN")), QString());
        const QStringList boxes = run.report.filter(QStringLiteral("BOX\t"));
        if (box.isEmpty()) {
            QCOMPARE(boxes, QStringList());
        } else {
            QCOMPARE(boxes.size(), 1);
            // Counted on the whole line, with "BOX" as field 0, so the text is field 3 here but
            // at(2) in installDrive.
            QCOMPARE(boxes.first().section(QLatin1Char('\t'), 3, 3), box);
        }
        const QStringList names = run.names();
        QCOMPARE(run.of(QStringLiteral("qxBackup_ChangeCurrentProfilePassword")).size(), changes);
        // The new password must be stored while the backup engine still runs.
        if (changes > 0)
            QVERIFY(names.indexOf(QStringLiteral("qxBackup_ChangeCurrentProfilePassword")) <
                    names.indexOf(QStringLiteral("qxBackup_Stop")));
        // --reset quits before the backup engine starts.
        QCOMPARE(run.of(QStringLiteral("qxBackup_Start")).size(), arguments.contains(QStringLiteral("--reset")) ? 0 : 1);
        QCOMPARE(tail(names, kQuitOrder), kQuitOrder);
        QCOMPARE(run.of(QStringLiteral("qxAPP_TearDown")).size(), 1);
    }

    // --moveto: the application engine starts and nothing of the road
    // follows (no language, no update check, no backup engine) until the
    // copy is stopped.
    void moveToStopsAfterTheApplicationStart()
    {
        Device device;
        QProcess* process = device.start({QStringLiteral("--moveto")}, {{QStringLiteral("QX_HOOK_QUIT"), QStringLiteral("wait")}});
        QByteArray seen;
        // The output is added up across the tries, because "STARTED" may arrive in pieces. What is
        // read here no longer reaches the Run.
        QTRY_VERIFY_WITH_TIMEOUT((seen += process->readAllStandardOutput()).contains("STARTED"), 30000);
        // The queued start-up slot has had its turn once the copy answers a
        // stop request.
        ::kill(pid_t(process->processId()), SIGTERM);
        const Run run = device.finish(process);
        // A process simply killed by SIGTERM would count as crashed and give -1, so 0 shows that
        // the program handled the signal and quit by itself.
        QCOMPARE(run.exitCode, 0);
        for (const char* none : {"qxAPP_SetLanguage", "qxAPP_CheckForUpdate", "qxBackup_Setup"})
            QVERIFY2(run.of(QLatin1String(none)).isEmpty(), none);
    }

    // The line must be there and say 0: the manager got as far as the engine's start with its
    // controller, only without a splash.
    void managerShowsNoSplash()
    {
        Device device;
        const Run run = device.run(
            {}, {{QStringLiteral("QX_HOOK_QUIT"), QStringLiteral("started")},
                 {QStringLiteral("QX_HOOK_APPINFO"), QStringLiteral("<appInfo branding=\"LOCKVANEBRELLON\" alias=\"MANAGER\" />")}});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.line(QStringLiteral("SPLASH")), QStringLiteral("0"));
    }
};

// A running copy is ended in order by a second one started with --stop, or
// by SIGTERM.
class StopTest : public QObject {
    Q_OBJECT

  private slots:
    void endsARunningCopy_data()
    {
        QTest::addColumn<bool>("bySignal");
        QTest::newRow("--stop") << false;
        QTest::newRow("SIGTERM") << true;
    }
    // With "wait" the hook never quits the copy, so a clean end can come only from the stop or the
    // signal. If neither works, finish() kills the copy after 60 s and the status is -1.
    void endsARunningCopy()
    {
        QFETCH(bool, bySignal);
        Device device;
        QProcess* first = device.start({}, {{QStringLiteral("QX_HOOK_QUIT"), QStringLiteral("wait")}});
        QByteArray seen;
        // Waits until the copy is fully started; a stop that arrives earlier is the case of
        // reachesACopyStillStarting.
        QTRY_VERIFY_WITH_TIMEOUT((seen += first->readAllStandardOutput()).contains("STARTED"), 30000);
        if (bySignal) {
            ::kill(pid_t(first->processId()), SIGTERM);
        } else {
            // From a terminal without a display.
            const Run second = device.run({QStringLiteral("--stop")}, {}, false);
            // Status 0 says a running copy was reached; with none the command answers 1, see
            // stopActionsStartNothing.
            QCOMPARE(second.exitCode, 0);
        }
        const Run run = device.finish(first);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(tail(run.names(), kQuitOrder), kQuitOrder);
    }

    // A --stop typed while the running copy is still setting up its
    // application services (held there until the stop's connection waits)
    // reaches it: the copy answers once its first event loop runs, and quits.
    void reachesACopyStillStarting()
    {
        // The hold inside qxAPP_Setup ends when the second copy's connection waits on the stop
        // socket, so the blocking run below is what releases the first copy. Without a connection
        // the hold gives up after 30 s.
        Device device;
        QProcess* first = device.start({}, {{QStringLiteral("QX_HOOK_QUIT"), QStringLiteral("wait")},
                                            {QStringLiteral("QX_HOOK_HOLD"), QStringLiteral("1")}});
        QByteArray seen;
        // "SETUP" is said from inside the held call, so from here on the first copy is certain to
        // be in the middle of its start.
        QTRY_VERIFY_WITH_TIMEOUT((seen += first->readAllStandardOutput()).contains("SETUP"), 30000);
        const Run second = device.run({QStringLiteral("--stop")}, {}, false);
        const Run run = device.finish(first);
        QVERIFY2(second.exitCode == 0, qPrintable(second.errors));
        // Ended by the request (not killed at the bound), the services torn down.
        QVERIFY(run.exitCode == 0 || run.exitCode == 1);
        // Status 1 is accepted above, but the shutdown must be complete either way, as in
        // quitBeforeTheLoop.
        QCOMPARE(tail(run.names(), kQuitOrder), kQuitOrder);
    }
};

// Both classes use Q_OBJECT in a source file, not a header, so the moc file has to be included
// below them.
QX_TEST_CLASS(StartupTest)
QX_TEST_CLASS(StopTest)

#include "StartupTest.moc"
