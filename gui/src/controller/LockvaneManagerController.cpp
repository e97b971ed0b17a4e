/*
 * Runs a tray-only manager that waits for a vault program on a plugged drive, then updates the
 * installed manager from it or starts it. Control arrives through slots: the application engine's
 * start takes the per-user lock and requests the scan, the found notice and the end of scan
 * together start the backup engine, and that engine's start decides between update and launch.
 * handlingInstallation_ ties these steps together: it is set by an accepted notice, makes later
 * ones ignored, and is cleared by launchLockvane() or failed(). The path is stored before the
 * backup engine starts, since the later steps read it from vaultProgramPath_. Each state change is
 * shown through showBalloon().
 */
#include "controller/LockvaneManagerController.h"

#include "branding/IBranding.h"
#include "controller/TrayHost.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/InstallPathSingleton.h"
#include "core/PathTool.h"
#include "core/PrivateTempFolder.h"
#include "core/QxApplication.h"
#include "model/BackupProfileModel.h"
#include "tools/PlatformInfo.h"
#include "view/login/AboutWidget.h"
#include "view/tray/SysTray.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QStyle>
#include <QStyleFactory>
#include <QVersionNumber>

#include <cstdio>
#include <sys/stat.h>

namespace qx {
namespace controller {

namespace {

// Returns the holder itself by reference, so that getInstance() can fill it and the quit handler
// or releaseForTesting() can empty it. Clearing drops only this reference: a caller that still
// keeps a copy of the pointer keeps the controller alive.
QSharedPointer<LockvaneManagerController>& instance()
{
    static QSharedPointer<LockvaneManagerController> held;
    return held;
}

// `inner` is `outer` or lies below it, by whole components.
bool holds(const QString& outer, const QString& inner)
{
    // The slash is added before the prefix test so that a sibling with a longer name does not
    // pass: "/Volumes/AB" is not below "/Volumes/A", while "/Volumes/A/x" is. A root "/" already
    // ends with one. The comparison is plain text, so both paths must be cleaned beforehand.
    return inner == outer || inner.startsWith(outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/'));
}

// The file system (device number) of a path, without following a last
// link; -1 when it cannot be read.
long long deviceOf(const QString& path)
{
    struct stat info;
    // lstat describes a link itself, not its target, so a link yields the device of the folder it
    // lies in.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<long long>(info.st_dev);
}

} // namespace

QSharedPointer<LockvaneManagerController> LockvaneManagerController::getInstance()
{
    if (instance().isNull()) {
        // The holder stays null until the constructor has returned, so nothing the constructor
        // runs may call getInstance(): it would build a second controller.
        instance().reset(new LockvaneManagerController);
        // Let go before the application object goes: the icons and the tray
        // need it.
        connect(qApp, &QCoreApplication::aboutToQuit, instance().data(), [] { instance().clear(); });
    }
    return instance();
}

void LockvaneManagerController::releaseForTesting()
{
    instance().clear();
}

LockvaneManagerController::LockvaneManagerController()
{
    backupController_ = core::BackupActionController::getInstance();
    if (!m_services.isNull()) {
        core::AppActionController* s = m_services.data();
        // Queued delivery runs these slots from the event loop, after the emitting code has
        // returned, so the backup engine is not started from within the services' own signal.
        connect(s, &core::AppActionController::signal_installationFound, this,
                &LockvaneManagerController::slot_installationFound, Qt::QueuedConnection);
        connect(s, &core::AppActionController::signal_installDeviceUnplugged, this,
                &LockvaneManagerController::slot_installDeviceUnplugged, Qt::QueuedConnection);
        connect(s, &core::AppActionController::signal_startBackupIfFound, this,
                &LockvaneManagerController::slot_startLockvane, Qt::QueuedConnection);
    }
    // The edition's sheet alone: no small-font rule in the manager.
    qApp->setStyleSheet(m_edition.isNull() ? QString() : m_edition->getStyleSheet());
    // QStyleFactory::create gives null for a style it does not know, hence the second attempt;
    // with neither, the current style stays. QApplication::setStyle takes ownership, so the style
    // is not deleted here.
    QStyle* style = QStyleFactory::create(QStringLiteral("Cleanlooks"));
    if (style == nullptr)
        style = QStyleFactory::create(QStringLiteral("Fusion"));
    if (style != nullptr)
        QApplication::setStyle(style);
    setLocalLanguage();
    // The about box can be the sole window; without this line closing it would end the manager.
    QApplication::setQuitOnLastWindowClosed(false);
    greenIcon_ = QIcon(QStringLiteral(":/res/images/Lockvane/Green_64x64.png"));
    redIcon_ = QIcon(QStringLiteral(":/res/images/Lockvane/Red_64x64.png"));
    blueIcon_ = QIcon(QStringLiteral(":/res/images/Lockvane/Blue_64x64.png"));
}

LockvaneManagerController::~LockvaneManagerController()
{
    quitTimer_.stop();
    if (!aboutWidget_.isNull())
        aboutWidget_->hide();
    aboutWidget_.clear();
    backupController_.clear();
}

QList<int> LockvaneManagerController::managerMenu()
{
    return {view::ACTION_ABOUT, view::ACTION_SEPARATOR, view::ACTION_QUIT, view::ACTION_SEPARATOR,
            view::ACTION_NOTIFICATIONS};
}

void LockvaneManagerController::setLocalLanguage()
{
    if (!m_services.isNull())
        m_services->setLanguage(getLocalLanguage());
    emit signal_languageChanged();
}

bool LockvaneManagerController::isNewerVersion(const QString& current, const QString& other)
{
    // Compares number by number, not as text: current "2.9" and other "2.10" give true because 9 <
    // 10. Equal versions give false, and so does an `other` that does not start with a number. A
    // longer version counts as newer even when it only adds a zero: "2.1" against "2.1.0" gives
    // true.
    return QVersionNumber::compare(QVersionNumber::fromString(current), QVersionNumber::fromString(other)) < 0;
}

bool LockvaneManagerController::holdLock()
{
    // A repeated call must not try again: a second QLockFile on the same file would fail against
    // the lock this process already holds.
    if (!lock_.isNull())
        return true;
    const QString folder = core::PrivateTempFolder::path();
    // Without a private folder nothing can be told: this one goes on.
    if (folder.isEmpty())
        return true;
    const QString name = m_edition.isNull() ? QStringLiteral("manager") : m_edition->getApplicationName();
    QScopedPointer<QLockFile> lock(new QLockFile(folder + QLatin1Char('/') + name + QStringLiteral(".lock")));
    // Zero switches off expiry by age. With the default of 30 seconds, a second manager could
    // treat the lock of a long-running one as stale and take it.
    lock->setStaleLockTime(0);
    // Does not wait. LockFailedError, a lock held by someone else, is the one failure that gives
    // false; with another error, such as a missing permission, the manager goes on without a lock
    // and lock_ stays empty.
    if (!lock->tryLock(0))
        return lock->error() != QLockFile::LockFailedError;
    // The lock lasts as long as its QLockFile object, so it moves into the member and is held for
    // the controller's lifetime.
    lock_.swap(lock);
    return true;
}

// --- The tray and the pop-ups.

void LockvaneManagerController::showBalloon(int kind)
{
    // A null icon leaves the tray's present colour, and a null key means no pop-up, so one row can
    // change either or both.
    struct Row {
        const QIcon* icon;
        const char* key;
        view::SysTrayType type;
    };
    Row row{nullptr, nullptr, view::SYSTRAY_INFORMATION};
    switch (kind) {
    case BalloonCloseBeforeUninstall:
        row = {nullptr, "QT_MANAGER_CLOSE_BEFORE_UNINSTALL", view::SYSTRAY_WARNING};
        break;
    case BalloonFailed:
        row = {nullptr, "QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED", view::SYSTRAY_ERROR};
        break;
    case BalloonLooking:
        row = {&blueIcon_, nullptr, view::SYSTRAY_INFORMATION};
        break;
    case BalloonFound:
        row = {&greenIcon_, "QT_QJ_VAULT_ACCESSIBLE", view::SYSTRAY_INFORMATION};
        break;
    case BalloonUnplugged:
        row = {&redIcon_, "QT_MANAGER_DRIVE_UNPLUGGED_BALOON", view::SYSTRAY_WARNING};
        break;
    case BalloonLaunched:
        row = {&greenIcon_, nullptr, view::SYSTRAY_INFORMATION};
        break;
    default:
        return;
    }
    if (m_tray.isNull())
        return;
    // The icon changes even when pop-ups are switched off; only the message below depends on that
    // setting.
    if (row.icon != nullptr)
        m_tray->setIcon(*row.icon);
    if (row.key != nullptr && TrayHost::showsMessages())
        m_tray->showBalloonMessage(core::AppActionController::translate(QLatin1String(row.key)), row.type, 5000);
}

// --- The application engine started.

void LockvaneManagerController::slot_engineAppStarted()
{
    if (quitting())
        return;
    AbstractAppController::slot_engineAppStarted();
    if (TrayHost::available()) {
        buildSystray();
    } else {
        // Static, so the notice appears once per process even if this slot runs again.
        static bool said = false;
        if (!said)
            std::fprintf(stderr, "No system tray: the manager runs without its icon.\n");
        said = true;
    }
    if (!m_tray.isNull()) {
        m_tray->setVisible(true);
        // Drops every connection from the tray to this controller before its own are made. Without
        // it a second run of this slot would connect them twice, and one click would call the slot
        // twice.
        disconnect(m_tray.data(), nullptr, this, nullptr);
        QList<view::action_t> menu;
        for (int action : managerMenu())
            menu << view::action_t(action);
        m_tray->setMenu(menu, false);
        connect(m_tray.data(), &view::SysTray::signal_quitApplication, this,
                &LockvaneManagerController::slot_actionQuit);
        connect(m_tray.data(), &view::SysTray::signal_openAbout, this, &LockvaneManagerController::slot_actionAbout);
        m_tray->setActiveWinwdowVisible(false);
    }
    // The lock is tried before the command line is looked at, because both the uninstall and the
    // normal start depend on the answer.
    const bool alone = holdLock();
    if (core::QxApplication::commandLine.getAction() == parser::CommandLineParser::ACTION_UNINSTALL) {
        if (alone && !m_services.isNull())
            m_services->uninstallManagerSoftware();
        else if (!alone)
            showBalloon(BalloonCloseBeforeUninstall);
        // The quit is delayed because slot_actionQuit() hides the tray, and the pop-up just shown
        // would go with it. The unique connection keeps a repeated pass from adding a second call.
        connect(&quitTimer_, &QTimer::timeout, this, &LockvaneManagerController::slot_actionQuit,
                Qt::UniqueConnection);
        quitTimer_.setSingleShot(true);
        quitTimer_.start(5000);
        return;
    }
    if (!alone) {
        slot_actionQuit();
        return;
    }
    // The policy's noAutoScan counts only where getOsType() gives 2; on other systems, or without
    // a policy, the scan is requested regardless.
    const bool noScan = m_loginPolicy != nullptr && m_loginPolicy->noAutoScan && tools::getOsType() == 2;
    if (!noScan && !m_services.isNull())
        m_services->scanDevices();
    showBalloon(BalloonLooking);
}

// --- The vault program found, the backup engine on its device.

void LockvaneManagerController::slot_installationFound(const QString& path)
{
    // Guards the stored path: a second notice during handling would replace vaultProgramPath_
    // while the backup engine is working on the first.
    if (handlingInstallation_ || quitting())
        return;
    handlingInstallation_ = true;
    showBalloon(BalloonFound);
    vaultProgramPath_ = path;
    hasInstallation_ = true;
    // The notice and the end of scan may come in either order. Notice first: the flag is still
    // true, and the end of scan starts the engine. End of scan first: slot_startLockvane() finds
    // no installation and just clears the flag, so this call starts it.
    if (!waitingForScan_)
        slot_startLockvane();
}

void LockvaneManagerController::slot_startLockvane()
{
    if (hasInstallation_ && !backupController_.isNull() && !quitting()) {
        backupController_->setupEngine(m_services.isNull() ? QString() : m_services->getOnlineProvider());
        // The engine gets the folder around the bundle: "/Volumes/Disk/Vault.app" gives
        // "/Volumes/Disk". This relies on a path without a trailing slash, with which dir() would
        // return the bundle itself.
        backupController_->startEngine(QFileInfo(vaultProgramPath_).dir().absolutePath());
    }
    waitingForScan_ = false;
}

void LockvaneManagerController::slot_processRequestResult(core::lastRequestType_t kind, core::RequestResult result)
{
    // Engine start errors count only while a found program is being handled; a successful start is
    // taken up in slot_engineStarted().
    if (kind == core::REQ_ENGINE_STARTED && result.isError() && handlingInstallation_)
        failed();
}

void LockvaneManagerController::failed()
{
    showBalloon(BalloonFailed);
    // Without this reset slot_installationFound() would ignore all later notices.
    handlingInstallation_ = false;
}

void LockvaneManagerController::initializeDefautlProfile()
{
    // Cleared first, so that an early return cannot leave the default profile of a previously
    // handled device in place.
    hasDefaultProfile_ = false;
    managerDefaultProfile_.clear();
    if (backupController_.isNull())
        return;
    const QString name = backupController_->getProfileManagerDefaultProfile(true).name;
    if (name.isEmpty())
        return;
    hasDefaultProfile_ = true;
    managerDefaultProfile_ = name;
}

void LockvaneManagerController::slot_engineStarted()
{
    if (quitting() || !handlingInstallation_)
        return;
    // Checked before the profile or the update is looked at, so a refused program neither runs nor
    // supplies an update. The backup engine, already started, is stopped and torn down before the
    // failure is shown.
    if (usableExecutable(vaultProgramPath_).isEmpty()) {
        if (!backupController_.isNull()) {
            backupController_->stopEngine();
            backupController_->tearDownEngine();
        }
        failed();
        return;
    }
    initializeDefautlProfile();
    if (!core::QxApplication::commandLine.isAutoUpdateEnabled() || !hasDefaultProfile_) {
        launchLockvane();
        return;
    }
    model::BackupProfileModel profile;
    // An unreadable profile tells no version: never an update from it.
    if (!backupController_->readProfile(managerDefaultProfile_, profile, false) ||
        !isNewerVersion(*core::QxApplication::getVersionNumber(), profile.getVersionNumber())) {
        launchLockvane();
        return;
    }
    QString target = core::InstallPathSingleton::getInstallPath();
    if (!target.endsWith(QDir::separator()))
        target += QDir::separator();
    target += m_edition.isNull() ? QString() : m_edition->getApplicationName();
    QDir folder(vaultProgramPath_);
    // cd() fails when the folder does not exist, so a program without this layout is launched
    // instead of used as an update.
    if (!folder.cd(QStringLiteral("Contents")) || !folder.cd(QStringLiteral("MacOS"))) {
        launchLockvane();
        return;
    }
    const QFileInfoList entries =
        folder.entryInfoList(QStringList{QStringLiteral("*")}, QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                   QDir::NoDotAndDotDot);
    // Hidden and system entries are listed too, so a lone program gives 1, but a hidden file
    // beside it gives 2. The source would then be ambiguous, and the program is launched instead.
    if (entries.size() != 1) {
        launchLockvane();
        return;
    }
    // Nothing on this path clears handlingInstallation_, so further notices stay ignored after the
    // update is handed over.
    if (!m_services.isNull())
        m_services->launchUpdate(target, entries.first().absoluteFilePath(), false);
}

void LockvaneManagerController::launchLockvane()
{
    showBalloon(BalloonLaunched);
    if (!backupController_.isNull()) {
        backupController_->stopEngine();
        backupController_->tearDownEngine();
    }
    // Cleared before the early return below, so that a program which is already running also ends
    // the handling.
    handlingInstallation_ = false;
    const QFileInfo bundle(vaultProgramPath_);
    if (!m_services.isNull() && m_services->isProcessRunning(bundle.fileName()))
        return;
    // Tested again right before the start: the drive may have changed since slot_engineStarted()
    // looked, and this public method can also be called without that check.
    const QString executable = usableExecutable(vaultProgramPath_);
    // An argument vector, no shell; a start that fails is reported.
    if (executable.isEmpty() ||
        !QProcess::startDetached(executable, QStringList{QStringLiteral("--launch-by-manager")},
                                 bundle.absolutePath()))
        failed();
}

QString LockvaneManagerController::usableExecutable(const QString& bundle)
{
    const QFileInfo info(bundle);
    if (bundle.isEmpty() || !info.isAbsolute() || info.isSymLink() || !info.isDir())
        return QString();
    // No link anywhere on the way: the path is its own canonical form.
    const QString path = QDir::cleanPath(info.absoluteFilePath());
    // A link in a parent folder shows up here: if "/Volumes/Link" points to "/Volumes/Disk", the
    // canonical path of "/Volumes/Link/Vault.app" starts with "/Volumes/Disk" and differs. A path
    // that no longer exists has an empty canonical form and is refused as well.
    if (info.canonicalFilePath() != path)
        return QString();
    // On the engine's drive that holds it, on that drive's own file system.
    const QString drive = core::InstallPathSingleton::getDriveFolder(path);
    // The drive's root is not accepted as a bundle, hence the test for equality, which holds()
    // alone would let through. Comparing device numbers refuses a bundle that is another file
    // system mounted inside the drive.
    if (drive.isEmpty() || drive == path || !holds(drive, path) || deviceOf(drive) != deviceOf(path))
        return QString();
    const QFileInfo executable = core::PathTool::getExecutableFile(info);
    if (executable.isSymLink() || !executable.isFile())
        return QString();
    const QString file = QDir::cleanPath(executable.absoluteFilePath());
    // The same tests for the executable against its bundle: a link on the way inside, a location
    // outside the bundle or a different file system each refuse it.
    if (executable.canonicalFilePath() != file || !holds(path, file) || file == path ||
        deviceOf(file) != deviceOf(path))
        return QString();
    return file;
}

// --- Unplugged, about, quit.

void LockvaneManagerController::slot_installDeviceUnplugged(const QString&)
{
    showBalloon(BalloonUnplugged);
}

void LockvaneManagerController::slot_actionAbout()
{
    // exec() below runs its own event loop, so the tray menu can ask for the box again while it is
    // open; that request is dropped.
    if (!aboutWidget_.isNull())
        return;
    aboutWidget_.reset(new view::AboutWidget(*core::QxApplication::getVersionNumber(), false, nullptr));
    connect(this, &AbstractAppController::signal_languageChanged, aboutWidget_.data(),
            &view::AboutWidget::slot_localize);
    aboutWidget_->setWindowState(aboutWidget_->windowState() | Qt::WindowActive);
    aboutWidget_->raise();
    aboutWidget_->activateWindow();
    // The controller may be destroyed while exec() runs its event loop. The QPointer then turns
    // null, and aboutWidget_, a member of the destroyed object, must not be touched.
    const QPointer<LockvaneManagerController> self(this);
    aboutWidget_->exec();
    if (!self.isNull())
        aboutWidget_.clear();
}

void LockvaneManagerController::slot_actionQuit()
{
    if (!aboutWidget_.isNull())
        aboutWidget_->hide();
    // Hidden now; it goes with the controller, never inside one of its own
    // menu's signals.
    if (!m_tray.isNull())
        m_tray->hide();
    // Several paths lead here, the menu, the timer and a second manager's start; the test keeps a
    // quit under way from being requested again.
    if (!quitting())
        core::QxApplication::quit(false);
}

} // namespace controller
} // namespace qx
