#pragma once
// Helpers of the tests over the real engine: small files written and read
// back, and a child of the test program run in a mount namespace of its own,
// where it may mount tmpfs devices under /mnt.

#include "support/QxTest.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

#include <unistd.h>

namespace qx {
namespace test {

// The exit status of a child that could not mount its devices: the test is
// skipped, not failed.
const int kNoMounts = 3;

inline bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the child registered as name (QX_TEST_CHILD) under unshare with
// private mounts and checks that it ended well, its last word "ok". Skips
// without root, unshare or private mounts. Call it last in a test function:
// its checks return from it alone.
inline void runChildInPrivateMounts(const char* name)
{
    if (::geteuid() != 0)
        QSKIP("mounting a tmpfs in a private mount namespace needs root");
    const QString unshare = QStandardPaths::findExecutable("unshare");
    if (unshare.isEmpty())
        QSKIP("unshare is not installed");
    QProcess child;
    child.setProcessEnvironment(childEnvironment(name));
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(unshare, {"--mount", "--propagation", "private", "--", QCoreApplication::applicationFilePath()});
    QVERIFY(child.waitForStarted(10000));
    if (!child.waitForFinished(90000)) {
        child.kill();
        child.waitForFinished(10000);
        QFAIL(qPrintable(QString("the child %1 did not end in time").arg(name)));
    }
    const QString said = QString::fromLocal8Bit(child.readAll()).trimmed();
    if (child.exitCode() == kNoMounts || said.startsWith("unshare:"))
        QSKIP(qPrintable("no private mounts here: " + said));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(said));
    QVERIFY2(said.endsWith("ok"), qPrintable(said));
}

} // namespace test
} // namespace qx
