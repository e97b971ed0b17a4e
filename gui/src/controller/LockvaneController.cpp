/*
 * Leads the program from the engine's start through the agreement and the login window to the main
 * window, and ends it from any of these stages. Each stage is a slot that the previous one makes
 * possible, and m_engineStartSeen, m_startFailed and quitting() stop a stage from running twice or
 * after the end. The controller shares ownership of both windows and talks to them through signal
 * signatures, since it knows them only as QWidget. Modal boxes run nested event loops, so state is
 * set before they open and checked again after they close.
 */
#include "controller/LockvaneController.h"

#include "branding/IBranding.h"
#include "controller/AbstractMainController.h"
#include "controller/DamageMessages.h"
#include "controller/TrayHost.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/EulaVerification.h"
#include "core/IActionController.h"
#include "core/InstallPathSingleton.h"
#include "core/QxApplication.h"
#include "model/AbstractProfileManager.h"
#include "model/ModelLazyFactory.h"
#include "view/frame/MessageDialog.h"
#include "view/login/EulaDialog.h"
#include "view/tray/SysTray.h"
#include "view/vault/WindowFactory.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopedPointer>
#include <QVersionNumber>
#include <QWidget>

namespace qx {
namespace controller {

namespace {

// A version as the agreement compares it: "0", "" and texts that are no
// version at all come before every version.
QVersionNumber versionOf(const QString& text)
{
    // Compares number by number, so "5.10" comes after "5.9", which a text comparison would
    // reverse. A text without a leading number gives a null version.
    return QVersionNumber::fromString(text);
}

// Released from the event loop: a window may be released from inside one
// of its own signals.
void releaseLater(QSharedPointer<QWidget>& window)
{
    if (window.isNull())
        return;
    // The swap empties the member at once, so the controller sees no window from here on. The
    // queued call carries the reference and drops it when the event is done; it is posted to the
    // application object, so it does not depend on the controller still living.
    QSharedPointer<QWidget> kept;
    kept.swap(window);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [kept] { Q_UNUSED(kept) }, Qt::QueuedConnection);
}

} // namespace

LockvaneController::LockvaneController()
{
    const QSharedPointer<core::BackupActionController> backup = core::BackupActionController::getInstance();
    // Queued, so the modal message opens from the event loop and not inside the call that emitted
    // the signal.
    if (!backup.isNull())
        connect(backup.data(), &core::BackupActionController::signal_folderDamageHeard, this,
                &LockvaneController::slot_showFolderDamage, Qt::QueuedConnection);
}

LockvaneController::~LockvaneController()
{
    if (!m_loginWindow.isNull())
        m_loginWindow->hide();
    if (!m_mainWindow.isNull())
        m_mainWindow->hide();
    // The agreement may still be in its modal loop. agreementAccepted() then sees through its
    // QPointer that the controller has gone, and neither it nor openLogin() touches a member
    // afterwards.
    if (m_eulaDialog != nullptr) {
        m_eulaDialog->hide();
        delete m_eulaDialog;
        m_eulaDialog = nullptr;
    }
    m_mainWindow.clear();
    m_loginWindow.clear();
}

QList<int> LockvaneController::mainMenu()
{
    return {view::ACTION_SHOW_HIDE, view::ACTION_NOTIFICATIONS, view::ACTION_SEPARATOR,
            view::ACTION_PROXY_SETTINGS, view::ACTION_SEPARATOR, view::ACTION_QUIT};
}

void LockvaneController::setTrayHostForTesting(int available, int messages)
{
    TrayHost::setForTesting(available, messages);
}

// --- 1. The application engine started.

void LockvaneController::setLocalLanguage()
{
    if (!m_services.isNull())
        m_services->setLanguage(getLocalLanguage());
}

void LockvaneController::slot_engineAppStarted()
{
    const int action = core::QxApplication::commandLine.getAction();
    if (quitting() || action == parser::CommandLineParser::ACTION_MOVETO)
        return;
    setLocalLanguage();
    if (checkCommonQuit()) {
        slot_quitApplication();
        return;
    }
    buildSystray();
    if (m_tray.isNull())
        return;
    const bool silent = action == parser::CommandLineParser::ACTION_STOP ||
                        action == parser::CommandLineParser::ACTION_RESET ||
                        action == parser::CommandLineParser::ACTION_QUICKSTOP ||
                        action == parser::CommandLineParser::ACTION_CHANGEPASSWORD;
    // With --reset, for example, silent is true: the tray object exists but stays hidden.
    m_tray->setVisible(!silent);

    const QSharedPointer<model::AbstractProfileManager> manager = model::ModelLazyFactory::getProfileManager();
    if (!m_actions.isNull() && !manager.isNull())
        connect(m_actions.data(), &core::IActionController::signal_engineStarted, manager.data(),
                &model::AbstractProfileManager::slot_engineStarted);

    checkForFirstInstallUpdate();
}

// --- 2. The online provider announced.

void LockvaneController::slot_startEngineBackup()
{
    AbstractAppController::slot_startEngineBackup();
    if (setUpEngineOnce())
        start();
}

void LockvaneController::start()
{
    if (resetRequested()) {
        slot_quitApplication();
        return;
    }
    m_actions->startEngine();
}

// --- 3. The backup engine started.

void LockvaneController::slot_engineStarted()
{
    // A second start signal, or one after a reported failure, must not open another login window.
    // The flag is set before the checks below, so it also holds if they let events through.
    if (quitting() || m_engineStartSeen || m_startFailed)
        return;
    m_engineStartSeen = true;
    if (checkCommonQuitAfterSetup()) {
        // A password change in progress quits once its result came.
        if (!isWaitingForPasswordChange())
            slot_quitApplication();
        return;
    }
    closeSplash();
    openLogin();
}

void LockvaneController::slot_processRequestResult(core::lastRequestType_t kind, core::RequestResult result)
{
    if (kind == core::REQ_CREATE_PROFILE) {
        m_vaultCreated = true;
        return;
    }
    // Only the first start error, before the engine counted as started, goes on from here.
    if (kind != core::REQ_ENGINE_STARTED || !result.isError() || m_startFailed || m_engineStartSeen || quitting())
        return;
    // The engine will not start: nothing of the road can follow.
    m_startFailed = true;
    closeSplash();
    QScopedPointer<view::MessageDialog> message(AbstractMainController::makeFatalMessage(result));
    runModal(message.data());
    // From the event loop, never inside the request or the poller's
    // dispatch that reported it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            if (!quitting())
                core::QxApplication::quit(false);
        },
        Qt::QueuedConnection);
}

