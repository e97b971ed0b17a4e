/*
 * Gives the delete actions their shared loop: each DAO in turn is matched to its own form of the
 * one item, deletes it, and reports the outcome as one event before the next DAO is tried.
 */
#include "restore/basicfs/AbstractDeleteAction.h"

#include "dao/AbstractLazyBusinessObject.h"
#include "events/basicfs/FsEvent.h"
#include "filedao/IFileDao.h"

namespace qx {
namespace restore {
namespace basicfs {

using qx::events::basicfs::FsEvent;

AbstractDeleteAction::AbstractDeleteAction(std::shared_ptr<qx::events::EventQueue> events,
                                           std::shared_ptr<qx::dao::IBusinessObject> bo,
                                           const std::list<std::shared_ptr<qx::dao::IDao>>& list)
    : eventQueue(std::move(events)), item(std::move(bo)), daos(list)
{
}

AbstractDeleteAction::~AbstractDeleteAction() = default;

// The item must not be null, since the not-found branch reads its id.
void AbstractDeleteAction::deleteFromEveryDao()
{
    const auto lazy =
        std::dynamic_pointer_cast<qx::dao::AbstractLazyBusinessObject<qx::filedao::IFileDao>>(item);
    for (const std::shared_ptr<qx::dao::IDao>& dao : daos) {
        // Stays empty for a null DAO or when the cast above failed, which leads to FILE_NOT_FOUND.
        std::shared_ptr<qx::dao::IBusinessObject> found;
        if (lazy && dao) {
            if (dao->getRootId().getId() == lazy->getDao().getRootId().getId())
                found = item;
            else
                found = dao->retrieveItem(item);
        }
        if (found) {
            // Copied before deleteItem, so the event describes the item as it stood before its
            // removal.
            const std::string id = found->getId();
            const std::string uri = found->getUri();
            dao->deleteItem(found);
            eventQueue->push(std::make_shared<FsEvent>(id, FsEvent::DELETED, uri), false);
        } else {
            // Carries the id of the item asked for, as this DAO has none of its own to give.
            eventQueue->push(std::make_shared<FsEvent>(item->getId(), FsEvent::FILE_NOT_FOUND, std::string()),
                             false);
        }
    }
}

} // namespace basicfs
} // namespace restore
} // namespace qx
