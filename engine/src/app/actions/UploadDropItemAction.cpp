/*
 * Ties an upload manager to the life of an action: execute runs it, and destruction finishes it
 * whether or not it ran.
 */
#include "app/actions/UploadDropItemAction.h"

#include "orbeli/UploadDropItemManager.h"

#include <stdexcept>

namespace qx {
namespace app {
namespace actions {

UploadDropItemAction::UploadDropItemAction(std::shared_ptr<orbeli::UploadDropItemManager> manager)
    : manager_(std::move(manager))
{
    // Refused here because execute and the destructor use the manager unchecked.
    if (!manager_)
        throw std::invalid_argument("UploadDropItemAction needs a manager");
}

UploadDropItemAction::~UploadDropItemAction()
{
    manager_->finish();
}

void UploadDropItemAction::execute()
{
    manager_->uploadItems();
}

} // namespace actions
} // namespace app
} // namespace qx
