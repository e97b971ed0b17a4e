#pragma once
// Chooses the action for one merged entry of a run (or none).

#include "actions/IAction.h"
#include "engine/SyncItem.h"
#include "events/EventQueue.h"

#include <memory>

namespace qx {
namespace engine {

class ISyncActionFactory {
  public:
    virtual ~ISyncActionFactory() = default;
    // An empty pointer when nothing is to be done for the entry.
    virtual std::shared_ptr<qx::actions::IAction> createAction(const ItemTriple& items,
                                                               std::shared_ptr<qx::events::EventQueue> eventQueue,
                                                               const DaoTriple& daos) const = 0;
    // Whether the entry is left as it is, its only outcome a "NOP" report of
    // its computer's item: decided here, at the merge, the run then keeps no
    // action for it (most entries of a daily run are such). Never, unless a
    // factory says so.
    virtual bool leavesUnchanged(const ItemTriple&) const { return false; }
    // Whether leavesUnchanged says yes to every entry of a computer's file
    // and its backup copy of the same age (File::isSameAge), whatever else:
    // such pairs may then be judged from the two listings alone, their items
    // never made (MergeWalk::compareListings).
    virtual bool leavesSameAgeFilesUnchanged() const { return false; }
};

} // namespace engine
} // namespace qx
