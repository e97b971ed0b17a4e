#include "actions/TransactionBeginAction.h"

#include "drivers/TransactionManager.h"

namespace qx {
namespace actions {

TransactionBeginAction::TransactionBeginAction() = default;
TransactionBeginAction::~TransactionBeginAction() = default;

void TransactionBeginAction::execute()
{
    qx::drivers::TransactionManager::getInstance()->begin();
}

} // namespace actions
} // namespace qx
