/*
 * Keeps one cached list of drives and answers questions from it. refresh() replaces the list with
 * what the backup controller returns and then signals; the getters read the cache without asking
 * the controller again. parse_devices() is static and touches no member: it turns XML into entries
 * for its caller to keep. isDir() and filePath() also look at the disk on each call, so their
 * answers can change while the list stays the same.
 */
#include "model/ConnectedDrivesModelv2.h"

#include "branding/BrandingSingleton.h"
#include "core/BackupActionController.h"

#include <QDomDocument>
#include <QFileInfo>

namespace qx {
namespace model {

ConnectedDrivesModelv2::ConnectedDrivesModelv2(QObject* parent) : QObject(parent) {}

const ConnectedDrivesModelv2::DeviceItem* ConnectedDrivesModelv2::getDeviceItem(unsigned int index) const
{
    // The pointer leads into deviceList, so use it before the next refresh(), which replaces the
    // list, and don't store it.
    return &deviceList.at(static_cast<int>(index));
}

bool ConnectedDrivesModelv2::isDir(int index) const
{
    if (index < 0 || index >= deviceList.size())
        return false;
    const QString& path = deviceList.at(index).path;
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString ConnectedDrivesModelv2::filePath(unsigned int index) const
{
    // The size is checked before the cast: 4294967295 is refused here as too large instead of
    // turning into -1.
    if (index >= static_cast<unsigned int>(deviceList.size()) || !isDir(static_cast<int>(index)))
        return QString();
    return deviceList.at(static_cast<int>(index)).path;
}

void ConnectedDrivesModelv2::refresh()
{
    const QSharedPointer<core::BackupActionController> controller = core::BackupActionController::getInstance();
    // Without a controller the list becomes empty, and the signal still goes out, so views drop
    // the old drives.
    deviceList = controller.isNull() ? QList<DeviceItem>() : controller->refrechLocalDrivesv2(true, true);
    emit signal_dataChanged();
}

QString ConnectedDrivesModelv2::getDefaultDevicePath() const
{
    // Holds the fallback while the loop goes on looking for a removable drive. With a fixed drive
    // at /a followed by a removable one at /b, fixed becomes /a but the answer is /b.
    QString fixed;
    for (const DeviceItem& item : deviceList) {
        if (item.kind == REMOVABLE_DRIVE)
            return item.path;
        // Testing fixed for emptiness keeps the first path found; a fixed drive without a path
        // leaves the place to a later one.
        if (item.kind == FIXED_DRIVE && fixed.isEmpty())
            fixed = item.path;
    }
    // Reached with a list of, say, network drives and media players alone.
    if (fixed.isEmpty() && !deviceList.isEmpty())
        return deviceList.first().path;
    return fixed;
}

QList<ConnectedDrivesModelv2::DeviceItem> ConnectedDrivesModelv2::parse_devices(QString xml, bool excludeNtfs,
                                                                                 bool excludeReadOnly)
{
    QList<DeviceItem> drives;
    QDomDocument document;
    if (!document.setContent(xml))
        return drives;
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("drives"))
        return drives;
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    // Without branding the edition counts as not a desktop one, so system disks are left out.
    const bool keepSystemDisks = !edition.isNull() && edition->isBackupDesktop();

    for (QDomElement drive = root.firstChildElement(QStringLiteral("drive")); !drive.isNull();
         drive = drive.nextSiblingElement(QStringLiteral("drive"))) {
        const auto attribute = [&drive](const char* name) { return drive.attribute(QLatin1String(name)); };
        // Only the exact text "false" counts; a drive without the attribute is treated as
        // writable.
        const bool notWritable = attribute("isWritable") == QLatin1String("false");
        if (!keepSystemDisks && attribute("isSystemDisk") == QLatin1String("true"))
            continue;
        // Matters when excludeNtfs is set alone: with excludeReadOnly as well, the next test drops
        // these drives anyway.
        if (excludeNtfs && notWritable &&
            attribute("fileSystem").compare(QLatin1String("ntfs"), Qt::CaseInsensitive) == 0)
            continue;
        if (excludeReadOnly && notWritable)
            continue;

        DeviceItem item;
        item.name = attribute("name");
        const QString type = attribute("driveType");
        // Tested before "MP3", so the name decides between player and plain drive here: "My iPod"
        // becomes MEDIA_PLAYER, "USB stick" REMOVABLE_DRIVE.
        if (type.contains(QLatin1String("REMOVABLE"))) {
            const bool player = item.name.contains(QLatin1String("ipod"), Qt::CaseInsensitive) ||
                                item.name.contains(QLatin1String("mp3"), Qt::CaseInsensitive) ||
                                item.name.contains(QLatin1String("morla"), Qt::CaseInsensitive);
            item.kind = player ? MEDIA_PLAYER : REMOVABLE_DRIVE;
        } else if (type.contains(QLatin1String("FIXED"))) {
            item.kind = FIXED_DRIVE;
        } else if (type.contains(QLatin1String("REMOTE"))) {
            item.kind = NETWORK_DRIVE;
        } else if (type.contains(QLatin1String("MP3"))) {
            item.kind = MEDIA_PLAYER;
        } else if (type == QLatin1String("UNKNOWN")) {
            // The engine cannot tell the bus of many Linux drives (virtio
            // disks, loop and device-mapper devices, volumes mounted under
            // the media folders): they are drives all the same.
            item.kind = FIXED_DRIVE;
        } else {
            continue;
        }
        item.description = attribute("description");
        item.capacity = attribute("capacity");
        item.free = attribute("free");
        item.isSystemDisk = attribute("isSystemDisk");
        item.fileSystem = attribute("fileSystem");
        item.path = attribute("path");
        item.vid = attribute("vid");
        item.pid = attribute("pid");
        item.serial = attribute("serial");
        item.isWritable = attribute("isWritable");
        // A comparison of text, not of numbers: an empty capacity differs from "0" and passes.
        if (item.capacity == QLatin1String("0"))
            continue;
        drives.append(item);
    }
    return drives;
}

} // namespace model
} // namespace qx
