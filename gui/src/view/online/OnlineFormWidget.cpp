/*
 * Runs the form that logs in to an online account or creates one. Edits start a timer that ends in
 * slot_validateForm(), which decides whether the button is usable; the button or the Return key
 * then leads to send(). The request's outcome comes back through the online controller's signals,
 * and m_waiting marks the time in between. Login and creation share the fields, with m_logginMode
 * choosing which are shown and which request is sent. The sent login and password are kept until
 * the answer, because a successful creation is followed by a login with them.
 */
#include "view/online/OnlineFormWidget.h"

#include "ui_OnlineFormWidget.h"

#include "branding/BrandingSingleton.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/DesktopSettings.h"
#include "core/IActionController.h"
#include "core/LanguageUtils.h"
#include "core/Tools.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "view/frame/MessageDialog.h"
#include "view/online/CountryList.h"
#include "view/online/OnlineLinks.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopedPointer>
#include <QTimerEvent>

namespace qx {
namespace view {

using core::AppActionController;

namespace {

// Used both to show the waiting message and to recognise it in displayStyledMessage(), which gives
// it the normal colour.
const char kPleaseWait[] = "QT_SYNC_IHM_PLEASE_WAIT_GENERAL";

QString formText(const char* key)
{
    return AppActionController::translate(QLatin1String(key));
}

// Empty when there is no application controller; comparisons with a language code then simply
// fail.
QString language()
{
    const QSharedPointer<AppActionController> app = AppActionController::getInstance();
    return app.isNull() ? QString() : app->getLanguage();
}

// The result is style text, put unchanged into style sheets and into the style attribute of links.
// Without a branding object it is empty and the default colour applies.
QString textColour(TextType kind)
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    return edition.isNull() ? QString() : edition->getTextColor(kind);
}

} // namespace

OnlineFormWidget::OnlineFormWidget(QWidget* parent, bool logginMode)
    : QWidget(parent), m_ui(new Ui::OnlineFormWidget),
      m_actionController(core::ActionControllerLazyFactory::getActionController(0)),
      m_onlineController(controller::OnlineBackupController::getInstance()), m_logginMode(logginMode)
{
    // The order counts: the list is filled before its signals are connected, and the mode is
    // applied last because it overrides the visibility that initGraphic() sets.
    m_ui->setupUi(this);
    initGraphic();
    initConnect();
    slot_switchToLogginMode(m_logginMode);
}

OnlineFormWidget::~OnlineFormWidget()
{
    // The fields outlive this part of the form: a field losing its focus as
    // the window goes would call a check on a form already half destroyed.
    for (QLineEdit* field : findChildren<QLineEdit*>())
        disconnect(field, nullptr, this, nullptr);
    // Override cursors belong to the whole application, so a form destroyed during a creation
    // request must take its own back or the wait cursor would stay.
    if (m_cursorSet)
        QApplication::restoreOverrideCursor();
}

// Looked up at each use rather than stored, so the form follows a change of profile. The result is
// null without a login model, without a profile, or if the profile is of another type; callers
// check for that.
QSharedPointer<model::BackupProfileModel> OnlineFormWidget::profile() const
{
    const QSharedPointer<model::LoginProfileModel> login = model::ModelLazyFactory::getLoginProfileModel();
    return login.isNull() ? QSharedPointer<model::BackupProfileModel>()
                          : login->getProfile().dynamicCast<model::BackupProfileModel>();
}

void OnlineFormWidget::initGraphic()
{
    m_ui->errorMsgLabel->hide();
    m_ui->createPushButton->setEnabled(false);
    m_ui->cancelPushButton->hide();
    m_ui->optinOrbeliLabel->setTextFormat(Qt::RichText);
    m_ui->forgotPwdLabel->hide();
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const bool optinService = !edition.isNull() && edition->showOptinOrbeli();
    const bool optinPartner = !edition.isNull() && edition->showOptinPartner();
    m_ui->optinOrbeliCheckBox->setVisible(optinService);
    m_ui->optinOrbeliLabel->setVisible(optinService);
    m_ui->optinPartnerCheckbox->setVisible(optinPartner);
    m_ui->optinPartnerLabel->setVisible(optinPartner);
    if (!edition.isNull() && edition->isLockvane())
        m_ui->cancelPushButton->show();
    // A width of 0 makes the name column stretch over the pop-up.
    CountryList::setUpPopup(m_ui->countriesList, m_ui->onlineFormWidget, 0);
    m_ui->countriesList->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    slot_initCountries();
    // No acceptance before a country is chosen: slot_validateForm() makes the box tickable once
    // the list is past its empty entry.
    m_ui->acceptEulaCheck->setCheckable(false);
}

void OnlineFormWidget::initConnect()
{
    // textEdited reports only the user's typing, so prefilling the login or clearing the passwords
    // in code does not start the timer.
    for (QLineEdit* field : {m_ui->emailLineEdit, m_ui->passwordLineEdit, m_ui->confirmPasswordLineEdit})
        connect(field, &QLineEdit::textEdited, this, &OnlineFormWidget::slot_startTimer);
    // Leaving the address or the confirmation field checks at once. The first password field has
    // no such check, as its confirmation is usually still to come.
    connect(m_ui->emailLineEdit, &QLineEdit::editingFinished, this, &OnlineFormWidget::slot_validateForm);
    connect(m_ui->confirmPasswordLineEdit, &QLineEdit::editingFinished, this,
            &OnlineFormWidget::slot_validateForm);
    connect(m_ui->acceptEulaCheck, &QCheckBox::clicked, this, &OnlineFormWidget::slot_validateForm);
    connect(m_ui->createPushButton, &QPushButton::clicked, this,
            &OnlineFormWidget::slot_createOrLoginAccount);
    connect(m_ui->cancelPushButton, &QPushButton::clicked, this, &OnlineFormWidget::signal_closeOnlineDialog);
    connect(m_ui->countriesList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &OnlineFormWidget::slot_validateForm);
    // The label's text is a link, so a click on it ticks or unticks the box beside it. The partner
    // label's link opens a page instead.
    connect(m_ui->optinOrbeliLabel, &QLabel::linkActivated, m_ui->optinOrbeliCheckBox, &QCheckBox::click);
    connect(m_ui->optinPartnerLabel, &QLabel::linkActivated, this, &OnlineFormWidget::slot_linkClicked);
    connect(m_ui->onlineEulaLink, &QLabel::linkActivated, this, &OnlineFormWidget::slot_linkClicked);
    if (m_onlineController.isNull())
        return;
    using C = controller::OnlineBackupController;
    connect(m_onlineController.data(), &C::signal_onlineCreateLoginAccountResult, this,
            &OnlineFormWidget::slot_loginCreateAccountProcessResult);
    connect(m_onlineController.data(), &C::signal_onlineServerUnreachable, this,
            &OnlineFormWidget::slot_onlineServerUnreachable);
    connect(m_onlineController.data(), &C::signal_slaListChanged, this,
            &OnlineFormWidget::slot_initCountries);
    connect(m_onlineController.data(), &C::signal_switchOnlineState, this,
            &OnlineFormWidget::slot_checkOnlineState);
}

void OnlineFormWidget::prefilledLogin()
{
    const QSharedPointer<model::BackupProfileModel> current = profile();
    m_ui->emailLineEdit->setText(current.isNull() ? QString() : current->getOnlineLogin());
}

void OnlineFormWidget::clearPasswords()
{
    m_ui->passwordLineEdit->clear();
    m_ui->confirmPasswordLineEdit->clear();
}

// Checks the fields, shows or hides the message, sets the button and returns whether the form may
// be sent. Login needs a valid address and a password; creation also needs an equal confirmation,
// a country and the accepted terms. The result can be true while a request is under way, so
// callers that send must test m_waiting themselves.
bool OnlineFormWidget::slot_validateForm()
{
    const QString email = m_ui->emailLineEdit->text();
    const bool emailValid = core::tools::validateEmail(email);
    // An empty address is incomplete rather than wrong: no message, but the button stays off.
    if (emailValid || email.isEmpty())
        hideMessage();
    else
        displayStyledMessage(QStringLiteral("QT_SYNC_INVALID_EMAIL_FORMAT"));
    m_ui->createPushButton->setEnabled(false);

    bool result = false;
    if (emailValid && !m_ui->passwordLineEdit->text().isEmpty()) {
        if (m_logginMode) {
            result = true;
        } else if (m_ui->passwordLineEdit->text() == m_ui->confirmPasswordLineEdit->text()) {
            // Index 0 is the empty entry, so a real country starts at 1. A missing country or
            // acceptance only keeps the button off, without a message.
            result = m_ui->countriesList->currentIndex() > 0 && m_ui->acceptEulaCheck->isChecked();
        } else if (!m_ui->confirmPasswordLineEdit->text().isEmpty()) {
            // With "abc" and "abd" the message appears; with "abc" and an empty confirmation it
            // does not, as the user has not got that far.
            displayStyledMessage(QStringLiteral("QT_BACKUP_BCKP_PROFILE_PASSWORD_CONFIRM_ERROR"));
        }
    }
    // A request under way keeps its button off.
    m_ui->createPushButton->setEnabled(result && !m_waiting);

    // After the verdict: a country chosen makes the box tickable, so it
    // still needs its own click.
    if (m_ui->countriesList->currentIndex() > 0) {
        m_ui->acceptEulaCheck->setCheckable(true);
        m_ui->acceptEulaCheck->setEnabled(true);
    } else {
        // Going back to the empty entry withdraws the acceptance, so the next country needs a new
        // tick. setChecked() does not emit clicked, hence this does not call the check again.
        m_ui->acceptEulaCheck->setChecked(false);
        m_ui->acceptEulaCheck->setEnabled(false);
    }
    return result;
}

// Replaces a running timer, so there is at most one. It also hides the message label: a caller
// that wants a message to stand during the interval must show it after this call.
void OnlineFormWidget::startIntervalTimer(int milliseconds)
{
    stopIntervalTimer();
    m_timerId = startTimer(milliseconds);
    m_ui->errorMsgLabel->hide();
}

void OnlineFormWidget::stopIntervalTimer()
{
    if (m_timerId != 0)
        killTimer(m_timerId);
    // 0 stands for no timer, which makes a second stop harmless.
    m_timerId = 0;
}

void OnlineFormWidget::slot_startTimer()
{
    // Typing again leaves the waiting look.
    if (m_waiting)
        endWaiting();
    // Each edit restarts the second, so the check waits for a pause in typing: edits at 0, 400 and
    // 900 ms lead to a check at 1900 ms.
    startIntervalTimer(1000);
}

void OnlineFormWidget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId)
        return;
    // The timer repeats until the form is valid, so an incomplete form is checked again at each
    // interval.
    if (slot_validateForm())
        stopIntervalTimer();
}

