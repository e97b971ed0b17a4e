#pragma once
// The upload of dropped items as one action of the online queue: execute
// runs its manager's upload. The action finishes its manager when it goes,
// so that one removed from the queue before it ran, or one that ran, leaves
// the manager finished (the application prunes finished managers).

#include "actions/IAction.h"

#include <memory>

namespace qx {
namespace orbeli {
class UploadDropItemManager;
}

namespace app {
namespace actions {

// Inside qx::app, "actions::" names this namespace; the engine's actions
// (actions::IAction, actions::ActionQueue, ...) stay reachable through it.
using namespace qx::actions;

class UploadDropItemAction : public qx::actions::IAction {
  public:
    explicit UploadDropItemAction(std::shared_ptr<orbeli::UploadDropItemManager> manager);
    ~UploadDropItemAction() override;

    void execute() override;

    std::shared_ptr<orbeli::UploadDropItemManager> getManager() const { return manager_; }

  private:
    const std::shared_ptr<orbeli::UploadDropItemManager> manager_;
};

} // namespace actions
} // namespace app
} // namespace qx
