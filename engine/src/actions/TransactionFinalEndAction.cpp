#include "actions/TransactionFinalEndAction.h"

namespace qx {
namespace actions {

TransactionFinalEndAction::TransactionFinalEndAction(TransactionEndAction::FailureHandler onFailure)
    : m_end(std::make_shared<TransactionEndAction>(std::move(onFailure)))
{
}

TransactionFinalEndAction::~TransactionFinalEndAction() = default;

void TransactionFinalEndAction::execute()
{
    m_end->execute();
}

} // namespace actions
} // namespace qx