// Takes a translation key, not a finished text. Every key other than the waiting one is shown in
// the alert colour.
void OnlineFormWidget::displayStyledMessage(const QString& key)
{
    m_ui->errorMsgLabel->setStyleSheet(
        textColour(key == QLatin1String(kPleaseWait) ? TEXT_NORMAL : TEXT_ALERT));
    m_ui->errorMsgLabel->setText(AppActionController::translate(key));
    m_ui->errorMsgLabel->show();
}

void OnlineFormWidget::hideMessage()
{
    m_ui->errorMsgLabel->clear();
    m_ui->errorMsgLabel->hide();
}

// Switches between login and creation, starting afresh with the profile's login and empty
// passwords. Creation takes the maximum height; login takes its size hint within the limits: a
// hint of 260 between 200 and 420 gives 260, a hint of 150 gives 200.
void OnlineFormWidget::slot_switchToLogginMode(bool pIsLogginMode)
{
    prefilledLogin();
    clearPasswords();
    m_ui->errorMsgLabel->clear();
    m_ui->createPushButton->setEnabled(false);
    m_logginMode = pIsLogginMode;

    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const bool creation = !m_logginMode;
    m_ui->confirmPassLabel->setVisible(creation);
    m_ui->confirmPasswordLineEdit->setVisible(creation);
    m_ui->acceptEulaCheck->setVisible(creation);
    m_ui->onlineEulaLink->setVisible(creation);
    m_ui->countriesList->setVisible(creation);
    m_ui->countriesListLabel->setVisible(creation);
    m_ui->forgotPwdLabel->setVisible(m_logginMode);
    if (m_logginMode) {
        // Login hides all the opt-in parts. Creation brings back only those the edition asks for,
        // unticked, so consent is given anew each time.
        for (QWidget* optin :
             {static_cast<QWidget*>(m_ui->optinOrbeliCheckBox), static_cast<QWidget*>(m_ui->optinOrbeliLabel),
              static_cast<QWidget*>(m_ui->optinPartnerCheckbox),
              static_cast<QWidget*>(m_ui->optinPartnerLabel)})
            optin->hide();
    } else {
        m_ui->acceptEulaCheck->setChecked(false);
        if (!edition.isNull() && edition->showOptinOrbeli()) {
            m_ui->optinOrbeliCheckBox->setChecked(false);
            m_ui->optinOrbeliCheckBox->show();
            m_ui->optinOrbeliLabel->show();
        }
        if (!edition.isNull() && edition->showOptinPartner()) {
            m_ui->optinPartnerCheckbox->setChecked(false);
            m_ui->optinPartnerCheckbox->show();
            m_ui->optinPartnerLabel->show();
        }
    }
    m_ui->createTitleLabel->setText(
        formText(m_logginMode ? "QT_BCKP_ONLINE_CONNECT_TO_ONLINE" : "QT_BACKUP_BCKP_CREATEACCOUNT_TITLE"));
    m_ui->createPushButton->setText(
        formText(m_logginMode ? "QT_BCKP_ONLINE_SIGN_IN" : "QT_BACKUP_BCKP_CREATEACCOUNT_CREATE"));
    m_ui->emailLineEdit->setFocus(Qt::OtherFocusReason);
    // The login form has fewer rows: no empty band under them.
    resize(width(),
           m_logginMode ? qBound(minimumHeight(), sizeHint().height(), maximumHeight()) : maximumHeight());
}

