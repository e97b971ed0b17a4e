#pragma once
// The one keeper of the online account's state in the program: it follows
// the engine's online account events (account creation, login), online
// backup events and errors, and the account space, updates the open profile
// (the login profile model's, asked afresh at each use; nothing happens to a
// profile when none is open), saves it through the backup controller, shows
// the error messages and emits what the online and vault views follow. It
// decides whether an online backup may start, logs the account out, and
// keeps the terms (SLA) country list and the running online backup's
// counters (BackupProgress).
//
// One controller per process (getInstance). It is released when the
// application object goes, after the event loop has returned (a post
// routine registered when it is made), and never made again: getInstance()
// then answers the empty pointer.
//
// Login end (kind 39) by the event's "status":
//   "SUCCESS"              account data stored in the profile, the account's
//                          space asked and stored, provider "2", profile
//                          saved, the online rule made current while the
//                          settings panel is open; logged when the profile
//                          holds a login and a password;
//                          signal_onlineLoginSuccess (online backup editions,
//                          login from the form); reason 0
//   anything else          not logged; reason of onlineErrorHandler
//   then signal_switchOnlineState(logged, reason).
// onlineErrorHandler(status):
//   "ACCOUNT_EXPIRED"      message; result "ACCOUNT_EXPIRED"; 12
//   "ACCOUNT_FULL"         quota message; result "ACCOUNT_FULL"; 13
//   "SERVER_UNREACHEABLE"  signal_onlineServerUnreachable; 8
//   "INVALID_PWD"          provider "1": signal_displayMigrationDialog, 0;
//                          else message, result "INVALID_PWD", 14
//   "NO_EXIST"             provider "1": signal_displayMigrationDialog, 0;
//                          else result "QT_BACKUP_BCKP_ONLINE_ACCOUNT_NOT_EXIST", 15
//   "WAITING_FOR_SLA"      signal_slaDialogShown, the terms dialog;
//                          accepted: signal_slaAccepted(country); 18
//   anything else          result "QT_BACKUP_BCKP_ONLINE_POPUP_AUTH_FAILED", 0
// ("result" is signal_onlineCreateLoginAccountResult.)
// Creation end (kind 37): "FAILED" clears the profile's login and password
// (not saved) and by "errorCode" gives 4 (result "QT_OB_EMAIL_ALREADY_EXIST"),
// 8 (signal_noConnection, result "QT_BACKUP_ONLINE_DOWN") or 7 (result
// "QT_BACKUP_BCKP_ONLINE_CREATION_FAILED"), then
// signal_switchOnlineState(false, reason); any other status is passed on as
// the result, then the account data are stored. Kinds 36 and 38 do nothing.
//
// Online backup errors: "NO_CONNECTION" reports the missing connection
// (signal_noConnection in the online backup editions, a message in the
// others); "ACCOUNT_FULL" the quota message, the account staying logged;
// any other word (an unknown code gives the empty word) clears the
// profile's password, saves it, signal_switchOnlineState(false, 9), then
// onlineErrorHandler(word).
//
// The terms country list (slot_getSlaList, at every engine start and proxy
// change): while an error is pending on the backup channel nothing is asked
// and the list stays (the error is the poller's); otherwise the list is
// asked, the channel emptied whatever the answer (a failure leaves an error
// of criticity FATAL, which would end the program at the next poll), the
// "sla" children of the root "result" read in document order (an answer
// that is not XML, an error document, or one without "result" gives an
// empty list) and signal_slaListChanged emitted.
//
// Messages are MessageDialogs (FlowDialogs::makeMessage: error header, OK
// only, the catalogue key translated) run modally from slots the 20 ms
// poller drives; the poller keeps handing out later events meanwhile, to
// these same slots. Each handles the state as it finds it then.
//
// The online login and password never go to a log or trace.
//
// Threads: the GUI thread only.

#include "controller/BackupProgress.h"
#include "core/RequestResult.h"

#include <QDomElement>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QTimer>

