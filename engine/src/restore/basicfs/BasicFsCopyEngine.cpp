#include "restore/basicfs/BasicFsCopyEngine.h"

#include "actions/ActionIs.h"
#include "dao/AbstractLazyBusinessObject.h"
#include "dbg/Log.h"
#include "drivers/DamagedStoreException.h"
#include "events/DefaultEventsObserver.h"
#include "events/basicfs/CopyBeginEvent.h"
#include "events/basicfs/CopyEndEvent.h"
#include "events/basicfs/CopyInfoEvent.h"
#include "events/basicfs/CopyPrepareEvent.h"
#include "filedao/IFileDao.h"
#include "restore/AbstractCopyAction.h"
#include "restore/basicfs/newEventEmitterAction.h"

#include <boost/thread/lock_guard.hpp>

namespace {

// Queues the begin emitter when made and the end emitter when destroyed, so
// that the end follows whatever the walk queued, also after an exception.
class CopyGuard {
  public:
    CopyGuard(std::shared_ptr<qx::actions::ActionQueue> queue, std::shared_ptr<qx::actions::IAction> begin,
              std::shared_ptr<qx::actions::IAction> end)
        : m_queue(std::move(queue)), m_end(std::move(end))
    {
        m_queue->push(begin);
    }
    ~CopyGuard()
    {
        try {
            m_queue->push(m_end);
        } catch (...) {
            // Only an empty emitter is refused, and there is none.
        }
    }
    CopyGuard(const CopyGuard&) = delete;
    CopyGuard& operator=(const CopyGuard&) = delete;

  private:
    std::shared_ptr<qx::actions::ActionQueue> m_queue;
    std::shared_ptr<qx::actions::IAction> m_end;
};

// Keeps the store's reads held until the restore's end is told (the walk
// and every item's reads share them); dropped with the emitters otherwise.
class ReadsUntilEnd : public qx::events::IObserver<qx::events::IEvent> {
  public:
    explicit ReadsUntilEnd(std::shared_ptr<void> held) : m_held(std::move(held)) {}
    void notify(std::shared_ptr<qx::events::IEvent> event) override
    {
        if (std::dynamic_pointer_cast<qx::events::basicfs::CopyEndEvent>(event))
            m_held.reset();
    }

  private:
    std::shared_ptr<void> m_held;
};

} // namespace

