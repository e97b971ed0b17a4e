/*
 * Turns backup ends, online account events and timer ticks into prompts sent through signal_fire.
 * The invitation runs a one-shot delay that each qualifying event starts again, while the two
 * periodic notifiers share a base that owns the timer and leaves the decision to check(). What
 * must outlast a tick, such as the last activity or the last warning, is kept in the shared
 * settings. The open profile is fetched anew at each event or check, so a notifier does not hold
 * on to one that has been closed.
 */
#include "core/MarketingNotifiers.h"

#include "branding/BrandingSingleton.h"
#include "branding/IBranding.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/TextDate.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "model/SyncStartModel.h"

#include <QTimerEvent>
#include <QUrl>

#include <limits>

namespace qx {
namespace core {

namespace {

const QString kFirstBackupDone = QStringLiteral("firstBackupDone");
const QString kNoActivity = QStringLiteral("OnlineBackupNoActivity");
const QString kLastActivity = QStringLiteral("lastActivity");
const QString kQuota = QStringLiteral("OnlineBackupQuotaWarning");
const QString kLastDisplay = QStringLiteral("lastDisplay");
const QString kFirstTag = QStringLiteral("QT_DESKTOP_MARKETNOTIF_ONLINE_CREATION");

// The cast gives null both when no profile is open and when the open one is not a backup profile,
// so callers need a single test.
QSharedPointer<model::BackupProfileModel> openProfile()
{
    return model::ModelLazyFactory::getLoginProfileModel()->getProfile().dynamicCast<model::BackupProfileModel>();
}

} // namespace

// --- The invitation.

OnlineBackupNotCreated5MarketNotifier::OnlineBackupNotCreated5MarketNotifier(
    QSharedPointer<MarketingNotifierSettings> settings)
    : AbstractMarketNotifier(std::move(settings)), currentTag_(kFirstTag), popupDelay_(MarketTiming::invitationDelay()),
      actionController_(BackupActionController::getInstance())
{
    if (!actionController_.isNull())
        connect(actionController_.data(), &BackupActionController::signal_processOnlineAccount, this,
                &OnlineBackupNotCreated5MarketNotifier::slot_processOnlineActivity);
    // The constructor's parameter was already moved into the base, so the member is passed on.
    // Both objects then work on the same stored dates.
    recurringNotifs_.reset(new RecurringNotifs(marketSettings_));
    connect(model::ModelLazyFactory::getSyncStartModel().data(), &model::SyncStartModel::signal_syncEnded, this,
            &OnlineBackupNotCreated5MarketNotifier::slot_syncEnded);
}

OnlineBackupNotCreated5MarketNotifier::~OnlineBackupNotCreated5MarketNotifier() = default;

QString OnlineBackupNotCreated5MarketNotifier::invitationText(const QString& tag, const QUrl& address)
{
    // The address stays inside its quotes whatever it holds.
    QString href = QString::fromLatin1(address.toEncoded());
    // toHtmlEscaped() leaves the apostrophe alone, and the attribute is quoted with apostrophes,
    // so one in the address would end the link early. It is encoded before the escaping.
    href.replace(QLatin1Char('\''), QLatin1String("%27"));
    href = href.toHtmlEscaped();
    return AppActionController::translate(tag).toHtmlEscaped() + QStringLiteral(" <a href='") + href +
           QStringLiteral("'>") +
           AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_SETTINGS_PANEL_LEARN_MORE")).toHtmlEscaped() +
           QStringLiteral("</a>");
}

void OnlineBackupNotCreated5MarketNotifier::stopTimer()
{
    if (timerId_ != 0)
        killTimer(timerId_);
    timerId_ = 0;
}

void OnlineBackupNotCreated5MarketNotifier::slot_syncEnded(QString, int, QString)
{
    const QSharedPointer<model::BackupProfileModel> profile = openProfile();
    if (profile.isNull())
        return;
    // A non-empty mark means that an earlier backup end was seen. The first end stores the
    // creation date as the last pop-up, so the first-week rule counts its 24 hours from the
    // profile's creation.
    if (!marketSettings_->getValue(kInvitationGroup, kFirstBackupDone, QString()).isEmpty()) {
        // Only the text's key is kept; it is translated when the timer fires.
        currentTag_ = recurringNotifs_->getRandomTag();
        if (!recurringNotifs_->haveToPopup())
            stopTimer();
    } else {
        marketSettings_->setValue(kInvitationGroup, kFirstBackupDone, QStringLiteral("true"));
        // The form must stay the one haveToPopup() parses.
        marketSettings_->setValue(kInvitationGroup, kLastPopupKey,
                                  profile->getCreationDate().toString(QStringLiteral("yyyyMMddThhmmss")));
    }
    if (profile->getOnlineLogin().isEmpty()) {
        // Dropping the running timer first keeps a single one and makes the delay count from the
        // latest event.
        stopTimer();
        timerId_ = startTimer(popupDelay_);
    }
}

void OnlineBackupNotCreated5MarketNotifier::slot_processOnlineActivity(const QDomElement&)
{
    const QSharedPointer<model::BackupProfileModel> profile = openProfile();
    // Without the mark no backup has ended yet, and passing the event on would record a first
    // backup that never took place.
    if (profile.isNull() || !profile->getOnlineLogin().isEmpty() ||
        marketSettings_->getValue(kInvitationGroup, kFirstBackupDone, QString()).isEmpty())
        return;
    slot_syncEnded(QString(), 0, QString());
}

void OnlineBackupNotCreated5MarketNotifier::timerEvent(QTimerEvent* event)
{
    // A tick from a timer other than the current one must not fire the invitation.
    if (event->timerId() != timerId_) {
        killTimer(event->timerId());
        return;
    }
    // Qt timers repeat until killed, so stopping here makes the invitation come once. isPending()
    // is already false when the signal goes out.
    stopTimer();
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (edition.isNull())
        return;
    const QUrl address = edition->getRedirectWebPage(QStringLiteral("whatisonline_orbeli"),
                                                     AppActionController::getInstance()->getLanguage());
    emit signal_fire(invitationText(currentTag_, address));
}

// --- The periodic checks.

PeriodicMarketNotifier::PeriodicMarketNotifier(QSharedPointer<MarketingNotifierSettings> settings)
    : AbstractMarketNotifier(std::move(settings)), actionController_(BackupActionController::getInstance())
{
}

// Rounds down: 5368709120 bytes give 5, one byte less gives 4. Unreadable or negative counts give
// 0, which both checks treat as too small, and huge ones are capped at the largest int.
int PeriodicMarketNotifier::wholeGiB(const QString& bytes)
{
    bool ok = false;
    const qint64 count = bytes.trimmed().toLongLong(&ok);
    if (!ok || count < 0)
        return 0;
    const qint64 gib = count / (qint64(1) << 30);
    return gib > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(gib);
}

void PeriodicMarketNotifier::startChecks()
{
    if (timerId_ != 0)
        killTimer(timerId_);
    timerId_ = startTimer(MarketTiming::checkInterval());
}

void PeriodicMarketNotifier::slot_startTimer(const QDomElement&, lastRequestType_t kind)
{
    if (kind == REQ_ONLINE_SET_CREDENTIAL_END)
        startChecks();
}

// Each tick ends its timer, and only a check that returns true starts a new one. The number is
// reset before check() runs, so a false answer or a missing profile leaves isChecking() false
// until startChecks() is called again.
void PeriodicMarketNotifier::timerEvent(QTimerEvent* event)
{
    killTimer(event->timerId());
    if (event->timerId() != timerId_)
        return;
    timerId_ = 0;
    const QSharedPointer<model::BackupProfileModel> profile = openProfile();
    if (!profile.isNull() && check(*profile))
        startChecks();
}

// The division drops the part day: 6 days and 23 hours give 6, which is not yet "more than 6". A
// stored date a day or more ahead of the clock gives a negative result.
qint64 PeriodicMarketNotifier::daysSince(const QString& group, const QString& key, qint64 absent) const
{
    const QDateTime last = fromTextDate(marketSettings_->getValue(group, key, QString()));
    if (!last.isValid())
        return absent;
    return last.secsTo(MarketTiming::now()) / 86400;
}

// --- No activity.

const QString OnlineBackupNoActivityMarketNotifier::tag = QStringLiteral("QT_DESKTOP_MARKETNOTIF_ONLINE_NOMORE_USE");

OnlineBackupNoActivityMarketNotifier::OnlineBackupNoActivityMarketNotifier(
    QSharedPointer<MarketingNotifierSettings> settings)
    : PeriodicMarketNotifier(std::move(settings))
{
    if (!actionController_.isNull()) {
        connect(actionController_.data(), &BackupActionController::signal_processOnlineAccount, this,
                &OnlineBackupNoActivityMarketNotifier::slot_startTimer);
        // The same signal also feeds the activity date, so a login end both restarts the timer and
        // counts as activity.
        connect(actionController_.data(), &BackupActionController::signal_processOnlineAccount, this,
                &OnlineBackupNoActivityMarketNotifier::slot_onlineActivity);
        connect(actionController_.data(), &BackupActionController::signal_processOnlineBackup, this,
                &OnlineBackupNoActivityMarketNotifier::slot_onlineActivity);
    }
    // The login-end event may have passed before this object existed, so a profile already logged
    // in starts the checks here.
    const QSharedPointer<model::BackupProfileModel> profile = openProfile();
    if (!profile.isNull() && profile->isOnlineLogged())
        startChecks();
}

void OnlineBackupNoActivityMarketNotifier::slot_onlineActivity(const QDomElement&)
{
    marketSettings_->setValue(kNoActivity, kLastActivity, toTextDate(MarketTiming::now()));
}

bool OnlineBackupNoActivityMarketNotifier::check(const model::BackupProfileModel& profile)
{
    const int gib = wholeGiB(profile.getTotalOnlineSpace());
    // Returning false leaves the timer stopped.
    if (gib < 1 || gib > 4)
        return false;
    // No activity known yet: from now on.
    const qint64 days = daysSince(kNoActivity, kLastActivity, -1);
    // Also reached when the stored date lies a day or more ahead; counting then starts afresh from
    // now.
    if (days < 0) {
        slot_onlineActivity(QDomElement());
    } else if (days > 6) {
        emit signal_fire(AppActionController::translate(tag));
        // The reminder itself is stored as activity, which keeps the next one at least 7 days
        // away.
        slot_onlineActivity(QDomElement());
    }
    return true;
}

// --- Quota.

const QString OnlineBackupQuotaWarningMarketNotifier::tag =
    QStringLiteral("QT_DESKTOP_MARKETNOTIF_ONLINE_QUOTA_WARNING");

OnlineBackupQuotaWarningMarketNotifier::OnlineBackupQuotaWarningMarketNotifier(
    QSharedPointer<MarketingNotifierSettings> settings)
    : PeriodicMarketNotifier(std::move(settings))
{
    if (!actionController_.isNull())
        connect(actionController_.data(), &BackupActionController::signal_processOnlineAccount, this,
                &OnlineBackupQuotaWarningMarketNotifier::slot_startTimer);
    const QSharedPointer<model::BackupProfileModel> profile = openProfile();
    if (!profile.isNull() && profile->isOnlineLogged())
        startChecks();
}

// The ratio uses the exact byte counts, the waiting time the whole GiB. With 1.7 of 2 GiB used
// (0.85) the warning is due from day 7; with 7 of 8 GiB (0.875) day 29 is too early and day 30 is
// due.
bool OnlineBackupQuotaWarningMarketNotifier::isWarningDue(const QString& usedBytes, const QString& totalBytes,
                                                          qint64 daysSinceLast)
{
    const int gib = wholeGiB(totalBytes);
    const double total = totalBytes.trimmed().toDouble();
    const double used = usedBytes.trimmed().toDouble();
    // 0 of 0 is no ratio at all.
    if (!(total > 0.0) || !(used / total >= 0.8))
        return false;
    return (gib >= 1 && gib <= 4 && daysSinceLast > 6) || (gib > 5 && daysSinceLast > 29);
}

bool OnlineBackupQuotaWarningMarketNotifier::check(const model::BackupProfileModel& profile)
{
    // No warning known yet: long ago.
    const qint64 days = daysSince(kQuota, kLastDisplay, std::numeric_limits<qint64>::max());
    // The largest value passes either waiting time, so a first warning depends on the figures
    // alone.
    if (isWarningDue(profile.getUsedOnlineSpace(), profile.getTotalOnlineSpace(), days)) {
        emit signal_fire(AppActionController::translate(tag));
        marketSettings_->setValue(kQuota, kLastDisplay, toTextDate(MarketTiming::now()));
    }
    // Going on does not depend on whether a warning was fired, only on the login and the size.
    return profile.isOnlineLogged() && wholeGiB(profile.getTotalOnlineSpace()) > 0;
}

} // namespace core
} // namespace qx
