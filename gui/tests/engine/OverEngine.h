#pragma once
// Helpers of the tests over the real engine: a bounded wait that lets the
// event loop (and so the controller's poller) run, and (from
// support/PrivateMountChild.h) a child of this program run in a mount
// namespace of its own, for tests that mount a tmpfs.
//
// startOn(data) makes the process's edition a backup edition and starts the
// backup controller's engine on the data folder (false when it did not
// start); startAsEditionOn does the same as a shipped edition; stop() stops it and forgets the controller and the install path.
// Small files are written and read back with EngineTestSupport.h's helpers.
//
// Trees read from the engine: rowNamed finds a row by its text,
// openAlong opens the rows of a path one read at a time (a row's check box
// is clicked with support/TreeClicks.h).

#include "engine/EngineTestSupport.h"
#include "support/PrivateMountChild.h"
#include "support/QxTest.h"
#include "support/TreeClicks.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "core/InstallPathSingleton.h"
#include "view/frame/TreeViewWidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTest>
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

inline bool startEngineOn(const QString& data);

inline bool startOn(const QString& data)
{
    edition::makeTest()->setBrandingName("MORVANEONLINE");
    return startEngineOn(data);
}

// The same as the shipped edition of that product line, chosen as main.cpp
// chooses it (BrandingSingleton::init with the running bundle's path).
inline bool startAsEditionOn(const QString& data, const QString& productLine, const QString& bundle)
{
    branding::BrandingSingleton::init(productLine, bundle);
    return startEngineOn(data);
}

inline bool startEngineOn(const QString& data)
{
    using core::BackupActionController;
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

// The row of that name below the parent, or an invalid index.
inline QModelIndex rowNamed(const QAbstractItemModel& model, const QModelIndex& parent, const QString& name)
{
    for (int row = 0; row < model.rowCount(parent); ++row)
        if (model.index(row, 0, parent).data().toString() == name)
            return model.index(row, 0, parent);
    return QModelIndex();
}

// Opens the rows along the path (each read from the engine) and returns the
// last one; invalid when a row is missing or its read does not end within
// a minute.
inline QModelIndex openAlong(view::TreeViewWidget& view, const QStringList& names)
{
    const QAbstractItemModel& model = *view.model();
    QModelIndex at;
    for (const QString& name : names) {
        QModelIndex next;
        if (!QTest::qWaitFor([&] { return (next = rowNamed(model, at, name)).isValid(); }, 60000))
            return QModelIndex();
        at = next;
        view.expand(at);
    }
    return at;
}

} // namespace test
} // namespace qx
