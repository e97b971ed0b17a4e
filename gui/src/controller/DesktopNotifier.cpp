/*
 * Turns backup, device and profile signals into short balloon messages. The texts all leave
 * through show(), which gives them to a replaceable sink or to the tray. Opening a profile creates
 * three market notifiers on one settings object, and their signals share a slot with the daily
 * check for a backup that is long overdue; closing the profile drops them again. The sink and the
 * once-per-session flag are process-wide, not per notifier.
 */
#include "controller/DesktopNotifier.h"

#include "core/AppActionController.h"
#include "core/DesktopBackupActionController.h"
#include "core/DesktopSettings.h"
#include "core/MarketingNotifierSettings.h"
#include "core/MarketingNotifiers.h"
#include "core/TextDate.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "model/ProfileModel.h"
#include "model/SyncLogModel.h"
#include "model/SyncStartModel.h"

#include <QDomDocument>
#include <QTimerEvent>

namespace qx {
namespace controller {

namespace {

const int kNoticeMs = 5000;
const int kMarketMs = 8000;

// An empty function means that no sink is set and messages go to the tray.
DesktopNotifier::Sink& sink()
{
    static DesktopNotifier::Sink s;
    return s;
}

// True until the first live backup event has been handled. As a static it is shared by all
// notifiers and survives a change of profile; only resetForTesting raises it again.
bool& onePerSession()
{
    static bool lsOnePerSession = true;
    return lsOnePerSession;
}

// The first "event" element of an event's XML text (null when none).
QDomElement eventElement(const QString& text)
{
    QDomDocument document;
    if (!document.setContent(text))
        return QDomElement();
    return document.firstChildElement(QStringLiteral("event"));
}

QString backupDataPath()
{
    // No open profile gives an empty path instead of a null access.
    const QSharedPointer<model::ProfileModel> profile = model::ModelLazyFactory::getLoginProfileModel()->getProfile();
    return profile.isNull() ? QString() : profile->getBackupDataPath();
}

} // namespace

DesktopNotifier::DesktopNotifier(QSharedPointer<view::SysTray> tray)
    : sysTray_(std::move(tray)), syncModel_(model::ModelLazyFactory::getSyncStartModel())
{
    const QSharedPointer<core::DesktopBackupActionController> actions =
        core::DesktopBackupActionController::getInstance();
    if (!actions.isNull()) {
        // The connections use this object as receiver, so Qt removes them when the notifier is
        // destroyed.
        connect(actions.data(), &core::BackupActionController::signal_devicePlugged, this,
                &DesktopNotifier::slot_devicePlugged);
        connect(actions.data(), &core::BackupActionController::signal_loggedIn, this,
                &DesktopNotifier::slot_profileOpen);
        connect(actions.data(), &core::BackupActionController::signal_loggedOff, this,
                &DesktopNotifier::slot_profileClose);
        connect(actions.data(), &core::DesktopBackupActionController::signal_profileMoved, this,
                &DesktopNotifier::slot_profileMoved);
    }
    // The timer first fires a whole day length later, so the check is also run here. It can
    // already show a message, which is why the tray must be set by the initializer list and a
    // test's sink before construction.
    checkLastBackupState();
    startTimer(core::MarketTiming::dayLength());
}

DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::resetForTesting()
{
    onePerSession() = true;
}

void DesktopNotifier::setSinkForTesting(Sink s)
{
    sink() = std::move(s);
}

void DesktopNotifier::timerEvent(QTimerEvent* event)
{
    // A Qt timer would repeat by itself; killing it and starting a new one reads the day length
    // again for each round.
    killTimer(event->timerId());
    checkLastBackupState();
    startTimer(core::MarketTiming::dayLength());
}

void DesktopNotifier::checkLastBackupState()
{
    const QDateTime last = core::fromTextDate(core::DesktopSettings::getLastBackupDate());
    // Nothing readable: the count of days starts now.
    if (!last.isValid()) {
        core::DesktopSettings::setLastBackupDate();
        return;
    }
    // daysTo counts calendar days, not 24-hour spans: a last backup on 1 March at 23:00 is 7 days
    // old on 8 March at 01:00 and brings the message, while on 7 March the result is 6 and nothing
    // is shown. A date in the future gives a negative number and stays silent.
    if (last.daysTo(core::MarketTiming::now()) > 6)
        slot_processMarketMessage(core::AppActionController::translate(QStringLiteral("QT_DESKTOP_BACKUP_NOMORE_USE")));
}

void DesktopNotifier::show(const QString& text, view::SysTrayType type, int durationMs)
{
    // A set sink takes the message in place of the tray. With neither of them the message is
    // dropped.
    if (sink())
        sink()(text, type, durationMs);
    else if (!sysTray_.isNull())
        sysTray_->showBalloonMessage(text, type, durationMs);
}

void DesktopNotifier::notice(const QString& key, view::SysTrayType type)
{
    show(core::AppActionController::translate(key), type, kNoticeMs);
}

// Any log type other than 0 counts as a restore. The model is asked at each event, so the wording
// follows the type it holds at that moment.
bool DesktopNotifier::restoreShown() const
{
    return syncModel_->getTypeLog() != 0;
}

void DesktopNotifier::slot_preSyncEnded()
{
    notice(restoreShown() ? QStringLiteral("QT_BACKUP_BCKP_RESTORE_PANEL_STATUS_RESTORING")
                          : QStringLiteral("QT_BACKUP_BCKP_BACKUP_IN_PROGRESS"),
           view::SYSTRAY_INFORMATION);
}

void DesktopNotifier::slot_syncEnded(QString status, int, QString)
{
    const bool restore = restoreShown();
    if (status == QLatin1String("COMPLETE")) {
        // The error state comes from the sync log model, not from the status word, so a run that
        // reports COMPLETE can still end in the error balloon.
        if (model::ModelLazyFactory::getSyncLogModel()->hasError())
            notice(restore ? QStringLiteral("QT_BACKUP_BCKP_RESTORE_PANEL_RESTORE_COMPLETE_WITH_ERROR")
                           : QStringLiteral("QT_BACKUP_BCKP_BACKUP_PANEL_BACKUP_COMPLETE_WITH_ERROR"),
                   view::SYSTRAY_ERROR);
        else
            notice(restore ? QStringLiteral("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_COPY_END")
                           : QStringLiteral("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_END"),
                   view::SYSTRAY_INFORMATION);
    } else if (status == QLatin1String("INTERRUPTED")) {
        // Any status besides COMPLETE and INTERRUPTED shows nothing.
        notice(restore ? QStringLiteral("BCKP_RESTORE_PANEL_RESTORE_INTERRUPTED")
                       : QStringLiteral("BCKP_BACKUP_PANEL_BACKUP_INTERRUPTED"),
               view::SYSTRAY_WARNING);
    }
}

void DesktopNotifier::slot_processLiveBackup(const QString& event)
{
    // Once the notice is used up, later events return here before their XML is parsed.
    if (!onePerSession())
        return;
    onePerSession() = false;
    const QDomElement element = eventElement(event);
    const QString status = element.firstChildElement(QStringLiteral("status")).text();
    const QString uri = element.firstChildElement(QStringLiteral("uri")).text();
    QString key;
    if (status == QLatin1String("BACKEDUP"))
        key = QStringLiteral("QT_BACKUP_BCKP_BACKUP_PANEL_STATUS_BACKEDUP");
    else if (status == QLatin1String("UPDATED"))
        key = QStringLiteral("QT_BACKUP_BCKP_BACKUP_PANEL_STATUS_UPDATED");
    else
        return;
    show(core::AppActionController::translate(key) + QLatin1Char(' ') + uri, view::SYSTRAY_INFORMATION, kNoticeMs);
}

void DesktopNotifier::slot_processOnlineBackup(QString event)
{
    // Unreadable XML gives a null element, whose attribute is an empty string, so neither branch
    // matches and no balloon appears.
    const QString type = eventElement(event).attribute(QStringLiteral("type"));
    if (type == QLatin1String("online_backup_begin"))
        notice(QStringLiteral("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_ONLINE_BACKUP_BEGIN"), view::SYSTRAY_INFORMATION);
    else if (type == QLatin1String("online_backup_end"))
        notice(QStringLiteral("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_ONLINE_BACKUP_END"), view::SYSTRAY_INFORMATION);
}

void DesktopNotifier::slot_devicePlugged(bool unplugged)
{
    if (unplugged) {
        notice(QStringLiteral("QT_BCKP_NOTIF_DEVICE_UNPLUG"), view::SYSTRAY_WARNING);
        // The settings exist only between the opening and the closing of a profile, while a device
        // can be unplugged at any time.
        if (!marketSettings_.isNull())
            marketSettings_->setUnusable();
    } else {
        notice(QStringLiteral("QT_BCKP_NOTIF_DEVICE_PLUGIN"), view::SYSTRAY_INFORMATION);
    }
}

void DesktopNotifier::slot_logicalVolumeEvent(QString, bool) {}

void DesktopNotifier::slot_profileOpen()
{
    // The settings must be created first, since each of the three notifiers is constructed with
    // them. They are tied to the backup data path of the profile that is open now.
    marketSettings_.reset(new core::MarketingNotifierSettings(backupDataPath()));
    notCreated5Notifier_.reset(new core::OnlineBackupNotCreated5MarketNotifier(marketSettings_));
    connect(notCreated5Notifier_.data(), &core::AbstractMarketNotifier::signal_fire, this,
            &DesktopNotifier::slot_processMarketMessage);
    noActivityNotifier_.reset(new core::OnlineBackupNoActivityMarketNotifier(marketSettings_));
    connect(noActivityNotifier_.data(), &core::AbstractMarketNotifier::signal_fire, this,
            &DesktopNotifier::slot_processMarketMessage);
    quotaWarningNotifier_.reset(new core::OnlineBackupQuotaWarningMarketNotifier(marketSettings_));
    connect(quotaWarningNotifier_.data(), &core::AbstractMarketNotifier::signal_fire, this,
            &DesktopNotifier::slot_processMarketMessage);
}

void DesktopNotifier::slot_profileClose()
{
    // A null settings pointer is what the unplug and move slots test to see that no profile is
    // open.
    marketSettings_.reset();
    notCreated5Notifier_.reset();
    noActivityNotifier_.reset();
    quotaWarningNotifier_.reset();
}

void DesktopNotifier::slot_processMarketMessage(const QString& pMessage)
{
    show(pMessage, view::SYSTRAY_ONLINE, kMarketMs);
}

void DesktopNotifier::slot_profileMoved()
{
    // The path is read from the profile again, so the profile model must already hold the new
    // location when this signal arrives.
    if (!marketSettings_.isNull())
        marketSettings_->setNewPath(backupDataPath());
}

} // namespace controller
} // namespace qx
