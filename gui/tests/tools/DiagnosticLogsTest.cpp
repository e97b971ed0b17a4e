// The two optional logs in the user's private temporary folder: the edition's
// log that never creates its file, the benchmark log switched on by its
// variable, the line format at a given time, and files planted there by
// somebody else.
#include "support/QxTest.h"

#include "core/PrivateTempFolder.h"
#include "tools/BenchmarkLogs.h"
#include "tools/DiagnosticLog.h"
#include "tools/OstrikLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using qx::core::PrivateTempFolder;
using qx::tools::BenchmarkLogs;
using qx::tools::DiagnosticLog;
using qx::tools::OstrikLog;

namespace {

// Runs the two logs against real files in the private temporary folder and compares what reaches
// the disk byte for byte. Before each test, init() finds the folder, fixes the clock to the moment
// returned here and sets both switches to a known state. A test then plants a file or leaves the
// folder empty, logs through OstrikLog or BenchmarkLogs, and inspects the path afterwards.
// cleanup() puts the process-wide clock, switch and variable back and deletes the folder, so no
// test sees the files of another.
QDateTime fixedTime()
{
    return QDateTime(QDate(2011, 3, 5), QTime(14, 7, 9, 42));
}

// The marker keeps a file that cannot be opened apart from an empty one, which gives an empty
// array.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// An empty file of the user with the given permissions.
void makeFile(const QString& path, mode_t mode)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The mode is set after creation because the umask would trim it at open: under 022, a
    // requested 0666 would become 0644.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

} // namespace

class DiagnosticLogsTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test runs init() and cleanup() around each data row too, not just once per test function.
    void init();
    void cleanup();

    void aLineIsTimeTwoTabsAndTheMessage();
    void theEditionLogNeverCreatesItsFile();
    void theEditionLogAppendsOnceTheFileExists();
    void theEditionLogIsSilentWhileSwitchedOff();
    void theBenchmarkLogFollowsItsVariable_data();
    void theBenchmarkLogFollowsItsVariable();
    void plantedFilesAreNeverWritten_data();
    void plantedFilesAreNeverWritten();
    void aFolderTakenByAnotherUserIsReplacedByTheRule();

  private:
    QString m_folder;
};

void DiagnosticLogsTest::init()
{
    // Asked again each time, because cleanup() deletes the folder. Tests open files in it without
    // creating it, so they rely on it existing after this call.
    m_folder = PrivateTempFolder::path();
    QVERIFY(!m_folder.isEmpty());
    // A failed check in init() skips the test function, so nothing is logged outside the scratch
    // root.
    QVERIFY(m_folder.startsWith(qx::test::scratchRoot()));
    DiagnosticLog::setClock(&fixedTime);
    OstrikLog::enableLog(true);
    // A value inherited from the shell would otherwise decide the "unset" row.
    qunsetenv("ORBELI_BENCHMARK");
}

void DiagnosticLogsTest::cleanup()
{
    DiagnosticLog::setClock(nullptr);
    OstrikLog::enableLog(false);
    qunsetenv("ORBELI_BENCHMARK");
    QDir(m_folder).removeRecursively();
}

// Fields are padded to fixed widths: 7 minutes give 07 and 42 milliseconds give 042. In the last
// case the e after the accented letter is spelled \x65, since a plain e behind \xA9 would be read
// as one more hex digit.
void DiagnosticLogsTest::aLineIsTimeTwoTabsAndTheMessage()
{
    QCOMPARE(DiagnosticLog::line(fixedTime(), "Backup ended"), QByteArray("2011-03-05 14:07:09.042\t\tBackup ended\n"));
    // Midnight and one-digit fields keep their zeros; the clock is 24-hour.
    QCOMPARE(DiagnosticLog::line(QDateTime(QDate(999, 1, 2), QTime(0, 0, 0, 5)), "x"),
             QByteArray("0999-01-02 00:00:00.005\t\tx\n"));
    // The message goes out unchanged, in UTF-8, a line feed in it included.
    QCOMPARE(DiagnosticLog::line(fixedTime(), QString::fromUtf8("Sauvegarde terminée\nnext")),
             QByteArray("2011-03-05 14:07:09.042\t\tSauvegarde termin\xC3\xA9\x65\nnext\n"));
}

