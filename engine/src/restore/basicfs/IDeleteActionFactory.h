#pragma once
// Chooses the action that deletes one item from a list of DAOs (see
// FileSystemDeleteActionFactory). createAction answers an empty pointer when
// the item calls for none.

#include "actions/IAction.h"
#include "dao/IBusinessObject.h"
#include "dao/IDao.h"
#include "events/EventQueue.h"

#include <list>
#include <memory>

namespace qx {
namespace restore {
namespace basicfs {

class IDeleteActionFactory {
  public:
    virtual ~IDeleteActionFactory() = default;
    virtual std::shared_ptr<qx::actions::IAction>
    createAction(std::shared_ptr<qx::events::EventQueue> eventQueue, std::shared_ptr<qx::dao::IBusinessObject> item,
                 const std::list<std::shared_ptr<qx::dao::IDao>>& daos) const = 0;
};

} // namespace basicfs
} // namespace restore
} // namespace qx
