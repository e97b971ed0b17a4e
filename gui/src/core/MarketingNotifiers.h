#pragma once
// The timed prompts about the online service while a profile is open, each
// fired as a finished rich text through signal_fire (the desktop notifier
// shows them in the tray). They share the open profile's marketing settings
// (core/MarketingNotifierSettings.h) and read the open profile (the login
// model's, as a backup profile) at every step; without one they do nothing.
// Their timers are the object's own (MarketTiming's lengths).
//
// OnlineBackupNotCreated5MarketNotifier, the invitation to create an
// online account: the first backup end seen marks the first backup done
// (its pop-up date set to the profile's creation); each later one draws a
// new text and asks RecurringNotifs whether it is due (a not-due answer
// stops a pending invitation). Without an online login, every backup end
// (re)starts the one invitation timer: the invitation comes once, after
// the delay from the last end. Its link, the edition's "whatisonline_orbeli"
// page, is percent-encoded and its texts HTML-escaped; the link keeps the
// pop-up's own link colour (white would vanish on its light body); the
// pop-up opens only http and https links. An online account event, without an online login
// and after a first backup, counts as a backup end.
//
// OnlineBackupNoActivityMarketNotifier: an account of 1 to 4 whole GiB
// without online activity (account or backup events) for 7 days or more
// gets a reminder at the hourly check, then none for 7 days. Other sizes
// end the checks until the next login-end event (kind 39) or login. No
// activity stored yet counts as now (and is stored).
//
// OnlineBackupQuotaWarningMarketNotifier: at least 80 % of the space used:
// a warning at the check when the account has 1 to 4 whole GiB and the
// last warning is older than 6 days, or 6 GiB or more and older than 29
// days (5 GiB: none). No warning stored yet counts as long ago. Checks go
// on while the profile is logged in online with 1 GiB or more.
//
// Both periodic notifiers run one check timer each, from construction when
// the profile is logged in online; a login-end event restarts it.
//
// Threads: the GUI thread only.

#include "core/MarketingNotifierSettings.h"
#include "core/RequestResult.h"

#include <QDomElement>
#include <QSharedPointer>
#include <QString>

class QTimerEvent;

namespace qx {
namespace model {
class BackupProfileModel;
}
namespace core {

class BackupActionController;

class OnlineBackupNotCreated5MarketNotifier : public AbstractMarketNotifier {
    Q_OBJECT

  public:
    explicit OnlineBackupNotCreated5MarketNotifier(QSharedPointer<MarketingNotifierSettings> settings);
    ~OnlineBackupNotCreated5MarketNotifier() override;

    // The invitation's text for a text key and an address.
    static QString invitationText(const QString& tag, const QUrl& address);

    bool isPending() const { return timerId_ != 0; }

  public slots:
    void slot_syncEnded(QString status, int errorTypes, QString count);
    void slot_processOnlineActivity(const QDomElement& event);

  protected:
    void timerEvent(QTimerEvent* event) override;

  private:
    void stopTimer();

    QString currentTag_;
    int popupDelay_;
    int timerId_ = 0;
    QSharedPointer<RecurringNotifs> recurringNotifs_;
    QSharedPointer<BackupActionController> actionController_;
};

// The base of the two hourly checks: one timer, restarted by a login end.
class PeriodicMarketNotifier : public AbstractMarketNotifier {
    Q_OBJECT

  public:
    explicit PeriodicMarketNotifier(QSharedPointer<MarketingNotifierSettings> settings);

    bool isChecking() const { return timerId_ != 0; }

    // The whole GiB of a byte count written in decimal (0 when unreadable).
    static int wholeGiB(const QString& bytes);

  public slots:
    void slot_startTimer(const QDomElement& event, qx::core::lastRequestType_t kind);

  protected:
    void timerEvent(QTimerEvent* event) override;
    // The check at a tick; true to go on checking.
    virtual bool check(const model::BackupProfileModel& profile) = 0;
    void startChecks();
    // Whole days from the stored date to now; `absent` when none is readable.
    qint64 daysSince(const QString& group, const QString& key, qint64 absent) const;

    QSharedPointer<BackupActionController> actionController_;

  private:
    int timerId_ = 0;
};

class OnlineBackupNoActivityMarketNotifier : public PeriodicMarketNotifier {
    Q_OBJECT

  public:
    static const QString tag;

    explicit OnlineBackupNoActivityMarketNotifier(QSharedPointer<MarketingNotifierSettings> settings);

  public slots:
    void slot_onlineActivity(const QDomElement& event);

  protected:
    bool check(const model::BackupProfileModel& profile) override;
};

class OnlineBackupQuotaWarningMarketNotifier : public PeriodicMarketNotifier {
    Q_OBJECT

  public:
    static const QString tag;

    explicit OnlineBackupQuotaWarningMarketNotifier(QSharedPointer<MarketingNotifierSettings> settings);

    // True when the warning is due for the account's figures and the days
    // since the last warning.
    static bool isWarningDue(const QString& usedBytes, const QString& totalBytes, qint64 daysSinceLast);

  protected:
    bool check(const model::BackupProfileModel& profile) override;
};

} // namespace core
} // namespace qx
