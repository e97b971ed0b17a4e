/*
 * Turns one disk event into the list of actions that backs it up. An item event first brings the
 * DAO's cache in line with the disk, then looks up the computer's and the backup's item under one
 * id and mostly leaves the choice of action to the action factory. A folder event gets a whole
 * engine run instead. Some events end as another kind: an unknown modified item is handled as new,
 * and a rename can become a removal or an update. The lists are only built here, and an empty one
 * means there is nothing to do.
 */
#include "live/LiveBackupThread.h"

#include "actions/TransactionBeginAction.h"
#include "actions/TransactionFinalEndAction.h"
#include "backup/BackupActionFactory.h"
#include "dao/AbstractLazyBusinessObject.h"
#include "dao/IStateAware.h"
#include "dbg/Log.h"
#include "filedao/AbstractFileDao.h"
#include "filedao/File.h"
#include "filedao/IFileOperator.h"
#include "live/BackupActionMove.h"
#include "live/LiveBackupActionFactory.h"
#include "live/DiskEventFolder.h"
#include "live/DiskEventModify.h"
#include "live/DiskEventNew.h"
#include "live/DiskEventRemove.h"
#include "live/DiskEventRename.h"
#include "live/LiveBackupEngine.h"
#include "live/LiveProxyAction.h"
#include "tools/Strings.h"
#include "tools/TargetablePathManager.h"

#include <boost/filesystem/operations.hpp>

#include <mutex>

