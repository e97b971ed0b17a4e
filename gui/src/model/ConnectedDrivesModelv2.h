#pragma once
// The drives the program offers as backup destinations: the engine's drive
// list (the "drives" answer of qxBackup_GetLocalDrives and its siblings)
// read into DeviceItem entries, filtered by edition and by the caller's
// wishes, each given a kind.
//
// parse_devices(xml, excludeNtfs, excludeReadOnly) walks the "drive"
// children of the root "drives" in order (no such root: no drive) and
// leaves out:
//   - a system disk (isSystemDisk "true") unless the edition is a desktop one;
//   - with excludeNtfs, an "ntfs" drive (any letter case) that the list also
//     marks not writable (isWritable "false"): the kernel's ntfs3 and the
//     ntfs-3g drivers write, and the engine reports "ntfs" for them too;
//   - with excludeReadOnly, a drive marked not writable;
//   - a drive of a type other than removable, fixed, remote, media player or
//     unknown (CDROM, RAMDISK, INVALID, ...);
//   - a drive whose capacity is "0" (one without a capacity stays).
// driveType decides the kind by substring, first match wins: "REMOVABLE" is
// a media player (3) when the name holds "ipod", "mp3" or "morla" in any
// letter case, else removable (0); "FIXED" fixed (1); "REMOTE" network (2);
// "MP3" media player (3); exactly "UNKNOWN", which the engine writes for a
// drive whose bus it cannot tell (virtio, loop, device-mapper, a volume
// mounted under a media folder), fixed (1). Every text is the attribute's
// (empty when missing).
//
// getDefaultDevicePath(): the first removable drive's path; else the first
// fixed drive's; else (or when that path is empty) the first entry's; empty
// for an empty list.
//
// refresh() asks the backup controller for the list again (without
// not-writable ntfs and read-only drives) and emits signal_dataChanged().
//
// Threads: the GUI thread only.

#include <QList>
#include <QObject>
#include <QString>

namespace qx {
namespace model {

class ConnectedDrivesModelv2 : public QObject {
    Q_OBJECT

  public:
    enum Kind { REMOVABLE_DRIVE = 0, FIXED_DRIVE = 1, NETWORK_DRIVE = 2, MEDIA_PLAYER = 3 };

    struct DeviceItem {
        QString name;
        QString description;
        // Whole mebibytes, as the engine wrote them.
        QString capacity;
        QString free;
        // "true" or "false" as the engine reports it.
        QString isSystemDisk;
        // The mount path: what callers choose a destination by.
        QString path;
        QString serial;
        QString vid;
        QString pid;
        QString fileSystem;
        int kind = REMOVABLE_DRIVE;
        // "true" or "false" as the engine reports it.
        QString isWritable;
    };

    explicit ConnectedDrivesModelv2(QObject* parent = nullptr);

    const QList<DeviceItem>& getDeviceList() const { return deviceList; }
    // Requires index < count().
    const DeviceItem* getDeviceItem(unsigned int index) const;
    int count() const { return deviceList.size(); }
    // Whether the entry's path is an existing folder; false outside the list.
    bool isDir(int index) const;
    // The entry's path when isDir(index), else the empty text.
    QString filePath(unsigned int index) const;
    void refresh();
    QString getDefaultDevicePath() const;

    static QList<DeviceItem> parse_devices(QString xml, bool excludeNtfs, bool excludeReadOnly);

  signals:
    void signal_dataChanged();

  private:
    QList<DeviceItem> deviceList;
};

} // namespace model
} // namespace qx
