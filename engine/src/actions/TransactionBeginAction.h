#pragma once
// Opens a transaction on every registered transaction-capable driver
// (qx::drivers::TransactionManager::begin); nothing when transactions are
// open already. Queued by a backup run before each group of its actions.
// Not a sync action: a stop removes it through its own predicate.

#include "actions/IAction.h"

namespace qx {
namespace actions {

class TransactionBeginAction : public IAction {
  public:
    TransactionBeginAction();
    ~TransactionBeginAction() override;
    void execute() override;
};

} // namespace actions
} // namespace qx