// A form shown again does not keep passwords or a message from its last use; the login is read
// again from the profile.
void OnlineFormWidget::showEvent(QShowEvent*)
{
    m_ui->errorMsgLabel->clear();
    clearPasswords();
    prefilledLogin();
    m_ui->emailLineEdit->setFocus(Qt::OtherFocusReason);
}

void OnlineFormWidget::keyPressEvent(QKeyEvent* event)
{
    // The slot validates the form itself, so the Return key cannot send what the disabled button
    // would refuse.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        slot_createOrLoginAccount();
}

void OnlineFormWidget::slot_initCountries()
{
    // The fill blocks the box's signals, so the connected check does not run by itself and is
    // called below.
    CountryList::fill(m_ui->countriesList);
    // The choice went with the old list.
    slot_validateForm();
}

void OnlineFormWidget::slot_linkClicked(const QString& key)
{
    // The link's href is the page key. The terms page also gets the country, "000" if none is
    // chosen; other keys go without parameters.
    if (key == QLatin1String("slavalidation"))
        openRedirectPage(
            key, {qMakePair(QStringLiteral("country"), CountryList::chosenCode(m_ui->countriesList))});
    else
        openRedirectPage(key);
}

// Turns provider "1" into "2", first in the profile and then in the action controller. Any other
// value is left alone, as is everything when the application controller or the profile is missing.
// send() calls this before its request, so the request already finds the new provider.
void OnlineFormWidget::checkToResetOnlineProvider()
{
    const QSharedPointer<AppActionController> app = AppActionController::getInstance();
    const QSharedPointer<model::BackupProfileModel> current = profile();
    if (app.isNull() || current.isNull() || app->getOnlineProvider() != QLatin1String("1"))
        return;
    current->setProviderID(QStringLiteral("2"));
    if (!m_actionController.isNull())
        m_actionController->setOnlineProvider(current->getProviderID());
}

