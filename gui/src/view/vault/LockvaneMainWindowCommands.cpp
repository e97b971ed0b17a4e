// The vault main window's commands: about, update, help pages, add files,
// the failed-drop message, the online band and dialog, the online settings,
// online drops and restore, the campaign page.
#include "view/vault/LockvaneMainWindow.h"

#include "branding/BrandingSingleton.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/InstallPathSingleton.h"
#include "core/QxApplication.h"
#include "model/AbstractProfileManager.h"
#include "model/BackupOptionsModel.h"
#include "model/BackupProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "model/RestoreModel.h"
#include "model/SyncRule.h"
#include "model/SyncStartModel.h"
#include "model/TreeItem.h"
#include "ui_LockvaneMainWindow.h"
#include "view/frame/MessageDialog.h"
#include "view/login/AboutWidget.h"
#include "view/login/MarketingCampaign.h"
#include "view/online/LockvaneOnlineDialog.h"
#include "view/online/MainWindowOnlineLogged.h"
#include "view/online/MainWindowOnlineNotLogged.h"
#include "view/settings/AdvancedOptionsWidgetWindow.h"
#include "view/settings/AdvancedSettingsWidget.h"
#include "view/settings/RestoreWidget.h"
#include "view/tray/SyncLogDialog.h"
#include "view/tray/SyncLogWidget.h"
#include "view/vault/CustomFileDialog.h"
#include "view/vault/VaultBox.h"

#include <QDesktopServices>
#include <QDir>
#include <QDomDocument>
#include <QLayout>

