#include "actions/TransactionEndAction.h"

#include "drivers/TransactionManager.h"

namespace qx {
namespace actions {

TransactionEndAction::TransactionEndAction(FailureHandler onFailure, BeforeCommit beforeCommit)
    : m_onFailure(std::move(onFailure)), m_beforeCommit(std::move(beforeCommit))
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
        if (m_onFailure)
            m_onFailure();
        throw;
    }
}

} // namespace actions
} // namespace qx
