/*
 * Runs the same deleteFromEveryDao as DeleteFileAction; the two classes differ only in type, so a
 * step meant for folders alone belongs in execute here, not in the shared base.
 */
#include "restore/basicfs/DeleteFolderAction.h"

namespace qx {
namespace restore {
namespace basicfs {

DeleteFolderAction::DeleteFolderAction(std::shared_ptr<qx::events::EventQueue> events,
                                   std::shared_ptr<qx::dao::IBusinessObject> bo,
                                   const std::list<std::shared_ptr<qx::dao::IDao>>& list)
    : AbstractDeleteAction(std::move(events), std::move(bo), list)
{
}

DeleteFolderAction::~DeleteFolderAction() = default;

void DeleteFolderAction::execute()
{
    deleteFromEveryDao();
}

} // namespace basicfs
} // namespace restore
} // namespace qx