// --- 4. The login window and the agreement.

void LockvaneController::openLogin()
{
    if (quitting())
        return;
    closeLogin();
    m_loginWindow = view::WindowFactory().createLoginWindow(nullptr);
    if (m_loginWindow.isNull())
        return;
    m_windowState = 1;
    connectBySignature(m_loginWindow.data(), "signal_windowClosed()", this, "slot_quitApplication()");
    connectBySignature(m_loginWindow.data(), "signal_loginDone()", this, "slot_loginDone()");
    // A set pointer means an outer openLogin() is still waiting for the agreement. This call has
    // already replaced m_loginWindow, and the outer one shows whatever window the member holds
    // once the answer is yes.
    if (m_eulaDialog != nullptr)
        return;
    if (!agreementAccepted())
        return;
    // Tested again, as the window may have been released while the agreement was open.
    if (!m_loginWindow.isNull())
        m_loginWindow->setVisible(true);
}

// False when the agreement was rejected (the program quits) or the
// controller went while it was asked.
bool LockvaneController::agreementAccepted()
{
    const QString program = *core::QxApplication::getVersionNumber();
    const bool configured =
        !m_actions.isNull() && m_actions->isConfigFound(core::InstallPathSingleton::getInstallPath());
    // With "5.9" stored and program "5.10" the agreement is asked; with "5.10" stored it is not.
    // Without a configuration it is not asked here either.
    if (configured && versionOf(m_eula->getOldEulaVersion()) < versionOf(program)) {
        m_eulaDialog = new view::EulaDialog(QStringLiteral("QT_BACKUP_TRV_LICENSE_AGREEMENT"), true, QString(),
                                            QStringLiteral("QT_SYNC_LICENCE_PLEASE_READ"), nullptr);
        m_eulaDialog->slot_localize();
        // The controller can be deleted inside the modal loop; after that no member may be read.
        const QPointer<LockvaneController> self(this);
        const int result = runModal(m_eulaDialog);
        if (self.isNull())
            return false;
        if (m_eulaDialog != nullptr) {
            m_eulaDialog->hide();
            delete m_eulaDialog;
            m_eulaDialog = nullptr;
        }
        // Zero is a rejected or closed dialog. Returning before setEulaVersion() keeps the old
        // version stored, so the next start asks again.
        if (result == 0) {
            slot_quitApplication();
            return false;
        }
    }
    m_eula->setEulaVersion(program);
    return true;
}

void LockvaneController::closeLogin()
{
    if (m_loginWindow.isNull())
        return;
    // Cut first: signal_windowClosed() leads to slot_quitApplication(), and putting the login
    // window away must not end the program.
    disconnect(m_loginWindow.data(), nullptr, this, nullptr);
    m_loginWindow->hide();
    releaseLater(m_loginWindow);
}

