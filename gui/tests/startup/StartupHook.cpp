// Linked into the program built over the fake engine: a Qt start-up
// function that scripts the fake from the environment and reports on
// standard output what a test cannot read from the call log.
//   QX_HOOK_DRIVES   answer of qxBackup_GetLocalDrives
//   QX_HOOK_SETUP    answer of qxAPP_Setup
//   QX_HOOK_APPINFO  answer of qxAPP_GetAppInfo
//   QX_HOOK_PROXY    stored proxy "use|auto|host|port|user|password" (words
//                    "1"/"0"), written when qxAPP_Setup is called
//   QX_HOOK_DETECTED answer of qxAPP_GetProxySetting
//   QX_HOOK_DPI      the screen's physical horizontal resolution
//   QX_HOOK_QUIT     "started" quit(false) on "engine_started", "gone"
//                    quit(true) there, "before" quit(false) inside
//                    qxAPP_Start, "wait" nothing (another copy or a signal
//                    ends the run), "login" the road runs to the login
//                    window, which is then closed as a user closes it
//   QX_HOOK_HOLD     set: qxAPP_Setup reports "SETUP" and returns only
//                    once a connection waits on the program's stop socket
//                    (another copy's --stop came while this one starts), or
//                    after 30 s
//   QX_HOOK_CHANGE   the password change's engine side: "refused" (the
//                    profile is not opened), "wrong" (wrong_password),
//                    "done" or "failed" (opened; the change stored or not)
// qxAPP_Start fires "engine_started" on the application channel, and
// QX_PRODUCT_ID translates to "70". The update check announces the online
// provider "2" twice (as a first check without network does), and
// qxBackup_Start queues the backup engine's "engine_started".
// Reported: "BOX" for each message box (then answered OK), "DIALOG" with
// the class and text of each frame dialog (then accepted), "LOGIN" when the
// login window shows, with the tray's and the splash's visibility.

#include "FakeEngine.h"
#include "LoginWindowProbe.h"
#include "MemoryCredentialStore.h"
#include "controller/AbstractAppController.h"
#include "core/AppActionController.h"
#include "core/DesktopSettings.h"
#include "core/QxApplication.h"
#include "core/Screens.h"
#include "view/frame/MessageDialog.h"
#include "view/frame/SplashScreen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QSplashScreen>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace {

using qx::fake::Answer;
using qx::fake::Call;

QString env(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void reportAndQuit(bool deviceGone)
{
    const QSplashScreen* splash = appCtrl.isNull() ? nullptr : appCtrl->splashScreen();
    say(QStringLiteral("SPLASH\t%1").arg(splash != nullptr && splash->isVisible() ? 1 : 0));
    say(QStringLiteral("SMALLFONT\t%1")
            .arg(qApp->styleSheet().endsWith(QLatin1String(qx::controller::AbstractAppController::kSmallFontSheet))
                     ? 1
                     : 0));
    qx::core::QxApplication::quit(deviceGone);
}

void atExit()
{
    const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
    say(QStringLiteral("QTPROXY\t%1\t%2\t%3\t%4\t%5")
            .arg(proxy.type() == QNetworkProxy::HttpProxy ? QStringLiteral("http") : QStringLiteral("other"))
            .arg(proxy.hostName())
            .arg(proxy.port())
            .arg(proxy.user())
            .arg(proxy.password()));
    say(QStringLiteral("VERSION\t%1").arg(*qx::core::QxApplication::getVersionNumber()));
}

void clickMessageBoxes()
{
    // A --stop or --quickstop run has a plain QCoreApplication and no windows
    // (qApp, a QApplication, must not be named there).
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [] {
        if (env("QX_HOOK_QUIT") == QLatin1String("login"))
            startuphook::closeLoginWindow(&say);
        if (env("QX_HOOK_QUIT") == QLatin1String("closecontrol"))
            startuphook::clickCloseControl(&say);
        if (auto* dialog = qobject_cast<qx::view::MessageDialog*>(QApplication::activeModalWidget())) {
            say(QStringLiteral("DIALOG\t%1").arg(dialog->metaObject()->className()));
            dialog->accept();
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        say(QStringLiteral("BOX\t%1\t%2\t%3\t%4")
                .arg(box->windowTitle())
                .arg(box->icon() == QMessageBox::Critical ? QStringLiteral("critical") : QStringLiteral("other"))
                .arg(box->text())
                .arg(box->buttons().size()));
        box->button(QMessageBox::Ok)->click();
    });
    timer->start(20);
}

void scriptPasswordChange(const QString& change)
{
    if (change.isEmpty())
        return;
    if (change == QLatin1String("refused")) {
        qx::fake::setAnswer("qxBackup_SetCurrentProfile", Answer::error(L"3", L"ERROR", L"no such profile"));
        return;
    }
    const bool wrong = change == QLatin1String("wrong");
    qx::fake::setAnswer("qxBackup_SetCurrentProfile", [wrong](const Call& call) {
        qx::fake::pushEvent(wrong ? std::wstring(L"<event type=\"wrong_password\" />")
                                  : L"<event type=\"profile_loaded\"><profile><profileinfo name=\"" + call.args.at(0) +
                                        L"\" /></profile></event>");
        return Answer(L"");
    });
    if (change == QLatin1String("failed"))
        qx::fake::setAnswer("qxBackup_ChangeCurrentProfilePassword", Answer::error(L"9", L"ERROR", L"refused"));
}

// The stop socket this process listens on (its only listening local
// socket), or -1.
int listeningStopSocket()
{
    for (int fd = 3; fd < 1024; ++fd) {
        int accepting = 0;
        socklen_t size = sizeof accepting;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &size) != 0 || accepting == 0)
            continue;
        // Qt binds it under a temporary name before it moves it into place.
        sockaddr_un address = {};
        socklen_t length = sizeof address;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && address.sun_family == AF_UNIX)
            return fd;
    }
    return -1;
}

