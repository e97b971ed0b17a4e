#pragma once
// The desktop editions' tray notices, and the owner of the open profile's
// marketing notifiers (core/MarketingNotifiers.h).
//
// It follows the desktop backup controller: a login makes a new marketing
// settings file in the profile's backed-up data folder and the three
// notifiers on it (replacing those of an earlier login), a logoff lets them
// go (the file is emptied), a move of the profile's folder follows it, an
// unplugged device makes the settings unusable until the next login.
//
// The last backup: at construction, then every day (MarketTiming's day),
// a last backup a week old or more gives a reminder. No date stored yet, or
// one that cannot be read, counts as now and is stored.
//
// Slots that a caller connects (none is connected here): the end of a
// backup's or restore's preparation, its end (status "COMPLETE", with or
// without the progress log's error flag, or "INTERRUPTED"), a live-backup
// event (the first call of the process only, whatever it holds) and an
// online backup's begin and end, the events as XML text. What no row names
// shows nothing. Marketing texts go out as given (online type, 8000 ms);
// every other notice is a catalogue text (5000 ms).
//
// Notices go through SysTray::showBalloonMessage, or to the sink a test
// set.
//
// Threads: the GUI thread only.

#include "view/tray/SysTray.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <functional>

class QTimerEvent;

namespace qx {
namespace core {
class MarketingNotifierSettings;
class OnlineBackupNoActivityMarketNotifier;
class OnlineBackupNotCreated5MarketNotifier;
class OnlineBackupQuotaWarningMarketNotifier;
} // namespace core
namespace model {
class SyncStartModel;
}

namespace controller {

class DesktopNotifier : public QObject {
    Q_OBJECT

  public:
    explicit DesktopNotifier(QSharedPointer<view::SysTray> tray);
    ~DesktopNotifier() override;

    void checkLastBackupState();

    QSharedPointer<core::MarketingNotifierSettings> marketSettings() const { return marketSettings_; }

    // Tests: the live-backup notice may come again.
    static void resetForTesting();
    // Tests: notices go to the sink instead of the tray (null: the tray).
    typedef std::function<void(const QString& text, view::SysTrayType type, int durationMs)> Sink;
    static void setSinkForTesting(Sink sink);

  public slots:
    void slot_preSyncEnded();
    void slot_syncEnded(QString status, int errorTypes, QString count);
    void slot_processLiveBackup(const QString& event);
    void slot_processOnlineBackup(QString event);
    void slot_devicePlugged(bool unplugged);
    void slot_logicalVolumeEvent(QString path, bool removed);
    void slot_profileOpen();
    void slot_profileClose();
    void slot_processMarketMessage(const QString& pMessage);
    void slot_profileMoved();

  protected:
    void timerEvent(QTimerEvent* event) override;

  private:
    void show(const QString& text, view::SysTrayType type, int durationMs);
    void notice(const QString& key, view::SysTrayType type);
    bool restoreShown() const;

    QSharedPointer<view::SysTray> sysTray_;
    QSharedPointer<model::SyncStartModel> syncModel_;
    QSharedPointer<core::MarketingNotifierSettings> marketSettings_;
    QSharedPointer<core::OnlineBackupNotCreated5MarketNotifier> notCreated5Notifier_;
    QSharedPointer<core::OnlineBackupNoActivityMarketNotifier> noActivityNotifier_;
    QSharedPointer<core::OnlineBackupQuotaWarningMarketNotifier> quotaWarningNotifier_;
};

} // namespace controller
} // namespace qx
