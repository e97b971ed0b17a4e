/*
 * Folds the online backup's events into running counters, one event at a time; the values describe
 * one run only if its begin event arrives before its items.
 */
#include "controller/BackupProgress.h"

#include <QDomElement>
#include <QLatin1String>

namespace qx {
namespace controller {

void BackupProgress::processEvent(const QDomElement& event, core::lastRequestType_t kind)
{
    switch (kind) {
    case core::REQ_ONLINE_PRE_SYNC_BEGIN:
        *this = BackupProgress();
        break;
    case core::REQ_ONLINE_PRE_SYNC_INFO:
        // toInt answers 0 for a missing or unreadable count.
        maxToProcess = event.firstChildElement(QStringLiteral("count")).text().trimmed().toInt();
        break;
    case core::REQ_ONLINE_BACKUP_ITEM: {
        const QString status = event.firstChildElement(QStringLiteral("status")).text();
        const bool inProgress = status == QLatin1String("BACKINGUP") || status == QLatin1String("UPDATING") ||
                                status == QLatin1String("DELETING") || status == QLatin1String("MOVING");
        // An item reported as BACKINGUP and then BACKEDUP counts once: processed stays 0 after the
        // first event and becomes 1 with the second. An ERROR item raises processed but not
        // backedUp.
        if (!inProgress)
            ++processed;
        if (status == QLatin1String("BACKEDUP"))
            ++backedUp;
        else if (status == QLatin1String("ERROR"))
            failed = true;
        break;
    }
    default:
        break;
    }
}

} // namespace controller
} // namespace qx
