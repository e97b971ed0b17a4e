/*
 * Stores what a move needs beyond the base action: the old items go to the base, while the new
 * items and both paths stay here for execute in a derived class.
 */
#include "live/AbstractActionMove.h"

namespace qx {
namespace live {

// The DAOs are kept twice: converted to a DaoTriple for the base, and as fileDaos for the
// file-specific calls of execute.
AbstractActionMove::AbstractActionMove(std::shared_ptr<qx::events::EventQueue> eventQueue_,
                                       std::shared_ptr<qx::engine::ISyncEventFactory> eventFactory_,
                                       const qx::engine::ItemTriple& oldItems,
                                       const qx::engine::ItemTriple& newItems_,
                                       const qx::engine::FileDaoTriple& daos_, const std::wstring& oldPath_,
                                       const std::wstring& newPath_)
    : AbstractSyncAction(std::move(eventQueue_), std::move(eventFactory_), oldItems, qx::engine::DaoTriple(daos_),
                         false, 5),
      newItems(newItems_), fileDaos(daos_), oldPath(oldPath_), newPath(newPath_)
{
}

AbstractActionMove::~AbstractActionMove() = default;

} // namespace live
} // namespace qx
