// The engine's drive list and the backup device's presence.
#include "core/BackupActionController.h"

#include "branding/BrandingSingleton.h"
#include "core/EngineText.h"

#include <QXmlStreamReader>

#include <qxBackup.h>

namespace qx {
namespace core {

QList<model::ConnectedDrivesModelv2::DeviceItem> BackupActionController::getLocalDrives(bool excludeNtfs,
                                                                                       bool excludeReadOnly) const
{
    const QString answer = fromEngine(qxBackup_GetLocalDrives());
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const bool keepSystemDisks = !edition.isNull() && edition->isBackupDesktop();

    QList<model::ConnectedDrivesModelv2::DeviceItem> drives;
    QXmlStreamReader reader(answer);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("drives"))
        return drives;
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("drive")) {
            reader.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes a = reader.attributes();
        reader.skipCurrentElement();
        if (excludeNtfs && a.value(QLatin1String("fileSystem")).compare(QLatin1String("ntfs"), Qt::CaseInsensitive) == 0)
            continue;
        if (excludeReadOnly && a.value(QLatin1String("isWritable")) == QLatin1String("false"))
            continue;
        if (!keepSystemDisks && a.value(QLatin1String("isSystemDisk")) == QLatin1String("true"))
            continue;
        model::ConnectedDrivesModelv2::DeviceItem item;
        item.path = a.value(QLatin1String("path")).toString();
        item.fileSystem = a.value(QLatin1String("fileSystem")).toString();
        item.vid = a.value(QLatin1String("vid")).toString();
        item.pid = a.value(QLatin1String("pid")).toString();
        item.serial = a.value(QLatin1String("serial")).toString();
        item.free = a.value(QLatin1String("free")).toString();
        item.isWritable = a.value(QLatin1String("isWritable")).toString();
        drives.append(item);
    }
    return drives;
}

void BackupActionController::rescanDevice() {}

void BackupActionController::processPluggedEvent(bool /*isUnplugged*/) {}

} // namespace core
} // namespace qx
