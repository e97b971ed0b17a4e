#include "core/QxApplication.h"

#include "branding/BrandingSingleton.h"
#include "branding/WebAddresses.h"
#include "controller/AbstractAppController.h"
#include "controller/ControllerFactory.h"
#include "controller/FlowDialogs.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/ApplicationSetup.h"
#include "core/BackupActionController.h"
#include "core/DesktopSettings.h"
#include "core/InstallPathSingleton.h"
#include "core/LanguageUtils.h"
#include "core/StopChannel.h"
#include "parser/ProxyParser.h"
#include "view/frame/QtWidgetFactory.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QScopedPointer>

#include <qxBackup.h>

#include <cstdio>
#include <string>

bool gquit = false;
QSharedPointer<qx::controller::AbstractAppController> appCtrl;

namespace qx {
namespace core {

parser::CommandLineParser QxApplication::commandLine;
QString QxApplication::versionNumber;

namespace {

struct PendingEventsDropper {
    PendingEventsDropper() = default;
    ~PendingEventsDropper() { QxApplication::dropPendingEvents(); }
};

std::wstring wide(const QString& text)
{
    return text.toStdWString();
}

// True when `folder` is `drive` or lies below it, by whole components.
bool holds(const QString& drive, const QString& folder)
{
    if (folder.compare(drive, Qt::CaseInsensitive) == 0)
        return true;
    const QString base = drive.endsWith(QLatin1Char('/')) ? drive : drive + QLatin1Char('/');
    return folder.startsWith(base, Qt::CaseInsensitive);
}

// The drive that holds the install folder (the longest whole-component
// match) is one the engine cannot write: reported "ntfs" and not writable.
// The ntfs3 and ntfs-3g drivers report "ntfs" too, but writable.
bool installDriveRefused(const QString& installPath)
{
    const QSharedPointer<BackupActionController> controller = BackupActionController::getInstance();
    if (controller.isNull() || installPath.isEmpty())
        return false;
    const QString installFolder = QDir::fromNativeSeparators(installPath);
    const QList<model::ConnectedDrivesModelv2::DeviceItem> drives = controller->getLocalDrives(false, false);
    const model::ConnectedDrivesModelv2::DeviceItem* best = nullptr;
    int bestLength = -1;
    for (const auto& drive : drives) {
        const QString folder = QDir(drive.path).canonicalPath();
        if (folder.isEmpty() || !holds(folder, installFolder))
            continue;
        if (folder.size() > bestLength) {
            best = &drive;
            bestLength = folder.size();
        }
    }
    return best != nullptr && best->fileSystem.compare(QLatin1String("ntfs"), Qt::CaseInsensitive) == 0 &&
           best->isWritable == QLatin1String("false");
}

void refuseNtfs(const QSharedPointer<branding::IBranding>& edition)
{
    const QString localeName = QLocale::system().name();
    const QString code =
        LanguageUtils::langueToString(LanguageUtils::stringToLangue(localeName.section(QLatin1Char('_'), 0, 0)));
    qxAPP_SetLanguage(wide(code).c_str());
    const QScopedPointer<QMessageBox> box(QxApplication::makeNtfsRefusal(*edition));
    box->exec();
}

void applyProxy()
{
    const Proxy stored = DesktopSettings::getProxy();
    QString host;
    QString user;
    QString password;
    int port = 0;
    if (stored.automatic) {
        const wchar_t* answer = qxAPP_GetProxySetting(true);
        const QList<Proxy> found =
            parser::ProxyParser::parse(answer ? QString::fromWCharArray(answer) : QString());
        if (!found.isEmpty()) {
            host = found.first().host;
            port = found.first().port;
            user = found.first().user;
            password = found.first().password;
        }
    } else if (stored.useProxy) {
        host = stored.host;
        port = stored.port;
        user = stored.user;
        password = stored.password;
    }
    if (stored.useProxy)
        qxAPP_SetProxySetting(false, wide(host).c_str(), port, wide(user).c_str(), wide(password).c_str());
    // Qt's own proxy gets no credentials: the password stays with the engine.
    if (!host.isEmpty())
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, host, quint16(port)));
}

} // namespace

