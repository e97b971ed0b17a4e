/*
 * Runs the page where a vault is picked and its password typed, and a reduced form that checks a
 * password again. Row n of the combo box stands for entry n of m_vaults, so initVaultList refills
 * both together. A row change goes through slot_profileSelectionChanged, which puts the vault into
 * the shared login model; login, hint, password change and deletion then work from that model, not
 * from the combo box. The results of opening and deleting come back later through
 * slot_profileOpenError and slot_profileDeletedUpdate, which the owner of the page has to connect.
 */
#include "view/vault/LockvaneLoginWidget.h"

#include "ui_LockvaneLoginWidget.h"

#include "branding/BrandingSingleton.h"
#include "controller/DamageMessages.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "model/ProfileModel.h"
#include "view/frame/MessageDialog.h"
#include "view/frame/PleaseWaitDialog.h"
#include "view/vault/ChangePasswordWidget.h"
#include "view/vault/DeleteProfileWidget.h"

#include <QIcon>
#include <QKeyEvent>

namespace qx {
namespace view {

using core::AppActionController;

LockvaneLoginWidget::LockvaneLoginWidget(bool readVaults, QWidget* parent)
    : QWidget(parent), m_ui(new Ui::LockvaneLoginWidget),
      m_loginModel(model::ModelLazyFactory::getLoginProfileModel()),
      m_controller(core::BackupActionController::getInstance())
{
    m_ui->setupUi(this);
    m_ui->passwordErrorMsg->hide();
    // The line keeps its room, so the fixed page does not move its rows.
    QSizePolicy policy = m_ui->passwordErrorMsg->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_ui->passwordErrorMsg->setSizePolicy(policy);

    connect(m_ui->hintLink, &QPushButton::clicked, this, &LockvaneLoginWidget::slot_displayHint);
    connect(m_ui->changePasswordLink, &QPushButton::clicked, this, &LockvaneLoginWidget::slot_displayChangePassword);
    // slot_loginProfile is virtual, so in the sleep form this same connection runs the override.
    connect(m_ui->loginBtn, &QPushButton::clicked, this, &LockvaneLoginWidget::slot_loginProfile);
    connect(m_ui->passwordLineEdit, &QLineEdit::textChanged, this, &LockvaneLoginWidget::slot_passwordChange);
    connect(m_ui->addButton, &QPushButton::clicked, this, &LockvaneLoginWidget::slot_createVault);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &LockvaneLoginWidget::slot_deleteVault);

