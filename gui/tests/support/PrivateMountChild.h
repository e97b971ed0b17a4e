#pragma once
// A child of this test program (a function registered with QX_TEST_CHILD)
// run in a mount namespace of its own through unshare, for tests that mount
// a tmpfs: runWithPrivateMounts(name) tells whether it could run here (root
// and unshare needed; a child that cannot mount ends with kNoMounts) and
// whether it passed (ended normally with status 0, its last line "ok"); its
// output is what it said. Bounded: the child is killed after 90 s.
// expectChildPasses(name) makes that a test's check.

#include "support/QxTest.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <unistd.h>

namespace qx {
namespace test {

// The exit status of a child that could not mount.
const int kNoMounts = 3;

struct ChildOutcome {
    QString skipReason; // not empty: the child could not run here
    bool passed = false; // ended normally with status 0, its last line "ok"
    QString said;
};

// Runs the child in a private mount namespace (root and unshare needed),
// for at most 90 s; the environment names the child (childEnvironment) and
// may tell it more.
inline ChildOutcome runWithPrivateMounts(const QProcessEnvironment& environment)
{
    ChildOutcome outcome;
    if (::geteuid() != 0) {
        outcome.skipReason = "mounting a tmpfs in a private mount namespace needs root";
        return outcome;
    }
    const QString unshare = QStandardPaths::findExecutable("unshare");
    if (unshare.isEmpty()) {
        outcome.skipReason = "unshare is not installed";
        return outcome;
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(unshare, {"--mount", "--propagation", "private", "--", QCoreApplication::applicationFilePath()});
    if (!process.waitForStarted(10000)) {
        outcome.said = "the child did not start";
        return outcome;
    }
    if (!process.waitForFinished(90000)) {
        process.kill();
        process.waitForFinished(10000);
        outcome.said = "the child did not end in time";
        return outcome;
    }
    outcome.said = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (process.exitCode() == kNoMounts || outcome.said.startsWith("unshare:")) {
        outcome.skipReason = "no private mounts here: " + outcome.said;
        return outcome;
    }
    outcome.passed =
        process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && outcome.said.endsWith("ok");
    return outcome;
}

inline ChildOutcome runWithPrivateMounts(const QString& child)
{
    return runWithPrivateMounts(childEnvironment(child));
}

// Runs the child as a test's whole check: skipped where it cannot run,
// failed with what it said unless it passed.
inline void expectChildPasses(const QString& child)
{
    const ChildOutcome outcome = runWithPrivateMounts(child);
    if (!outcome.skipReason.isEmpty())
        QSKIP(qPrintable(outcome.skipReason));
    QVERIFY2(outcome.passed, qPrintable(outcome.said));
}

} // namespace test
} // namespace qx
