#include "actions/TransactionEndAction.h"

#include "drivers/TransactionManager.h"

namespace qx {
namespace actions {

TransactionEndAction::TransactionEndAction(FailureHandler onFailure) : m_onFailure(std::move(onFailure)) {}
TransactionEndAction::~TransactionEndAction() = default;

void TransactionEndAction::execute()
{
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
