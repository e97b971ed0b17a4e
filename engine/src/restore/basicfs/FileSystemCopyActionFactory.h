#pragma once
// The restore's choice of action by the kind of item: a File (any kind of
// file) is restored by CopyFileAndRevisionsToUri on the "CUBEFORGE" product
// line and by CopyFileToUri on every other; a Folder (any kind) by
// CopyFolderToUri; anything else (a mount point, a root) by none.
// The CopyFileToUri actions made while any of them lives share one
// TargetFolders (the restore's folder kept open while its files follow each
// other); it closes with the last of them. Those of a DAO whose files are
// read through a stream (an enciphered store) also share one
// ContentReadAhead, while read-ahead is on: each notes its file's stored
// content there as it is made, in the order the restore queues them (the
// stored path asked of the DAO then, once, instead of by the action). Any
// thread.

#include "restore/basicfs/ICopyActionFactory.h"

#include <memory>
#include <mutex>

namespace qx {
namespace restore {
class ContentReadAhead;
class TargetFolders;
namespace basicfs {

class FileSystemCopyActionFactory : public ICopyActionFactory {
  public:
    std::shared_ptr<qx::actions::IAction>
    createAction(std::shared_ptr<qx::actions::ActionQueue> actionQueue,
                 std::shared_ptr<qx::events::EventQueue> eventQueue, std::shared_ptr<qx::dao::IBusinessObject> item,
                 std::shared_ptr<qx::dao::IDao> dao, const std::string& destination,
                 const boost::filesystem::path& sourceRoot) const override;

  private:
    mutable std::mutex m_mutex;
    mutable std::weak_ptr<TargetFolders> m_folders;
    mutable std::weak_ptr<ContentReadAhead> m_ahead;
    mutable std::weak_ptr<qx::dao::IDao> m_aheadOf;
};

} // namespace basicfs
} // namespace restore
} // namespace qx
