#pragma once
// The backup controller of the desktop editions: the engine is set up as the
// desktop application (qxBackupDesktop_Setup), whose profiles live in the
// catalogue of desktop profiles of this computer; it adds the device scan
// for backups of this computer and the move of the current profile's backup.
//
// getInstance() is the controller of product line 1 when it is a desktop
// controller, else the empty pointer.
//
// scanDevices(path) starts a scan of the path (every drive when empty); the
// findings arrive as "scan_device_end". False when the engine refused; its
// error stays pending for the poller.
//
// Threads: the GUI thread only.

#include "core/BackupActionController.h"

#include <QDir>

namespace qx {
namespace core {

class DesktopBackupActionController : public BackupActionController {
    Q_OBJECT

  public:
    static QSharedPointer<DesktopBackupActionController> getInstance();

    // The provider is not used: the desktop application's is "2".
    void setupEngine(const QString& provider) override;
    void listProfiles(QList<QSharedPointer<model::ProfileModel> >& list) override;
    void setProfileManagerDefaultProfile(const QString& name) override;
    void scanDeviceEnd(const QDomElement& event, lastRequestType_t kind) override;
    bool scanDevices(const QString& path);
    bool moveCurrentProfile(QDir destination);

  signals:
    void signal_availableProfileList(QList<QSharedPointer<qx::model::ProfileModel> > profiles);
    void signal_profileMoved();

  protected:
    DesktopBackupActionController() = default;
    friend class ActionControllerFactory;
};

} // namespace core
} // namespace qx
