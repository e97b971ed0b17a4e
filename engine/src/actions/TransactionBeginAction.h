#pragma once
// Opens a transaction on every registered transaction-capable driver
// (qx::drivers::TransactionManager::begin); nothing when transactions are
// open already. Queued by a backup run before each group of its actions.
// Not a sync action: a stop removes it through its own predicate. The
// optional step after the begin runs once transactions are open (a backup
// run starts holding its events back there until the commit).

#include "actions/IAction.h"

#include <functional>

namespace qx {
namespace actions {

class TransactionBeginAction : public IAction {
  public:
    typedef std::function<void()> AfterBegin;

    explicit TransactionBeginAction(AfterBegin afterBegin = AfterBegin());
    ~TransactionBeginAction() override;
    void execute() override;

  private:
    AfterBegin m_afterBegin;
};

} // namespace actions
} // namespace qx
