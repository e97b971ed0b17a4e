/*
 * Edits a vault's name, password, confirmation and hint, and keeps a shared profile model in step
 * with the fields. Typing restarts a pause timer; when it runs out, everything is written to the
 * model and judged, the same route an owner takes by calling retreiveModel(). The validator's
 * verdict returns by signal to slot_validateForm, which ends the pause, stores the verdict and
 * passes it on, while message texts travel separately through checkError. retreiveModel() returns
 * the stored verdict, so it relies on that signal being delivered directly, within the call.
 */
#include "view/vault/PasswordHintWidget.h"

#include "ui_PasswordHintWidget.h"

#include "core/AppActionController.h"
#include "core/BackupProfileValidator.h"
#include "model/BackupProfileModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimerEvent>

namespace qx {
namespace view {

using core::AppActionController;

// Members are initialised in the order of their declaration, so m_profile has to be declared
// before m_validator, which is built from it.
PasswordHintWidget::PasswordHintWidget(QSharedPointer<model::BackupProfileModel> profile, bool hideVaultName,
                                       QWidget* parent)
    : QWidget(parent), m_ui(new Ui::PasswordHintWidget), m_profile(std::move(profile)),
      m_validator(new core::BackupProfileValidator(m_profile)), m_vaultNameShown(!hideVaultName)
{
    m_ui->setupUi(this);
    if (m_vaultNameShown) {
        // setText does not emit textEdited, so no check starts, and the model gets this name only
        // when the field is left or retreiveModel() runs.
        m_ui->vaultNameValue->setText(QStringLiteral("My Vault"));
    } else {
        m_ui->vaultNameLabel->setVisible(false);
        m_ui->vaultNameValue->setVisible(false);
        // A password change: the open vault keeps its name, whatever the
        // rule for new names says of it.
        m_validator->setPasswordsOnly(true);
    }

    connect(m_validator.data(), &core::BackupProfileValidator::signal_ProfileWidgetValidation, this,
            &PasswordHintWidget::slot_validateForm);
    // textEdited reports the user's typing only, so filling or clearing fields from code starts no
    // pause. The hint is not judged and has no such connection.
    connect(m_ui->passwordValue, &QLineEdit::textEdited, this, &PasswordHintWidget::slot_startTimer);
    connect(m_ui->passwordConfValue, &QLineEdit::textEdited, this, &PasswordHintWidget::slot_startTimer);
    connect(m_ui->vaultNameValue, &QLineEdit::textEdited, this, &PasswordHintWidget::slot_startTimer);
    connect(m_ui->passwordValue, &QLineEdit::editingFinished, this,
            &PasswordHintWidget::slot_passwordValue_editingFinished);
    connect(m_ui->passwordConfValue, &QLineEdit::editingFinished, this,
            &PasswordHintWidget::slot_passwordConfValue_editingFinished);
    connect(m_ui->hintValue, &QLineEdit::editingFinished, this, &PasswordHintWidget::slot_hintValue_editingFinished);
    if (m_vaultNameShown)
        connect(m_ui->vaultNameValue, &QLineEdit::editingFinished, this,
                &PasswordHintWidget::slot_vaultNameValue_editingFinished);
}

PasswordHintWidget::~PasswordHintWidget() = default;

bool PasswordHintWidget::retreiveModel()
{
    // Everything reaches the model first, the name included, so that the
    // checks below judge what the form shows now.
    m_profile->setProfilePassword1(m_ui->passwordValue->text());
    m_profile->setProfilePassword2(m_ui->passwordConfValue->text());
    slot_hintValue_editingFinished();
    if (m_vaultNameShown)
        slot_vaultNameValue_editingFinished();
    // The confirmation comes last because its message, with the name's put first, is the one that
    // should stand.
    slot_passwordValue_editingFinished();
    slot_passwordConfValue_editingFinished();
    return m_lastVerdict;
}

void PasswordHintWidget::setHintField(const QString& hint)
{
    m_ui->hintValue->setText(hint);
}

void PasswordHintWidget::changeLeftAlignment()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    m_ui->vaultNameLabel->setAlignment(left);
    m_ui->passwordLbl->setAlignment(left);
    m_ui->passwordConfLbl->setAlignment(left);
    m_ui->hintLbl->setAlignment(left);
}

// Lets an owner line up the labels: widths of 80, 120 and 95 give 120. isHidden() is used because
// isVisible() is false for every label until the form itself is on screen.
int PasswordHintWidget::labelsWidth() const
{
    int width = 0;
    for (const QLabel* label : {m_ui->vaultNameLabel, m_ui->passwordLbl, m_ui->passwordConfLbl, m_ui->hintLbl}) {
        if (!label->isHidden())
            width = qMax(width, label->sizeHint().width());
    }
    return width;
}

void PasswordHintWidget::setLabelsMinimumWidth(int width)
{
    m_ui->gridLayout->setColumnMinimumWidth(0, width);
}

void PasswordHintWidget::setFocusPassword()
{
    m_ui->passwordValue->setFocus(Qt::OtherFocusReason);
}

void PasswordHintWidget::initialGuiModel()
{
    m_ui->passwordValue->clear();
    m_ui->passwordConfValue->clear();
    m_ui->hintValue->clear();
    // Clearing a field emits no signal the form listens to, so the model would keep the old
    // passwords without these calls. The vault name is left alone.
    m_profile->setProfilePassword1(QString());
    m_profile->setProfilePassword2(QString());
    m_profile->setProfileHint(QString());
}

// Each edit restarts the pause: with 500 ms, keys at 0 and 300 ms lead to one check at about 800.
// The empty message clears the error line meanwhile.
void PasswordHintWidget::startIntervalTimer(int intervalMs)
{
    if (m_timerId != 0)
        killTimer(m_timerId);
    m_timerId = startTimer(intervalMs);
    emit signal_checkError(QString());
}

// Holds a message back only when the name row is shown and name, password and confirmation are all
// empty. The signal goes out either way, as an empty text clears the old message.
void PasswordHintWidget::checkError(const QString& message)
{
    const bool nameEmpty = m_vaultNameShown && m_ui->vaultNameValue->text().isEmpty();
    const bool touched =
        !m_ui->passwordValue->text().isEmpty() || !m_ui->passwordConfValue->text().isEmpty() || !nameEmpty;
    emit signal_checkError(!message.isEmpty() && touched ? message : QString());
}

void PasswordHintWidget::slot_localize(bool addStar)
{
    const QString star = addStar ? QStringLiteral("  * ") : QString();
    // Four blanks match the four characters of the star, so the hint's label text ends in line
    // with the starred ones.
    const QString blanks = addStar ? QStringLiteral("    ") : QString();
    m_ui->passwordLbl->setText(AppActionController::translate(QStringLiteral("QT_SYNC_IHM_PASSWD_CREATE_SET")) +
                               star);
    m_ui->passwordConfLbl->setText(
        AppActionController::translate(QStringLiteral("QT_SYNC_IHM_PASSWD_CREATE_CONFIRM")) + star);
    m_ui->hintLbl->setText(AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_PROFILE_PASSWORD_HINT")) +
                           blanks);
    m_ui->vaultNameLabel->setText(AppActionController::translate(QStringLiteral("QT_QJ_VAULT_NAME")) + star);
}

void PasswordHintWidget::timerEvent(QTimerEvent* event)
{
    // An id of 0 means no pause is running; timers of other users go to the base class.
    if (event->timerId() != m_timerId || m_timerId == 0) {
        QWidget::timerEvent(event);
        return;
    }
    // The first verdict of this call stops the pause: one pause, one check.
    retreiveModel();
}

// Also runs when the field loses focus. The verdict it asks for ends a running pause, so the same
// input is not judged again by the timer.
void PasswordHintWidget::slot_passwordValue_editingFinished()
{
    m_profile->setProfilePassword1(m_ui->passwordValue->text());
    m_validator->createProfileValide();
    checkError(m_validator->checkPasswordValidity());
}

void PasswordHintWidget::slot_passwordConfValue_editingFinished()
{
    m_profile->setProfilePassword2(m_ui->passwordConfValue->text());
    m_validator->createProfileValide();
    // The reminder follows the rule's own answer: its error text can be
    // empty while the confirmation is still missing.
    const bool passed = m_validator->passwordValidate();
    const QString message = passed ? QString() : m_validator->errorText();
    // A name the rules refuse says why, whatever the passwords hold: the
    // name comes first in the form.
    const QString nameMessage = m_vaultNameShown ? m_validator->checkUserNameValidity() : QString();
    checkError(nameMessage.isEmpty() ? message : nameMessage);
    // Depends on the passwords alone and is repeated at every pass, even with a refused name;
    // showing it once is up to the receiver.
    if (passed)
        emit signal_displayRemindPwdMsg();
}

void PasswordHintWidget::slot_hintValue_editingFinished()
{
    m_profile->setProfileHint(m_ui->hintValue->text());
}

void PasswordHintWidget::slot_vaultNameValue_editingFinished()
{
    // Only the model gets the trimmed name; the field keeps the blanks as typed.
    m_profile->setProfileName(m_ui->vaultNameValue->text().trimmed());
}

void PasswordHintWidget::slot_validateForm(bool valid)
{
    if (m_timerId != 0)
        killTimer(m_timerId);
    // Reset so that a later call does not kill a stale id, which Qt may have given to another
    // timer.
    m_timerId = 0;
    m_lastVerdict = valid;
    emit signal_validateForm(valid);
}

void PasswordHintWidget::slot_startTimer()
{
    startIntervalTimer(kTypingPauseMs);
}

} // namespace view
} // namespace qx
