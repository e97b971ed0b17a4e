/*
 * Shows the logged-in online account and leads from it to the settings, the restore, the account's
 * files or the log-out. The constructor wires the buttons once from the online controller's flag,
 * and showEvent lays the form out for the location stored by then. The settings path works on one
 * shared profile model: buildSettingsWindow adopts the login model's current profile,
 * slot_openAdvancedSetting runs the window over it, and the dialog's result decides whether that
 * model is saved or read again. The host takes part through the signals.
 */
#include "view/online/OnlineLogOutWidget.h"

#include "ui_OnlineLogOutWidget.h"

#include "branding/BrandingSingleton.h"
#include "controller/OnlineBackupController.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "model/AbstractProfileManager.h"
#include "model/BackupOptionsModel.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "view/online/OnlineLinks.h"
#include "view/settings/AdvancedOptionsWidgetWindow.h"
#include "view/settings/AdvancedSettingsWidget.h"

#include <QDialog>

namespace qx {
namespace view {

using core::AppActionController;

namespace {

// The html tags make Qt treat the tooltip as rich text, which it wraps over several lines instead
// of showing one long line.
QString tip(const char* key)
{
    return QStringLiteral("<html>") + AppActionController::translate(QLatin1String(key)) +
           QStringLiteral("</html>");
}

// Does nothing without a profile or without its option model, so callers need not check m_model
// first.
void selectRule(const QSharedPointer<model::BackupProfileModel>& model, model::SyncRuleLocation location)
{
    if (!model.isNull() && !model->getOptionModel().isNull())
        model->getOptionModel()->selectSyncRuleLocation(location);
}

} // namespace

OnlineLogOutWidget::OnlineLogOutWidget(QSharedPointer<model::BackupProfileModel> model,
                                       WidgetLocation location, QWidget* parent)
    : QWidget(parent), m_ui(new Ui::OnlineLogOutWidget), m_model(std::move(model)),
      m_online(controller::OnlineBackupController::getInstance()), m_location(location)
{
    m_ui->setupUi(this);
    m_controller = core::BackupActionController::getInstance();
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    m_onlineRestore = !edition.isNull() && edition->isOnlineRestoreSupported();

    // Read once, before the wiring and before slot_localize, which picks the button's text by
    // m_logsOut. A later change of the flag affects only panels built after it.
    m_logsOut = !m_online.isNull() && m_online->isOnAdvancedSettingWidget();
    if (m_logsOut) {
        connect(m_ui->advancedSettingsButton, &QPushButton::clicked, this,
                &OnlineLogOutWidget::slot_onlineLogout);
    } else {
        connect(m_ui->advancedSettingsButton, &QPushButton::clicked, this,
                &OnlineLogOutWidget::slot_openAdvancedSetting);
        if (m_onlineRestore)
            connect(m_ui->restoreButton, &QPushButton::clicked, this, &OnlineLogOutWidget::slot_openRestore);
    }
    slot_localize();
    connect(m_ui->accountAccessLink, &QPushButton::clicked, this, &OnlineLogOutWidget::slot_openOnlineLink);
}

OnlineLogOutWidget::~OnlineLogOutWidget() = default;

// The parent owns the panel. An empty loggedOut is not connected; otherwise the panel is the
// context of the connection, so the callback ends with it.
controller::FlowDialogs::AccountPanel OnlineLogOutWidget::makeForSettings(
    QSharedPointer<model::BackupProfileModel> profile, int location, QWidget* parent,
    std::function<void()> loggedOut)
{
    auto* panel = new OnlineLogOutWidget(std::move(profile), WidgetLocation(location), parent);
    if (loggedOut)
        connect(panel, &OnlineLogOutWidget::signal_onlineLogout, panel, std::move(loggedOut));
    controller::FlowDialogs::AccountPanel made;
    made.widget = panel;
    // The lambda holds a plain pointer, so it may be called only while the panel lives. A new
    // location shows at the panel's next show event.
    made.setWidgetLocation = [panel](int where) { panel->setWidgetLocation(WidgetLocation(where)); };
    return made;
}

AdvancedOptionsWidgetWindow* OnlineLogOutWidget::settingsWindow() const
{
    return m_settingsWindow.data();
}

void OnlineLogOutWidget::setWidgetLocation(WidgetLocation location)
{
    m_location = location;
}

void OnlineLogOutWidget::showEvent(QShowEvent* event)
{
    m_ui->emailLabel->setText(m_online.isNull() ? QString() : m_online->getLoggedAccount());
    applyLocation();
    QWidget::showEvent(event);
}

// Turns the stored location into visible parts. With an edition that restores online,
// WIDGET_LOCATION_ONLINE_PANEL shows the restore button and a 20 pixel expanding gap, while
// WIDGET_LOCATION_SETTINGS hides the button and shrinks the gap to 0.
void OnlineLogOutWidget::applyLocation()
{
    bool restore = false;
    switch (m_location) {
    case WIDGET_LOCATION_SETUP:
        m_ui->logoutSetupWidget->show();
        m_ui->onlineAccountInfoWidget->hide();
        m_ui->accountAccessLink->hide();
        break;
    case WIDGET_LOCATION_SETTINGS:
    case WIDGET_LOCATION_ONLINE_PANEL:
    case WIDGET_LOCATION_OTHER:
        m_ui->logoutSetupWidget->hide();
        m_ui->onlineAccountInfoWidget->show();
        m_ui->accountAccessLink->show();
        restore = m_location != WIDGET_LOCATION_SETTINGS && m_onlineRestore;
        break;
    default:
        return;
    }
    m_ui->restoreButton->setVisible(restore);
    // The gap after the restore button goes with it.
    if (restore)
        m_ui->horizontalSpacer->changeSize(20, 0, QSizePolicy::Expanding, QSizePolicy::Fixed);
    else
        m_ui->horizontalSpacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A spacer's changed size takes effect only once its layout is invalidated.
    m_ui->horizontalLayout->invalidate();
}

void OnlineLogOutWidget::slot_localize()
{
    m_ui->messageLabel->setText(AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_ONLINE_LOGED_AS")));
    m_ui->accountAccessLink->setText(
        AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_ONLINE_SETTINGS_ACCESS_DATA")));
    m_ui->accountAccessLink->setToolTip(tip("QT_BACKUP_BCKP_LH_MAIN_INTERFACE_ONLINE_ACCESS_ACCOUNT"));
    m_ui->onlineSetupTitle->setText(
        AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_ONLINE_SETUP_TITLE")));
    m_ui->onlineSettingdescriptionLabel->setText(
        AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_ONLINE_DESCRIPTION_WHATISSENTONLINE")));
    m_ui->restoreButton->setText(
        AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_MAIN_INTERFACE_FILE_RESTORE")));
    // The text follows what the button was wired to do, whatever the flag
    // says by the time the language changes.
    if (m_logsOut) {
        m_ui->advancedSettingsButton->setText(
            AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_ONLINE_LOGOUT")));
        m_ui->advancedSettingsButton->setToolTip(tip("QT_BACKUP_BCKP_LH_MAIN_INTERFACE_ONLINE_RESET"));
    } else {
        m_ui->advancedSettingsButton->setText(
            AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_SETUP_OPTIONS")));
        m_ui->advancedSettingsButton->setToolTip(tip("QT_BACKUP_BCKP_LH_MAIN_INTERFACE_ONLINE_OPTION_BTN"));
    }
}

void OnlineLogOutWidget::slot_openOnlineLink()
{
    if (!m_controller.isNull())
        openEngineLink(m_controller->onlineGetSearchLink(true));
}

// The controller logs out before the signal goes out, so listeners run after the logout call;
// without a controller the signal is still sent.
void OnlineLogOutWidget::slot_onlineLogout()
{
    if (!m_online.isNull())
        m_online->logout();
    emit signal_onlineLogout();
}

// Directly connected slots run inside emit, so the restore handler has returned before the tray is
// enabled again.
void OnlineLogOutWidget::slot_openRestore()
{
    emit signal_disableSysTray();
    emit signal_openRestore();
    emit signal_enableSysTray();
}

// Answers false when the login model's current profile is not a backup profile. That test comes
// first, so a failure leaves the flag, m_model and m_settingsWindow as they were.
bool OnlineLogOutWidget::buildSettingsWindow()
{
    const QSharedPointer<model::BackupProfileModel> current =
        qSharedPointerDynamicCast<model::BackupProfileModel>(
            model::ModelLazyFactory::getLoginProfileModel()->getProfile());
    if (current.isNull())
        return false;
    // Set before the window is constructed, because an account panel reads this flag in its
    // constructor to decide whether its button logs out.
    if (!m_online.isNull())
        m_online->setAdvancedSetting(true);
    // Both the model being replaced and its successor are put on the online rule; when they are
    // the same object the second call just repeats the first.
    selectRule(m_model, model::ONLINE);
    m_model = current;
    selectRule(m_model, model::ONLINE);
    m_settingsWindow = new AdvancedOptionsWidgetWindow(m_model, this);
    if (AdvancedSettingsWidget* panel = m_settingsWindow->getAdvancedSettingWidget())
        panel->updateTabList(model::ONLINE);
    m_model->getOptionModel()->updateOptions();
    return true;
}

void OnlineLogOutWidget::slot_openAdvancedSetting()
{
    emit signal_disableSysTray();
    if (m_location == WIDGET_LOCATION_ONLINE_PANEL) {
        emit signal_openOnlineSetting();
        emit signal_enableSysTray();
        return;
    }
    // The QPointer turns null if the window is destroyed, and the next click then builds a new
    // one. A kept window needs the online rule again, since a cancelled run left the model on the
    // local one.
    if (!m_settingsWindow.isNull()) {
        selectRule(m_model, model::ONLINE);
        if (AdvancedSettingsWidget* panel = m_settingsWindow->getAdvancedSettingWidget())
            panel->updateTabList(model::ONLINE);
    } else if (!buildSettingsWindow()) {
        emit signal_enableSysTray();
        return;
    }
    // Set before exec, because the inner panel applies its location when it is shown.
    if (m_location == WIDGET_LOCATION_SETUP) {
        if (AdvancedSettingsWidget* panel = m_settingsWindow->getAdvancedSettingWidget())
            panel->setLogOutWidgetLocation(WIDGET_LOCATION_SETTINGS);
    }
    // exec runs a nested event loop in which this panel can be deleted, so no member may be
    // touched afterwards until self has been checked.
    const QPointer<OnlineLogOutWidget> self(this);
    const int result = m_settingsWindow->exec();
    // The host may have dropped the panel meanwhile.
    if (self.isNull())
        return;
    if (result == QDialog::Accepted) {
        if (!m_controller.isNull()) {
            m_controller->saveOptions(m_model, true);
            const QSharedPointer<model::AbstractProfileManager> manager =
                model::ModelLazyFactory::getProfileManager();
            if (!manager.isNull()) {
                const QString name = manager->getDefaultProfile();
                m_controller->setProfileManagerDefaultProfile(name);
                // Marks the model as default only when its name equals the manager's default, and
                // clears the mark otherwise.
                m_model->setDefaultProfile(m_model->getProfileName() == name);
            }
            if (m_location == WIDGET_LOCATION_OTHER)
                m_controller->startOnlineBackupRequest(false);
        }
    } else {
        // The engine's values are read into the existing object, so every holder of this shared
        // model sees the edits dropped. The local rule is selected after the read, so that the
        // read cannot override it.
        if (!m_controller.isNull())
            m_controller->readProfile(m_model->getProfileName(), *m_model, true);
        selectRule(m_model, model::LOCAL);
    }
    emit signal_enableSysTray();
}

} // namespace view
} // namespace qx
