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
};

} // namespace engine
} // namespace qx
