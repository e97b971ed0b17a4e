// Files dropped on a window of the vault edition, copied into a folder of
// the vault on the main worker.

#include "app/Application.h"

#include "actions/ActionIs.h"
#include "actions/ActionQueue.h"
#include "app/SecureDroppedItemsAction.h"
#include "dbg/Log.h"
#include "filedao/IFileDao.h"

#include <stdexcept>

namespace qx {
namespace app {

// The vault is checked before stopDroppedItemsAction runs, so a snapshot of another DAO type
// throws and leaves an earlier drop untouched.
void Application::secureDroppedItems(const std::string& targetId,
                                     const std::map<std::wstring, std::list<std::shared_ptr<std::string>>>& items)
{
    QX_LOG_FUNCTION(log);
    const std::shared_ptr<filedao::IFileDao> vault =
        std::dynamic_pointer_cast<filedao::IFileDao>(requireSnapshot());
    if (!vault)
        throw std::logic_error("Bad Dao type");
    stopDroppedItemsAction();
    auto action = std::make_shared<SecureDroppedItemsAction>(targetId, vault, items, getEventQueue(),
                                                             getExcludedPaths());
    {
        // Recorded before the push, so a stop that comes while the action still waits in the queue
        // finds it.
        boost::mutex::scoped_lock lock(mutex_);
        dropAction_ = action;
    }
    getActionQueue()->push(action);
}

void Application::stopDroppedItemsAction()
{
    std::shared_ptr<SecureDroppedItemsAction> action;
    {
        boost::mutex::scoped_lock lock(mutex_);
        // The swap empties the member under the same lock, so of two callers at once only one gets
        // the action.
        action.swap(dropAction_);
    }
    if (!action)
        return;
    // A drop that has begun can only be asked to stop; one still waiting is taken off the queue
    // below.
    if (!action->isFinished())
        action->stop();
    getActionQueue()->remove_if(actions::ActionIs<SecureDroppedItemsAction>());
}

} // namespace app
} // namespace qx
