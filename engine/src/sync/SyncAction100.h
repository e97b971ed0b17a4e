#pragma once
// An item only on the computer: judged by the host rule's filters as
// BackupAction10 does ("FILTERED"), else "BACKINGUP", created in the mirror
// and then on the device, "BACKEDUP". Requires only a host item.
// No factory in use makes it. Copies are not verified and made once; every
// failure goes on to SafeSyncAction. Runs on the run's worker.

#include "engine/AbstractSyncAction.h"

namespace qx {
namespace sync {

class SyncAction100 : public qx::engine::AbstractSyncAction {
  public:
    // Throws std::invalid_argument when the entry does not fit.
    SyncAction100(std::shared_ptr<qx::events::EventQueue> eventQueue,
                 std::shared_ptr<qx::engine::ISyncEventFactory> eventFactory, const qx::engine::ItemTriple& items,
                 const qx::engine::DaoTriple& daos, bool fileVerification, std::int32_t fileVerificationRetries);
    ~SyncAction100() override;

    void execute() override;
};

} // namespace sync
} // namespace qx
