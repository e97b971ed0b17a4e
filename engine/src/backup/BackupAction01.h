#pragma once
// An item only in the mirror: reported "NOP" under the mirror's id; nothing
// is deleted from the mirror. Requires an empty host slot and a snapshot item.
// Runs on the run's worker.

#include "engine/AbstractSyncAction.h"

namespace qx {
namespace backup {

class BackupAction01 : public qx::engine::AbstractSyncAction {
  public:
    // Throws std::invalid_argument when the entry does not fit.
    BackupAction01(std::shared_ptr<qx::events::EventQueue> eventQueue,
                   std::shared_ptr<qx::engine::ISyncEventFactory> eventFactory, const qx::engine::ItemTriple& items,
                   const qx::engine::DaoTriple& daos, bool fileVerification, std::int32_t fileVerificationRetries);
    ~BackupAction01() override;

    void execute() override;
};

} // namespace backup
} // namespace qx
