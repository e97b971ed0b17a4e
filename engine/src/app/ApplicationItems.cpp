// Item operations of the application: reads of listed items and of
// children, copy, move and rename inside the snapshot, restores of listed
// items (also waiting for their end), and where an item lies on the device.

#include "app/Application.h"

#include "actions/ActionIs.h"
#include "actions/ActionQueue.h"
#include "app/GetChildrenBeginEvent.h"
#include "app/GetChildrenEndEvent.h"
#include "app/IReadItemAction.h"
#include "app/ReadChildrenAction.h"
#include "app/ReadItemsAction.h"
#include "app/ReadItemsBeginEvent.h"
#include "app/ReadItemsEndAction.h"
#include "app/ReadItemsEndEvent.h"
#include "dao/Conveyor.h"
#include "dao/IDao.h"
#include "dbg/Log.h"
#include "events/EventQueue.h"
#include "events/ExceptionEvent.h"
#include "events/IObserver.h"
#include "events/basicfs/FsEvent.h"
#include "filedao/Folder.h"
#include "restore/basicfs/BasicFsCopyEngine.h"
#include "restore/basicfs/FileSystemCopyActionFactory.h"
#include "tools/SerializableException.h"
#include "tools/Strings.h"

#include <boost/thread/thread.hpp>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

namespace qx {
namespace app {

namespace {

// "<DAO id>:<item id>" split at its first colon; no colon: all DAO id.
std::pair<std::string, std::string> splitFullId(const std::string& fullId)
{
    const std::string::size_type colon = fullId.find(':');
    if (colon == std::string::npos)
        return {fullId, std::string()};
    return {fullId.substr(0, colon), fullId.substr(colon + 1)};
}

bool isFolder(const std::shared_ptr<dao::IBusinessObject>& item)
{
    return std::dynamic_pointer_cast<filedao::Folder>(item) != nullptr;
}

// True when `inside` is the folder `folder` or lies below it (ids of folders
// end with their separator, so a prefix is a whole component).
bool isWithin(const std::string& inside, const std::string& folder)
{
    return inside.compare(0, folder.size(), folder) == 0;
}

// A name of one component only: the rename must not lead out of the folder.
void checkNewName(const std::wstring& name)
{
    if (name.empty() || name == L"." || name == L".." || name.find(L'/') != std::wstring::npos ||
        name.find(L'\0') != std::wstring::npos)
        throw std::invalid_argument("Application::renameItem bad name");
}

// --- The waiting restore.

// Lives as long as the restore or anything it queued may still run: the
// waiting caller holds it weakly, so its end tells that the restore has
// ended (ran, or was dropped from the queue) even without its end event.
struct RestoreTrail {};

// Takes every event held in the restore's private queue to the
// application's queue, in order, on whichever thread asks (the worker as
// each event is pushed, the waiting caller each turn). Notes the restore's
// end and failure.
class RestoreRelay : public events::IObserver<events::EventQueueMsg> {
  public:
    RestoreRelay(const std::shared_ptr<events::EventQueue>& from, std::shared_ptr<events::EventQueue> to)
        : m_from(from), m_to(std::move(to))
    {
    }

    void notify(std::shared_ptr<events::EventQueueMsg>) override { relay(); }

    void relay()
    {
        boost::mutex::scoped_lock lock(m_mutex);
        const std::shared_ptr<events::EventQueue> from = m_from.lock();
        if (!from)
            return;
        while (const std::shared_ptr<events::IEvent> event = from->pop()) {
            const std::string& type = event->getType();
            if (type == "copy_end")
                m_ended = true;
            else if (type == events::ExceptionEvent::TYPE)
                m_failed = true;
            try {
                m_to->push(event);
            } catch (const std::exception& e) {
                QX_LOG_FUNCTION(log);
                log << "a restore event was not relayed: " << e.what();
            }
        }
    }

    bool ended() const { return m_ended; }
    bool failed() const { return m_failed; }