namespace qx {
namespace view {

using core::AppActionController;

namespace {

// Wraps the controller's translation for the Latin-1 keys of this file. The key is looked up at
// each call, so nothing here keeps a text across a change of language.
QString text(const char* key)
{
    return AppActionController::translate(QString::fromLatin1(key));
}

} // namespace

// Each call replaces the widget of the previous one, so the version shown is read anew every time.
void LockvaneMainWindow::slot_actionAbout()
{
    aboutWidget_.reset(new AboutWidget(*core::QxApplication::getVersionNumber(), true, this));
    // Centring is done only while this window is visible itself.
    if (isVisible())
        centerInMainScreen(aboutWidget_);
    aboutWidget_->resizeMe();
    aboutWidget_->show();
}

// Starts an update check asked for by hand. It does nothing when the branding or the controller is
// absent, as both supply arguments of the request.
void LockvaneMainWindow::slot_actionUpdate()
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const QSharedPointer<AppActionController> services = AppActionController::getInstance();
    if (edition.isNull() || services.isNull())
        return;
    // The download goes to the device the program runs from.
    const QString install = core::InstallPathSingleton::getInstallPath();
    // An empty install path has to give an empty folder: joined blindly it would name a .tmp
    // folder at the root of the file system. On Linux, /media/key gives /media/key/.tmp.
    const QString folder =
        install.isEmpty() ? QString() : install + QDir::separator() + QStringLiteral(".tmp");
    services->checkForUpdate(
        QString::number(edition->getProductID()), *core::QxApplication::getVersionNumber(),
        core::InstallPathSingleton::getVid(), core::InstallPathSingleton::getPid(), 0, 0, QString(), folder,
        QStringLiteral("MANUALUPDATE"), core::QxApplication::commandLine.isLaunchedByManager());
}

// The way to the web for slot_actionFAQ and slot_learnMore: the branding turns the key and the
// interface language into an address, and the desktop's default browser opens it. An address that
// fails the test below is dropped without a message.
void LockvaneMainWindow::openRedirectPage(const QString& key)
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const QSharedPointer<AppActionController> services = AppActionController::getInstance();
    if (edition.isNull() || services.isNull())
        return;
    const QUrl page = edition->getRedirectWebPage(key, services->getLanguage());
    // openUrl hands any scheme to the system, and a file address would open a local file or
    // program. Only http and https pass; an empty address is not valid and stops here too.
    const QString scheme = page.scheme().toLower();
    if (page.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        QDesktopServices::openUrl(page);
}

void LockvaneMainWindow::slot_actionFAQ()
{
    openRedirectPage(QStringLiteral("faq_orbeli"));
}

void LockvaneMainWindow::slot_learnMore()
{
    openRedirectPage(QStringLiteral("whatisonline_orbeli"));
}

// Lets the user pick files and sends them on by the signal that carries dropped addresses, so
// picked and dropped files share one route.
void LockvaneMainWindow::slot_actionAddFiles()
{
    // Declared outside the dialog's block: the dialog is destroyed before the signal goes out, and
    // receivers never run with it still on the stack.
    QList<QUrl> urls;
    {
        widget::CustomFileDialog dialog(nullptr, QString(), QString(), QString());
        dialog.setWindowTitle(text("PRODUCTNAME"));
        dialog.translateButton(text("QT_BACKUP_BCKP_MAIN_INTERFACE_FILE_ADD"),
                               text("QT_SYNC_IHM_DIALOG_CANCEL"));
        if (dialog.exec() == QDialog::Accepted) {
            // fromLocalFile keeps the path literal. Parsed as an ordinary address, a name such as
            // a#1.txt would lose everything from the # on as a fragment.
            for (const QString& path : dialog.selectedFiles())
                urls << QUrl::fromLocalFile(path);
        }
    }
    // Sent after a cancel as well, then with an empty list, so receivers have to accept one.
    emit signal_vaultBoxDropped(urls);
}

// Shows the warning without blocking: show() returns at once, so the dialog lives on the heap and
// frees itself on closing.
void LockvaneMainWindow::slot_urlErrorDropped()
{
    auto* message = new MessageDialog(this);
    message->setAttribute(Qt::WA_DeleteOnClose);
    message->setOKCancelButton(QxWindow::OkButton);
    message->setTypeTitleMessage(QxWindow::Warning);
    message->setInfo(QStringLiteral("QT_QJ_DRAG_IN_ERROR_URL_NOT_FOUND"), true);
    // Closing the frame ends in reject(), which honours the delete-on-close attribute set above.
    connect(message, &QxWindow::signal_windowClosed, message, &QDialog::reject);
    message->show();
}

// --- online ---

void LockvaneMainWindow::slot_openOnlineDialog()
{
    // The dialog is made at the first opening and reused afterwards. The guarded pointer turns
    // null if the dialog is deleted elsewhere, and the next call then builds a new one.
    if (onlineDialog_.isNull()) {
        onlineDialog_ = new LockvaneOnlineDialog(profileModel_, this);
        onlineDialog_->slot_localize();
        onlineDialog_->setWindowOpacity(1.0);
    }
    onlineDialog_->show();
}

// Decides which of the two online panels the band shows. Visit mode is tested first and overrides
// the login state; after it come the logged and the not logged case. The error argument is not
// used.
void LockvaneMainWindow::slot_changeOnlineState(bool logged, online::onlineError_t)
{
    QLayout* band = ui_->onlineWidget->layout();
    // indexOf gives -1 for a widget the layout does not hold, so a state reported twice in a row
    // does not add the panel again.
    const auto place = [band](QWidget* panel) {
        if (band->indexOf(panel) < 0)
            band->addWidget(panel);
    };
    if (!onlineBackupController_.isNull() && onlineBackupController_->isVisitPc()) {
        // Another computer's vault: the offer in visit mode at most, never
        // the account's panel.
        onlineLoggedPanel_->hide();
        if (onlineSupported_) {
            place(onlineNotLoggedPanel_.data());
            onlineNotLoggedPanel_->displayVisitMode(logged);
            onlineNotLoggedPanel_->show();
        } else {
            onlineNotLoggedPanel_->hide();
        }
        // Returning here also keeps a login from starting a backup or opening the settings while
        // another computer's vault is shown.
        return;
    }
    if (logged) {
        // removeWidget only ends the layout's control over the panel, which stays a visible child
        // of its parent. That is why hide() follows.
        band->removeWidget(onlineNotLoggedPanel_.data());
        place(onlineLoggedPanel_.data());
        onlineNotLoggedPanel_->hide();
        onlineLoggedPanel_->reinitProgressState();
        onlineLoggedPanel_->show();
        // With the online dialog open, the settings come first and the backup starts from
        // slot_onlineOptionsAccepted, once the user has confirmed them. Without it, the backup is
        // requested at once.
        if (!onlineDialog_.isNull() && onlineDialog_->isVisible()) {
            onlineDialog_->close();
            slot_openAdvancedSettings();
        } else if (!backupActionController_.isNull()) {
            backupActionController_->startOnlineBackupRequest(false);
        }
        return;
    }
    band->removeWidget(onlineLoggedPanel_.data());
    // Where online storage is not supported, both panels end up hidden and the band is empty.
    if (onlineSupported_) {
        place(onlineNotLoggedPanel_.data());
        onlineNotLoggedPanel_->show();
    } else {
        onlineNotLoggedPanel_->hide();
    }
    onlineLoggedPanel_->hide();
}

// Builds a new settings window on the live profile model, hides the vault box and turns the tray
// off. One of the two handlers connected below must run to undo this, so every way of closing has
// to end in accepted or rejected.
void LockvaneMainWindow::slot_openAdvancedSettings()
{
    if (!backupActionController_.isNull())
        backupActionController_->refreshLocalHostDao();
    if (!onlineBackupController_.isNull())
        onlineBackupController_->setAdvancedSetting(true);
    // A window left from an earlier call is deleted directly, which emits neither accepted nor
    // rejected, so its handlers do not run for it.
    if (!advancedSettingsWindow_.isNull()) {
        advancedSettingsWindow_->hide();
        delete advancedSettingsWindow_.data();
    }
    advancedSettingsWindow_ = new AdvancedOptionsWidgetWindow(profileModel_, this);
    AdvancedOptionsWidgetWindow* settings = advancedSettingsWindow_.data();
    // Closing the frame counts as a cancel, and so brings back the vault box and the tray through
    // slot_onlineOptionsRejected.
    connect(settings, &QxWindow::signal_windowClosed, settings, &QDialog::reject);
    connect(settings, &QDialog::accepted, this, &LockvaneMainWindow::slot_onlineOptionsAccepted);
    connect(settings, &QDialog::rejected, this, &LockvaneMainWindow::slot_onlineOptionsRejected);
    const QSharedPointer<model::BackupOptionsModel> options = profileModel_->getOptionModel();
    if (!options.isNull())
        options->selectSyncRuleLocation(model::ONLINE);
    const QPointer<AdvancedSettingsWidget> panel = settings->getAdvancedSettingWidget();
    if (!panel.isNull()) {
        panel->slot_localize();
        panel->updateTabList(model::ONLINE);
    }
    // Changing window flags hides a widget in Qt, so this has to come before show().
    settings->setWindowFlags(settings->windowFlags() | Qt::WindowCloseButtonHint);
    settings->setWindowModality(Qt::WindowModal);
    settings->setWindowOpacity(1.0);
    centerInMainScreen(settings);
    emit signal_disableSysTray();
    // Read before hide(): afterwards it would be false every time, and both handlers would leave
    // the box hidden.
    vaultBoxWasVisible_ = vaultBox_->isVisible();
    vaultBox_->hide();
    settings->show();
}

// Saves the edited profile, brings the default-profile mark up to date and restarts the online
// backup. The box and the tray come back even without a controller.
void LockvaneMainWindow::slot_onlineOptionsAccepted()
{
    if (!backupActionController_.isNull()) {
        backupActionController_->saveOptions(profileModel_, true);
        const QSharedPointer<model::AbstractProfileManager> manager =
            model::ModelLazyFactory::getProfileManager();
        const QString defaultName = manager.isNull() ? QString() : manager->getDefaultProfile();
        backupActionController_->setProfileManagerDefaultProfile(defaultName);
        // The mark is set exactly when the names match. Without a manager the default name is
        // empty, so a profile that has a name gets false.
        profileModel_->setDefaultProfile(profileModel_->getProfileName() == defaultName);
        // A running backup began with the earlier options; stopping it first lets the new request
        // work with those just saved.
        backupActionController_->stopOnlineBackup();
        backupActionController_->startOnlineBackupRequest(false);
    }
    vaultBox_->setVisible(vaultBoxWasVisible_);
    emit signal_enableSysTray();
}

// The window edits the shared profile model itself, so a cancel has to read the stored profile
// over it to drop the changes.
void LockvaneMainWindow::slot_onlineOptionsRejected()
{
    if (!backupActionController_.isNull())
        backupActionController_->readProfile(profileModel_->getProfileName(), *profileModel_, true);
    // Fetched after the reload, so that the online location is selected on the option model the
    // profile holds now.
    const QSharedPointer<model::BackupOptionsModel> options = profileModel_->getOptionModel();
    if (!options.isNull())
        options->selectSyncRuleLocation(model::ONLINE);
    vaultBox_->setVisible(vaultBoxWasVisible_);
    emit signal_enableSysTray();
}

// Uploads dropped items in place of the running online backup, which is stopped first. Without a
// controller the drop is ignored.
void LockvaneMainWindow::slot_dropFileOnline(QList<QUrl> urls)
{
    if (backupActionController_.isNull())
        return;
    backupActionController_->stopOnlineBackup();
    QString destination = profileModel_->getOnlineDropFolder();
    // With no drop folder set, the items go under the profile's name: an empty folder and the
    // profile My Vault give the destination My Vault.
    if (destination.isEmpty())
        destination = profileModel_->getProfileName();
    backupActionController_->uploadDroppedItems(destination, urls);
}

void LockvaneMainWindow::slot_processOnlineBackupDrop(const QDomElement& element,
                                                      core::lastRequestType_t kind)
{
    if (element.isNull())
        return;
    // Kind 82 announces a backup in progress and 84 its end; other kinds show nothing. The element
    // is only tested for null, its content is not read.
    if (int(kind) == 82)
        emit signal_sendSystrayMessage(text("QT_BACKUP_BCKP_FOOTER_ONLINE_BACKUP_IN_PROGRESS"));
    else if (int(kind) == 84)
        emit signal_sendSystrayMessage(text("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_ONLINE_BACKUP_END"));
}

// The campaign widget is created once and reused. load() has to come first, since the id compared
// with the user's exclusions is read from the widget after it; an excluded campaign never reaches
// loadWebMarketing().
void LockvaneMainWindow::slot_openMarketingWidget(const QStringList& campaigns)
{
    if (marketingCampaign_.isNull())
        marketingCampaign_ = new MarketingCampaign(this);
    marketingCampaign_->load(campaigns);
    const QSharedPointer<model::BackupOptionsModel> options = profileModel_->getOptionModel();
    if (!options.isNull() && options->isCampaignMarketingExcluded(marketingCampaign_->campaignId()))
        return;
    marketingCampaign_->loadWebMarketing();
}

// --- restore from the online storage ---

void LockvaneMainWindow::slot_openRestore()
{
    // The tray stays off while the dialog runs and is turned on again on the single way out,
    // whatever the answer.
    emit signal_disableSysTray();
    if (!backupActionController_.isNull())
        backupActionController_->refreshOnlineDao();
    // A fresh options model, so the choices made for this restore stay out of the profile's own
    // options. The dialog fills it and doRestore reads the targets from it.
    QSharedPointer<model::BackupOptionsModel> options(new model::BackupOptionsModel);
    {
        RestoreWidget dialog(options, model::ETREE_ONLINE, this);
        dialog.setWindowModality(Qt::WindowModal);
        dialog.setWindowOpacity(1.0);
        dialog.initRestorePopup();
        dialog.setRestoreToOriginalLocation(false, true);
        centerInMainScreen(&dialog);
        // exec() runs an event loop of its own, so the controller is tested again after it and not
        // only before.
        if (dialog.exec() == QDialog::Accepted && !backupActionController_.isNull()) {
            const QString rootId = backupActionController_->getRootId(QString(), model::ETREE_ONLINE);
            doRestore(dialog.getRestoreModel(), rootId, options);
        }
    }
    emit signal_enableSysTray();
}

// Packs the chosen targets into an XML text for the restore model and starts the restore. The log
// window opens only if the controller reports that it started.
void LockvaneMainWindow::doRestore(QSharedPointer<model::RestoreModel> restoreModel, const QString& rootId,
                                   QSharedPointer<model::BackupOptionsModel> options)
{
    if (restoreModel.isNull() || options.isNull() || backupActionController_.isNull())
        return;
    QDomDocument document;
    QDomElement targets = document.createElement(QStringLiteral("targets"));
    document.appendChild(targets);
    const QDomNodeList chosen = options->getTargets();
    // A DOM node belongs to its document. importNode makes a deep copy for the new one and leaves
    // the options' own list whole while the loop walks it; with nothing chosen, the targets
    // element stays empty.
    for (int i = 0; i < chosen.size(); ++i)
        targets.appendChild(document.importNode(chosen.at(i), true));
    restoreModel->setTargets(document.toString(2));
    if (backupActionController_->restoreFromIdList(model::ModelLazyFactory::getSyncStartModel(), restoreModel,
                                                   rootId, false))
        openLogWidget();
}

// Shows the progress of a restore. Panel and dialog both report close and stop to the same two
// slots, so either of them can end it.
void LockvaneMainWindow::openLogWidget()
{
    // Made without a parent because a QSharedPointer takes it over below; a Qt parent would be a
    // second owner.
    auto* progress = new SyncLogWidget(model::ModelLazyFactory::getSyncStartModel(), nullptr);
    progress->initialize(1, true);
    connect(progress, &AbstractSyncLogWidget::signal_syncLogclose, this, &LockvaneMainWindow::slot_closeLogs);
    connect(progress, &AbstractSyncLogWidget::signal_stopAction, this, &LockvaneMainWindow::slot_stopRestore);
    progress->transformButton();
    // Released from inside its own close handling: deleted later.
    logWindow_.reset(new SyncLogDialog(QSharedPointer<QWidget>(progress), this), &QObject::deleteLater);
    connect(logWindow_.data(), &SyncLogDialog::signal_syncLogclose, this,
            &LockvaneMainWindow::slot_closeLogs);
    connect(logWindow_.data(), &SyncLogDialog::signal_stopAction, this,
            &LockvaneMainWindow::slot_stopRestore);
    connect(progress, &AbstractSyncLogWidget::signal_systemTray, this,
            &LockvaneMainWindow::slot_showHideLockvane);
    logWindow_->setWindowOpacity(1.0);
    logWindow_->setWindowModality(Qt::WindowModal);
    centerInMainScreen(logWindow_);
    logWindow_->show();
}

} // namespace view
} // namespace qx