    if (readVaults)
        initVaultList();
    // Choosing a vault already sets the texts; this call covers the page built without a list, or
    // with an empty one.
    slot_localize();
}

// Defaulted here and not in the header, because the unique_ptr members need the full types of the
// form and the pop-up to delete them.
LockvaneLoginWidget::~LockvaneLoginWidget() = default;

// Rewrites the texts from the current language and the login model's profile. Two side effects
// matter: a hint on display turns back into the link text, and a message set by showError is
// replaced.
void LockvaneLoginWidget::slot_localize()
{
    const auto text = [](const char* key) { return AppActionController::translate(QLatin1String(key)); };
    m_ui->loginFormLbl->setText(text("QT_QJ_PLEASE_LOGIN"));
    m_ui->selectVaultLabel->setText(text("QT_XW_SELECT_VAULT"));
    m_ui->passwordLbl->setText(text("QT_BACKUP_BCKP_ONLINE_ACCOUNT_CREATION_PASSWORD"));
    m_ui->hintLink->setText(text("QT_QJ_NEED_HINT"));
    m_ui->changePasswordLink->setText(text("QT_SYNC_COMMAND_CHANGE_PWD"));
    const QSharedPointer<model::ProfileModel> shown = m_loginModel->getProfile();
    // Only the text is set here, even while the line is hidden; the callers decide whether it
    // shows.
    m_ui->passwordErrorMsg->setText(
        !shown.isNull() && shown->isDamaged()
            ? controller::DamageMessages::vaultReason(shown->getProfileName(), shown->getDamage())
            : text("QT_BACKUP_BCKP_PROFILE_LOGIN_PASSWORD_ERROR"));
    m_ui->loginBtn->setText(text("QT_BACKUP_BCKP_ONLINE_ACCOUNT_MANAGEMENT_LOGIN"));
    m_ui->deleteButton->setText(QString());
    m_ui->deleteButton->setToolTip(text("QT_QJ_DELETE_VAULT_TOOLTIP"));
    m_ui->addButton->setText(QString());
    m_ui->addButton->setToolTip(text("QT_QJ_NEW_VAULT_TOOLTIP"));
}

void LockvaneLoginWidget::initVaultList()
{
    // Filling the box moves its current row (the first item added to an empty box becomes
    // current), which would run the selection slot halfway through. The signal is cut for the
    // refill and the slot called once by hand at the end. On the first call there is nothing to
    // cut, which does no harm.
    disconnect(m_ui->vaultList, qOverload<int>(&QComboBox::currentIndexChanged), this,
               &LockvaneLoginWidget::slot_profileSelectionChanged);
    m_vaults.clear();
    if (!m_controller.isNull())
        m_controller->listProfilesWithDamaged(m_vaults);
    m_ui->vaultList->clear();
    // A damaged vault carries the warning mark (the field is too narrow for
    // words), and says so in its tool tip and accessible text.
    for (const QSharedPointer<model::ProfileModel>& vault : m_vaults) {
        if (!vault->isDamaged()) {
            m_ui->vaultList->addItem(vault->getProfileName());
            continue;
        }
        const QString marked =
            AppActionController::translate(QStringLiteral("QT_QJ_DAMAGE_VAULT_LISTED")).arg(vault->getProfileName());
        m_ui->vaultList->addItem(QIcon(QStringLiteral(":/res/images/icon_warning.png")), vault->getProfileName());
        // The row just appended: with three items in the box, count() is 3 and the row is 2.
        const int row = m_ui->vaultList->count() - 1;
        m_ui->vaultList->setItemData(row, marked, Qt::ToolTipRole);
        m_ui->vaultList->setItemData(row, marked, Qt::AccessibleTextRole);
    }
    // Row 0 is what the box shows after a refill. With no vaults the slot returns at once (0 >= 0)
    // and the login model keeps the profile it had.
    slot_profileSelectionChanged(0);
    connect(m_ui->vaultList, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &LockvaneLoginWidget::slot_profileSelectionChanged);
}

void LockvaneLoginWidget::slot_profileSelectionChanged(int index)
{
    // A combo box reports -1 when it has no current row.
    if (index < 0 || index >= m_vaults.size())
        return;
    const QSharedPointer<model::ProfileModel> vault = m_vaults.at(index);
    // Set before slot_localize, which reads this profile to choose the text of the error line.
    m_loginModel->setProfile(vault);
    const bool damaged = vault->isDamaged();
    // A damaged vault has no language, hint or password to offer; Login
    // says why it does not open, with its path.
    if (!damaged)
        AppActionController::getInstance()->setLanguage(vault->getProfileLanguageBackup());
    // After setLanguage, so that the texts come out in the vault's language; it also removes the
    // hint of the vault chosen before.
    slot_localize();
    // Undoes the disabling and the plain style that slot_displayHint leaves behind.
    m_ui->hintLink->setEnabled(!damaged);
    m_ui->hintLink->setStyleSheet(QStringLiteral("text-decoration : underline;"));
    m_ui->changePasswordLink->setEnabled(!damaged);
    m_ui->passwordLineEdit->setEnabled(!damaged);
    // The links keep their room, so the rows of the page do not move.
    for (QWidget* link : {static_cast<QWidget*>(m_ui->hintLink), static_cast<QWidget*>(m_ui->changePasswordLink)}) {
        QSizePolicy kept = link->sizePolicy();
        kept.setRetainSizeWhenHidden(true);
        link->setSizePolicy(kept);
        link->setVisible(!damaged);
    }
    // A sound vault's row has no tool tip data, so the empty string here clears the one left by a
    // damaged vault.
    m_ui->vaultList->setToolTip(m_ui->vaultList->itemData(index, Qt::ToolTipRole).toString());
    if (damaged) {
        // Emptying a filled field emits textChanged, and slot_passwordChange then hides the error
        // line; show() must therefore come after it.
        m_ui->passwordLineEdit->clear();
        m_ui->passwordErrorMsg->show();
    } else {
        m_ui->passwordErrorMsg->hide();
    }
}

void LockvaneLoginWidget::slot_loginProfile()
{
    // Stored before the signal: a directly connected receiver runs inside the emit and needs the
    // password in the model by then.
    m_loginModel->setTypedPassword(m_ui->passwordLineEdit->text());
    emit signal_openProfile();
}

void LockvaneLoginWidget::keyPressEvent(QKeyEvent* event)
{
    // The virtual call gives the sleep form its own check. Other keys end here, as the event is
    // neither ignored nor passed to QWidget.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        slot_loginProfile();
}

void LockvaneLoginWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Has no effect while a damaged vault keeps the field disabled.
    m_ui->passwordLineEdit->setFocus();
}

// Takes a translation key, not a finished text. Any later change of the password field hides the
// line again.
void LockvaneLoginWidget::showError(const QString& key)
{
    m_ui->passwordErrorMsg->setText(AppActionController::translate(key));
    m_ui->passwordErrorMsg->show();
}

// Serves the controller's refusal and also the sleep form's own mismatch.
void LockvaneLoginWidget::slot_profileOpenError(bool /*pNameError*/)
{
    // The refused password leaves the field first (which would hide the
    // line), then the refusal shows.
    m_ui->passwordLineEdit->clear();
    showError(QStringLiteral("QT_BACKUP_BCKP_PROFILE_LOGIN_PASSWORD_ERROR"));
}

