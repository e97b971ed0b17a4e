// Linked into the program built over the real engine (its objects, with the
// engine's test support): a Qt start-up function that plays the update
// service on a loopback HTTPS service and reports on standard output what
// the script checks.
//   QX_HOOK_UPDATE  "none": the service answers that no newer version
//                   exists and names the online provider "1" (its CA is
//                   written into the bundle, which the engine trusts);
//                   "down": nothing listens where the service is said to be
//                   (the engine then names the provider "2");
//                   unset: the program quits as soon as the application
//                   engine reports its start, unless one of the two below
//                   is set (the update service is then unreachable too)
//   QX_HOOK_INSTALL "manager": once the application engine started, the
//                   companion manager is installed as the vault program
//                   installs it; "INSTALLED <1|0>" when the installer ends,
//                   and the program quits
//   QX_HOOK_WAIT    set: nothing ends the run but a stop request (another
//                   copy's --stop) or a signal
//   QX_HOOK_FIRST   with QX_HOOK_UPDATE: the first window is used as
//                   FirstRunScript.h says ("install" or "look") instead of
//                   being closed at once
// Reported: "STARTED" (the application engine started) with "CONTROLLER
// <class of the application flow controller>" (which tells the edition's
// mode: the manager's is LockvaneManagerController), "PROVIDER <p>" at
// each announcement, "ENGINE" at each start of the backup engine,
// "LOGIN <tray> <splash>" and "LANGUAGE <code>" when the login window shows
// (it is then closed as a user closes it), "REQUESTS <n>" (the update service's requests) and
// "ENGINEAFTER <answer>" (the backup engine asked for its profiles once the
// program has quit) at the end.

#include "FirstRunScript.h"
#include "LoginWindowProbe.h"
#include "MemoryCredentialStore.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/DesktopSettings.h"
#include "core/InstallPathSingleton.h"
#include "core/QxApplication.h"
#include "support/HttpsTestService.h"
#include "support/TestCertificateAuthority.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <qxBackup.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using qx::test::HttpRequest;
using qx::test::HttpResponse;
using qx::test::HttpsTestService;

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

std::unique_ptr<qx::test::TestCertificateAuthority>& authority()
{
    static std::unique_ptr<qx::test::TestCertificateAuthority> ca;
    return ca;
}

std::unique_ptr<HttpsTestService>& service()
{
    static std::unique_ptr<HttpsTestService> s;
    return s;
}

std::unique_ptr<HttpsTestService::RefusedPort>& refused()
{
    static std::unique_ptr<HttpsTestService::RefusedPort> port;
    return port;
}

void atExit()
{
    if (service())
        say(QStringLiteral("REQUESTS\t%1").arg(service()->requests().size()));
    // A request that needs an engine application: after TearDown there is none.
    const wchar_t* answer = qxBackup_ListProfilesExt(L"", false);
    say(QStringLiteral("ENGINEAFTER\t%1").arg(answer ? QString::fromWCharArray(answer).simplified() : QString()));
    service().reset();
    refused().reset();
}

void playUpdateService(const QString& mode)
{
    QString host;
    if (mode == QLatin1String("none")) {
        authority().reset(new qx::test::TestCertificateAuthority);
        const QString bundle = qx::core::InstallPathSingleton::getCurrentExecutablePath();
        QDir().mkpath(bundle + QStringLiteral("/Contents/Resources"));
        authority()->writeBundle((bundle + QStringLiteral("/Contents/Resources/cacert.pem")).toStdString());
        service().reset(new HttpsTestService(authority()->issue({"127.0.0.1", "localhost"})));
        for (const char* path : {"/logiciel/update/v18/manager/", "/logiciel/update/v18/desktop/"})
            service()->handle(path, [](const HttpRequest&) {
                return HttpResponse::ok("<response><onlineService><provider>1</provider></onlineService></response>");
            });
        host = QStringLiteral("127.0.0.1:%1").arg(service()->port());
    } else {
        refused().reset(new HttpsTestService::RefusedPort);
        host = QStringLiteral("127.0.0.1:%1").arg(refused()->port());
    }
    qxAPP_SetMetaTag(L"UPDATE_SERVICE_HOST", host.toStdWString().c_str());
}

void hook()
{
    // No Secret Service here: the system store would wait for one in a
    // local event loop, where the quit below could run before exec's loop.
    qx::core::DesktopSettings::setCredentialStore(
        QSharedPointer<qx::core::ICredentialStore>(new qx::test::MemoryCredentialStore));
    const QString mode = qEnvironmentVariable("QX_HOOK_UPDATE");
    const QString install = qEnvironmentVariable("QX_HOOK_INSTALL");
    const bool wait = qEnvironmentVariableIsSet("QX_HOOK_WAIT");
    const QSharedPointer<qx::core::AppActionController> services = qx::core::AppActionController::getInstance();
    QObject::connect(services.data(), &qx::core::AppActionController::signal_engineAppStarted, [mode, install,
                                                                                                 wait] {
        say(QStringLiteral("STARTED"));
        say(QStringLiteral("CONTROLLER\t%1").arg(appCtrl.isNull() ? "" : appCtrl->metaObject()->className()));
        if (install == QLatin1String("manager")) {
            const QSharedPointer<qx::core::AppActionController> app = qx::core::AppActionController::getInstance();
            QObject::connect(app.data(), &qx::core::AppActionController::signal_applicationInstallerEnd,
                             [](bool success, const QString&) {
                                 say(QStringLiteral("INSTALLED\t%1").arg(success ? 1 : 0));
                                 qx::core::QxApplication::quit(false);
                             });
            app->installManagerSoftware();
            return;
        }
        if (mode.isEmpty()) {
            if (!wait)
                qx::core::QxApplication::quit(false);
            return;
        }
        // The edition is known now, and with it the backup controller.
        QObject::connect(qx::core::BackupActionController::getInstance().data(),
                         &qx::core::BackupActionController::signal_engineStarted,
                         [] { say(QStringLiteral("ENGINE")); });
    });
    if (mode.isEmpty()) {
        // A run that goes on past the engine's start asks no real service.
        if (wait || !install.isEmpty())
            playUpdateService(QStringLiteral("down"));
        return;
    }
    playUpdateService(mode);
    QObject::connect(services.data(), &qx::core::AppActionController::signal_startEngineBackup, [] {
        say(QStringLiteral("PROVIDER\t%1").arg(qx::core::AppActionController::getInstance()->getOnlineProvider()));
    });
    auto* timer = new QTimer(QCoreApplication::instance());
    const QString first = qEnvironmentVariable("QX_HOOK_FIRST");
    QObject::connect(timer, &QTimer::timeout, [first] {
        if (first.isEmpty()) {
            startuphook::closeLoginWindow(&say);
            return;
        }
        // Queued: a modal window opened on the way must not hold the timer.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [first] {
                if (first == QLatin1String("install"))
                    startuphook::installAndCreate(&say);
                else
                    startuphook::lookAtFirstWindow(&say);
            },
            Qt::QueuedConnection);
    });
    timer->start(20);
    qAddPostRoutine(&atExit);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(hook)
