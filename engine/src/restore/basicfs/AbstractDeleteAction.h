#pragma once
// Deletes one item from every DAO of a list, in list order (a deletion gives
// the snapshot DAO, then the device DAO). For each DAO: the item itself when
// the DAO is the item's own (same root id), else the DAO's item at the same
// place (retrieveItem); when there is one, it is deleted (a folder with what
// is below it; a backed-up file with its revisions) and "fs_event" "DELETED"
// with its URI follows; otherwise "FILE_NOT_FOUND" with an empty URI. An item
// that is not an item of a file DAO is found in none.
// An exception of retrieveItem or deleteItem ends the action (the DAOs after
// it are not handled, no event for that DAO) and goes to the worker.
// Runs on the deletion's worker; no lock of its own. A deletion that is
// stopped removes the queued actions of this kind.

#include "actions/IAction.h"
#include "dao/IBusinessObject.h"
#include "dao/IDao.h"
#include "events/EventQueue.h"

#include <list>
#include <memory>

namespace qx {
namespace restore {
namespace basicfs {

class AbstractDeleteAction : public qx::actions::IAction {
  public:
    AbstractDeleteAction(std::shared_ptr<qx::events::EventQueue> eventQueue,
                         std::shared_ptr<qx::dao::IBusinessObject> item,
                         const std::list<std::shared_ptr<qx::dao::IDao>>& daos);
    ~AbstractDeleteAction() override;

    void execute() override = 0;

  protected:
    // The steps both kinds share.
    void deleteFromEveryDao();

    std::shared_ptr<qx::events::EventQueue> eventQueue;
    std::shared_ptr<qx::dao::IBusinessObject> item;
    std::list<std::shared_ptr<qx::dao::IDao>> daos;
};

} // namespace basicfs
} // namespace restore
} // namespace qx
