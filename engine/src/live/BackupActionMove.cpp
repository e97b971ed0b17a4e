#include "live/BackupActionMove.h"

#include "dao/AbstractLazyBusinessObject.h"
#include "filedao/Folder.h"

namespace qx {
namespace live {

BackupActionMove::~BackupActionMove() = default;

void BackupActionMove::execute()
{
    typedef qx::engine::AbstractSyncItemEvent Event;
    const auto newItem = newItems.host;
    const auto oldItem = items.snapshot;
    // Only the backup follows the computer; the other direction would change
    // the computer's files.
    if (!newItem || !oldItem)
        return;
    const auto& source = fileDaos.host;
    const auto& destination = fileDaos.snapshot;
    const std::string reportId = source->getFullId(newItem->getId());
    const auto parent = source->getParent(newItem->getId());
    const std::string parentId = parent ? parent->getId() : source->getParentId(newItem->getId());

    // The backup must hold the new parent folder before anything is said
    // to move.
    const auto newParentFolder = destination->getItemAs<qx::filedao::Folder>(parentId);
    if (!newParentFolder) {
        pushEvent(reportId, Event::ERROR, newItem->getUri());
        return;
    }
    fireEvent(destination->getFullId(oldItem->getId()), Event::MOVING, oldItem->getUri());
    qx::dao::IDao::item moved;
    try {
        moved = destination->moveItem(newParentFolder, oldItem, newItem);
    } catch (...) {
        pushEvent(reportId, Event::ERROR, newItem->getUri());
        throw;
    }
    if (!moved) {
        pushEvent(reportId, Event::ERROR, newItem->getUri());
        return;
    }
    if (std::dynamic_pointer_cast<qx::dao::AbstractLazyBusinessObject<qx::filedao::IFileDao>>(newItem))
        fireEvent(reportId, Event::MOVED, newItem->getUri());
}

} // namespace live
} // namespace qx
