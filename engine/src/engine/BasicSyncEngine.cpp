#include "engine/BasicSyncEngine.h"

#include "actions/ActionIs.h"
#include "dbg/Log.h"
#include "diskfiledao/DeviceFileDao.h"
#include "engine/MergeWalk.h"
#include "engine/NewFilesAction.h"
#include "engine/SafeSyncAction.h"
#include "engine/UnchangedItemsAction.h"
#include "events/DefaultEventsObserver.h"
#include "platform/Env.h"
#include "platform/ErrorCodes.h"
#include "platform/FileSystem.h"
#include "tools/FileException.h"
#include "tools/Strings.h"
#include "tools/TargetablePathManager.h"

#include <boost/thread/lock_guard.hpp>
#include <boost/thread/thread.hpp>

#include <cerrno>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace qx {
namespace engine {

namespace {

void notifyAll(const BasicSyncEngine::Observers& observers, const std::shared_ptr<qx::events::IEvent>& event)
{
    for (const BasicSyncEngine::ObserverPtr& observer : observers)
        observer->notify(event);
}

// "presync_begin" when opened, "presync_end" when closed (also when the
// step throws), to copies of the two lists taken at the opening.
class PreSyncGuard {
  public:
    PreSyncGuard(const BasicSyncEngine::Observers& begin, const BasicSyncEngine::Observers& end,
                 std::shared_ptr<ISyncEventFactory> factory)
        : m_end(end), m_factory(std::move(factory))
    {
        if (const auto event = m_factory->preSyncBeginEvent())
            notifyAll(begin, event);
    }
    void close()
    {
        if (m_closed)
            return;
        m_closed = true;
        if (const auto event = m_factory->preSyncEndEvent())
            notifyAll(m_end, event);
    }
    ~PreSyncGuard()
    {
        try {
            close();
        } catch (...) {
            // Leaving by an exception already; the first one is the one told.
        }
    }

  private:
    BasicSyncEngine::Observers m_end;
    std::shared_ptr<ISyncEventFactory> m_factory;
    bool m_closed = false;
};

// The long loops over the entries give the other threads a turn now and
// then, not at every entry (a system call each).
const std::uint32_t kEntriesBetweenYields = 256;

// A descriptor that only names the file system to flush: read-only, never
// blocking on what the path names.
const int kFlushOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

} // namespace

// Told first by the end emitter: the run is over, before anyone hears so.
class BasicSyncEngine::RunEndObserver : public qx::events::IObserver<qx::events::IEvent> {
  public:
    explicit RunEndObserver(std::weak_ptr<BasicSyncEngine> engine) : m_engine(std::move(engine)) {}
    void notify(std::shared_ptr<qx::events::IEvent>) override
    {
        if (const auto engine = m_engine.lock())
            engine->onRunEnd();
    }

  private:
    std::weak_ptr<BasicSyncEngine> m_engine;
};

BasicSyncEngine::BasicSyncEngine(std::shared_ptr<qx::events::EventQueue> events,
                                 std::shared_ptr<qx::actions::ActionQueue> queue, const DaoTriple& triple,
                                 std::shared_ptr<ISyncActionFactory> factory,
                                 std::shared_ptr<ISyncEventFactory> eventsFactory)
    : AbstractSyncEngine(std::move(factory), events, std::move(queue), triple),
      eventFactory(std::move(eventsFactory)), verifyBehind(std::make_shared<VerifyBehind>(events))
{
    const auto observer = std::make_shared<qx::events::DefaultEventsObserver>(events);
    preSyncBeginObservers.push_back(observer);
    preSyncEndObservers.push_back(observer);
    syncBeginObservers.push_back(observer);
    addSyncEndListener(observer);
}

// Queued before the end emitter: flushes the device before the run says it
// ended (setFlushBeforeEnd).
class BasicSyncEngine::FlushAction : public qx::actions::IAction {
  public:
    explicit FlushAction(std::weak_ptr<BasicSyncEngine> engine) : m_engine(std::move(engine)) {}
    void execute() override
    {
        const auto engine = m_engine.lock();
        if (!engine)
            return;
        if (const int error = engine->flushDevice()) {
            engine->interruptRun();
            throw qx::tools::FileException("The backup device did not keep everything written to it",
                                           qx::tools::widenPath(engine->m_flushPath.string()), std::wstring(),
                                           qx::platform::ErrorCodes::fromErrno(error));
        }
    }