void OnlineFormWidget::slot_createOrLoginAccount()
{
    if (m_waiting || !slot_validateForm())
        return;
    // Reset here and not in send(), which also serves the repeat after the terms; there the mark
    // must survive so that the repeat happens once.
    m_termsResent = false;
    send();
}

// Sends the login or creation request and puts the form in its waiting state. The caller must have
// validated the fields.
void OnlineFormWidget::send()
{
    // A check during the request would hide the waiting message, so the timer is stopped first.
    stopIntervalTimer();
    m_waiting = true;
    displayStyledMessage(QLatin1String(kPleaseWait));
    m_ui->createPushButton->setEnabled(false);
    checkToResetOnlineProvider();
    // Copies are kept because the fields may be cleared or changed before the answer comes. Blanks
    // at both ends are dropped.
    m_sentLogin = m_ui->emailLineEdit->text().trimmed();
    m_sentPassword = m_ui->passwordLineEdit->text().trimmed();
    if (m_actionController.isNull())
        return;
    if (m_logginMode) {
        m_actionController->onlineLogin(m_sentLogin, m_sentPassword, QString());
    } else {
        // Qt stacks override cursors, and endWaiting() restores one. The flag keeps it to a single
        // entry.
        if (!m_cursorSet) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_cursorSet = true;
        }
        const QSharedPointer<model::BackupProfileModel> current = profile();
        // The account takes the profile's language; the interface language serves only when there
        // is no profile.
        const QString profileLanguage = current.isNull() ? language() : current->getProfileLanguageBackup();
        m_actionController->onlineCreateAccount(m_sentLogin, m_sentPassword, QStringLiteral("0"),
                                                core::LanguageUtils::stringToISOLangueString(profileLanguage),
                                                m_ui->countriesList->currentData(Qt::UserRole).toString(),
                                                m_ui->optinOrbeliCheckBox->isChecked(),
                                                m_ui->optinPartnerCheckbox->isChecked());
    }
    if (!m_onlineController.isNull())
        m_onlineController->loginFromGui(true);
}

