#include "actions/TransactionFinalEndAction.h"

namespace qx {
namespace actions {

TransactionFinalEndAction::TransactionFinalEndAction(TransactionEndAction::FailureHandler onFailure,
                                                     TransactionEndAction::BeforeCommit beforeCommit)
    : m_end(std::make_shared<TransactionEndAction>(std::move(onFailure), std::move(beforeCommit)))
{
}

TransactionFinalEndAction::~TransactionFinalEndAction() = default;

void TransactionFinalEndAction::execute()
{
    m_end->execute();
}

} // namespace actions
} // namespace qx
