/*
 * Shows the logged-in online account in the main window and turns clicks and drops into signals or
 * controller calls. Settings, restore and dropped items are left to the host through signals,
 * while the account link and the logout go straight to the controllers. The profile feeds the
 * space bar: once at construction, then at each of its update signals.
 */
#include "view/online/MainWindowOnlineLogged.h"

#include "ui_MainWindowOnlineLogged.h"

#include "branding/BrandingSingleton.h"
#include "controller/OnlineBackupController.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "model/BackupProfileModel.h"
#include "view/online/OnlineLinks.h"
#include "view/online/OnlineRemoteWidget.h"
#include "view/online/OnlineSpaceWidget.h"

#include <QDragEnterEvent>
#include <QMimeData>

namespace qx {
namespace view {

using core::AppActionController;

namespace {

// Sets a translated tooltip on the widget and, if it is a button, its caption. A null textKey
// empties the caption, as for the logout button; tipKey must not be null. The html tags make Qt
// treat the tooltip as rich text, which it wraps over several lines.
void setTexts(QWidget* widget, const char* textKey, const char* tipKey)
{
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(textKey ? AppActionController::translate(QLatin1String(textKey)) : QString());
    widget->setToolTip(QStringLiteral("<html>") + AppActionController::translate(QLatin1String(tipKey)) +
                       QStringLiteral("</html>"));
}

} // namespace

MainWindowOnlineLogged::MainWindowOnlineLogged(QSharedPointer<model::BackupProfileModel> profile, QWidget* parent)
    : QWidget(parent), m_ui(new Ui::MainWindowOnlineLogged), m_profile(std::move(profile))
{
    m_ui->setupUi(this);
    // The sheet paints its ground.
    setAttribute(Qt::WA_StyledBackground);
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    // Without a branding object the restore counts as unsupported, and the button is hidden
    // instead of connected.
    m_onlineRestore = !edition.isNull() && edition->isOnlineRestoreSupported();
    connect(m_ui->onlineSettingBtn, &QPushButton::clicked, this, &MainWindowOnlineLogged::signal_openAdvancedSettings);
    connect(m_ui->goOnlineBtn, &QPushButton::clicked, this, &MainWindowOnlineLogged::slot_openOnlineLink);
    setAcceptDrops(true);
    connect(m_ui->logoutBtn, &QPushButton::clicked, this, &MainWindowOnlineLogged::slot_logout);
    if (m_onlineRestore)
        connect(m_ui->restoreBtn, &QPushButton::clicked, this, &MainWindowOnlineLogged::signal_openRestore);
    else
        m_ui->restoreBtn->hide();
    m_remote = new OnlineRemoteWidget(m_ui->remoteWidget, false);
    m_space = new OnlineSpaceWidget(m_ui->spaceWidget);
    if (!m_profile.isNull())
        connect(m_profile.data(), &model::BackupProfileModel::signal_updateOnlineSpace, this,
                &MainWindowOnlineLogged::slot_updateOnlineSpace);
    // The host emits this panel's signal to reach the progress panel, so it does not need to know
    // that child.
    connect(this, &MainWindowOnlineLogged::signal_launchFirstBackup, m_remote,
            &OnlineRemoteWidget::slot_switchBackupStatus);
    m_ui->remoteWidgetLayout->addWidget(m_remote);
    m_ui->spaceWidgetLayout->addWidget(m_space);
    // The first reading is taken by hand, since the profile's signal reports only later changes.
    // The space bar must exist by now.
    slot_updateOnlineSpace();
}

MainWindowOnlineLogged::~MainWindowOnlineLogged() = default;

void MainWindowOnlineLogged::reinitProgressState()
{
    if (m_remote != nullptr)
        m_remote->initProgress();
}

void MainWindowOnlineLogged::slot_localize()
{
    m_ui->onlineTitle->setText(AppActionController::translate(QStringLiteral("QT_QJ_MY_ONLINE_VAULT")));
    setTexts(m_ui->onlineSettingBtn, "BCKP_ADVANCED_SETTINGS_PANEL_SECOND_TAB",
             "QT_BACKUP_BCKP_LH_MAIN_INTERFACE_ONLINE_OPTION_BTN");
    setTexts(m_ui->goOnlineBtn, "QT_BACKUP_BCKP_ONLINE_SETTINGS_ACCESS_DATA",
             "QT_BACKUP_BCKP_LH_MAIN_INTERFACE_ONLINE_ACCESS_ACCOUNT");
    setTexts(m_ui->restoreBtn, "QT_BACKUP_BCKP_MAIN_INTERFACE_FILE_RESTORE", "QT_BACKUP_RESTORE_ONLINE_TOOLTIP");
    setTexts(m_ui->logoutBtn, nullptr, "QT_BACKUP_ONLINE_LOGOUT_TOOLTIP");
    // Both children have texts of their own and are translated along with the panel.
    m_remote->slot_localize();
    m_space->slot_localize();
}

// Runs from the constructor and from the profile's signal. Without a profile the bar keeps its
// initial state. A text such as "1048576" is passed on as that number of bytes, an empty one as 0.
void MainWindowOnlineLogged::slot_updateOnlineSpace()
{
    if (m_space == nullptr || m_profile.isNull())
        return;
    // A text that is not a number reads 0.
    m_space->updateSpaceBar(m_profile->getUsedOnlineSpace().toLongLong(),
                            m_profile->getTotalOnlineSpace().toLongLong());
}

void MainWindowOnlineLogged::slot_openOnlineLink()
{
    // The address is asked for at each click rather than kept, because it carries a login made for
    // that one opening.
    if (const QSharedPointer<core::BackupActionController> controller = core::BackupActionController::getInstance())
        openEngineLink(controller->onlineGetSearchLink(true));
}

// Only asks for the logout; the panel does not change or hide itself here.
void MainWindowOnlineLogged::slot_logout()
{
    if (const QSharedPointer<controller::OnlineBackupController> online =
            controller::OnlineBackupController::getInstance())
        online->logout();
}

void MainWindowOnlineLogged::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt sends the later move and drop events only to a widget that accepted the enter event. The
    // content is not looked at yet, so that an unsuitable drop can still be answered in
    // dropEvent().
    event->acceptProposedAction();
}

void MainWindowOnlineLogged::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void MainWindowOnlineLogged::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
}

// Sorts the drop by content: one with URLs reports them all, while plain text, for example, gives
// the error signal. Directly connected slots run before the drop is accepted.
void MainWindowOnlineLogged::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data != nullptr && data->hasUrls())
        emit signal_ItemsDropped(data->urls());
    else
        emit signal_urlErrorDropped();
    event->acceptProposedAction();
}

} // namespace view
} // namespace qx
