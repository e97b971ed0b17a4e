#pragma once
// Deletes one file from the deletion's DAOs (see AbstractDeleteAction).

#include "restore/basicfs/AbstractDeleteAction.h"

namespace qx {
namespace restore {
namespace basicfs {

class DeleteFileAction : public AbstractDeleteAction {
  public:
    DeleteFileAction(std::shared_ptr<qx::events::EventQueue> eventQueue, std::shared_ptr<qx::dao::IBusinessObject> item,
                     const std::list<std::shared_ptr<qx::dao::IDao>>& daos);
    ~DeleteFileAction() override;

    void execute() override;
};

} // namespace basicfs
} // namespace restore
} // namespace qx
