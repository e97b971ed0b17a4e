#pragma once
// The action of a backup run for one merged entry, chosen by which of the
// computer (host) and the mirror (snapshot) hold the item; the device slot
// plays no part:
//   host and no snapshot: BackupAction10 (copy it into the mirror);
//   host and snapshot:    BackupAction11 (update the mirror's copy);
//   snapshot only:        BackupAction01 (report it unchanged);
//   neither:              none.
// An entry whose two items are of the same age is left unchanged
// (leavesUnchanged): the run reports it "NOP" without an action, as
// BackupAction11 would.
// Const and stateless after construction: any thread.

#include "engine/ISyncActionFactory.h"
#include "engine/ISyncEventFactory.h"

#include <cstdint>
#include <memory>

namespace qx {
namespace backup {

class BackupActionFactory : public qx::engine::ISyncActionFactory {
  public:
    BackupActionFactory(std::shared_ptr<qx::engine::ISyncEventFactory> eventFactory, bool fileVerification,
                        std::int32_t fileVerificationRetries);
    ~BackupActionFactory() override;

    std::shared_ptr<qx::actions::IAction> createAction(const qx::engine::ItemTriple& items,
                                                       std::shared_ptr<qx::events::EventQueue> eventQueue,
                                                       const qx::engine::DaoTriple& daos) const override;
    bool leavesUnchanged(const qx::engine::ItemTriple& items) const override;
    bool leavesSameAgeFilesUnchanged() const override { return true; }

  private:
    std::shared_ptr<qx::engine::ISyncEventFactory> eventFactory;
    bool fileVerification;
    std::int32_t fileVerificationRetries;
};

} // namespace backup
} // namespace qx
