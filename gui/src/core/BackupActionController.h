#pragma once
// The program's side of the backup engine (the qxBackup_ functions of
// libqxBackup) for the backup product line. One controller per process,
// made on first use by ActionControllerLazyFactory for the current edition
// (a DesktopBackupActionController in the desktop editions).
//
// getLocalDrives(excludeNtfs, excludeReadOnly) reads the engine's drive list
// in its order: with excludeNtfs the drives whose file system is "ntfs"
// (any case) are left out, with excludeReadOnly those whose isWritable is
// "false"; system disks (isSystemDisk "true") are always left out unless the
// edition is the desktop application. An answer that is not a drive list
// gives the empty list; nothing is reported.
//
// getUserDataPath() is the user's application data folder as the engine
// names it (the empty text when the engine refuses).
//
// Threads: the GUI thread; the engine's drive and path answers live in
// buffers of the engine that the next call replaces, so calls are not made
// from two threads.

#include "model/ConnectedDrivesModelv2.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>

namespace qx {
namespace core {

class BackupActionController : public QObject {
    Q_OBJECT

  public:
    // The action controller of the current edition's product line, made on
    // first use (empty when that product line has none).
    static QSharedPointer<BackupActionController> getInstance();

    virtual ~BackupActionController() = default;

    QList<model::ConnectedDrivesModelv2::DeviceItem> getLocalDrives(bool excludeNtfs, bool excludeReadOnly) const;
    QString getUserDataPath() const;

    // Stops the backup engine: deletes both temporary restore folders
    // (a restore folder that is a link, and links inside one, are removed,
    // never followed) and calls qxBackup_Stop.
    virtual void stopEngine();
    // Tears the backup engine down: deletes the off-drive restore folder and
    // calls qxBackup_TearDown.
    virtual void tearDownEngine();

  signals:
    void signal_stopMailerEngine();

  protected:
    BackupActionController() = default;
    friend class ActionControllerLazyFactory;
};

// The controller of the desktop editions; it grows the desktop's own work.
class DesktopBackupActionController : public BackupActionController {
    Q_OBJECT

  protected:
    DesktopBackupActionController() = default;
    friend class ActionControllerLazyFactory;
};

} // namespace core
} // namespace qx
