#pragma once
// What the marketing notifiers (core/MarketingNotifiers.h) share.
//
// MarketingNotifierSettings: the notifiers' dates between checks, in the INI
// file "marketingNotifer.ini" of the open profile's backed-up data folder.
// getValue answers the stored text (the default when absent) only while
// the object is usable and its folder exists, else the null text; setValue
// writes (at once) under the same condition, else drops the value. setUnusable (the
// device went away) lasts for the object's life. setNewPath follows the
// folder when it moves (the old file gets its pending changes). Destruction
// empties the file when usable and the folder exists: the dates last while
// the profile stays logged in. A file that is not an INI file or cannot be
// read reads as empty.
//
// MarketTiming: the clock and the timer lengths of the notifiers (the
// invitation's delay 300000 ms, the periodic check 3600000 ms, the desktop
// notifier's day 86400000 ms); tests set their own.
//
// Dates: "lastPopupDate" in the form "yyyyMMddThhmmss"; the other dates in
// the C locale's text form (core/TextDate.h).
//
// AbstractMarketNotifier: the notifiers' base; signal_fire carries the
// finished text of one prompt (rich text).
//
// RecurringNotifs: the account-creation invitation's texts, drawn at random
// (getRandomTag), and whether the invitation is due again (haveToPopup):
// in the profile's first week at most once a day, and every call on the
// monthly day of its creation from one month after it; a due answer stores
// the time of the pop-up.
//
// Threads: the GUI thread only.

#include <QDateTime>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QSharedPointer>
#include <QString>

#include <functional>

namespace qx {
namespace core {

// The invitation's group of the file and its key of the last pop-up's date:
// the invitation writes them, RecurringNotifs reads them.
extern const QString kInvitationGroup;
extern const QString kLastPopupKey;

class MarketTiming {
  public:
    static QDateTime now();
    static int invitationDelay();
    static int checkInterval();
    static int dayLength();

    // Tests: a null clock is the system's; a length of 0 or less is the
    // program's own.
    static void setClockForTesting(std::function<QDateTime()> clock);
    static void setLengthsForTesting(int invitationDelay, int checkInterval, int dayLength);

  private:
    MarketTiming() = delete;
};

class MarketingNotifierSettings {
  public:
    explicit MarketingNotifierSettings(const QString& folder);
    virtual ~MarketingNotifierSettings();
    MarketingNotifierSettings(const MarketingNotifierSettings&) = delete;
    MarketingNotifierSettings& operator=(const MarketingNotifierSettings&) = delete;

    QString getValue(const QString& group, const QString& key, const QString& defaultValue) const;
    void setValue(const QString& group, const QString& key, const QString& value);
    void setUnusable();
    void setNewPath(const QString& folder);

    static QString fileNameIn(const QString& folder);

  private:
    bool reachable() const;

    QPointer<QSettings> iniFile_;
    QMutex mutex_;
    bool usable_ = true;
    QString folderPath_;
};

class AbstractMarketNotifier : public QObject {
    Q_OBJECT

  public:
    explicit AbstractMarketNotifier(QSharedPointer<MarketingNotifierSettings> settings)
        : marketSettings_(std::move(settings))
    {
    }
    ~AbstractMarketNotifier() override = default;

  signals:
    void signal_fire(const QString& pMessage);

  protected:
    QSharedPointer<MarketingNotifierSettings> marketSettings_;
};

class RecurringNotifs {
  public:
    explicit RecurringNotifs(QSharedPointer<MarketingNotifierSettings> settings);

    QString getRandomTag() const;
    bool haveToPopup();

    // The due rule alone, for the profile created at `created`.
    static bool isDue(const QDateTime& created, const QDateTime& lastPopup, const QDateTime& now);

  private:
    QMap<int, QString> tags_;
    QSharedPointer<MarketingNotifierSettings> marketSettings_;
};

} // namespace core
} // namespace qx
