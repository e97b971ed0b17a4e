#pragma once
// An item on all three sides: "NOP" (device id) when the computer's and the
// device's copies have the same age; when the computer's is older, the
// computer and then the mirror are updated from the device; otherwise the
// mirror and then the device from the computer ("UPDATING", "UPDATED").
// No factory in use makes it. Copies are not verified and made once; every
// failure goes on to SafeSyncAction. Runs on the run's worker.

#include "engine/AbstractSyncAction.h"

namespace qx {
namespace sync {

class SyncAction111 : public qx::engine::AbstractSyncAction {
  public:
    // Throws std::invalid_argument when the entry does not fit.
    SyncAction111(std::shared_ptr<qx::events::EventQueue> eventQueue,
                 std::shared_ptr<qx::engine::ISyncEventFactory> eventFactory, const qx::engine::ItemTriple& items,
                 const qx::engine::DaoTriple& daos, bool fileVerification, std::int32_t fileVerificationRetries);
    ~SyncAction111() override;

    void execute() override;
};

} // namespace sync
} // namespace qx
