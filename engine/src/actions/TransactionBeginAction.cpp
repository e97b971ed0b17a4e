/*
 * Begins transactions through the shared manager, then runs the optional step; a begin that throws
 * skips the step and passes its error on.
 */
#include "actions/TransactionBeginAction.h"

#include "drivers/TransactionManager.h"

namespace qx {
namespace actions {

TransactionBeginAction::TransactionBeginAction(AfterBegin afterBegin) : m_afterBegin(std::move(afterBegin)) {}
TransactionBeginAction::~TransactionBeginAction() = default;

void TransactionBeginAction::execute()
{
    qx::drivers::TransactionManager::getInstance()->begin();
    if (m_afterBegin)
        m_afterBegin();
}

} // namespace actions
} // namespace qx
