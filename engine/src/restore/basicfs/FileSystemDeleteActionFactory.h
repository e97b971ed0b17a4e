#pragma once
// The deletion's choice of action by the kind of item: DeleteFileAction for
// a File (any kind), DeleteFolderAction for a Folder (any kind), none for
// anything else. Stateless; any thread.

#include "restore/basicfs/IDeleteActionFactory.h"

namespace qx {
namespace restore {
namespace basicfs {

class FileSystemDeleteActionFactory : public IDeleteActionFactory {
  public:
    std::shared_ptr<qx::actions::IAction>
    createAction(std::shared_ptr<qx::events::EventQueue> eventQueue, std::shared_ptr<qx::dao::IBusinessObject> item,
                 const std::list<std::shared_ptr<qx::dao::IDao>>& daos) const override;
};

} // namespace basicfs
} // namespace restore
} // namespace qx
