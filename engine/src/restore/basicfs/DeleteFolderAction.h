#pragma once
// Deletes one folder from the deletion's DAOs (see AbstractDeleteAction).

#include "restore/basicfs/AbstractDeleteAction.h"

namespace qx {
namespace restore {
namespace basicfs {

class DeleteFolderAction : public AbstractDeleteAction {
  public:
    DeleteFolderAction(std::shared_ptr<qx::events::EventQueue> eventQueue, std::shared_ptr<qx::dao::IBusinessObject> item,
                     const std::list<std::shared_ptr<qx::dao::IDao>>& daos);
    ~DeleteFolderAction() override;

    void execute() override;
};

} // namespace basicfs
} // namespace restore
} // namespace qx