// Ends the waiting state and forgets the sent login and password. It leaves the message and the
// button to the caller, and can be called when nothing is under way.
void OnlineFormWidget::endWaiting()
{
    m_waiting = false;
    if (m_cursorSet) {
        QApplication::restoreOverrideCursor();
        m_cursorSet = false;
    }
    m_sentLogin.clear();
    m_sentPassword.clear();
}

void OnlineFormWidget::slot_loginCreateAccountProcessResult(const QString& pMsg)
{
    // Read before endWaiting() below clears the copies; the fields serve if nothing was kept.
    const QString login = m_sentLogin.isEmpty() ? m_ui->emailLineEdit->text().trimmed() : m_sentLogin;
    const QString password =
        m_sentPassword.isEmpty() ? m_ui->passwordLineEdit->text().trimmed() : m_sentPassword;
    // Also worked out before endWaiting(), which resets m_waiting. The first request for the terms
    // during an attempt gives true; after the repeat m_termsResent is set, and a second one gives
    // false, so the form cannot send in a loop.
    const bool resendTerms = pMsg == QLatin1String("WAITING_FOR_SLA") && m_waiting && !m_termsResent;
    endWaiting();
    hideMessage();

    if (pMsg == QLatin1String("SUCCESS")) {
        // The account exists now but is not logged in yet, so the login follows at once with the
        // same data. The success signal does not wait for its answer.
        if (!m_actionController.isNull())
            m_actionController->onlineLogin(login, password, QString());
        const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
        if (!edition.isNull() && edition->oneOnlineAccount())
            core::DesktopSettings::setHasCreatedOnlineAccount(true);
        emit signal_onlineAccountCreationSucceed();
    } else if (pMsg == QLatin1String("WAITING_FOR_SLA")) {
        if (resendTerms) {
            // Set before send(), which starts a new waiting period with the same fields.
            m_termsResent = true;
            send();
        }
    } else if (pMsg == QLatin1String("QT_OB_EMAIL_ALREADY_EXIST")) {
        clearPasswords();
        m_ui->acceptEulaCheck->setChecked(false);
        QScopedPointer<MessageDialog> dialog(new MessageDialog);
        dialog->setTypeTitleMessage(QxWindow::Warning);
        dialog->setWindowTitle(formText("QT_BACKUP_BCKP_EVENTLOGGER_WARNING_LEVEL") +
                               QStringLiteral(" - ") + formText("QT_OB_ACCOUNT_ALREADY_EXIST"));
        dialog->setOKCancelButton(QxWindow::OkButton);
        // The answer itself serves as the message key, as it does for the errors shown in the form
        // below.
        dialog->setInfo(pMsg, true);
        dialog->translateButton(QStringLiteral("QT_SYNC_IHM_DIALOG_OK"),
                                QStringLiteral("QT_SYNC_IHM_DIALOG_CANCEL"), QString());
        // Blocks until the user closes the dialog; the passwords and the acceptance were cleared
        // before it opened.
        dialog->exec();
    } else if (pMsg != QLatin1String("ACCOUNT_EXPIRED") && pMsg != QLatin1String("ACCOUNT_FULL") &&
               pMsg != QLatin1String("INVALID_PWD")) {
        // The three answers excluded above leave the entries as they are and show nothing here.
        // Any other answer is shown as a translation key.
        clearPasswords();
        m_ui->acceptEulaCheck->setChecked(false);
        // Must come before the message, because starting the timer hides the label. The message
        // then stands for five seconds, until the next check replaces or hides it, unless the user
        // edits a field first.
        startIntervalTimer(5000);
        displayStyledMessage(pMsg);
    }
    // Applies to every answer, the repeated request included; the next successful check turns the
    // button on again.
    m_ui->createPushButton->setEnabled(false);
}

// Unlike a refused creation, this keeps the passwords and the acceptance. The check after five
// seconds finds the form still valid and turns the button on, so the user can try again without
// retyping.
void OnlineFormWidget::slot_onlineServerUnreachable()
{
    endWaiting();
    startIntervalTimer(5000);
    displayStyledMessage(QStringLiteral("QT_BACKUP_ONLINE_DOWN"));
}

