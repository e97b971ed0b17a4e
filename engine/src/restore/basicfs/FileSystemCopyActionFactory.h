#pragma once
// The restore's choice of action by the kind of item: a File (any kind of
// file) is restored by CopyFileAndRevisionsToUri on the "CUBEFORGE" product
// line and by CopyFileToUri on every other; a Folder (any kind) by
// CopyFolderToUri; anything else (a mount point, a root) by none.
// Stateless; any thread.

#include "restore/basicfs/ICopyActionFactory.h"

namespace qx {
namespace restore {
namespace basicfs {

class FileSystemCopyActionFactory : public ICopyActionFactory {
  public:
    std::shared_ptr<qx::actions::IAction>
    createAction(std::shared_ptr<qx::actions::ActionQueue> actionQueue,
                 std::shared_ptr<qx::events::EventQueue> eventQueue, std::shared_ptr<qx::dao::IBusinessObject> item,
                 std::shared_ptr<qx::dao::IDao> dao, const std::string& destination,
                 const boost::filesystem::path& sourceRoot) const override;
};

} // namespace basicfs
} // namespace restore
} // namespace qx
