#pragma once
// Makes the profile manager of the running edition: for product line 1 a
// DesktopBackupInstallationModel in the desktop editions, a
// BackupManagerInstallationModel in the others; none for another line or
// without an edition. Each call makes a new one (ModelLazyFactory keeps the
// program's).
//
// Threads: the GUI thread only.

#include <QSharedPointer>

namespace qx {
namespace model {

class AbstractProfileManager;

class ProfileManagerFactory {
  public:
    static QSharedPointer<AbstractProfileManager> getProfileManager();

  private:
    ProfileManagerFactory() = delete;
};

} // namespace model
} // namespace qx
