/*
 * Hands one item and its list of DAOs to AbstractDeleteAction and, when executed, leaves all the
 * work to the base's deleteFromEveryDao; nothing here depends on the item being a file.
 */
#include "restore/basicfs/DeleteFileAction.h"

namespace qx {
namespace restore {
namespace basicfs {

DeleteFileAction::DeleteFileAction(std::shared_ptr<qx::events::EventQueue> events,
                                   std::shared_ptr<qx::dao::IBusinessObject> bo,
                                   const std::list<std::shared_ptr<qx::dao::IDao>>& list)
    : AbstractDeleteAction(std::move(events), std::move(bo), list)
{
}

DeleteFileAction::~DeleteFileAction() = default;

void DeleteFileAction::execute()
{
    deleteFromEveryDao();
}

} // namespace basicfs
} // namespace restore
} // namespace qx
