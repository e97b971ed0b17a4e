#pragma once
// The backup controller of the desktop editions: the engine is set up as the
// desktop application (qxBackupDesktop_Setup), whose profiles live in the
// catalogue of desktop profiles of this computer; it adds the device scan
// for backups of this computer and the move of the current profile's backup.
//
// getInstance() is the controller of product line 1 when it is a desktop
// controller, else the empty pointer.
//
// The profiles are the catalogue's (qxBackupDesktop_ListProfiles), each read
// through readProfile: listProfiles lists the readable profiles whose
// destination is available and, as unavailable under their name (the logo
// name), those that cannot be read; an engine that refuses the listing
// lists nothing and reports nothing (its error cleared). The entries for
// this computer are the whole catalogue (the flag is not used); a refusal
// gives none, its error left for the poller, as for the default profile.
//
// scanDevices(path) starts a scan of the path (every drive when empty); the
// findings arrive as "scan_device_end", whose profiles (as listProfiles
// makes them) go out in signal_availableProfileList. False when the engine
// refused; its error stays pending for the poller.
//
// moveCurrentProfile(destination) moves the open profile's backup into the
// destination's data folder (the edition's data folder name under it);
// then the current profile names that folder as its destination and
// signal_profileMoved follows. False when the engine refused (its error
// cleared): nothing changes.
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
    QList<ProfileTupple> listProfilesForCurrentComputer(bool all) override;
    void setProfileManagerDefaultProfile(const QString& name) override;
    void scanDeviceEnd(const QDomElement& event, lastRequestType_t kind) override;
    bool scanDevices(const QString& path);
    bool moveCurrentProfile(QDir destination);
    void convertProfileTupleIntoProfileList(QList<QSharedPointer<model::ProfileModel> >& list,
                                            QList<ProfileTupple> entries);

  signals:
    void signal_availableProfileList(QList<QSharedPointer<qx::model::ProfileModel> > profiles);
    void signal_profileMoved();

  protected:
    DesktopBackupActionController() = default;
    friend class ActionControllerFactory;
};

} // namespace core
} // namespace qx
