/*
 * Picks the delete action by dynamic cast, so a kind derived from File or Folder is treated as its
 * base. A null item fails both casts and gets the empty pointer like an unknown kind, so a caller
 * must test the result before using it.
 */
#include "restore/basicfs/FileSystemDeleteActionFactory.h"

#include "filedao/File.h"
#include "filedao/Folder.h"
#include "restore/basicfs/DeleteFileAction.h"
#include "restore/basicfs/DeleteFolderAction.h"

namespace qx {
namespace restore {
namespace basicfs {

std::shared_ptr<qx::actions::IAction>
FileSystemDeleteActionFactory::createAction(std::shared_ptr<qx::events::EventQueue> eventQueue,
                                            std::shared_ptr<qx::dao::IBusinessObject> item,
                                            const std::list<std::shared_ptr<qx::dao::IDao>>& daos) const
{
    if (std::dynamic_pointer_cast<qx::filedao::File>(item))
        return std::make_shared<DeleteFileAction>(eventQueue, item, daos);
    if (std::dynamic_pointer_cast<qx::filedao::Folder>(item))
        return std::make_shared<DeleteFolderAction>(eventQueue, item, daos);
    return std::shared_ptr<qx::actions::IAction>();
}

} // namespace basicfs
} // namespace restore
} // namespace qx
