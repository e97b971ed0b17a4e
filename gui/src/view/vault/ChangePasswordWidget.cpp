#include "view/vault/ChangePasswordWidget.h"

#include "ui_ChangePasswordWidget.h"

#include "branding/BrandingSingleton.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/IActionController.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "view/vault/PasswordHintWidget.h"

#include <QCloseEvent>

namespace qx {
namespace view {

using core::AppActionController;

ChangePasswordWidget::ChangePasswordWidget(QSharedPointer<model::LoginProfileModel> loginModel, QWidget* parent)
    : QxWindow(parent, true, false, NoButton, false), m_ui(new Ui::ChangePasswordWidget),
      m_loginModel(std::move(loginModel)),
      m_controller(core::ActionControllerLazyFactory::getActionController(0))
{
    if (m_loginModel)
        m_profile = m_loginModel->getProfile().dynamicCast<model::BackupProfileModel>();
    // Without a vault there is nothing to change, but the dialog still works
    // (the controller refuses the request).
    if (m_profile.isNull())
        m_profile.reset(new model::BackupProfileModel);
    m_savedHint = m_profile->getProfileHint();

    initGraphic();
    initConnect();
    slot_localize();
}

ChangePasswordWidget::~ChangePasswordWidget() = default;

void ChangePasswordWidget::initGraphic()
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (!edition.isNull())
        setWindowFlags(edition->getPopupBorderPolicy());
    if (!edition.isNull() && edition->getProductLine() == branding::IBranding::PRODUCT_LINE_BACKUP)
        setCloseButtonVisible(false);

    setOKCancelButton(OkCancelButtons);
    translateButton(QStringLiteral("QT_SYNC_IHM_DIALOG_OK"), QStringLiteral("QT_SYNC_IHM_DIALOG_CANCEL"), QString());

    QSharedPointer<QWidget> content(new QWidget);
    m_ui->setupUi(content.data());
    // The error line keeps its room, so the fixed frame need not grow.
    QSizePolicy policy = m_ui->errorLabel->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_ui->errorLabel->setSizePolicy(policy);
    setWidget(content, false);

    m_passwordForm = new PasswordHintWidget(m_profile, true, this);
    m_ui->passwordWidget->layout()->addWidget(m_passwordForm);
    m_passwordForm->setHintField(m_savedHint);
    m_passwordForm->changeLeftAlignment();
    // Room for every row at the edition's font: the frame is fixed.
    content->ensurePolished();
    for (QWidget* part : content->findChildren<QWidget*>())
        part->ensurePolished();
    content->resize(content->width(), qMax(content->height(), content->sizeHint().height()));
    resizeMe();

    activateOkButton(false);
    m_ui->errorLabel->hide();
}

void ChangePasswordWidget::initConnect()
{
    if (m_controller)
        connect(m_controller.data(), &core::IActionController::signal_pwdChangeResult, this,
                &ChangePasswordWidget::slot_pwdChangeResult, Qt::QueuedConnection);
    connect(m_passwordForm, &PasswordHintWidget::signal_checkError, this, &ChangePasswordWidget::slot_checkError);
    connect(m_passwordForm, &PasswordHintWidget::signal_validateForm, this,
            &ChangePasswordWidget::slot_validateForm);
}

void ChangePasswordWidget::slot_localize()
{
    m_ui->changePwdTitle->setText(AppActionController::translate(QStringLiteral("QT_SYNC_COMMAND_CHANGE_PWD")) +
                                  QLatin1Char(' ') + m_profile->getProfileName());
    m_ui->oldPassword->setText(AppActionController::translate(QStringLiteral("QT_SYNC_IHM_PASSWD_OLD")));
    m_passwordForm->slot_localize(false);
    // The old password's row lines up with the form's rows.
    const int labels = qMax(m_ui->oldPassword->sizeHint().width(), m_passwordForm->labelsWidth());
    m_ui->oldPassword->setMinimumWidth(labels);
    m_passwordForm->setLabelsMinimumWidth(labels);
}

void ChangePasswordWidget::slot_checkError(const QString& message)
{
    m_ui->errorLabel->setText(message);
    m_ui->errorLabel->setVisible(!message.isEmpty());
}

void ChangePasswordWidget::slot_validateForm(bool valid)
{
    m_formValid = valid;
    activateOkButton(valid && !m_waiting);
}

void ChangePasswordWidget::reinitialHint()
{
    m_typedHint = m_profile->getProfileHint();
    if (m_typedHint != m_savedHint)
        m_profile->setProfileHint(m_savedHint);
}

void ChangePasswordWidget::slot_clickOkButton()
{
    if (m_waiting)
        return;
    // Every field reaches the profile and is judged as it stands now: input
    // typed since the last pause may have made it invalid.
    const bool valid = m_passwordForm->retreiveModel();
    reinitialHint();
    if (!valid)
        return;
    m_profile->setProfilePasswordOld(m_ui->oldPasswordEdit->text());
    m_profile->setProfileHintNew(m_typedHint);
    m_waiting = true;
    activateOkButton(false);
    if (m_controller)
        m_controller->changeProfilePassword();
}

void ChangePasswordWidget::slot_pwdChangeResult(const QString& result)
{
    if (!m_waiting)
        return;
    m_waiting = false;
    if (result.isEmpty()) {
        done(Accepted);
        return;
    }
    // The fields keep what was typed for the next attempt, but for an old
    // password the engine refused.
    clearPasswords();
    if (result == QLatin1String("WRONG_PWD"))
        m_ui->oldPasswordEdit->clear();
    showError(result == QLatin1String("WRONG_PWD") ? QStringLiteral("QT_SYNC_IHM_PASSWORD_CHANGE_ERROR")
                                                   : QStringLiteral("QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED"));
    activateOkButton(m_formValid);
}

void ChangePasswordWidget::showError(const QString& key)
{
    slot_checkError(AppActionController::translate(key));
}

void ChangePasswordWidget::slot_clickCancelButton()
{
    m_passwordForm->hide();
    reinitialHint();
    QxWindow::slot_clickCancelButton();
}

void ChangePasswordWidget::closeEvent(QCloseEvent* event)
{
    m_passwordForm->hide();
    reinitialHint();
    // QDialog's own handling: the close rejects the dialog, without the
    // frame's announcement.
    QDialog::closeEvent(event);
}

void ChangePasswordWidget::done(int result)
{
    m_waiting = false;
    // A field that loses the focus as the form hides writes its text into
    // the profile: the hint the profile holds now (the saved one, or the new
    // one after a change) is kept, and the passwords are emptied after it.
    const QString hint = m_profile->getProfileHint();
    m_passwordForm->hide();
    m_profile->setProfileHint(hint);
    clearPasswords();
    m_ui->oldPasswordEdit->clear();
    QxWindow::done(result);
}

void ChangePasswordWidget::clearPasswords()
{
    m_profile->setProfilePasswordOld(QString());
    m_profile->setProfilePassword1(QString());
    m_profile->setProfilePassword2(QString());
}

} // namespace view
} // namespace qx
