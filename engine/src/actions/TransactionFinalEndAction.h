#pragma once
// The last commit of a backup run. Holds a TransactionEndAction and runs it;
// it is not one itself, so the stop of a run (which removes the queued
// begins and ends) leaves it queued and the transaction open at the stop is
// still committed.

#include "actions/TransactionEndAction.h"

#include <memory>

namespace qx {
namespace actions {

class TransactionFinalEndAction : public IAction {
  public:
    explicit TransactionFinalEndAction(
        TransactionEndAction::FailureHandler onFailure = TransactionEndAction::FailureHandler(),
        TransactionEndAction::BeforeCommit beforeCommit = TransactionEndAction::BeforeCommit(),
        TransactionEndAction::AfterCommit afterCommit = TransactionEndAction::AfterCommit());
    ~TransactionFinalEndAction() override;
    void execute() override;

  private:
    std::shared_ptr<TransactionEndAction> m_end;
};

} // namespace actions
} // namespace qx
