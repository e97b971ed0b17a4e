#pragma once
// An item only on the device: "UPDATING", created in the mirror and then on
// the computer, "UPDATED" (device id and uri). Requires only a device item.
// No factory in use makes it. Copies are not verified and made once; every
// failure goes on to SafeSyncAction. Runs on the run's worker.

#include "engine/AbstractSyncAction.h"

namespace qx {
namespace sync {

class SyncAction001 : public qx::engine::AbstractSyncAction {
  public:
    // Throws std::invalid_argument when the entry does not fit.
    SyncAction001(std::shared_ptr<qx::events::EventQueue> eventQueue,
                 std::shared_ptr<qx::engine::ISyncEventFactory> eventFactory, const qx::engine::ItemTriple& items,
                 const qx::engine::DaoTriple& daos, bool fileVerification, std::int32_t fileVerificationRetries);
    ~SyncAction001() override;

    void execute() override;
};

} // namespace sync
} // namespace qx
