/*
 * Passes its three handlers to an inner TransactionEndAction and forwards execute to it, so step
 * order and errors are those of that action. As a member and not a base, it stays invisible to a
 * dynamic_cast.
 */
#include "actions/TransactionFinalEndAction.h"

namespace qx {
namespace actions {

TransactionFinalEndAction::TransactionFinalEndAction(TransactionEndAction::FailureHandler onFailure,
                                                     TransactionEndAction::BeforeCommit beforeCommit,
                                                     TransactionEndAction::AfterCommit afterCommit)
    : m_end(std::make_shared<TransactionEndAction>(std::move(onFailure), std::move(beforeCommit),
                                                   std::move(afterCommit)))
{
}

TransactionFinalEndAction::~TransactionFinalEndAction() = default;

void TransactionFinalEndAction::execute()
{
    m_end->execute();
}

} // namespace actions
} // namespace qx