  private:
    std::weak_ptr<BasicSyncEngine> m_engine;
};

BasicSyncEngine::~BasicSyncEngine()
{
    if (m_flushDescriptor >= 0)
        ::close(m_flushDescriptor);
}

int BasicSyncEngine::flushDevice()
{
    if (m_flushPath.empty())
        return 0;
    const int descriptor = m_flushDescriptor;
    m_flushDescriptor = -1;
    if (m_interrupted || isStopRequested()) {
        if (descriptor >= 0)
            ::close(descriptor);
        return 0;
    }
    // Opened when the run began, so that what failed on its way to the
    // device meanwhile is told; else opened now (then only the flush's own).
    const int fd = descriptor >= 0 ? descriptor : ::open(m_flushPath.c_str(), kFlushOpenFlags);
    if (fd < 0)
        return errno;
    const int error = qx::platform::Env::fileSystem()->flushFileSystem(fd);
    ::close(fd);
    return error;
}

void BasicSyncEngine::execute()
{
    {
        boost::lock_guard<boost::mutex> lock(m_runMutex);
        m_runInProgress = true;
    }
    if (!m_flushPath.empty() && m_flushDescriptor < 0)
        m_flushDescriptor = ::open(m_flushPath.c_str(), kFlushOpenFlags);
    // The device the mirror lies on now is the one the run writes to: when
    // the mirror lies on another later, that device went away.
    if (const auto device = qx::diskfiledao::DeviceFileDao::under(daos.snapshot))
        device->rememberDevice();
    // The stop flag is not cleared: a stop that came before the run ends it
    // at the merge's first pass.
    try {
        // The walks judge every entry against the system's refused entries:
        // those are examined once here, not once per entry.
        qx::tools::TargetablePathManager::refreshSystemEntries();
        PreSyncGuard guard(preSyncBeginObservers, preSyncEndObservers, eventFactory);
        doPreSync();
        guard.close();
    } catch (...) {
        eventFactory->setInterrupted();
        queueSyncBegin();
        queueSyncEnd();
        throw;
    }
    if (isStopRequested())
        eventFactory->setInterrupted();
    queueSyncBegin();
    try {
        doSync();
    } catch (...) {
        queueSyncEnd();
        throw;
    }
    queueSyncEnd();
}

void BasicSyncEngine::queueSyncBegin()
{
    if (const auto emitter = eventFactory->syncBeginEventEmitter(syncBeginObservers))
        actionQueue->push(emitter);
}

void BasicSyncEngine::queueSyncEnd()
{
    std::shared_ptr<qx::actions::EventEmitterAction> emitter;
    {
        boost::lock_guard<boost::mutex> lock(m_runMutex);
        Observers observers = m_syncEndObservers;
        observers.push_front(std::make_shared<RunEndObserver>(weak_from_this()));
        // Made under the run mutex: a stop either renews it or came before
        // and already marked the factory.
        emitter = eventFactory->syncEndEventEmitter(observers);
        m_syncEndEmitter = emitter;
    }
    // Nothing of the run is told ended before its copies are verified, nor
    // before they are on the device.
    actionQueue->push(verifyBehind->drainAction());
    if (!m_flushPath.empty())
        actionQueue->push(std::make_shared<FlushAction>(weak_from_this()));
    if (emitter)
        actionQueue->push(emitter);
    else
        onRunEnd();
}

void BasicSyncEngine::doPreSync()
{
    QX_LOG_FUNCTION(log);
    actions.clear();
    const std::weak_ptr<BasicSyncEngine> self = weak_from_this();
    // Each entry is decided as the walks reach it, so nothing is kept of
    // what needs no action but a few bytes for its report.
    // The stores' reads of the walk are shared (a catalogue's: one read
    // transaction), ended before the first of the run's actions.
    std::vector<std::shared_ptr<void>> heldReads;
    for (const std::shared_ptr<qx::dao::IDao>& dao : {daos.host, daos.snapshot, daos.device})
        if (dao)
            heldReads.push_back(dao->holdReads());
    MergeWalk walk(daos, m_readMirrorAhead);
    // A compact run keeps nothing of a pair of the same age: such pairs need
    // no items at all when the listings show them so.
    const bool byListings = m_compactRun && daos.host && actionFactory->leavesSameAgeFilesUnchanged();
    walk.compareListings(byListings);
    const std::string hostIdPrefix = byListings ? daos.host->getRootId().fullIdPrefix() : std::string();
    mergeCount = 0;
    std::uint32_t entries = 0;
    std::shared_ptr<UnchangedItemsAction> unchanged;
    std::shared_ptr<NewFilesAction> fresh;
    // The batch of unchanged reports the next one joins.
    const auto unchangedBatch = [&]() -> UnchangedItemsAction& {
        if (!unchanged || unchanged->isFull()) {
            unchanged = std::make_shared<UnchangedItemsAction>(eventQueue, eventFactory, daos.host, self);
            actions.add(unchanged);
        }
        return *unchanged;
    };
    try {
        ItemTriple triple;
        MergeWalk::UnchangedPair pair;
        const auto progress = [this] { count(); };
        while (walk.next(triple, progress, byListings ? &pair : nullptr)) {
            ++entries;
            if (!triple.host && !triple.snapshot && !triple.device) {
                // A pair found unchanged from the listings, reported as its items would be.
                unchangedBatch().add(hostIdPrefix + pair.id, pair.uri, true, pair.size);
                fresh.reset();
            } else if (actionFactory->leavesUnchanged(triple)) {
                unchangedBatch().add(*triple.host);
                fresh.reset();
                if (m_compactRun)
                    forgetFiles(triple);
            } else if (m_compactRun && keepNewFile(triple, fresh)) {
                unchanged.reset();
                forgetFiles(triple);
            } else if (const std::shared_ptr<qx::actions::IAction> action = createAction(triple)) {
                actions.add(std::make_shared<SafeSyncAction>(eventQueue, eventFactory, actionQueue, action, self));
                unchanged.reset();
                fresh.reset();
            }
        }
        // The merge's count goes as far as the walks of a merge that joins
        // one store at a time would have counted.
        for (std::uint32_t counted = walk.progressCalls(); counted < walk.threePassCalls(); ++counted)
            count();
    } catch (const AbstractEngine::InterruptedException&) {
        actions.clear();
        return;
    }
    for (std::uint32_t counter = 1; counter <= entries; ++counter) {
        if (isStopRequested())
            break;
        eventQueue->pushAndReplaceLast(eventFactory->preSyncInfoEvent(counter));
        if (counter % kEntriesBetweenYields == 0)
            boost::this_thread::yield();
    }
}

bool BasicSyncEngine::keepNewFile(const ItemTriple& triple, std::shared_ptr<NewFilesAction>& batch)
{
    // add asks mayKeep itself and keeps nothing when it refuses: asked once
    // per file while a batch has room.
    if (batch && !batch->isFull() && batch->add(triple))
        return true;
    if (!NewFilesAction::mayKeep(triple, daos))
        return false;
    auto next = std::make_shared<NewFilesAction>(eventQueue, eventFactory, actionQueue, actionFactory, daos,
                                                 weak_from_this());
    if (!next->add(triple))
        return false;
    batch = std::move(next);
    actions.add(batch);
    return true;
}

void BasicSyncEngine::forgetFiles(const ItemTriple& triple) const
{
    if (triple.host)
        daos.host->forgetFile(triple.host->getId());
    if (triple.snapshot && daos.snapshot)
        daos.snapshot->forgetFile(triple.snapshot->getId());
    if (triple.device && daos.device)
        daos.device->forgetFile(triple.device->getId());
}

void BasicSyncEngine::noteFinished(const ItemTriple& items)
{
    if (!m_compactRun)
        return;
    const std::shared_ptr<qx::dao::IBusinessObject>& item =
        items.host ? items.host : items.snapshot ? items.snapshot : items.device;
    if (item)
        m_finished.push_back(item->getId());
}

void BasicSyncEngine::forgetFinished()
{
    // The entry's items of all three sides share its id.
    for (const std::string& id : m_finished)
        for (const std::shared_ptr<qx::dao::IDao>& dao : {daos.host, daos.snapshot, daos.device})
            if (dao)
                dao->forgetFile(id);
    std::vector<std::string>().swap(m_finished);
}

void BasicSyncEngine::doSync()
{
    QX_LOG_FUNCTION(log);
    std::uint32_t pushed = 0;
    for (const SyncItemCollection::ActionPtr& action : actions) {
        if (isStopRequested())
            break;
        actionQueue->push(action);
        if (++pushed % kEntriesBetweenYields == 0)
            boost::this_thread::yield();
    }
    // The queue holds them now: each goes once it has run.
    if (m_compactRun)
        actions.clear();
}

void BasicSyncEngine::count()
{
    ++mergeCount;
    eventQueue->pushAndReplaceLast(eventFactory->preSyncInfoEvent(mergeCount));
    if (isStopRequested())
        throw AbstractEngine::InterruptedException();
}

void BasicSyncEngine::stop()
{
    interruptRun();
    AbstractEventsGeneratorEngine::stop();
    // Reach the copy in progress, but only of this engine's own run.
    boost::lock_guard<boost::mutex> lock(m_runMutex);
    if (m_runInProgress && !m_mirrorStopped && daos.snapshot) {
        m_mirrorStopped = true;
        daos.snapshot->stop();
    }
}

void BasicSyncEngine::interruptRun()
{
    m_interrupted = true;
    eventFactory->setInterrupted();
    boost::lock_guard<boost::mutex> lock(m_runMutex);
    if (m_syncEndEmitter)
        m_syncEndEmitter->setEvent(eventFactory->syncEndEvent());
}

void BasicSyncEngine::onRunEnd()
{
    boost::lock_guard<boost::mutex> lock(m_runMutex);
    m_runInProgress = false;
    m_runEnded = true;
    if (m_mirrorStopped) {
        m_mirrorStopped = false;
        daos.snapshot->clearStop();
    }
}

bool BasicSyncEngine::hasRunEnded() const
{
    boost::lock_guard<boost::mutex> lock(m_runMutex);
    return m_runEnded;
}

bool BasicSyncEngine::actionsIsSameType(const std::shared_ptr<qx::actions::IAction>& action) const
{
    return qx::actions::ActionIs<ISyncAction>()(action);
}

void BasicSyncEngine::addSyncEndListener(const ObserverPtr& observer)
{
    std::shared_ptr<qx::actions::EventEmitterAction> emitter;
    {
        boost::lock_guard<boost::mutex> lock(m_runMutex);
        m_syncEndObservers.push_back(observer);
        emitter = m_syncEndEmitter;
    }
    // Outside the run mutex: this waits for a delivery in progress, whose
    // first observer takes that mutex.
    if (emitter)
        emitter->addObserver(observer);
}

void BasicSyncEngine::removeSyncEndListener(const ObserverPtr& observer)
{
    std::shared_ptr<qx::actions::EventEmitterAction> emitter;
    {
        boost::lock_guard<boost::mutex> lock(m_runMutex);
        m_syncEndObservers.remove(observer);
        emitter = m_syncEndEmitter;
    }
    if (emitter)
        emitter->removeObserver(observer);
}

std::shared_ptr<qx::actions::EventEmitterAction> BasicSyncEngine::getSyncEndEmitter() const
{
    boost::lock_guard<boost::mutex> lock(m_runMutex);
    return m_syncEndEmitter;
}

void BasicSyncEngine::notifyPreSyncBeginObservers(const std::shared_ptr<qx::events::IEvent>& event)
{
    notifyAll(preSyncBeginObservers, event);
}

void BasicSyncEngine::notifyPreSyncEndObservers(const std::shared_ptr<qx::events::IEvent>& event)
{
    notifyAll(preSyncEndObservers, event);
}

void BasicSyncEngine::notifySyncBeginObservers(const std::shared_ptr<qx::events::IEvent>& event)
{
    notifyAll(syncBeginObservers, event);
}

void BasicSyncEngine::notifySyncEndObservers(const std::shared_ptr<qx::events::IEvent>& event)
{
    Observers observers;
    {
        boost::lock_guard<boost::mutex> lock(m_runMutex);
        observers = m_syncEndObservers;
    }
    notifyAll(observers, event);
}

} // namespace engine
} // namespace qx
