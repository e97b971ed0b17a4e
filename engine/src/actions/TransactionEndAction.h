#pragma once
// Commits every open transaction (qx::drivers::TransactionManager::commit).
// A commit that fails first calls the action's failure handler (a backup
// run ends "INTERRUPTED" this way: what was not committed is not backed
// up), then the error goes on to the worker.

#include "actions/IAction.h"

#include <functional>

namespace qx {
namespace actions {

class TransactionEndAction : public IAction {
  public:
    typedef std::function<void()> FailureHandler;

    explicit TransactionEndAction(FailureHandler onFailure = FailureHandler());
    ~TransactionEndAction() override;
    void execute() override;

  private:
    FailureHandler m_onFailure;
};

} // namespace actions
} // namespace qx
