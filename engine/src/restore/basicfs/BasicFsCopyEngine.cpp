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
#include <algorithm>
#include <exception>
#include <functional>
#include <iterator>
#include <vector>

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

// The walk's next turn, queued behind the actions it made last.
class BasicFsCopyEngine::WalkStep : public qx::actions::IAction {
  public:
    explicit WalkStep(std::shared_ptr<BasicFsCopyEngine> engine) : m_engine(std::move(engine)) {}
    void execute() override { m_engine->step(); }

  private:
    const std::shared_ptr<BasicFsCopyEngine> m_engine;
};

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
    if (m_item)
        m_chosen.push_back(m_item);
    else
        for (const Item& item : m_items)
            if (item)
                m_chosen.push_back(item);
    try {
        for (const Item& item : m_chosen)
            countBelow(item);
    } catch (const qx::drivers::DamagedStoreException&) {
        // A damaged catalogue: nothing of it is trusted, so nothing is
        // restored; the end is INTERRUPTED.
        stop();
        throw;
    } catch (...) {
        // What was counted is restored, as far as the walk gets again; the
        // count's own error is the one told.
        const std::exception_ptr failure = std::current_exception();
        failWalk();
        try {
            while (m_visited < m_count && visitNext()) {
            }
        } catch (...) {
        }
        queueMade(false);
        std::rethrow_exception(failure);
    }
    std::shared_ptr<BasicFsCopyEngine> self;
    try {
        self = shared_from_this();
    } catch (const std::bad_weak_ptr&) {
    }
    if (!self) {
        // Nothing would keep the engine for a step of its own: everything
        // is made and queued now.
        walkWhile([] { return true; }, false);
        queueMade(false);
        return;
    }
    queueUnlessStopped(std::make_shared<WalkStep>(std::move(self)));
}

void BasicFsCopyEngine::countBelow(const Item& item)
{
    const auto lazy = std::dynamic_pointer_cast<LazyItem>(item);
    if (isStopRequested() || !lazy)
        return;
    count();
    qx::filedao::IFileDao& dao = lazy->getDao();
    for (const Item& child : dao.getChildren(item->getId())) {
        if (!child || m_excludedIds.count(child->getId()) != 0)
            continue;
        countBelow(child);
        // The walk lists the folder again when its turn comes.
        dao.forgetFile(child->getId());
    }
}

bool BasicFsCopyEngine::visitNext()
{
    for (;;) {
        if (m_frames.empty()) {
            if (m_chosen.empty())
                return false;
            const Item item = std::move(m_chosen.front());
            m_chosen.pop_front();
            m_sourceRoot = boost::filesystem::path(item->getUri()).parent_path();
            visit(item);
            return true;
        }
        Frame& top = m_frames.back();
        if (top.next == top.children.size()) {
            m_frames.pop_back();
            continue;
        }
        // The listing keeps no item the walk has passed.
        const Item child = std::move(top.children[top.next++]);
        if (!child || m_excludedIds.count(child->getId()) != 0)
            continue;
        visit(child);
        return true;
    }
}

void BasicFsCopyEngine::visit(const Item& item)
{
    createCopyAction(item, *m_destination, m_sourceRoot);
    const auto lazy = std::dynamic_pointer_cast<LazyItem>(item);
    if (isStopRequested() || !lazy)
        return;
    ++m_visited;
    std::list<Item> children = lazy->getDao().getChildren(item->getId());
    if (children.empty())
        return;
    Frame frame;
    frame.children.assign(std::make_move_iterator(children.begin()), std::make_move_iterator(children.end()));
    m_frames.push_back(std::move(frame));
}

void BasicFsCopyEngine::createCopyAction(const Item& item, const std::string& destination,
                                         const boost::filesystem::path& sourceRoot)
{
    const auto lazy = std::dynamic_pointer_cast<LazyItem>(item);
    if (isStopRequested() || !lazy)
        return;
    const std::string& id = item->getId();
    if (id.empty() || m_excludedIds.count(id) != 0)
        return;
    if (std::shared_ptr<qx::actions::IAction> action =
            m_factory->createAction(actionQueue, eventQueue, item, m_dao, destination, sourceRoot))
        m_made.push_back(Made{std::move(action), &lazy->getDao(), id});
}

void BasicFsCopyEngine::step()
{
    // The files of the actions queued before this step have been restored
    // (or dropped by a stop): the item cache need not keep them.
    for (const auto& queued : m_queued)
        queued.first->forgetFile(queued.second);
    m_queued.clear();
    const bool more = walkWhile([this] { return m_made.size() < kAhead && !isStopRequested(); }, true);
    if (isStopRequested()) {
        m_made.clear();
        return;
    }
    const std::size_t n = more ? std::min(kBatch, m_made.size()) : m_made.size();
    std::vector<std::shared_ptr<qx::actions::IAction>> batch;
    batch.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        batch.push_back(std::move(m_made.front().action));
        m_queued.emplace_back(m_made.front().dao, std::move(m_made.front().id));
        m_made.pop_front();
    }
    std::shared_ptr<qx::actions::IAction> next;
    if (more)
        next = std::make_shared<WalkStep>(shared_from_this());
    const bool queued = unlessStopped([&] {
        if (next)
            actionQueue->pushFront(next);
        for (std::size_t i = batch.size(); i-- > 0;)
            actionQueue->pushFront(batch[i]);
    });
    if (!queued)
        m_made.clear();
}

bool BasicFsCopyEngine::walkWhile(const std::function<bool()>& goOn, bool inFront)
{
    try {
        while (goOn())
            if (!visitNext())
                return false;
        return true;
    } catch (const qx::drivers::DamagedStoreException&) {
        // A damaged catalogue: nothing of it is trusted, so nothing more
        // is restored.
        m_made.clear();
        stop();
        throw;
    } catch (...) {
        failWalk();
        queueMade(inFront);
        throw;
    }
}

void BasicFsCopyEngine::queueMade(bool inFront)
{
    std::vector<std::shared_ptr<qx::actions::IAction>> made;
    made.reserve(m_made.size());
    for (Made& one : m_made)
        made.push_back(std::move(one.action));
    m_made.clear();
    unlessStopped([&] {
        if (inFront)
            for (std::size_t i = made.size(); i-- > 0;)
                actionQueue->pushFront(made[i]);
        else
            for (const auto& action : made)
                actionQueue->push(action);
    });
}

void BasicFsCopyEngine::failWalk()
{
    // A walk that failed did not restore everything chosen: its end must
    // not say "COMPLETE".
    boost::lock_guard<boost::mutex> lock(m_endMutex);
    if (m_endEmitter)
        m_endEmitter->setEvent(std::make_shared<CopyEndEvent>(CopyEndEvent::INTERRUPTED));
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
    return qx::actions::ActionIs<qx::restore::AbstractCopyAction>()(action) ||
           std::dynamic_pointer_cast<WalkStep>(action) != nullptr;
}

} // namespace basicfs
} // namespace restore
} // namespace qx