namespace qx {
namespace core {
class BackupActionController;

// One entry of the terms country list.
struct onlineCountry {
    QString code;
    QString name;
};

} // namespace core

namespace model {
class BackupProfileModel;
class HostInfoModel;
} // namespace model

namespace view {
class MessageDialog;
}

namespace online {

// The reason that goes with signal_switchOnlineState.
enum onlineError_t {
    ONLINE_ERROR_NONE = 0,
    ONLINE_ERROR_EMAIL_EXISTS = 4,
    ONLINE_ERROR_CREATION_FAILED = 7,
    ONLINE_ERROR_SERVER_UNREACHABLE = 8,
    ONLINE_ERROR_BACKUP_FAILED = 9,
    ONLINE_ERROR_ACCOUNT_EXPIRED = 12,
    ONLINE_ERROR_ACCOUNT_FULL = 13,
    ONLINE_ERROR_INVALID_PASSWORD = 14,
    ONLINE_ERROR_NO_ACCOUNT = 15,
    ONLINE_ERROR_WAITING_FOR_SLA = 18
};

} // namespace online

namespace controller {

class OnlineBackupController : public QObject {
    Q_OBJECT

  public:
    static QSharedPointer<OnlineBackupController> getInstance();

    ~OnlineBackupController() override;

    // Saves the profile, then signal_switchOnlineState(logged, reason);
    // isLogged is left as it is.
    void changeOnlineState(bool logged, online::onlineError_t reason);
    QList<core::onlineCountry> getCountries4SLAList() const { return slaCountries; }
    void loadSLAList(const QString& xml);
    bool readyForOnlineBackup(bool force);
    bool isVisitPc();
    QString getLoggedAccount();
    void logout();
    void internetNotConnected();
    online::onlineError_t onlineErrorHandler(const QString& status);
    void startOnlineTimer(int intervalMs);
    void stopTimer();
    bool getIsLogged() const { return isLogged; }
    void resetIsLogged() { isLogged = false; }
    void setAdvancedSetting(bool open) { onAdvancedSettingWidget = open; }
    bool isOnAdvancedSettingWidget() const { return onAdvancedSettingWidget; }
    void loginFromGui(bool fromGui) { loginStartedFromGui = fromGui; }
    bool isLoginFromGui() const { return loginStartedFromGui; }
    const BackupProgress* getBackupProgress() const { return &backupProgress; }
    bool isInternetConnected() const { return internetConnected; }

    // An error message of the controller, not yet run: the catalogue key
    // translated, the error header, OK only.
    static view::MessageDialog* makeErrorMessage(const QString& key);

    // Tests: the state of a new controller, connected to the backup
    // controller and host model the factories give now.
    void resetForTesting();

  public slots:
    void slot_processBackupOnlineCondition(bool force);

  signals:
    void signal_switchOnlineState(bool logged, qx::online::onlineError_t reason);
    void signal_onlineLogout();
    void signal_onlineCreateLoginAccountResult(QString result);
    void signal_onlineServerUnreachable();
    void signal_slaDialogShown();
    void signal_slaAccepted(const QString& country);
    void signal_displayMigrationDialog();
    void signal_onlineBackupStarted();
    void signal_onlineBackupEnded();
    void signal_noConnection();
    void signal_onlineLoginSuccess();
    void signal_slaListChanged();
    void signal_onlineVaultEnded();

  public slots:
    // The application controller connects the backup controller's
    // internet connection here.
    void slot_internetConnected();

  private slots:
    void slot_processOnlineAccount(const QDomElement& pResult, qx::core::lastRequestType_t kind);
    void slot_processOnlineBackup(const QDomElement& event, qx::core::lastRequestType_t kind);
    void slot_processOnlineBackupError(QString pResult);
    void slot_processOnlineSpace(QPair<qint64, qint64> accountSize);
    void slot_countrySelected(QString country);
    void slot_timeout();
    void slot_getSlaList();

  private:
    OnlineBackupController();

    void connectSources();
    QSharedPointer<model::BackupProfileModel> profile() const;
    void saveProfile(const QSharedPointer<model::BackupProfileModel>& profile);
    // Shows the error message of a catalogue key, modally.
    void showMessage(const QString& key, bool activate = false);
    void processLoginEnd(const QDomElement& event, const QString& status);
    void processCreationEnd(const QDomElement& event, const QString& status);

    bool internetConnected;
    bool isLogged;
    bool onAdvancedSettingWidget;
    QString selectedCountry;
    QList<core::onlineCountry> slaCountries;
    BackupProgress backupProgress;
    QSharedPointer<core::BackupActionController> actionController;
    QSharedPointer<model::HostInfoModel> hostInfoModel;
    QTimer onlineTimer;
    bool onlineBackupRunning;
    bool loginStartedFromGui;
    // The modal dialogs open now (their repeats are not stacked).
    bool termsDialogOpen = false;
    QSet<QString> openMessages;
};

} // namespace controller
} // namespace qx

Q_DECLARE_METATYPE(qx::online::onlineError_t)
