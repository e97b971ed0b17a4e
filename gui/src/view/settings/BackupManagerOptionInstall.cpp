/*
 * Takes one button through the cycle of click, installation and result. The click sets installing_
 * and calls the engine; the first installer end signal after it is taken as the answer and clears
 * the flag. Apart from that cycle, the widget's visibility and the button follow dataChanged(),
 * which the constructor runs once and the profile manager's signal runs again later.
 */
#include "view/settings/BackupManagerOptionInstall.h"

#include "ui_BackupManagerOptionInstall.h"

#include "core/AppActionController.h"
#include "model/AbstractProfileManager.h"
#include "model/ModelLazyFactory.h"
#include "view/frame/MessageDialog.h"

#include <QPixmap>

namespace qx {
namespace view {

using core::AppActionController;

BackupManagerOptionInstall::BackupManagerOptionInstall(QWidget* parent)
    : DefaultView(parent), ui_(new Ui::BackupManagerOptionInstall),
      profileManager_(model::ModelLazyFactory::getProfileManager())
{
    ui_->setupUi(this);
    connect(ui_->installButton, &QPushButton::clicked, this, &BackupManagerOptionInstall::slot_install);
    connect(AppActionController::getInstance().data(), &AppActionController::signal_applicationInstallerEnd,
            this, &BackupManagerOptionInstall::slot_installerEnd);
    slot_localize();
    // Without a profile manager nothing is connected, and dataChanged() then only enables the
    // button.
    if (profileManager_) {
        connect(profileManager_.data(), &model::AbstractProfileManager::dataChanged, this,
                qOverload<>(&BackupManagerOptionInstall::dataChanged));
    }
    // The signal reports later changes only, so the present state is read here; a manager that is
    // already installed hides the widget at once.
    dataChanged();
}

BackupManagerOptionInstall::~BackupManagerOptionInstall() = default;

void BackupManagerOptionInstall::slot_localize()
{
    ui_->installButton->setText(
        AppActionController::translate(QStringLiteral("QT_BACKUP_BACKUPMANAGER_INSTALL_BUTTON")));
    ui_->installButton->setToolTip(QStringLiteral("<html>") +
                                   AppActionController::translate(QStringLiteral("QT_LH_BACKUP_MANAGER")) +
                                   QStringLiteral("</html>"));
    ui_->image->setPixmap(QPixmap(QStringLiteral(":res/images/Backup/qxBackupManagerNotInstalled.png")));
}

void BackupManagerOptionInstall::dataChanged()
{
    if (profileManager_ && profileManager_->isInstalled())
        hide();
    ui_->installButton->setEnabled(true);
}

void BackupManagerOptionInstall::slot_install()
{
    ui_->installButton->setEnabled(false);
    // Set before the engine is called, so that a failure reported during the call itself still
    // passes the check in slot_installerEnd() and is shown.
    installing_ = true;
    AppActionController::getInstance()->installManagerSoftware();
}

void BackupManagerOptionInstall::slot_installerEnd(bool success)
{
    if (!installing_)
        return;
    // Cleared before the modal message below, whose event loop can deliver more signals; another
    // end arriving then stops at the check above.
    installing_ = false;
    if (success)
        return;
    ui_->installButton->setEnabled(true);
    MessageDialog message;
    message.setOKCancelButton(QxWindow::OkButton);
    message.setTypeTitleMessage(QxWindow::Error);
    message.setInfo(QStringLiteral("QT_BACKUP_BACKUPMANAGER_INSTALL_FAILED"), true);
    message.exec();
}

} // namespace view
} // namespace qx