void LockvaneLoginWidget::slot_passwordChange(const QString& /*text*/)
{
    m_ui->passwordErrorMsg->hide();
}

void LockvaneLoginWidget::setHintText()
{
    // With no profile, or an empty hint, the link shows just the prefix and the colon.
    const QSharedPointer<model::ProfileModel> vault = m_loginModel->getProfile();
    m_ui->hintLink->setText(AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_PROFILE_PASSWORD_HINT")) +
                            QStringLiteral(": ") + (vault.isNull() ? QString() : vault->getProfileHint()));
}

void LockvaneLoginWidget::slot_displayHint()
{
    setHintText();
    // The disabled link doubles as the mark that the hint is on display;
    // slot_displayChangePassword tests it. Choosing a vault enables it again.
    m_ui->hintLink->setEnabled(false);
    m_ui->hintLink->setStyleSheet(QStringLiteral("text-decoration: none;"));
}

void LockvaneLoginWidget::slot_displayChangePassword()
{
    ChangePasswordWidget dialog(m_loginModel, this);
    // A hint on display is read again, since the dialog worked on the same login model; a hint not
    // yet asked for stays hidden.
    if (dialog.exec() == QDialog::Accepted && !m_ui->hintLink->isEnabled())
        setHintText();
}

void LockvaneLoginWidget::slot_createVault()
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const int limit = edition.isNull() ? 0 : edition->getMaxProfiles();
    // Damaged vaults count too, as they are in m_vaults. With a limit of 3, two vaults let the
    // request through and three bring the warning; a limit of 0, also used when there is no
    // branding, means no limit.
    if (limit > 0 && m_vaults.size() >= limit) {
        MessageDialog dialog;
        dialog.setTypeTitleMessage(QxWindow::Warning);
        dialog.setOKCancelButton(QxWindow::OkButton);
        dialog.setInfo(QStringLiteral("QT_BACKUP_MAX_PROFILES"), true);
        dialog.exec();
        return;
    }
    // The window replaces the page; a second click meanwhile does nothing.
    disconnect(m_ui->addButton, &QPushButton::clicked, this, &LockvaneLoginWidget::slot_createVault);
    emit signal_newProfile();
}

void LockvaneLoginWidget::slot_deleteVault()
{
    const QSharedPointer<model::ProfileModel> vault = m_loginModel->getProfile();
    if (vault.isNull())
        return;
    {
        DeleteProfileWidget dialog(vault, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // The same dialog object is run a second time with its texts switched for the second
        // question. The enclosing block destroys it before the request goes out.
        dialog.translateDeleteDialog();
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    // True means only that the request was accepted; the end of the deletion arrives through
    // slot_profileDeletedUpdate.
    const bool taken = !m_controller.isNull() && m_controller->deleteProfile(vault);
    if (!taken) {
        // No end of a deletion will come: nothing may wait for one.
        if (m_pleaseWait)
            m_pleaseWait->hide();
        showError(QStringLiteral("QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED"));
        return;
    }
    if (!m_pleaseWait)
        m_pleaseWait.reset(new PleaseWaitDialog(this));
    m_pleaseWait->setParentGeometry(this);
    m_pleaseWait->showPleaseWait(false);
}

void LockvaneLoginWidget::slot_profileDeletedUpdate()
{
    m_vaults.clear();
    initVaultList();
    if (m_pleaseWait) {
        m_pleaseWait->hide();
        m_pleaseWait.reset();
    }
    // Emitted last, when the list is refilled and the pop-up gone, because the receiver moves on
    // to another page.
    if (m_vaults.isEmpty())
        emit signal_profileListEmpty();
}

// Built without reading vaults, so no row is chosen and the login model keeps the profile whose
// password is to be checked. The hidden controls are those that would choose, add, delete or
// change a vault.
LockvaneSleepLoginWidget::LockvaneSleepLoginWidget(QWidget* parent) : LockvaneLoginWidget(false, parent)
{
    m_ui->changePasswordLink->hide();
    m_ui->vaultList->hide();
    m_ui->selectVaultLabel->hide();
    m_ui->addButton->hide();
    m_ui->deleteButton->hide();
}

void LockvaneSleepLoginWidget::slot_loginProfile()
{
    const QString typed = m_ui->passwordLineEdit->text();
    // Emptied before the check, with the text kept in a local copy. This also hides the error line
    // of the previous try, and a new mismatch shows it again.
    m_ui->passwordLineEdit->clear();
    if (m_loginModel->passwordVerifier().matches(typed))
        emit signal_pwdOK();
    else
        slot_profileOpenError(false);
}

} // namespace view
} // namespace qx