  private:
    boost::mutex m_mutex; // one relay at a time keeps the order
    std::weak_ptr<events::EventQueue> m_from; // the queue holds this observer
    std::shared_ptr<events::EventQueue> m_to;
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_failed{false};
};

// Holds the trail until it is run or dropped.
class TrailAction : public actions::IAction {
  public:
    explicit TrailAction(std::shared_ptr<RestoreTrail> trail) : m_trail(std::move(trail)) {}
    void execute() override { m_trail.reset(); }

  private:
    std::shared_ptr<RestoreTrail> m_trail;
};

// Runs the restore's engine for a waiting caller: an error of the engine
// is reported in the restore's own queue (so the caller hears of it), and
// the trail is queued behind what the engine queued.
class WaitedRestoreAction : public actions::IAction {
  public:
    WaitedRestoreAction(std::shared_ptr<actions::IAction> engine, std::shared_ptr<events::EventQueue> events,
                        std::shared_ptr<actions::ActionQueue> actions, std::shared_ptr<RestoreTrail> trail)
        : m_engine(std::move(engine)), m_events(std::move(events)), m_actions(std::move(actions)),
          m_trail(std::move(trail))
    {
    }

    void execute() override
    {
        try {
            m_engine->execute();
        } catch (const boost::thread_interrupted&) {
            queueTrail();
            throw;
        } catch (const tools::SerializableException& e) {
            m_events->push(std::make_shared<events::ExceptionEvent>(e));
        } catch (const std::exception& e) {
            m_events->push(std::make_shared<events::ExceptionEvent>(e));
        }
        queueTrail();
    }

  private:
    void queueTrail() { m_actions->push(std::make_shared<TrailAction>(std::move(m_trail))); }

