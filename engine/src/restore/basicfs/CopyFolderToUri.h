#pragma once
// Restores one folder. Its parent is reached from the destination one
// folder at a time without following a link (TargetFileWriter::
// openFolderBelow; a link on the way fails the item). When something is
// already at its target, "fs_event" "FOLDER_NOP" and nothing changes, but a
// link there fails the item (FileException code 17), so nothing below it is
// written through it; otherwise the folder is created (its missing parents
// too) with the mode its copy in the backup has (0700 when the backup keeps
// none) and "COPIED" follows. A DAO or item of another kind is
// std::runtime_error "Create Folder action requires File Dao"; a refused
// target is "NOT_COPIED" and an error (AbstractCopyAction); a folder that
// cannot be created is a FileException, with no event.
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
