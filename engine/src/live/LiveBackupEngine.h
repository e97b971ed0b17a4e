#pragma once
// The small backup run of one live folder event: a BasicSyncEngine over
// views of the computer, backup and device DAOs limited to the folder (and
// everything below it when recursive; otherwise its direct children and the
// folders found new). Executed on the action queue it is an ordinary run:
// presync and sync events, one action per item of the folder.
// Threads: as BasicSyncEngine. Must be owned by a shared pointer.

#include "engine/BasicSyncEngine.h"

#include <boost/filesystem/path.hpp>

namespace qx {
namespace live {

class LiveBackupEngine : public qx::engine::BasicSyncEngine {
  public:
    LiveBackupEngine(std::shared_ptr<qx::events::EventQueue> eventQueue,
                     std::shared_ptr<qx::actions::ActionQueue> actionQueue, const qx::engine::FileDaoTriple& daos,
                     std::shared_ptr<qx::engine::ISyncActionFactory> actionFactory,
                     const boost::filesystem::path& folder, bool recursive);
    ~LiveBackupEngine() override;
};

} // namespace live
} // namespace qx