    std::shared_ptr<actions::IAction> m_engine;
    std::shared_ptr<events::EventQueue> m_events;
    std::shared_ptr<actions::ActionQueue> m_actions;
    std::shared_ptr<RestoreTrail> m_trail;
};

} // namespace

// --- Reads.

void Application::startReadItems()
{
    stopReadItems();
    getEventQueue()->push(std::make_shared<ReadItemsBeginEvent>(""));
}

void Application::readItems(const std::list<std::string>& fullIds)
{
    ReadItemsAction::Items items;
    for (const std::string& fullId : fullIds) {
        const std::pair<std::string, std::string> pair = splitFullId(fullId);
        const std::shared_ptr<dao::IDao> dao = getDao(dao::DaoId(pair.first));
        if (!dao)
            throw std::invalid_argument("Error : dao is null");
        items.emplace_back(pair.second, dao);
    }
    getActionQueue()->push(std::make_shared<ReadItemsAction>(items, getEventQueue()));
}

void Application::finishReadItems()
{
    getActionQueue()->push(std::make_shared<ReadItemsEndAction>(getEventQueue()));
}

void Application::stopReadItems()
{
    if (getActionQueue()->remove_if(actions::ActionIs<IReadItemAction>()) > 0)
        getEventQueue()->push(std::make_shared<ReadItemsEndEvent>(""));
}

void Application::readChildren(const std::wstring& fullId, unsigned long batchSize)
{
    const std::pair<std::string, std::string> pair = splitFullId(tools::narrow(fullId));
    const std::shared_ptr<dao::IDao> dao = getDao(dao::DaoId(pair.first));
    if (!dao)
        throw std::invalid_argument("Error : dao is null");
    getActionQueue()->push(std::make_shared<ReadChildrenAction>(pair.second, dao, batchSize, getEventQueue()));
}

void Application::startGetChilden()
{
    getEventQueue()->push(std::make_shared<GetChildrenBeginEvent>());
}

void Application::finishGetChilden()
{
    getEventQueue()->push(std::make_shared<GetChildrenEndEvent>());
}

// --- Copy, move and rename inside the snapshot.

namespace {

// The items and the target folder, all looked up and checked before
// anything changes.
struct Placement {
    std::shared_ptr<dao::IDao> dao;
    std::shared_ptr<dao::IBusinessObject> target;
    std::list<std::shared_ptr<dao::IBusinessObject>> items;
};

Placement place(const std::shared_ptr<dao::IDao>& snapshot, const std::list<std::string>& itemIds,
                const std::string& targetId, const std::string& operation)
{
    const std::string bad = "Application::" + operation + " bad BO id : ";
    Placement placement{snapshot, snapshot->findItem(targetId), {}};
    if (!placement.target)
        throw std::invalid_argument(bad + targetId);
    if (!isFolder(placement.target))
        throw std::invalid_argument("Application::" + operation + " the target is not a folder : " + targetId);
    for (const std::string& id : itemIds) {
        const std::shared_ptr<dao::IBusinessObject> item = snapshot->findItem(id);
        if (!item)
            throw std::invalid_argument(bad + id);
        if (isFolder(item) && isWithin(placement.target->getId(), item->getId()))
            throw std::invalid_argument("Application::" + operation + " a folder cannot go into itself : " + id);
        placement.items.push_back(item);
    }
    return placement;
}

} // namespace

void Application::copyItems(const std::list<std::string>& itemIds, const std::string& targetId)
{
    QX_LOG_FUNCTION(log);
    const Placement placement = place(requireSnapshot(), itemIds, targetId, "copyItems");
    for (const std::shared_ptr<dao::IBusinessObject>& item : placement.items) {
        auto conveyor =
            std::make_shared<dao::Conveyor>(placement.dao->getOperator(), placement.dao->getOperator(), false);
        placement.dao->copyItem(item, placement.target, conveyor);
    }
}

void Application::moveItems(const std::list<std::string>& itemIds, const std::string& targetId)
{
    QX_LOG_FUNCTION(log);
    const Placement placement = place(requireSnapshot(), itemIds, targetId, "moveItems");
    for (const std::shared_ptr<dao::IBusinessObject>& item : placement.items)
        placement.dao->moveItem(placement.target, item);
}

std::shared_ptr<dao::IBusinessObject> Application::renameItem(const std::string& itemId, const std::wstring& newName)
{
    QX_LOG_FUNCTION(log);
    const std::shared_ptr<dao::IDao> snapshot = requireSnapshot();
    const std::shared_ptr<dao::IBusinessObject> item = snapshot->findItem(itemId);
    if (!item)
        throw std::invalid_argument("Application::renameItem bad BO id : " + itemId);
    checkNewName(newName);
    return snapshot->renameItem(item, newName);
}

// --- Restores.

void Application::copyIdToUri(const std::string& itemId, const std::wstring& outPath)
{
    QX_LOG_FUNCTION(log);
    const std::shared_ptr<dao::IDao> snapshot = requireSnapshot();
    // Found also when a backup run left it out of the cache.
    const std::shared_ptr<dao::IBusinessObject> item = snapshot->findItem(itemId);
    if (!item)
        throw std::invalid_argument("Application::copyIdToUri bad BO id : " + itemId);
    stopRestore();
    stopReadChildren();
    auto engine = std::make_shared<restore::basicfs::BasicFsCopyEngine>(
        std::make_shared<restore::basicfs::FileSystemCopyActionFactory>(), getEventQueue(), getActionQueue(), item,
        tools::narrowPath(outPath), snapshot);
    {
        boost::mutex::scoped_lock lock(mutex_);
        copyEngine_ = engine;
    }
    getActionQueue()->push(engine);
}

bool Application::copyIdListToUri(const std::wstring& daoId, const std::list<std::string>& itemIds,
                                  const std::wstring& outPath, const std::list<std::string>& excludedIds, bool wait)
{
    QX_LOG_FUNCTION(log);
    stopRestore();
    const std::shared_ptr<dao::IDao> dao = getDao(dao::DaoId(daoId));
    if (!dao)
        throw std::logic_error("Dao not found for this rootId");
    std::list<std::shared_ptr<dao::IBusinessObject>> items;
    std::list<std::string> missing;
    for (const std::string& id : itemIds) {
        // Found also when nobody browsed to it in this session.
        if (const std::shared_ptr<dao::IBusinessObject> item = dao->findItem(id))
            items.push_back(item);
        else
            missing.push_back(id);
    }
    if (items.empty())
        throw std::invalid_argument("no item of id " + tools::narrow(daoId) + ":" +
                                    (missing.empty() ? std::string() : missing.front()));
    stopReadChildren();

    const std::shared_ptr<events::EventQueue> application = getEventQueue();
    std::shared_ptr<events::EventQueue> queue = application;
    std::shared_ptr<RestoreRelay> relay;
    if (wait) {
        queue = std::make_shared<events::EventQueue>();
        relay = std::make_shared<RestoreRelay>(queue, application);
        queue->addObserver(relay);
    }
    for (const std::string& id : missing) {
        log << "not restored, no such item: " << id;
        queue->push(std::make_shared<events::basicfs::FsEvent>(id, events::basicfs::FsEvent::FILE_NOT_FOUND, ""));
    }
    auto engine = std::make_shared<restore::basicfs::BasicFsCopyEngine>(
        std::make_shared<restore::basicfs::FileSystemCopyActionFactory>(), queue, getActionQueue(), items,
        tools::narrowPath(outPath), dao, excludedIds);
    {
        boost::mutex::scoped_lock lock(mutex_);
        copyEngine_ = engine;
    }
    if (!wait) {
        getActionQueue()->push(engine);
        return true;
    }

    auto trail = std::make_shared<RestoreTrail>();
    const std::weak_ptr<RestoreTrail> watched = trail;
    getActionQueue()->push(
        std::make_shared<WaitedRestoreAction>(engine, queue, getActionQueue(), std::move(trail)));
    for (;;) {
        relay->relay();
        if (relay->ended() || relay->failed())
            break;
        if (watched.expired()) {
            // Ran to its end, or dropped, without an end event.
            relay->relay();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // What the restore still pushes (its end after a failure) is relayed by
    // the observer as it comes. A restore that failed inside did not
    // restore what was asked, whatever end it reports.
    return relay->ended() && !relay->failed();
}

// --- Where an item lies.
// Ids come from browsing or from a run's events; a backup run lets the
// caches drop its files, so items are looked up along their paths
// (IDao::findItem), not in the cache alone.

std::string Application::getDeviceUriFromItem(const std::string& fullId, const std::string& daoId)
{
    QX_LOG_FUNCTION(log);
    log << "inID" << " = " << fullId;
    log << "inDaoId" << " = " << daoId;
    const std::string itemId = splitFullId(fullId).second;
    const std::shared_ptr<dao::IDao> snapshot = requireSnapshot();
    std::shared_ptr<dao::IDao> dao = snapshot;
    std::shared_ptr<dao::IBusinessObject> item;
    if (tools::widen(daoId) == getSnapshotFileSystemDaoRoot().getId()) {
        item = snapshot->findItem(itemId);
        if (!item)
            throw std::invalid_argument("getDeviceUriFromItem : Invalid id");
    } else {
        const std::shared_ptr<dao::IBusinessObject> snapshotItem = snapshot->findItem(itemId);
        if (!snapshotItem) {
            log << "error snapshotBo is null";
            throw std::runtime_error("getDeviceUriFromItem : Invalid id - snapshotBo is null");
        }
        dao = getDao(dao::DaoId(daoId));
        if (!dao)
            throw std::invalid_argument("Error : dao is null");
        item = dao->retrieveItem(snapshotItem);
    }
    const std::string uri = item ? dao->getRealUri(item).string() : std::string();
    log << "uri" << " = " << uri;
    return uri;
}

} // namespace app
} // namespace qx