int QxApplication::exec(const QString& productLine, const QString& version, const QString& buildNumber, int& argc,
                        char** argv)
{
    nameTimeZoneFile();
    // --stop and --quickstop only send their request to the running copy:
    // they need no display (they are typed in terminals and scripts).
    QStringList given;
    for (int i = 0; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    const int asked = parser::CommandLineParser::actionIn(given);
    const bool stopOnly = asked == parser::CommandLineParser::ACTION_STOP ||
                          asked == parser::CommandLineParser::ACTION_QUICKSTOP;
    // The running copy may be tracing into the file under this same
    // folder, which a first opening here would empty: before any other
    // engine call, this process's trace is kept off.
    if (stopOnly)
        qxAPP_KeepTraceOff();
    const QScopedPointer<QCoreApplication> application(stopOnly ? new QCoreApplication(argc, argv)
                                                                : new QApplication(argc, argv));
    // Destroyed before the application, on every road out.
    const PendingEventsDropper pendingEvents;
    QCoreApplication::setApplicationName(QStringLiteral("MorvaneBackup"));
    QCoreApplication::setApplicationVersion(version + QLatin1Char('.') + buildNumber);
    // The bundle's real plug-in folder.
    const QString bundle = QDir::fromNativeSeparators(InstallPathSingleton::getCurrentExecutablePath());
    QCoreApplication::addLibraryPath(bundle + QStringLiteral("/Contents/PlugIns"));
    if (!stopOnly)
        QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = QCoreApplication::arguments();

    // The program's own path is its executable's real path, not argv[0].
    const QString ownPath = QCoreApplication::applicationFilePath();
    const int at = ownPath.indexOf(QLatin1String(".app/Contents/MacOS/"), 0, Qt::CaseInsensitive);
    const QString bundlePath = ownPath.left(at + 4);
    branding::BrandingSingleton::init(productLine, bundlePath);
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();

    commandLine.parse(arguments);
    // Passwords given on the command line leave the process's arguments
    // (which others can read) once they are parsed.
    parser::CommandLineParser::wipePasswords(argc, argv);
    const int action = commandLine.getAction();
    if (action == parser::CommandLineParser::ACTION_STOP || action == parser::CommandLineParser::ACTION_QUICKSTOP)
        return runStopPath();

    // Another copy's --stop, the session's end and Ctrl-C all take quit's
    // road. The channel listens from here on, before the long start-up
    // steps: a --stop typed while this copy starts finds it, and its answer
    // waits for the first event loop (the splash's painting, or the main
    // loop). Before the application services are set up only the drive
    // refusal's message runs a loop: the stop closes it, and the start ends
    // as after the user's click.
    bool servicesUp = false;
    StopChannel stopChannel(edition->getApplicationName());
    QObject::connect(&stopChannel, &StopChannel::quitRequested, [&servicesUp] {
        if (gquit)
            return;
        if (servicesUp)
            quit(false);
        else
            QCoreApplication::exit(1);
    });
    stopChannel.listen();
    stopChannel.watchSignals();

    versionNumber = version + QLatin1Char('.') + buildNumber;
    edition->setIsQ9(commandLine.isQ9());

    const QPair<QString, QString> tags[] = {
        {QStringLiteral("CUSTOMERNAME"), edition->getCustomerName()},
        {QStringLiteral("DATASOURCE"), QStringLiteral("Outlook")},
        {QStringLiteral("KEYNAME"), QStringLiteral(" ")},
        {QStringLiteral("MORVANE_CONTACT_LINK"), QString::fromUtf8(branding::web::kSupportPage)},
        {QStringLiteral("PRODUCTLINE"), edition->getProductLineStr()},
        {QStringLiteral("BRANDING"), edition->getBrandingName()},
    };
    for (const auto& tag : tags)
        AppActionController::setMetaTag(tag.first, tag.second);

    const QString installPath = InstallPathSingleton::getInstallPath();
    if (installDriveRefused(installPath)) {
        refuseNtfs(edition);
        return 1;
    }

    QString dataPath = installPath;
    if (edition->isBackupDesktop() || edition->isOnlineBackupDesktop()) {
        QStringList parts = QDir::toNativeSeparators(bundlePath).split(QDir::separator());
        parts.removeLast();
        dataPath = parts.join(QDir::separator());
    }

    const wchar_t* setup = qxAPP_Setup(wide(dataPath).c_str(), wide(edition->getApplicationName()).c_str(), argc,
                                       argv, wide(edition->getBrandingName()).c_str());
    if (setup == nullptr || !QString::fromWCharArray(setup).contains(QLatin1String("started=\"true\"")))
        return 1;

    servicesUp = true;
    AppActionController::attachToEngine();

    controller::FlowDialogs::setDownloadDialogMaker(&view::QtWidgetFactory::newDownloadDialog);
    appCtrl = controller::ControllerFactory::createAppController();
    // A stop heard while the splash was painted ends the start here.
    if (!gquit) {
        qxAPP_Start(wide(InstallPathSingleton::getInstallPath()).c_str(), wide(edition->getBrandingName()).c_str(),
                    wide(QString::number(edition->getProductID())).c_str(), wide(versionNumber).c_str());
        applyProxy();
    }

    if (gquit) {
        appCtrl.clear();
        AppActionController::release();
        return 1;
    }
    QCoreApplication::exec();
    appCtrl.clear();
    AppActionController::release();
    return 0;
}

int QxApplication::runStopPath()
{
    // The Windows commands of the stop path do not exist here: a running
    // copy of this program and user is asked to quit, and nothing is
    // started. 0 once a copy answered; 1, said on the standard error, when
    // none did.
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (StopChannel::requestStop(edition->getApplicationName()))
        return 0;
    const QByteArray text =
        AppActionController::translate(QStringLiteral("QT_BACKUP_STOP_NO_RUNNING_COPY")).toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    return 1;
}

void QxApplication::quit(bool deviceGone)
{
    const QSharedPointer<IActionController> controller = ActionControllerLazyFactory::getActionController(0);
    if (!controller.isNull()) {
        if (!deviceGone)
            controller->stopEngine();
        controller->tearDownEngine();
    }
    // No event may reach the program while the services go.
    AppActionController::detachFromEngine();
    qxAPP_TearDown();
    QCoreApplication::quit();
    gquit = true;
}

QMessageBox* QxApplication::makeNtfsRefusal(const branding::IBranding& edition)
{
    return new QMessageBox(QMessageBox::Critical, edition.getApplicationName(),
                           AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_STARTUP_MAC_ON_NTFS")),
                           QMessageBox::Ok);
}

void QxApplication::dropPendingEvents()
{
    // Qt deletes the removed events after releasing the queue's lock.
    QCoreApplication::removePostedEvents(nullptr, 0);
}

const QString* QxApplication::getVersionNumber()
{
    return &versionNumber;
}

} // namespace core
} // namespace qx
