#pragma once
// Commits every open transaction (qx::drivers::TransactionManager::commit).
// A commit that fails first calls the action's failure handler (a backup
// run ends "INTERRUPTED" this way: what was not committed is not backed
// up), then the error goes on to the worker. The optional step before the
// commit runs first (a backup run waits there until its copies are verified,
// so a commit records only verified copies). The optional step after it is
// told whether the commit succeeded (before the failure handler when it
// did not): a backup run releases there the events it held back.

#include "actions/IAction.h"

#include <functional>

namespace qx {
namespace actions {

class TransactionEndAction : public IAction {
  public:
    typedef std::function<void()> FailureHandler;
    typedef std::function<void()> BeforeCommit;
    typedef std::function<void(bool committed)> AfterCommit;

    explicit TransactionEndAction(FailureHandler onFailure = FailureHandler(),
                                  BeforeCommit beforeCommit = BeforeCommit(), AfterCommit afterCommit = AfterCommit());
    ~TransactionEndAction() override;
    void execute() override;

  private:
    FailureHandler m_onFailure;
    BeforeCommit m_beforeCommit;
    AfterCommit m_afterCommit;
};

} // namespace actions
} // namespace qx
