/*
 * Runs one wrapped action and turns its failure into an event for the item and a decision about
 * the rest of the queue. An interruption code or an ordinary error of one item ends here, and the
 * worker goes on. A full or read-only disk or a vanished device also empties the queue of sync
 * actions and interrupts the run before the exception goes on. Other exceptions pass to the worker
 * with the queue left as it is. Whatever is rethrown follows the same order: report the item,
 * drain what is held back, then throw.
 */
#include "engine/SafeSyncAction.h"

#include "actions/ActionIs.h"
#include "dbg/Log.h"
#include "engine/AbstractSyncAction.h"
#include "engine/BasicSyncEngine.h"
#include "engine/VerifyBehind.h"
#include "platform/ErrorCodes.h"
#include "tools/FileException.h"
#include "tools/SerializableException.h"
#include "tools/Strings.h"

#include <boost/thread/exceptions.hpp>

namespace qx {
namespace engine {

using qx::platform::ErrorCodes;

namespace {

// A free function over copies of the pointers, since the canceller given to the action calls it
// too. The run is told before the queue is emptied: a NewFilesAction being executed is no longer
// in the queue and stops only by asking haveQueuedActionsGone. Once the run no longer exists, the
// event factory is marked interrupted instead.
void cancel(const std::shared_ptr<qx::actions::ActionQueue>& actionQueue,
            const std::shared_ptr<ISyncEventFactory>& eventFactory, const std::weak_ptr<BasicSyncEngine>& engine)
{
    qx::dbg::Log log("execute");
    log << "Filesystem error. Removing all sync action from queue.";
    const std::shared_ptr<BasicSyncEngine> run = engine.lock();
    if (run)
        run->noteQueuedActionsGone();
    actionQueue->remove_if(qx::actions::ActionIs<ISyncAction>());
    if (run)
        run->interruptRun();
    else
        eventFactory->setInterrupted();
}

} // namespace

SafeSyncAction::SafeSyncAction(std::shared_ptr<qx::events::EventQueue> events,
                               std::shared_ptr<ISyncEventFactory> factory,
                               std::shared_ptr<qx::actions::ActionQueue> queue,
                               std::shared_ptr<qx::actions::IAction> wrapped, std::weak_ptr<BasicSyncEngine> run)
    : eventQueue(std::move(events)), eventFactory(std::move(factory)), actionQueue(std::move(queue)),
      action(std::move(wrapped)), engine(std::move(run))
{
}

SafeSyncAction::~SafeSyncAction() = default;

void SafeSyncAction::execute()
{
    // Null for a wrapped action of another kind: it still runs, but without the device check, the
    // canceller or any event for its item.
    const auto syncAction = std::dynamic_pointer_cast<AbstractSyncAction>(action);
    const std::shared_ptr<BasicSyncEngine> run = engine.lock();
    verifyBehind = run ? run->getVerifyBehind() : nullptr;
    if (syncAction) {
        syncAction->setVerifyBehind(verifyBehind);
        // Captures copies and not this, so the callback does not depend on the wrapper's lifetime;
        // the weak pointer keeps no run alive.
        syncAction->setRunCanceller(
            [queue = actionQueue, factory = eventFactory, weak = engine] { cancel(queue, factory, weak); });
    }
    try {
        // A device that went away leaves its mount point behind: writing
        // there would put the backup on the computer's own disk. An item
        // left as it is writes nothing (a mirror copy that vanished with its
        // device has no age to match).
        if (syncAction && !syncAction->changesNothing() && syncAction->isDeviceGoneAtAGlance())
            throw qx::tools::FileException("The backup device is not there any more", L"", L"",
                                           ErrorCodes::kNoDevice);
        action->execute();
        // Reached only when execute returned normally, so a failed item is never noted as
        // finished.
        if (run && syncAction)
            run->noteFinished(syncAction->getItems());
    } catch (const qx::tools::SerializableException& e) {
        const int code = e.getErrorCode();
        reportItem(code == ErrorCodes::kInterrupted ? AbstractSyncItemEvent::INTERRUPTED
                   : code == ErrorCodes::kNoSpace   ? AbstractSyncItemEvent::ERROR_DISK_FULL
                                                    : AbstractSyncItemEvent::ERROR);
        if (code == ErrorCodes::kInterrupted)
            return;
        // Any other code, such as that of a single unreadable file, falls out of the handler: the
        // item has its error event and the queue goes on. isDeviceGone is asked last, only when
        // the code alone does not decide.
        if (code == ErrorCodes::kNoSpace || code == ErrorCodes::kReadOnly ||
            (syncAction && syncAction->isDeviceGone())) {
            cancelRun();
            drain();
            throw;
        }
    } catch (const boost::thread_interrupted&) {
        // boost::thread_interrupted does not derive from std::exception, so the handler below
        // would miss it.
        reportItem(AbstractSyncItemEvent::INTERRUPTED);
        drain();
        throw;
    } catch (const std::exception&) {
        reportItem(AbstractSyncItemEvent::ERROR);
        drain();
        throw;
    }
}

void SafeSyncAction::drain() const
{
    // The worker reports the error that follows at once: what the run holds
    // back goes out first.
    if (verifyBehind)
        verifyBehind->drain();
}

void SafeSyncAction::cancelRun() const
{
    cancel(actionQueue, eventFactory, engine);
}

void SafeSyncAction::reportItem(AbstractSyncItemEvent::Status status) const
{
    // Without an AbstractSyncAction there are no items to name, so nothing is reported.
    const auto syncAction = std::dynamic_pointer_cast<AbstractSyncAction>(action);
    if (!syncAction)
        return;
    const ItemTriple& items = syncAction->getItems();
    const DaoTriple& daos = syncAction->getDaos();
    // The computer's item, else (a mirror-only entry) the mirror's, else the device's.
    std::shared_ptr<qx::dao::IBusinessObject> item = items.host;
    std::shared_ptr<qx::dao::IDao> dao = daos.host;
    if (!item) {
        item = items.snapshot;
        dao = daos.snapshot;
    }
    if (!item) {
        item = items.device;
        dao = daos.device;
    }
    // Item and DAO are chosen as a pair, because the id is completed by the DAO the item came
    // from.
    if (!item || !dao)
        return;
    std::string id;
    try {
        id = dao->getFullId(item->getId());
    } catch (const std::exception&) {
        // The item left the DAO's cache meanwhile: its id is still known.
        id = dao->getRootId().fullIdPrefix() + item->getId();
    }
    // The event goes through verifyBehind when the run has one, which is why drain has to follow
    // reportItem before a rethrow.
    const auto event = eventFactory->syncItemEvent(id, status, item->getUri());
    if (verifyBehind)
        verifyBehind->push(event, false);
    else
        eventQueue->push(event, false);
}

} // namespace engine
} // namespace qx