namespace qx {
namespace restore {
namespace basicfs {

using qx::events::basicfs::CopyEndEvent;

namespace {
typedef qx::dao::AbstractLazyBusinessObject<qx::filedao::IFileDao> LazyItem;
}

BasicFsCopyEngine::BasicFsCopyEngine(std::shared_ptr<ICopyActionFactory> factory,
                                     std::shared_ptr<qx::events::EventQueue> events,
                                     std::shared_ptr<qx::actions::ActionQueue> actions, const std::list<Item>& items,
                                     const std::string& destination, std::shared_ptr<qx::dao::IDao> dao,
                                     const std::list<std::string>& excludedIds)
    : AbstractEventsGeneratorEngine(std::move(events), std::move(actions)), m_factory(std::move(factory)),
      m_destination(std::make_shared<const std::string>(destination)), m_dao(std::move(dao)),
      m_excludedIds(excludedIds.begin(), excludedIds.end()), m_items(items)
{
}

BasicFsCopyEngine::BasicFsCopyEngine(std::shared_ptr<ICopyActionFactory> factory,
                                     std::shared_ptr<qx::events::EventQueue> events,
                                     std::shared_ptr<qx::actions::ActionQueue> actions, Item item,
                                     const std::string& destination, std::shared_ptr<qx::dao::IDao> dao)
    : AbstractEventsGeneratorEngine(std::move(events), std::move(actions)), m_factory(std::move(factory)),
      m_item(std::move(item)), m_destination(std::make_shared<const std::string>(destination)),
      m_dao(std::move(dao))
{
}

BasicFsCopyEngine::~BasicFsCopyEngine() = default;

void BasicFsCopyEngine::execute()
{
    QX_LOG_FUNCTION(log);
    m_observers.push_back(std::make_shared<qx::events::DefaultEventsObserver>(eventQueue));
    if (m_dao)
        if (std::shared_ptr<void> held = m_dao->holdReads())
            m_observers.push_back(std::make_shared<ReadsUntilEnd>(std::move(held)));
    eventQueue->pushAndReplaceLast(std::make_shared<qx::events::basicfs::CopyPrepareEvent>());
    std::shared_ptr<qx::actions::EventEmitterAction> end;
    {
        // Made and marked under the mutex stop takes: a stop either finds
        // the emitter and renews its event, or came first and set the flag.
        boost::lock_guard<boost::mutex> lock(m_endMutex);
        m_endEmitter = newEventEmitterAction<CopyEndEvent>(m_observers);
        if (isStopRequested())
            m_endEmitter->setEvent(std::make_shared<CopyEndEvent>(CopyEndEvent::INTERRUPTED));
        end = m_endEmitter;
    }
    CopyGuard guard(actionQueue, newEventEmitterAction<qx::events::basicfs::CopyBeginEvent>(m_observers), end);
    const auto rootOf = [](const Item& item) {
        return boost::filesystem::path(item->getUri()).parent_path();
    };
    try {
        if (m_item) {
            createCopyAction(m_item, *m_destination, rootOf(m_item));
        } else {
            for (const Item& item : m_items)
                if (item)
                    createCopyAction(item, *m_destination, rootOf(item));
        }
    } catch (const qx::drivers::DamagedStoreException&) {
        // A damaged catalogue: nothing of it is trusted, so nothing is
        // restored; what the walk queued goes and the end is INTERRUPTED.
        stop();
        throw;
    } catch (...) {
        // A walk that failed did not restore everything chosen: its end
        // must not say "COMPLETE".
        boost::lock_guard<boost::mutex> lock(m_endMutex);
        end->setEvent(std::make_shared<CopyEndEvent>(CopyEndEvent::INTERRUPTED));
        throw;
    }
}

void BasicFsCopyEngine::createCopyAction(const Item& item, const std::string& destination,
                                         const boost::filesystem::path& sourceRoot)
{
    const auto lazy = std::dynamic_pointer_cast<LazyItem>(item);
    if (isStopRequested() || !lazy)
        return;
    const std::string& id = item->getId();
    if (!id.empty() && m_excludedIds.count(id) == 0)
        if (const std::shared_ptr<qx::actions::IAction> action =
                m_factory->createAction(actionQueue, eventQueue, item, m_dao, destination, sourceRoot))
            // A stop while the action was made has emptied the queue already.
            if (!queueUnlessStopped(action))
                throw qx::engine::AbstractEngine::InterruptedException();
    count();
    for (const Item& child : lazy->getDao().getChildren(id)) {
        if (!child || m_excludedIds.count(child->getId()) != 0)
            continue;
        createCopyAction(child, destination, sourceRoot);
    }
}

void BasicFsCopyEngine::count()
{
    ++m_count;
    eventQueue->pushAndReplaceLast(std::make_shared<qx::events::basicfs::CopyInfoEvent>(m_count));
    if (isStopRequested())
        throw qx::engine::AbstractEngine::InterruptedException();
}

void BasicFsCopyEngine::stop()
{
    {
        boost::lock_guard<boost::mutex> lock(m_endMutex);
        setStopRequested(true);
        if (m_endEmitter)
            m_endEmitter->setEvent(std::make_shared<CopyEndEvent>(CopyEndEvent::INTERRUPTED));
    }
    AbstractEventsGeneratorEngine::stop();
}

bool BasicFsCopyEngine::actionsIsSameType(const std::shared_ptr<qx::actions::IAction>& action) const
{
    return qx::actions::ActionIs<qx::restore::AbstractCopyAction>()(action);
}

} // namespace basicfs
} // namespace restore
} // namespace qx