void OnlineFormWidget::slot_checkOnlineState(bool logged, online::onlineError_t error)
{
    if (logged) {
        m_logginMode = true;
        return;
    }
    // The terms dialog closed, whatever the answer: the form waits no more.
    if (error == online::ONLINE_ERROR_WAITING_FOR_SLA && m_waiting) {
        // Must precede the check, which keeps the button off as long as m_waiting is set.
        endWaiting();
        hideMessage();
        slot_validateForm();
    }
}

// Sets all texts again for the current language, with title and button following the mode as in
// slot_switchToLogginMode(). The entries, the choice and the visible fields are not touched. Two
// asterisks mark the required fields, as the last note explains.
void OnlineFormWidget::slot_localize()
{
    const QString link = textColour(TEXT_LINK);
    m_ui->createTitleLabel->setText(
        formText(m_logginMode ? "QT_BCKP_ONLINE_CONNECT_TO_ONLINE" : "QT_BACKUP_BCKP_CREATEACCOUNT_TITLE"));
    m_ui->emailLabel->setText(formText("QT_BACKUP_BCKP_ONLINE_ACCOUNT_CREATION_EMAIL") +
                              QStringLiteral(" **"));
    m_ui->passwordLabel->setText(formText("QT_BACKUP_BCKP_ONLINE_ACCOUNT_CREATION_PASSWORD") +
                                 QStringLiteral(" **"));
    m_ui->confirmPassLabel->setText(formText("QT_BACKUP_BCKP_ONLINE_ACCOUNT_CREATION_PASSWORD_CONFIRM") +
                                    QStringLiteral(" **"));
    m_ui->createPushButton->setText(
        formText(m_logginMode ? "QT_BCKP_ONLINE_SIGN_IN" : "QT_BACKUP_BCKP_CREATEACCOUNT_CREATE"));
    m_ui->cancelPushButton->setText(formText("QT_SYNC_IHM_DIALOG_CANCEL"));
    // The href is not an address but the key that slot_linkClicked() receives.
    m_ui->onlineEulaLink->setText(QStringLiteral("<a id='linkMorvane' href='slavalidation' style='") + link +
                                  QStringLiteral("'>") + formText("QT_SLA_VALIDATION") +
                                  QStringLiteral("</a> **"));
    m_ui->requiredLbl->setText(QStringLiteral("** ") + formText("QT_SYNC_FIELDS_ARE_REQUIRED"));
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const QString optinKey = edition.isNull()
                                 ? QStringLiteral("QT_BCKP_OPTIN_ORBELI")
                                 : edition->getOEMSpecificTag(branding::IBranding::OEM_ONLINE_OPTIN);
    // Styled as normal text without underline, since the link exists only to make the label
    // clickable; its "#" target is not used.
    m_ui->optinOrbeliLabel->setText(QStringLiteral("<a href='#' style='text-decoration: none;") +
                                    textColour(TEXT_NORMAL) + QStringLiteral("' >") +
                                    AppActionController::translate(optinKey) + QStringLiteral("</a>"));
    m_ui->optinPartnerLabel->setText(
        formText("QT_BCKP_OPTIN_PARTNER") + QStringLiteral(" <a href='tncoem' style='") + link +
        QStringLiteral("' >") + formText("QT_BCKP_PARTNER_PRIVACY_POLICY") + QStringLiteral("</a>"));
    m_ui->countriesListLabel->setText(formText("QT_SELECT_COUNTRY") + QStringLiteral(" **"));
    // This link holds a complete address that includes the language, so it has to be built again
    // at each change of language. Without a branding object it stays empty.
    const QString forgotten = edition.isNull()
                                  ? QString()
                                  : edition->getRedirectWebPage(QStringLiteral("forgotpassword"), language())
                                        .toString(QUrl::FullyEncoded);
    m_ui->forgotPwdLabel->setText(QStringLiteral("<a id='forgotPwdLabel' href='") + forgotten +
                                  QStringLiteral("' style='") + link + QStringLiteral("'>") +
                                  formText("QT_SYNC_IHM_PASSWD_FORGOT") + QStringLiteral("</a>"));
    if (language() == QLatin1String("AR")) {
        QFont italic;
        italic.setItalic(true);
        m_ui->requiredLbl->setFont(italic);
    }
}

} // namespace view
} // namespace qx
