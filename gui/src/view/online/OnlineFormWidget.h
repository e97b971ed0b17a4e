#pragma once
// The online account form, in login mode (e-mail, password, a link to the
// forgotten-password page, Sign in) or creation mode (e-mail, password and
// its confirmation, country, acceptance of the terms with a link to the
// terms page of the country, the edition's opt-ins, Create).
//
// Field check (slot_validateForm), one second after the last keystroke
// (then every second until it passes, every five after a failure the
// service reported), on leaving the e-mail or confirmation field, on a click
// on the terms box and on a country change: the e-mail must pass
// tools::validateEmail (empty: no message; otherwise
// "QT_SYNC_INVALID_EMAIL_FORMAT"), the password must not be empty; in
// creation mode the confirmation must equal it
// ("QT_BACKUP_BCKP_PROFILE_PASSWORD_CONFIRM_ERROR" once a confirmation is
// typed), a country must be chosen and the terms box
// ticked. The terms box becomes tickable only after the check saw a country,
// so a click is needed after choosing one; the empty country unticks it.
// The button is enabled only by a passing check and never while a request
// waits. Bad fields show their message under the title, keep what was typed
// and send nothing.
//
// Sending (the button, Return or Enter): a failing check sends nothing.
// Otherwise the grey "QT_SYNC_IHM_PLEASE_WAIT_GENERAL" stands on the message
// line, the former online provider "1" is switched to "2", and the login
// (e-mail and password trimmed) or the creation (the same, item "0", the
// profile's language, the country code, the opt-ins) goes to the engine,
// with the wait cursor for a creation (one per request). The online account
// controller then tells the outcome (signal_onlineCreateLoginAccountResult):
//   "SUCCESS"                 login with the e-mail and password the
//                             creation sent; "hasCreatedOnlineAccount" in a
//                             one-account edition; signal_onlineAccountCreationSucceed
//   "WAITING_FOR_SLA"         the request is sent again, once per request;
//                             the second one ends the wait
//   "QT_OB_EMAIL_ALREADY_EXIST" a warning dialog; passwords emptied, terms
//                             box unticked
//   "ACCOUNT_EXPIRED", "ACCOUNT_FULL", "INVALID_PWD"
//                             only the wait ends (the controller showed its
//                             dialog)
//   any other key             shown in red; passwords emptied, terms box
//                             unticked, the check again after 5 s
// and signal_onlineServerUnreachable "QT_BACKUP_ONLINE_DOWN" with the 5 s
// check. signal_switchOnlineState(false, 18) (the terms dialog closed,
// accepted or not) ends the wait too; (true, any) puts the form in login mode
// for its next showing. A keystroke also ends the wait. The button stays
// disabled after an outcome until the next passing check.
//
// Passwords never reach a log; the sent password is kept only until the
// outcome of its request.
//
// The host calls slot_localize() after construction and at each change of
// language. The profile is the login model's current one, read at each use;
// without one the e-mail starts empty and the provider is left alone.
//
// Threads: the GUI thread only.

#include "controller/OnlineBackupController.h"

#include <QSharedPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class OnlineFormWidget;
}

namespace qx {
namespace core {
class IActionController;
}
namespace model {
class BackupProfileModel;
}

namespace view {

class OnlineFormWidget : public QWidget {
    Q_OBJECT

  public:
    OnlineFormWidget(QWidget* parent, bool logginMode);
    ~OnlineFormWidget() override;

    bool isLogginMode() const { return m_logginMode; }
    void prefilledLogin();
    // From the click until the outcome (or a keystroke).
    bool isWaiting() const { return m_waiting; }

  signals:
    void signal_onlineAccountCreationSucceed();
    void signal_onlineAccountLoginSucceed();
    void signal_closeOnlineDialog();

  public slots:
    void slot_localize();
    void slot_switchToLogginMode(bool pIsLogginMode);

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private slots:
    bool slot_validateForm();
    void slot_createOrLoginAccount();
    void slot_loginCreateAccountProcessResult(const QString& pMsg);
    void slot_onlineServerUnreachable();
    void slot_startTimer();
    void slot_linkClicked(const QString& key);
    void slot_initCountries();
    void slot_checkOnlineState(bool logged, qx::online::onlineError_t error);

  private:
    void initGraphic();
    void initConnect();
    void startIntervalTimer(int milliseconds);
    void stopIntervalTimer();
    void displayStyledMessage(const QString& key);
    void hideMessage();
    void checkToResetOnlineProvider();
    void send();
    void endWaiting();
    void clearPasswords();
    QSharedPointer<model::BackupProfileModel> profile() const;

    std::unique_ptr<Ui::OnlineFormWidget> m_ui;
    QSharedPointer<core::IActionController> m_actionController;
    QSharedPointer<controller::OnlineBackupController> m_onlineController;
    bool m_logginMode;
    int m_timerId = 0;
    bool m_waiting = false;
    bool m_cursorSet = false;
    // The WAITING_FOR_SLA answer of this request was already resent.
    bool m_termsResent = false;
    // What the pending request sent, for the login after a creation.
    QString m_sentLogin;
    QString m_sentPassword;
};

} // namespace view
} // namespace qx
