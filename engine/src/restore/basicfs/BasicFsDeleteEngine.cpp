/*
 * Walks the tree under one item and turns it into queued delete actions, without deleting anything
 * itself. The guard in execute brackets the walk with the begin and end emitters, and
 * createDeleteAction calls itself for the children before it queues their parent, so a folder's
 * turn comes after its content. A stop leaves the recursion as an InterruptedException, which
 * unwinds through the guard and so still queues the end.
 */
#include "restore/basicfs/BasicFsDeleteEngine.h"

#include "actions/ActionIs.h"
#include "dao/AbstractLazyBusinessObject.h"
#include "dbg/Log.h"
#include "events/DefaultEventsObserver.h"
#include "events/basicfs/DeleteBeginEvent.h"
#include "events/basicfs/DeleteEndEvent.h"
#include "events/basicfs/DeleteInfoEvent.h"
#include "filedao/IFileDao.h"
#include "restore/basicfs/AbstractDeleteAction.h"
#include "restore/basicfs/newEventEmitterAction.h"

namespace {

typedef std::list<qx::actions::EventEmitterAction::ObserverPtr> Observers;

// Queues "delete_begin" when made and "delete_end" when destroyed, so that
// the end follows whatever the walk queued, also after an exception.
class DeleteGuard {
  public:
    DeleteGuard(std::shared_ptr<qx::actions::ActionQueue> queue, const Observers& observers)
        : m_queue(std::move(queue)), m_observers(observers)
    {
        // If this push throws, the constructor has not finished and the destructor will not run:
        // without a queued begin there is no end either.
        m_queue->push(qx::restore::basicfs::newEventEmitterAction<qx::events::basicfs::DeleteBeginEvent>(m_observers));
    }
    ~DeleteGuard()
    {
        // A destructor is noexcept by default, so an exception leaving it would terminate the
        // process, above all while an InterruptedException is already unwinding.
        try {
            m_queue->push(
                qx::restore::basicfs::newEventEmitterAction<qx::events::basicfs::DeleteEndEvent>(m_observers));
        } catch (...) {
            // Out of memory while leaving: nothing more can be told.
        }
    }
    DeleteGuard(const DeleteGuard&) = delete;
    DeleteGuard& operator=(const DeleteGuard&) = delete;

  private:
    std::shared_ptr<qx::actions::ActionQueue> m_queue;
    Observers m_observers;
};

} // namespace

namespace qx {
namespace restore {
namespace basicfs {

BasicFsDeleteEngine::BasicFsDeleteEngine(std::shared_ptr<IDeleteActionFactory> factory,
                                         std::shared_ptr<qx::events::EventQueue> events,
                                         std::shared_ptr<qx::actions::ActionQueue> actions, Item item,
                                         const std::list<std::shared_ptr<qx::dao::IDao>>& daos)
    : AbstractEventsGeneratorEngine(std::move(events), std::move(actions)), m_factory(std::move(factory)),
      m_daos(daos), m_item(std::move(item))
{
}

BasicFsDeleteEngine::~BasicFsDeleteEngine() = default;

void BasicFsDeleteEngine::execute()
{
    QX_LOG_FUNCTION(log);
    const Observers observers{std::make_shared<qx::events::DefaultEventsObserver>(eventQueue)};
    // Must stand before the walk: its destructor then runs after the last action is queued.
    DeleteGuard guard(actionQueue, observers);
    createDeleteAction(m_item);
}

void BasicFsDeleteEngine::createDeleteAction(const Item& item)
{
    const auto lazy = std::dynamic_pointer_cast<qx::dao::AbstractLazyBusinessObject<qx::filedao::IFileDao>>(item);
    // An item that is no lazy object of a file DAO ends its branch here: it gets no action and is
    // not counted.
    if (!lazy)
        return;
    for (const Item& child : lazy->getDao().getChildren(item->getId()))
        createDeleteAction(child);
    // Checked before the action is made and again, under the stop's lock,
    // when it is queued: nothing is deleted after a stop.
    if (isStopRequested())
        throw qx::engine::AbstractEngine::InterruptedException();
    // A null action from the factory is no error; the item is skipped but still counted below.
    if (const std::shared_ptr<qx::actions::IAction> action = m_factory->createAction(eventQueue, item, m_daos))
        if (!queueUnlessStopped(action))
            throw qx::engine::AbstractEngine::InterruptedException();
    count();
}

void BasicFsDeleteEngine::count()
{
    // Counts items walked, not deletions done. For a folder with two files the files give 1 and 2,
    // the folder 3.
    ++m_count;
    eventQueue->pushAndReplaceLast(std::make_shared<qx::events::basicfs::DeleteInfoEvent>(m_count));
    if (isStopRequested())
        throw qx::engine::AbstractEngine::InterruptedException();
}

bool BasicFsDeleteEngine::actionsIsSameType(const std::shared_ptr<qx::actions::IAction>& action) const
{
    // Tests for the common base class, so an action of another type is not taken for a delete
    // action.
    return qx::actions::ActionIs<AbstractDeleteAction>()(action);
}

} // namespace basicfs
} // namespace restore
} // namespace qx
