#pragma once
// Restores one folder: when something is already at its target, "fs_event"
// "FOLDER_NOP" and nothing changes; otherwise the folder is created with its
// missing parents and "COPIED" follows. A DAO or item of another kind is
// std::runtime_error "Create Folder action requires File Dao"; a refused
// target is "NOT_COPIED" and an error (AbstractCopyAction); a folder that
// cannot be created is the FileException of the tools, with no event.
// Runs on the restore's worker.

#include "restore/AbstractCopyAction.h"

namespace qx {
namespace restore {
namespace basicfs {

class CopyFolderToUri : public AbstractCopyAction {
  public:
    CopyFolderToUri(std::shared_ptr<qx::events::EventQueue> eventQueue, std::shared_ptr<qx::dao::IBusinessObject> item,
                    std::shared_ptr<qx::dao::IDao> dao, const std::string& destination, const path& sourceRoot);
    ~CopyFolderToUri() override;

    void execute() override;
};

} // namespace basicfs
} // namespace restore
} // namespace qx
