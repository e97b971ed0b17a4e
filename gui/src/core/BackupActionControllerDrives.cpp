// The engine's drive list and the backup device's presence.
#include "core/BackupActionController.h"

#include "core/EngineText.h"

#include <qxBackup.h>

namespace qx {
namespace core {

QList<model::ConnectedDrivesModelv2::DeviceItem> BackupActionController::getLocalDrives(bool excludeNtfs,
                                                                                       bool excludeReadOnly) const
{
    // A successful list has already emptied the channel in the engine.
    return model::ConnectedDrivesModelv2::parse_devices(fromEngine(qxBackup_GetLocalDrives()), excludeNtfs,
                                                        excludeReadOnly);
}

QList<model::ConnectedDrivesModelv2::DeviceItem> BackupActionController::refrechLocalDrivesv2(bool excludeNtfs,
                                                                                             bool excludeReadOnly)
{
    // No fetch may run while the engine enumerates its drives. A poller that
    // was not running stays so: the engine may be stopped or gone.
    const bool polling = pollerTimer.isActive();
    pollerTimer.stop();
    const QString answer = fromEngine(qxBackup_RefreshLocalDrives());
    if (polling)
        pollerTimer.start(kPollerIntervalMs);
    // A failed enumeration would otherwise block the channel.
    if (RequestResult::fromXml(answer).isError())
        qxBackup_ClearLastError();
    return model::ConnectedDrivesModelv2::parse_devices(answer, excludeNtfs, excludeReadOnly);
}

void BackupActionController::rescanDevice()
{
    qxBackup_RescanPluggedDevices();
}

void BackupActionController::processPluggedEvent(bool isUnplugged)
{
    // Only a change is announced: a second unplug while none is present says
    // nothing new.
    if (isUnplugged != devicePlugged)
        return;
    devicePlugged = !devicePlugged;
    emit signal_devicePlugged(isUnplugged);
}

} // namespace core
} // namespace qx
