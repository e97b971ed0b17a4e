#pragma once
// Helpers of the tests over the real engine: a bounded wait that lets the
// event loop (and so the controller's poller) run, and (from
// support/PrivateMountChild.h) a child of this program run in a mount
// namespace of its own, for tests that mount a tmpfs.
//
// startOn(data) makes the process's edition a backup edition and starts the
// backup controller's engine on the data folder (false when it did not
// start); stop() stops it and forgets the controller and the install path.
// Small files are written and read back with EngineTestSupport.h's helpers.

#include "engine/EngineTestSupport.h"
#include "support/PrivateMountChild.h"
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "core/InstallPathSingleton.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <functional>

namespace qx {
namespace test {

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

} // namespace test
} // namespace qx
