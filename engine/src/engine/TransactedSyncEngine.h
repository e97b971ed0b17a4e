#pragma once
// A backup run whose actions are grouped into driver transactions of
// transactionSize actions (0: no grouping): after the pre-sync step the
// list reads begin, actions 1..n, end, begin, ..., begin, the last actions,
// final end. Each end first waits until the copies made so far are
// verified (a commit records only verified copies). The final end is always
// there (also for no action, or after a stop ended the grouping), so the
// run's last commit comes before "sync_end". While a transaction is open
// the item events of its group are held back until its commit; a commit
// that fails reports each "BACKEDUP" or "UPDATED" of the group as "ERROR"
// (nothing of them was recorded), ends the run "INTERRUPTED" (through a
// weak handle to this engine) and reaches the worker as an "exception"
// event.
//
// stop: as BasicSyncEngine, then the queued begins and ends are removed as
// well; the final end stays and commits what is open.

#include "engine/BasicSyncEngine.h"

#include <cstdint>

namespace qx {
namespace engine {

class TransactedSyncEngine : public BasicSyncEngine {
  public:
    TransactedSyncEngine(std::shared_ptr<qx::events::EventQueue> eventQueue,
                         std::shared_ptr<qx::actions::ActionQueue> actionQueue, const DaoTriple& daos,
                         std::shared_ptr<ISyncActionFactory> actionFactory,
                         std::shared_ptr<ISyncEventFactory> eventFactory, std::uint32_t transactionSize);
    ~TransactedSyncEngine() override;

    void doPreSync() override;
    void stop() override;
    // A TransactionBeginAction or a TransactionEndAction.
    virtual bool actionsIsTransactionAction(const std::shared_ptr<qx::actions::IAction>& action) const;

  private:
    std::uint32_t transactionSize;
};

} // namespace engine
} // namespace qx
