#pragma once
// Runs a child of this test program (a function registered with
// QX_TEST_CHILD) in a mount namespace of its own, through unshare, and
// judges it from the calling test: skipped where mounting is not possible
// (not root, no unshare, or the child answered `unavailable`), failed unless
// it ended normally with status 0 and its last line "ok". The child's
// output is its message. Bounded: the child is killed after 110 s.
// A child that fails says why with childFails.

#include "support/QxTest.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace enginetest {

// The child's last line (its message to the test) and its failing status.
inline int childFails(const QString& what)
{
    std::printf("%s\n", what.toLocal8Bit().constData());
    std::fflush(stdout);
    return 1;
}

inline void runInPrivateMounts(const char* child, int unavailable)
{
    if (::geteuid() != 0)
        QSKIP("mounting in a private mount namespace needs root");
    const QString unshare = QStandardPaths::findExecutable("unshare");
    if (unshare.isEmpty())
        QSKIP("unshare is not installed");
    QProcess process;
    process.setProcessEnvironment(qx::test::childEnvironment(child));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(unshare,
                  {"--mount", "--propagation", "private", "--", QCoreApplication::applicationFilePath()});
    QVERIFY(process.waitForStarted(10000));
    if (!process.waitForFinished(110000)) {
        process.kill();
        process.waitForFinished(10000);
        QFAIL("the child did not end in time");
    }
    const QString said = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (process.exitCode() == unavailable || said.startsWith("unshare:"))
        QSKIP(qPrintable("not possible here: " + said));
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(said));
    QVERIFY2(said.endsWith("ok"), qPrintable(said));
}

} // namespace enginetest