namespace qx {
namespace live {

namespace {

typedef qx::dao::AbstractLazyBusinessObject<qx::filedao::IFileDao> Lazy;
typedef std::shared_ptr<qx::dao::IBusinessObject> Item;

std::wstring wide(const boost::filesystem::path& p)
{
    return qx::tools::widenPath(p.native());
}

// The DAO's own lock, for changes made to its items from this thread.
std::unique_lock<std::recursive_mutex> lockOf(const std::shared_ptr<qx::filedao::IFileDao>& dao)
{
    if (const auto* fileDao = dynamic_cast<const qx::filedao::AbstractFileDao*>(dao.get()))
        return std::unique_lock<std::recursive_mutex>(fileDao->getMutex());
    // A default-made lock owns no mutex, so with another kind of DAO the caller simply goes on
    // without locking.
    return std::unique_lock<std::recursive_mutex>();
}

// An item that is null or not state-aware is left as it is. The lock is a named variable so that
// it lasts until forceDirty() has returned.
void markDirty(const std::shared_ptr<qx::filedao::IFileDao>& dao, const Item& item)
{
    if (auto* stateAware = dynamic_cast<qx::dao::IStateAware*>(item.get())) {
        const auto lock = lockOf(dao);
        stateAware->forceDirty();
    }
}

} // namespace

LiveBackupThread::LiveBackupThread(std::shared_ptr<qx::options::TargetCollection> targets_,
                                   std::shared_ptr<qx::events::EventQueue> eventQueue_,
                                   std::shared_ptr<qx::engine::ISyncEventFactory> eventFactory_,
                                   std::shared_ptr<qx::actions::ActionQueue> actionQueue_,
                                   const qx::engine::FileDaoTriple& daos_, Callback restart_,
                                   bool fileVerification_, std::int32_t retries_)
    : LiveThread(std::move(targets_), std::move(eventQueue_), std::move(eventFactory_), std::move(actionQueue_), daos_,
                 path(), std::move(restart_), fileVerification_, retries_)
{
}

LiveBackupThread::~LiveBackupThread()
{
    // The worker calls this object's operations: end it before they go.
    try {
        // An exception that leaves a destructor ends the program, so whatever stop() throws is
        // dropped here.
        stop();
    } catch (...) {
    }
}

std::shared_ptr<qx::engine::ISyncActionFactory> LiveBackupThread::createActionFactory() const
{
    return std::make_shared<qx::backup::BackupActionFactory>(eventFactory, fileVerification, retries);
}

std::shared_ptr<qx::filedao::IFileDao> LiveBackupThread::resolving(const path& p) const
{
    return isIncluded(p) ? daos.host : daos.snapshot;
}

// Call this only after the caches are up to date: the action is chosen now, from the items in the
// triple, although it runs later on the queue. An empty slot tells the factory that this side
// lacks the item.
LiveThread::Actions LiveBackupThread::bracketed(const qx::engine::ItemTriple& items) const
{
    Actions actions;
    actions.push_back(std::make_shared<qx::actions::TransactionBeginAction>());
    actions.push_back(getActionFactory()->createAction(items, eventQueue, qx::engine::DaoTriple(daos)));
    actions.push_back(std::make_shared<qx::actions::TransactionFinalEndAction>());
    return actions;
}

Item LiveBackupThread::lazyOrRestart(const std::shared_ptr<qx::filedao::IFileDao>& dao, const std::string& id) const
{
    // The cache is tried first because reading the whole tree is the expensive way. That is done
    // once; a second miss throws, so callers never get a null item.
    Item item = dao->getItemAs<Lazy>(id);
    if (!item) {
        updateFullHierarchy(dao, std::string());
        item = dao->getItemAs<Lazy>(id);
        if (!item)
            throw RestartException();
    }
    return item;
}

LiveThread::Actions LiveBackupThread::computeDiskEventNew(std::shared_ptr<DiskEventNew> event) const
{
    const path& p = event->getPath();
    // A refused path gives an empty list, without even a transaction around nothing.
    if (!qx::tools::TargetablePathManager::getInstance()->isPathTargetable(wide(p)))
        return Actions();
    const auto dao = resolving(p);
    const std::string parentId = dao->getIdFromUri(wide(p.parent_path()));
    // The id comes from the path alone, so it can be had before the item is in the cache. The same
    // id is later asked of both DAOs, which is how the two sides are paired.
    const std::string id = dao->getIdFromUri(wide(p));
    if (const Item parent = dao->getItemAs<Lazy>(parentId)) {
        boost::system::error_code error;
        // With the error_code form a path that has vanished meanwhile does not throw; it counts as
        // no directory and takes the file branch.
        if (boost::filesystem::is_directory(p, error))
            dao->makeBoFromFolder(p, parent);
        else
            dao->makeBoFromFile(p, parent);
    } else {
        // The whole tree read again holds the new item too.
        lazyOrRestart(dao, parentId);
    }
    // Looked up only now, when the cache holds the new item. A file new on the computer gives
    // (host item, none, none), which the factory sees as a copy to make.
    return bracketed(qx::engine::ItemTriple(daos.host->getItem(id), daos.snapshot->getItem(id), Item()));
}

LiveThread::Actions LiveBackupThread::computeDiskEventModify(std::shared_ptr<DiskEventModify> event) const
{
    const path& p = event->getPath();
    const bool included = isIncluded(p);
    const auto dao = included ? daos.host : daos.snapshot;
    const std::string id = dao->getIdFromUri(wide(p));
    const Item hostItem = daos.host->getItemAs<Lazy>(id);
    const Item backupItem = daos.snapshot->getItemAs<Lazy>(id);
    // The item on the side that resolves the path decides whether the event concerns something
    // known. The other side may be empty: a computer file not yet in the backup still goes on to
    // the factory, as a copy.
    const Item deciding = included ? hostItem : backupItem;
    if (!deciding)
        return createActions(std::make_shared<DiskEventNew>(p));
    // Must come before the action is made, so that the two items are not compared by what was
    // cached before the change.
    markDirty(dao, deciding);
    return bracketed(qx::engine::ItemTriple(hostItem, backupItem, Item()));
}

LiveThread::Actions LiveBackupThread::computeDiskEventRemove(std::shared_ptr<DiskEventRemove> event) const
{
    const path& p = event->getPath();
    const bool included = isIncluded(p);
    const auto dao = included ? daos.host : daos.snapshot;
    const std::string parentId = dao->getIdFromUri(wide(p.parent_path()));
    const std::string id = dao->getIdFromUri(wide(p));
    // Nothing is deleted: not the computer's file (already gone), not the
    // backup's copy and its revisions (a backup keeps what was removed).
    if (const Item parent = dao->getItemAs<Lazy>(parentId))
        markDirty(dao, parent);
    else
        lazyOrRestart(dao, parentId);
    // The removed side is left empty by hand instead of being looked up, because the cache may
    // still hold the item that is gone. A removed computer file thus gives (none, backup item,
    // none).
    if (included)
        return bracketed(qx::engine::ItemTriple(Item(), daos.snapshot->getItem(id), Item()));
    return bracketed(qx::engine::ItemTriple(daos.host->getItem(id), Item(), Item()));
}

LiveThread::Actions LiveBackupThread::computeDiskEventRename(std::shared_ptr<DiskEventRename> event) const
{
    const path& oldPath = event->getPath();
    const path& newPath = event->getNewPath();
    const auto dao = resolving(oldPath);
    const std::string oldId = dao->getIdFromUri(wide(oldPath));
    // Both old items have to be fetched before moveBoFromItem() below changes the cache; the
    // backup move needs them to know what it starts from.
    const qx::engine::ItemTriple oldItems(daos.host->getItem(oldId), daos.snapshot->getItem(oldId), Item());

    const auto fileOperator = std::dynamic_pointer_cast<qx::filedao::IFileOperator>(dao->getOperator());
    // When the operator takes both paths for the same one, there is nothing to move in the cache
    // or in the backup.
    if (fileOperator && fileOperator->isPathEquivalent(oldPath, newPath))
        return Actions();

    // The cache move starts from this item, so it must exist; if even a full reread does not find
    // it, RestartException leaves this method.
    const Item oldItem = lazyOrRestart(dao, oldId);
    if (!dao->getItem(dao->getIdFromUri(wide(newPath.parent_path()))))
        return computeDiskEventRemove(std::make_shared<DiskEventRemove>(oldPath)); // it left the known tree
    dao->moveBoFromItem(oldItem, wide(newPath)); // under the DAO's lock
    if (!oldItems.snapshot)
        return Actions(); // never backed up: nothing to move

    const std::string newId = dao->getIdFromUri(wide(newPath));
    // Fetched after the cache move. For a path among the targets, the host slot now holds the
    // moved item, and the snapshot slot is filled only if the backup already had something at the
    // new path.
    const qx::engine::ItemTriple newItems(daos.host->getItem(newId), daos.snapshot->getItem(newId), Item());
    const std::shared_ptr<DiskMonitor> monitor = getMonitor();
    // Done for files only, and ahead of both outcomes below, since either of them already takes
    // care of the new content.
    if (monitor && std::dynamic_pointer_cast<qx::filedao::File>(dao->getItem(newId)))
        monitor->suspend(newPath, DiskEventsObserver::MODIFY); // what follows stands for that change

    if (newItems.host && newItems.snapshot) {
        // Onto a path already backed up: the old copy stays where it is and
        // the new content replaces the copy at the new path as an update,
        // which keeps the replaced copy as a revision.
        return createActions(std::make_shared<DiskEventModify>(newPath));
    }
    // Built by hand rather than with bracketed(), which would ask the factory for an action; a
    // move needs the items of both the old and the new path.
    Actions actions;
    actions.push_back(std::make_shared<qx::actions::TransactionBeginAction>());
    auto move = std::make_shared<BackupActionMove>(eventQueue, eventFactory, oldItems, newItems, daos, wide(oldPath),
                                                   wide(newPath));
    actions.push_back(std::make_shared<LiveProxyAction>(move, monitor, newItems.host, Item(), daos));
    actions.push_back(std::make_shared<qx::actions::TransactionFinalEndAction>());
    return actions;
}

LiveThread::Actions LiveBackupThread::computeDiskEventFolder(std::shared_ptr<DiskEventFolder> event) const
{
    dbg::Log log("computeDiskEventFolder");
    log << "Live Backup launched: " << event->toString();
    // Unlike the item events, this one touches no cache and compares nothing here: the engine
    // looks at the folder when the action queue executes it.
    Actions actions;
    actions.push_back(std::make_shared<qx::actions::TransactionBeginAction>());
    // Folder events may overlap (a new folder and its parent): a copy is
    // decided again when it runs.
    actions.push_back(std::make_shared<LiveBackupEngine>(
        eventQueue, actionQueue, daos, std::make_shared<LiveBackupActionFactory>(getActionFactory(), eventFactory),
        event->getPath(), event->isRecursive()));
    actions.push_back(std::make_shared<qx::actions::TransactionFinalEndAction>());
    return actions;
}

} // namespace live
} // namespace qx
