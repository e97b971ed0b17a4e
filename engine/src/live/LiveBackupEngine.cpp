/*
 * Sets up a BasicSyncEngine for one folder by wrapping each of the three DAOs in a FilteredDao
 * with the same folder and recursive flag. The run itself is entirely the base class's work.
 */
#include "live/LiveBackupEngine.h"

#include "live/FilteredDao.h"
#include "sync/SyncEventFactory.h"

namespace qx {
namespace live {

namespace {

// The three views must share one folder and one flag. An item shown by the computer's view but
// hidden by the backup's would look like an item only the computer holds, and would be copied
// again.
qx::engine::DaoTriple filtered(const qx::engine::FileDaoTriple& daos, const boost::filesystem::path& folder,
                               bool recursive)
{
    return qx::engine::DaoTriple(std::make_shared<FilteredDao>(daos.host, folder, recursive),
                                 std::make_shared<FilteredDao>(daos.snapshot, folder, recursive),
                                 std::make_shared<FilteredDao>(daos.device, folder, recursive));
}

} // namespace

LiveBackupEngine::LiveBackupEngine(std::shared_ptr<qx::events::EventQueue> eventQueue,
                                   std::shared_ptr<qx::actions::ActionQueue> actionQueue,
                                   const qx::engine::FileDaoTriple& daos,
                                   std::shared_ptr<qx::engine::ISyncActionFactory> actionFactory,
                                   const boost::filesystem::path& folder, bool recursive)
    : BasicSyncEngine(std::move(eventQueue), std::move(actionQueue), filtered(daos, folder, recursive),
                      std::move(actionFactory), std::make_shared<qx::sync::SyncEventFactory>())
{
}

LiveBackupEngine::~LiveBackupEngine() = default;

} // namespace live
} // namespace qx
