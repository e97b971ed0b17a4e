#pragma once
// Marks an action as part of a sync run: a stop, or a run cancelled for a
// full or read-only disk, removes the queued actions of this kind
// (qx::actions::ActionIs<ISyncAction>).

#include "actions/IAction.h"

namespace qx {
namespace engine {

class ISyncAction : public qx::actions::IAction {
  public:
    ~ISyncAction() override = default;
    void execute() override = 0;
};

} // namespace engine
} // namespace qx
