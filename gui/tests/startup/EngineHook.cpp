// Linked into the program built over the real engine: when the engine
// reports "engine_started" through the application callback, the program
// says so on standard output and quits in order.

#include "MemoryCredentialStore.h"
#include "core/AppActionController.h"
#include "core/DesktopSettings.h"
#include "core/QxApplication.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

void hook()
{
    // No Secret Service here: the system store would wait for one in a
    // local event loop, where the quit below could run before exec's loop.
    qx::core::DesktopSettings::setCredentialStore(
        QSharedPointer<qx::core::ICredentialStore>(new qx::test::MemoryCredentialStore));
    QObject::connect(qx::core::AppActionController::getInstance().data(),
                     &qx::core::AppActionController::signal_engineAppStarted, [] {
                         std::printf("STARTED\n");
                         std::fflush(stdout);
                         qx::core::QxApplication::quit(false);
                     });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(hook)