void DiagnosticLogsTest::theEditionLogNeverCreatesItsFile()
{
    OstrikLog::log("Backup started");
    QVERIFY(!QFileInfo::exists(m_folder + "/ostriklog.txt"));
    // Hidden entries are listed too, so a file created under some other name would also fail the
    // test.
    QCOMPARE(QDir(m_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void DiagnosticLogsTest::theEditionLogAppendsOnceTheFileExists()
{
    const QString path = m_folder + "/ostriklog.txt";
    makeFile(path, 0600);
    OstrikLog::log("Backup started");
    // The inner line feed starts no new entry: the second half goes out without a time of its own.
    OstrikLog::log("two\nlines");
    QCOMPARE(contentOf(path), QByteArray("2011-03-05 14:07:09.042\t\tBackup started\n"
                                         "2011-03-05 14:07:09.042\t\ttwo\nlines\n"));
}

void DiagnosticLogsTest::theEditionLogIsSilentWhileSwitchedOff()
{
    const QString path = m_folder + "/ostriklog.txt";
    makeFile(path, 0600);
    // The file exists by now, so only the switch can keep it empty.
    OstrikLog::enableLog(false);
    OstrikLog::log("Backup started");
    QCOMPARE(contentOf(path), QByteArray());
}

void DiagnosticLogsTest::theBenchmarkLogFollowsItsVariable_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("written");
    QTest::newRow("unset") << false << QByteArray() << false;
    QTest::newRow("empty") << true << QByteArray("") << false;
    QTest::newRow("true") << true << QByteArray("true") << false;
    QTest::newRow("01") << true << QByteArray("01") << false;
    // Only the exact text "1" switches the log on. "01" and "1 " would pass if the value were
    // parsed as a number or trimmed first.
    QTest::newRow("1 and a blank") << true << QByteArray("1 ") << false;
    QTest::newRow("1") << true << QByteArray("1") << true;
}

void DiagnosticLogsTest::theBenchmarkLogFollowsItsVariable()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, value);
    QFETCH(bool, written);
    if (set)
        qputenv("ORBELI_BENCHMARK", value);
    const QString path = m_folder + "/orbeliBenchmark.txt";
    // With an empty umask the mode found below is exactly the one asked for at creation. The old
    // mask returns before the first check, because a failing check leaves the function at once.
    const mode_t oldMask = ::umask(0);
    BenchmarkLogs::log("Backup lasted 3 s");
    // A second message shows that an existing file is appended to, not truncated.
    BenchmarkLogs::log("second");
    ::umask(oldMask);
    QCOMPARE(QFileInfo::exists(path), written);
    if (!written)
        return;
    // Created for the user alone, whatever the umask.
    struct stat st;
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    QCOMPARE(int(st.st_mode & 07777), 0600);
    QCOMPARE(contentOf(path), QByteArray("2011-03-05 14:07:09.042\t\tBackup lasted 3 s\n"
                                         "2011-03-05 14:07:09.042\t\tsecond\n"));
}

void DiagnosticLogsTest::plantedFilesAreNeverWritten_data()
{
    QTest::addColumn<QString>("plant");
    QTest::addColumn<bool>("benchmark");
    // Five kinds of planted entry for two logs make ten rows.
    for (const bool benchmark : {false, true}) {
        const char* log = benchmark ? "benchmark " : "edition ";
        QTest::newRow(QByteArray(log).append("link to a file")) << "link" << benchmark;
        QTest::newRow(QByteArray(log).append("dangling link")) << "dangling" << benchmark;
        QTest::newRow(QByteArray(log).append("writable by others")) << "open" << benchmark;
        QTest::newRow(QByteArray(log).append("folder")) << "folder" << benchmark;
        QTest::newRow(QByteArray(log).append("pipe")) << "fifo" << benchmark;
    }
}

void DiagnosticLogsTest::plantedFilesAreNeverWritten()
{
    QFETCH(QString, plant);
    QFETCH(bool, benchmark);
    // init() has switched the edition's log on, so with this both logs are ready to write and only
    // the planted entry can stop them.
    qputenv("ORBELI_BENCHMARK", "1");
    const QString path = m_folder + (benchmark ? "/orbeliBenchmark.txt" : "/ostriklog.txt");
    const QByteArray native = QFile::encodeName(path);
    // The target lies outside the private folder, where a link would lead.
    const QString target = qx::test::scratchRoot() + "/home/target.txt";
    // The dangling case needs the target to be absent.
    QFile::remove(target);
    if (plant == "link") {
        makeFile(target, 0600);
        QVERIFY(QFile::link(target, path));
    } else if (plant == "dangling") {
        QVERIFY(QFile::link(target, path));
    } else if (plant == "open") {
        makeFile(path, 0666);
    } else if (plant == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (plant == "fifo") {
        // Opening a pipe for writing blocks while nobody reads it, so a log that opened it plainly
        // would hang here.
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    }
    if (benchmark)
        BenchmarkLogs::log("secret");
    else
        OstrikLog::log("secret");

    struct stat st;
    // lstat() describes the entry itself; stat() would follow the link and hide it.
    QCOMPARE(::lstat(native.constData(), &st), 0);
    if (plant == "link" || plant == "dangling") {
        QVERIFY(S_ISLNK(st.st_mode));
        // Writing through the dangling link would have created the target, so there it must still
        // be unreadable.
        QCOMPARE(contentOf(target), plant == "link" ? QByteArray() : QByteArray("<unreadable>"));
        QCOMPARE(QFileInfo::exists(target), plant == "link");
    } else if (plant == "open") {
        QCOMPARE(int(st.st_size), 0);
    } else if (plant == "folder") {
        QVERIFY(S_ISDIR(st.st_mode));
    } else {
        QVERIFY(S_ISFIFO(st.st_mode));
    }
    // The target lies outside m_folder, where cleanup() does not reach.
    QFile::remove(target);
}

void DiagnosticLogsTest::aFolderTakenByAnotherUserIsReplacedByTheRule()
{
    // The session's run-time folder is closed to others; opened up, it no
    // longer qualifies and the rule falls to TMPDIR/qxBackup-<uid>.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QCOMPARE(::chmod(runtime.constData(), 0755), 0);
    const QString fallback = PrivateTempFolder::path();
    // Closed again before any check can leave the function, or later tests would get the fallback
    // folder.
    QCOMPARE(::chmod(runtime.constData(), 0700), 0);
    QCOMPARE(fallback, QString::fromLocal8Bit(qgetenv("TMPDIR")) + "/qxBackup-" + QString::number(::geteuid()));
    // With the mode restored the first choice returns, so the answer follows the folder's present
    // state.
    QCOMPARE(PrivateTempFolder::path(), QString::fromLocal8Bit(runtime) + "/qxBackup");
    QDir(fallback).removeRecursively();
}

QX_TEST_CLASS(DiagnosticLogsTest)
#include "DiagnosticLogsTest.moc"