// Holds the start until a connection waits on the stop socket (a listening
// socket with one pending reads as ready), bounded.
void holdUntilAStopWaits()
{
    say(QStringLiteral("SETUP"));
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
        const int fd = listeningStopSocket();
        if (fd < 0) {
            QThread::msleep(50);
            continue;
        }
        pollfd ready = {fd, POLLIN, 0};
        if (::poll(&ready, 1, 50) == 1)
            return;
    }
}

void hook()
{
    if (!env("QX_HOOK_DRIVES").isEmpty())
        qx::fake::setAnswer("qxBackup_GetLocalDrives", Answer(env("QX_HOOK_DRIVES").toStdWString()));
    if (!env("QX_HOOK_APPINFO").isEmpty())
        qx::fake::setAnswer("qxAPP_GetAppInfo", Answer(env("QX_HOOK_APPINFO").toStdWString()));
    if (!env("QX_HOOK_DETECTED").isEmpty())
        qx::fake::setAnswer("qxAPP_GetProxySetting", Answer(env("QX_HOOK_DETECTED").toStdWString()));
    qx::fake::setAnswer("qxAPP_Translate", [](const Call& call) {
        return call.args.at(0) == L"QX_PRODUCT_ID" ? Answer(L"70") : Answer(L"T(" + call.args.at(0) + L")");
    });
    const std::wstring setup = env("QX_HOOK_SETUP").isEmpty()
                                   ? std::wstring(L"<engineapp><status started=\"true\" /></engineapp>")
                                   : env("QX_HOOK_SETUP").toStdWString();
    const bool hold = !env("QX_HOOK_HOLD").isEmpty();
    qx::fake::setAnswer("qxAPP_Setup", [setup, hold](const Call&) {
        if (hold)
            holdUntilAStopWaits();
        const QStringList proxy = env("QX_HOOK_PROXY").split(QLatin1Char('|'));
        qx::core::DesktopSettings::setCredentialStore(
            QSharedPointer<qx::core::ICredentialStore>(new qx::test::MemoryCredentialStore));
        if (proxy.size() == 6)
            qx::core::DesktopSettings::setProxy(qx::core::Proxy(proxy[0] == QLatin1String("1"),
                                                                proxy[1] == QLatin1String("1"), proxy[2],
                                                                proxy[3].toInt(), proxy[4], proxy[5]));
        return Answer(setup);
    });
    const QString quit = env("QX_HOOK_QUIT");
    qx::fake::setAnswer("qxAPP_CheckForUpdate", [](const Call&) {
        for (int i = 0; i < 2; ++i)
            qx::fake::fireEvent(qx::fake::Channel::Application,
                                L"<event type=\"online_provider\"><onlineProvider>2</onlineProvider></event>");
        return Answer(L"");
    });
    qx::fake::setAnswer("qxBackup_Start", [](const Call&) {
        qx::fake::pushEvent(L"<event type=\"engine_started\"><start><roots><dao type=\"FILE\"><local>LHOSTPFS</local>"
                            L"<host>HPFS</host><device>SPFS</device></dao></roots><host><property>HOST-A</property>"
                            L"</host></start></event>");
        return Answer(L"Please wait 'engine_started' event");
    });
    scriptPasswordChange(env("QX_HOOK_CHANGE"));
    qx::fake::setAnswer("qxAPP_Start", [quit](const Call&) {
        if (quit == QLatin1String("before"))
            qx::core::QxApplication::quit(false);
        else
            qx::fake::fireEvent(qx::fake::Channel::Application, L"<event type=\"engine_started\" />");
        return Answer(L"");
    });
    if (!env("QX_HOOK_DPI").isEmpty()) {
        qx::core::ScreenLayout screens = qx::core::Screens::layout();
        for (qx::core::ScreenInfo& screen : screens.screens)
            screen.physicalDpiX = env("QX_HOOK_DPI").toDouble();
        qx::core::Screens::setLayoutForTesting(&screens);
    }
    QObject::connect(qx::core::AppActionController::getInstance().data(),
                     &qx::core::AppActionController::signal_engineAppStarted, [quit] {
                         say(QStringLiteral("STARTED"));
                         if (quit == QLatin1String("started"))
                             reportAndQuit(false);
                         else if (quit == QLatin1String("gone"))
                             reportAndQuit(true);
                     });
    clickMessageBoxes();
    qAddPostRoutine(&atExit);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(hook)
