// ctest-label: engine
// Backups and restores started from the program over the real libqxBackup,
// in this run's fresh HOME: a backup of 50 files in 3 folders to its end, a
// folder restored into a temporary folder, and, in a private mount
// namespace, a restore into a read-only tmpfs and a backup onto a full
// 1 MiB tmpfs device. The profile is made and its sources set through the
// exports, as the profile requests will.
#include "engine/EngineRun.h"
#include "engine/EngineTestSupport.h"
#include "engine/OverEngine.h"
#include "support/QxTest.h"

#include "model/ModelLazyFactory.h"
#include "model/SyncLogModel.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

using qx::model::ModelLazyFactory;

namespace {

using qx::test::EngineRun;
using qx::test::filesBelow;
using qx::test::logLines;
using qx::test::readFile;
using qx::test::writeFile;

// A source folder of 50 files in 3 folders below the root: Letters (20),
// Photos (20), Music (10), each file 1 KiB of its own bytes, of a kind a
// new profile backs up (text).
QStringList makeSource(const QString& root, int size = 1024)
{
    QStringList files;
    const struct {
        const char* folder;
        int count;
    } folders[] = {{"Letters", 20}, {"Photos", 20}, {"Music", 10}};
    for (const auto& folder : folders) {
        for (int i = 0; i < folder.count; ++i) {
            const QString path = QString("%1/%2/file%3.txt").arg(root, folder.folder).arg(i);
            writeFile(path, QByteArray(size, char('a' + i % 26)));
            files << path;
        }
    }
    return files;
}

int fail(const QString& what)
{
    std::printf("%s\n", qPrintable(what));
    return 1;
}

// Below a private /mnt: the backup of a small folder, then its restore into
// a read-only tmpfs.
int readOnlyRestoreChild(int, char**)
{
    if (::mount("none", "/mnt", "tmpfs", 0, "size=1m,mode=0755") != 0 || ::mkdir("/mnt/RO", 0755) != 0 ||
        ::mount("none", "/mnt/RO", "tmpfs", MS_RDONLY, "size=1m,mode=0755") != 0) {
        std::printf("cannot mount a tmpfs: %s\n", std::strerror(errno));
        return qx::test::kNoMounts;
    }
    QTemporaryDir root(QDir::homePath() + "/readonly-XXXXXX");
    const QString base = QDir(root.path()).canonicalPath();
    const QString source = base + "/source";
    const QStringList files = {source + "/Letters/a.txt", source + "/Letters/b.txt", source + "/Letters/c.txt"};
    for (const QString& file : files)
        writeFile(file, "letter");
    QDir().mkpath(base + "/device");
    EngineRun run;
    QString problem = run.start(base + "/device", source);
    if (problem.isEmpty())
        problem = run.backUp();
    if (problem.isEmpty())
        problem = run.restore(source + "/Letters", "/mnt/RO");
    if (!problem.isEmpty())
        return fail(problem);
    if (run.requestsOf(53) != QStringList({"error|ERROR_ANY"}))
        return fail("restore reported " + run.requestsOf(53).join(','));
    // Each file: a red line (not found); the folder: the engine's
    // "exception" with its code 30, for the event log only.
    QStringList red;
    for (const QString& line : logLines())
        if (line.endsWith("|770"))
            red << line.section('|', 0, 0);
    red.sort();
    const QStringList expected = {"/mnt/RO/Letters/a.txt", "/mnt/RO/Letters/b.txt", "/mnt/RO/Letters/c.txt"};
    if (red != expected)
        return fail("red lines: " + red.join(','));
    if (run.statuses(qx::core::REQ_FS_EVENT).contains("NOT_COPIED"))
        return fail("NOT_COPIED");
    bool readOnly = false;
    for (const auto& event : qx::test::dispatchedEvents())
        readOnly |= event.first == qx::core::REQ_UNKNOWN && event.second.attribute("type") == "exception" &&
                    event.second.firstChildElement("exception").attribute("code") == "30";
    if (!readOnly)
        return fail("no exception of code 30");
    if (!filesBelow("/mnt/RO").isEmpty())
        return fail("something was written");
    std::printf("ok\n");
    return 0;
}
QX_TEST_CHILD(ReadOnlyRestoreChild, readOnlyRestoreChild)

// Below a private /mnt: a backup onto a 1 MiB tmpfs device, twice.
int fullDeviceChild(int, char**)
{
    if (::mount("none", "/mnt", "tmpfs", 0, "size=1m,mode=0755") != 0 || ::mkdir("/mnt/KEY", 0755) != 0 ||
        ::mount("none", "/mnt/KEY", "tmpfs", 0, "size=1m,mode=0755") != 0) {
        std::printf("cannot mount a tmpfs: %s\n", std::strerror(errno));
        return qx::test::kNoMounts;
    }
    QTemporaryDir root(QDir::homePath() + "/full-XXXXXX");
    const QString source = QDir(root.path()).canonicalPath() + "/source";
    for (int i = 0; i < 8; ++i)
        writeFile(QString("%1/Photos/photo%2.jpg").arg(source).arg(i), QByteArray(256 * 1024, char('a' + i)));
    EngineRun run;
    QString problem = run.start("/mnt/KEY", source);
    if (problem.isEmpty())
        problem = run.backUp();
    if (!problem.isEmpty())
        return fail(problem);
    const int full = run.statuses(qx::core::REQ_SYNC_ITEM).count("ERROR_DISK_FULL");
    if (full == 0)
        return fail("the device did not fill: " + run.statuses(qx::core::REQ_SYNC_ITEM).join(','));
    if (run.diskFull != 1)
        return fail(QString("disk full announced %1 times").arg(run.diskFull));
    // The count text is the number of full-disk items of this run.
    if (run.ended.last().section('|', 2) != QString::number(full) ||
        !(run.ended.last().section('|', 1, 1).toInt() & 1))
        return fail(QString("end %1 after %2 full-disk items").arg(run.ended.last()).arg(full));
    int redLines = 0;
    for (const QString& line : logLines())
        redLines += line.endsWith("|769") ? 1 : 0;
    if (redLines != full)
        return fail(QString("%1 red lines for %2 full-disk items").arg(redLines).arg(full));

    // The progress window clears the flag after a run; the next run counts
    // its own items only.
    ModelLazyFactory::getSyncLogModel()->setError(false);
    qx::test::dispatchedEvents().clear();
    problem = run.backUp();
    if (!problem.isEmpty())
        return fail("second run: " + problem);
    const int fullAgain = run.statuses(qx::core::REQ_SYNC_ITEM).count("ERROR_DISK_FULL");
    if (fullAgain > 0 && run.diskFull != 2)
        return fail(QString("second run: disk full announced %1 times in all").arg(run.diskFull));
    const QString countAgain = run.ended.last().section('|', 2);
    if (fullAgain > 0 ? countAgain != QString::number(fullAgain) : !countAgain.isEmpty())
        return fail(QString("second run: end %1 after %2 full-disk items").arg(run.ended.last()).arg(fullAgain));
    std::printf("ok\n");
    return 0;
}
QX_TEST_CHILD(FullDeviceChild, fullDeviceChild)

} // namespace

class BackupRunOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void backupToItsEnd();
    void folderRestoredIntoATemporaryFolder();
    void restoreIntoAReadOnlyDevice();
    void backupOntoAFullDevice();

};

void BackupRunOverEngineTest::backupToItsEnd()
{
    QTemporaryDir root(QDir::homePath() + "/backup-XXXXXX");
    const QString base = QDir(root.path()).canonicalPath();
    const QStringList files = makeSource(base + "/source");
    QVERIFY(QDir().mkpath(base + "/device"));
    EngineRun run;
    QString problem = run.start(base + "/device", base + "/source");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    problem = run.backUp();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    QCOMPARE(run.ended, QStringList({"COMPLETE|0|"}));
    // One green line per file and folder; the source's root, already there,
    // is a step without a line. The progress reaches the count announced.
    QStringList expected;
    for (const QString& file : files)
        expected << file + "|0";
    for (const char* folder : {"Letters", "Music", "Photos"})
        expected << base + "/source/" + folder + "|0";
    expected.sort();
    QStringList lines = logLines();
    lines.sort();
    QCOMPARE(lines, expected);
    // The count is every item of the source, its root included.
    QCOMPARE(run.maximum, 54);
    QCOMPARE(run.progress, run.maximum);
}

void BackupRunOverEngineTest::folderRestoredIntoATemporaryFolder()
{
    QTemporaryDir root(QDir::homePath() + "/restore-XXXXXX");
    const QString base = QDir(root.path()).canonicalPath();
    makeSource(base + "/source");
    QVERIFY(QDir().mkpath(base + "/device"));
    QVERIFY(QDir().mkpath(base + "/restored"));
    EngineRun run;
    QString problem = run.start(base + "/device", base + "/source");
    if (problem.isEmpty())
        problem = run.backUp();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    ModelLazyFactory::getSyncLogModel()->clear();

    problem = run.restore(base + "/source/Photos", base + "/restored");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(run.requestsOf(53), QStringList({"ok|0"}));
    QCOMPARE(run.ended.last(), QString("COMPLETE|0|"));
    const QStringList restored = filesBelow(base + "/restored");
    QCOMPARE(restored.size(), 20);
    for (const QString& file : restored)
        QCOMPARE(readFile(base + "/restored/" + file), readFile(base + "/source/" + file));
    // A line per file and one for the folder, all green.
    QCOMPARE(logLines().size(), 21);
    for (const QString& line : logLines())
        QVERIFY2(line.endsWith("|0") && line.startsWith(base + "/restored/Photos"), qPrintable(line));
    QCOMPARE(run.progress, run.maximum);
}

void BackupRunOverEngineTest::restoreIntoAReadOnlyDevice()
{
    const qx::test::ChildOutcome outcome = qx::test::runWithPrivateMounts("ReadOnlyRestoreChild");
    if (!outcome.skipReason.isEmpty())
        QSKIP(qPrintable(outcome.skipReason));
    QVERIFY2(outcome.passed, qPrintable(outcome.said));
}

void BackupRunOverEngineTest::backupOntoAFullDevice()
{
    const qx::test::ChildOutcome outcome = qx::test::runWithPrivateMounts("FullDeviceChild");
    if (!outcome.skipReason.isEmpty())
        QSKIP(qPrintable(outcome.skipReason));
    QVERIFY2(outcome.passed, qPrintable(outcome.said));
}

QX_TEST_CLASS(BackupRunOverEngineTest)
#include "BackupRunOverEngineTest.moc"
