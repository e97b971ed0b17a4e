#pragma once
// What differs between two profiles (Profile::compare), read by the engine
// when it replaces its current profile: a difference in the information or in
// the local backup means the running backups stop and the data-access objects
// are built again.

namespace qx {
namespace app {

struct ProfileDifferences {
    bool infoDiffers = false;
    bool localBackupDiffers = false;
    bool onlineBackupDiffers = false;
};

} // namespace app
} // namespace qx
