/*
 * Asks for a profile's password and passes it on without judging it. The owner calls
 * setProfileManager before showing the dialog, since OK sends the name stored there along with the
 * typed text in signal_login. After a wrong password the owner can call setBadPassword and show
 * the dialog again.
 */
#include "view/login/BackupManagerLoginDialog.h"

#include "branding/BrandingSingleton.h"
#include "branding/IBranding.h"
#include "core/AppActionController.h"
#include "ui_BackupManagerLoginDialog.h"
#include "view/TextType.h"

#include <QCloseEvent>

namespace qx {
namespace view {

using core::AppActionController;

// The first argument is not used; the profile arrives through setProfileManager.
BackupManagerLoginDialog::BackupManagerLoginDialog(const QString&, QWidget* parent)
    : QxWindow(parent, true, false, NoButton, false), m_ui(new Ui::BackupManagerLoginDialog),
      m_content(new QWidget)
{
    setOKCancelButton(OkCancelButtons);
    translateButton(QStringLiteral("QT_SYNC_IHM_DIALOG_OK"), QStringLiteral("QT_BACKUP_BCKP_G_CANCEL"), QString());
    m_ui->setupUi(m_content.data());
    setWidget(m_content, false);
    m_ui->badPassword->hide();
    m_ui->badPassword->setText(AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_PROFILE_LOGIN_PASSWORD_ERROR")));
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (!edition.isNull())
        m_ui->badPassword->setStyleSheet(edition->getTextColor(TEXT_ALERT));
    // textEdited fires for the user's typing only, so the clear() in setProfileManager does not
    // hide the message.
    connect(m_ui->lineEdit, &QLineEdit::textEdited, m_ui->badPassword, &QWidget::hide);
    setTitle(AppActionController::translate(QStringLiteral("PRODUCTNAME")));
    setWindowState(Qt::WindowActive);
    raise();
    centerScreen();
}

BackupManagerLoginDialog::~BackupManagerLoginDialog() = default;

void BackupManagerLoginDialog::setProfileManager(const QString& profileName, const QString& hint)
{
    m_profileName = profileName;
    m_hint = hint;
    // For hint "dog" and profile "Home" the label shows the hint caption with " : dog", the name
    // caption with "Home" and the prompt, separated by blank lines.
    m_ui->managerLabel->setText(AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_PROFILE_PASSWORD_HINT")) +
                                QStringLiteral(" : ") + hint + QStringLiteral("\n\n") +
                                AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_PROFILE_CREATE_NAME_TEXT")) +
                                QLatin1Char(' ') + profileName + QStringLiteral("\n\n") +
                                AppActionController::translate(QStringLiteral("QT_SYNC_IHM_PASSWD_ENTER")));
    m_ui->lineEdit->clear();
}

void BackupManagerLoginDialog::setBadPassword(bool shown)
{
    m_ui->badPassword->setVisible(shown);
}

void BackupManagerLoginDialog::slot_clickOkButton()
{
    hide();
    m_ui->badPassword->hide();
    // Emitted last, because a directly connected slot may show the dialog and its error message
    // again, which hiding afterwards would undo. The frame's own handler is not called, so the
    // dialog is hidden but not accepted.
    emit signal_login(m_profileName, m_ui->lineEdit->text());
}

void BackupManagerLoginDialog::closeEvent(QCloseEvent* event)
{
    // A close is a cancel: the owner learns it by rejected() and shows the
    // login window again.
    event->accept();
    reject();
}

} // namespace view
} // namespace qx
