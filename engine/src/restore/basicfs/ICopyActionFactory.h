#pragma once
// Chooses the action that restores one item (see FileSystemCopyActionFactory).
// createAction answers an empty pointer when the item calls for none.

#include "actions/ActionQueue.h"
#include "actions/IAction.h"
#include "dao/IBusinessObject.h"
#include "dao/IDao.h"
#include "events/EventQueue.h"

#include <boost/filesystem/path.hpp>
#include <memory>
#include <string>

namespace qx {
namespace restore {
namespace basicfs {

class ICopyActionFactory {
  public:
    virtual ~ICopyActionFactory() = default;
    virtual std::shared_ptr<qx::actions::IAction>
    createAction(std::shared_ptr<qx::actions::ActionQueue> actionQueue,
                 std::shared_ptr<qx::events::EventQueue> eventQueue, std::shared_ptr<qx::dao::IBusinessObject> item,
                 std::shared_ptr<qx::dao::IDao> dao, const std::string& destination,
                 const boost::filesystem::path& sourceRoot) const = 0;
};

} // namespace basicfs
} // namespace restore
} // namespace qx
