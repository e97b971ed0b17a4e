#pragma once
// Helpers of the tests over the real engine: a bounded wait that lets the
// event loop (and so the controller's poller) run, and a child of this
// program (registered with QX_TEST_CHILD) run in a mount namespace of its
// own, for tests that mount a tmpfs; small files written and read back.
//
// startOn(data) makes the process's edition a backup edition and starts the
// backup controller's engine on the data folder (false when it did not
// start); stop() stops it and forgets the controller and the install path.

#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "core/InstallPathSingleton.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <functional>
#include <unistd.h>

namespace qx {
namespace test {

// The exit status of a child that could not mount.
const int kNoMounts = 3;

// Runs the event loop until the condition holds; false after 20 s.
inline bool waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

inline bool startOn(const QString& data)
{
    using core::BackupActionController;
    edition::makeTest()->setBrandingName("MORVANEONLINE");
    core::ActionControllerLazyFactory::reset();
    core::InstallPathSingleton::resetForTesting();
    QDir().mkpath(data);
    core::InstallPathSingleton::setInstallPath(data, false);
    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    if (c.isNull())
        return false;
    bool started = false;
    QObject context;
    QObject::connect(c.data(), &BackupActionController::signal_engineStarted, &context, [&] { started = true; });
    c->setupEngine("1");
    c->startEngine();
    return waitFor([&] { return started; });
}

inline void stop()
{
    const QSharedPointer<core::BackupActionController> c = core::BackupActionController::getInstance();
    if (!c.isNull()) {
        c->stopEngine();
        c->tearDownEngine();
    }
    core::ActionControllerLazyFactory::reset();
    core::InstallPathSingleton::resetForTesting();
}

// The file with that content, its folders made first.
inline bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The file's content; empty when it cannot be read.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ChildOutcome {
    QString skipReason; // not empty: the child could not run here
    bool passed = false; // ended normally with status 0, its last line "ok"
    QString said;
};

// Runs the child in a private mount namespace (root and unshare needed),
// for at most 90 s.
inline ChildOutcome runWithPrivateMounts(const QString& child)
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
    process.setProcessEnvironment(childEnvironment(child));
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

} // namespace test
} // namespace qx