// --- 5. The main window.

void LockvaneController::slot_loginDone()
{
    if (!quitting())
        openMainScreen();
}

void LockvaneController::openMainScreen()
{
    // The vault is already open: its window is brought forward and no second one is made. show()
    // alone leaves a minimised window minimised, hence showNormal().
    if (m_windowState == 2 && !m_mainWindow.isNull()) {
        m_mainWindow->show();
        m_mainWindow->raise();
        if (m_mainWindow->isMinimized())
            m_mainWindow->showNormal();
        return;
    }
    const QSharedPointer<QWidget> main = view::WindowFactory().createMainWindow(m_vaultCreated);
    // No main window: the login window stays.
    if (main.isNull())
        return;
    closeLogin();
    m_mainWindow = main;
    m_windowState = 2;
    // The vault's folder damage may have come before its window.
    QMetaObject::invokeMethod(this, "slot_showFolderDamage", Qt::QueuedConnection);
    QWidget* w = m_mainWindow.data();
    connectBySignature(w, "signal_windowClosed()", this, "slot_quitApplication()");
    connectBySignature(w, "signal_showHide(bool,bool)", this, "slot_showHide(bool,bool)");
    if (m_tray.isNull())
        return;
    QList<view::action_t> menu;
    for (int action : mainMenu())
        menu << view::action_t(action);
    m_tray->setMenu(menu, false);
    connectBySignature(m_tray.data(), "signal_showHide()", w, "slot_showHideLockvane()");
    connectBySignature(m_tray.data(), "signal_openProxySettings()", w, "slot_openProxySettings()");
    connectBySignature(w, "signal_enableSysTray()", this, "slot_enableSysTray()");
    connectBySignature(w, "signal_disableSysTray()", this, "slot_disableSysTray()");
    connectBySignature(w, "signal_sendSystrayMessage(QString)", this, "slot_displaySystrayMessage(QString)");
}

void LockvaneController::slot_showFolderDamage()
{
    // Checked before takeFolderDamage(), so a report is not used up while there is no window to
    // show it over.
    if (quitting() || m_mainWindow.isNull())
        return;
    const QSharedPointer<core::BackupActionController> backup = core::BackupActionController::getInstance();
    // Both the signal and openMainScreen() lead here; the call that comes second finds the report
    // taken and shows nothing.
    const core::StoreDamage damage = backup.isNull() ? core::StoreDamage() : backup->takeFolderDamage();
    if (damage.isNull())
        return;
    QScopedPointer<view::MessageDialog> message(DamageMessages::makeFolderMessage(damage));
    runModal(message.data());
}

void LockvaneController::slot_showHide(bool visible, bool announce)
{
    if (quitting())
        return;
    if (!m_tray.isNull())
        m_tray->setActiveWinwdowVisible(visible);
    // Only a hiding that has really happened goes on. The tray was told above in either case, so
    // its menu entry follows shows as well as hides.
    if (visible || m_mainWindow.isNull() || m_mainWindow->isVisible())
        return;
    if (!TrayHost::available()) {
        // Nothing could show the hidden vault again: its show road now, or
        // the end when its password entry was cancelled.
        if (announce)
            QMetaObject::invokeMethod(m_mainWindow.data(), "slot_showHideLockvane", Qt::QueuedConnection);
        else
            slot_quitApplication();
        return;
    }
    if (announce && TrayHost::showsMessages() && !m_tray.isNull())
        m_tray->showBalloonMessage(core::AppActionController::translate(QStringLiteral("QT_QJ_VAULT_LOCKED")),
                                   view::SYSTRAY_WARNING, 5000);
}

void LockvaneController::slot_displaySystrayMessage(const QString& text)
{
    if (!m_tray.isNull() && TrayHost::showsMessages())
        m_tray->showBalloonMessage(text, view::SYSTRAY_INFORMATION, 5000);
}

void LockvaneController::slot_quitApplication()
{
    // Several signals can ask for the end, some while it is under way; only the first gets
    // through.
    if (!quitting())
        core::QxApplication::quit(false);
}

// The login window takes the password and answers with signal_loginDone(), so this and the three
// overrides below do nothing.
void LockvaneController::slot_passwordCanceled() {}

void LockvaneController::slot_passwordEntered(const QString&, const QString&) {}

void LockvaneController::openAskPasswordDialog(const QString&, const QString&) {}

void LockvaneController::openAskPasswordDialogBadPwd(const QString&) {}

} // namespace controller
} // namespace qx
