#pragma once
// The identifiers under which the application registers the DAOs of the
// current profile: "HPFS" the computer, "DPFS" the device, "SPFS" the
// snapshot (backup side). The application object answers the same through
// its own static getters. Pure; any thread.

#include "dao/DaoId.h"

namespace qx {
namespace app {

class DaoRoots {
  public:
    DaoRoots() = delete;

    static const qx::dao::DaoId& getHostFileSystemDaoRoot();
    static const qx::dao::DaoId& getDeviceFileSystemDaoRoot();
    static const qx::dao::DaoId& getSnapshotFileSystemDaoRoot();
};

} // namespace app
} // namespace qx
