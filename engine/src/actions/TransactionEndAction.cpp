/*
 * Runs the optional first step, the commit and the outcome handlers in that order. If the first
 * step throws, nothing is committed and no handler is called.
 */
#include "actions/TransactionEndAction.h"

#include "drivers/TransactionManager.h"

namespace qx {
namespace actions {

TransactionEndAction::TransactionEndAction(FailureHandler onFailure, BeforeCommit beforeCommit,
                                           AfterCommit afterCommit)
    : m_onFailure(std::move(onFailure)), m_beforeCommit(std::move(beforeCommit)),
      m_afterCommit(std::move(afterCommit))
{
}
TransactionEndAction::~TransactionEndAction() = default;

void TransactionEndAction::execute()
{
    if (m_beforeCommit)
        m_beforeCommit();
    try {
        qx::drivers::TransactionManager::getInstance()->commit();
    } catch (...) {
        if (m_afterCommit)
            m_afterCommit(false);
        if (m_onFailure)
            m_onFailure();
        // Rethrows the commit's error; a handler that throws above replaces it.
        throw;
    }
    if (m_afterCommit)
        m_afterCommit(true);
}

} // namespace actions
} // namespace qx
