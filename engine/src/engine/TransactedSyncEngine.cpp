#include "engine/TransactedSyncEngine.h"

#include "actions/ActionIs.h"
#include "actions/TransactionBeginAction.h"
#include "actions/TransactionEndAction.h"
#include "actions/TransactionFinalEndAction.h"
#include "drivers/TransactionManager.h"
#include "engine/AbstractSyncItemEvent.h"
#include "engine/ISyncEventFactory.h"
#include "engine/NewFilesAction.h"
#include "engine/UnchangedItemsAction.h"
#include "engine/VerifyBehind.h"

#include <boost/thread/thread.hpp>

namespace qx {
namespace engine {

TransactedSyncEngine::TransactedSyncEngine(std::shared_ptr<qx::events::EventQueue> events,
                                           std::shared_ptr<qx::actions::ActionQueue> queue, const DaoTriple& triple,
                                           std::shared_ptr<ISyncActionFactory> factory,
                                           std::shared_ptr<ISyncEventFactory> eventsFactory, std::uint32_t size)
    : BasicSyncEngine(std::move(events), std::move(queue), triple, std::move(factory), std::move(eventsFactory)),
      transactionSize(size)
{
}

TransactedSyncEngine::~TransactedSyncEngine() = default;

void TransactedSyncEngine::doPreSync()
{
    BasicSyncEngine::doPreSync();
    if (transactionSize == 0)
        return;
    const std::weak_ptr<BasicSyncEngine> self = weak_from_this();
    const qx::actions::TransactionEndAction::FailureHandler onFailure = [self] {
        if (const auto engine = self.lock())
            engine->interruptRun();
    };
    // A commit records only copies already verified.
    const std::shared_ptr<VerifyBehind> verifier = verifyBehind;
    const qx::actions::TransactionEndAction::BeforeCommit verified = [verifier] { verifier->drain(); };
    // A batch's events wait for its commit; a commit that fails makes each
    // success of the batch an error, since no record of it was kept.
    const qx::actions::TransactionBeginAction::AfterBegin hold = [verifier] {
        if (qx::drivers::TransactionManager::getInstance()->getOpenTransactionCount() > 0)
            verifier->holdUntilCommit();
    };
    const std::shared_ptr<ISyncEventFactory> events = eventFactory;
    const qx::actions::TransactionEndAction::AfterCommit release = [verifier, events, self](bool committed) {
        verifier->settleCommit(committed, [events](const VerifyBehind::EventPtr& event) -> VerifyBehind::EventPtr {
            const auto item = std::dynamic_pointer_cast<AbstractSyncItemEvent>(event);
            if (!item || (item->getStatus() != AbstractSyncItemEvent::BACKEDUP &&
                          item->getStatus() != AbstractSyncItemEvent::UPDATED))
                return event;
            return events->syncItemEvent(item->getId(), AbstractSyncItemEvent::ERROR, item->getUri());
        });
        // The batch's copies are all verified and settled now.
        if (const auto engine = self.lock())
            engine->forgetFinished();
    };
    SyncItemCollection grouped;
    std::int64_t left = 0;
    bool begun = false;
    std::uint32_t grouping = 0;
    const auto group = [&] {
        if (left > 0)
            return;
        if (begun)
            grouped.add(std::make_shared<qx::actions::TransactionEndAction>(onFailure, verified, release));
        grouped.add(std::make_shared<qx::actions::TransactionBeginAction>(hold));
        left = transactionSize;
        begun = true;
    };
    for (SyncItemCollection::ActionPtr action : actions) {
        if (isStopRequested())
            break;
        group();
        // New files kept together count one each, and are grouped as their
        // actions of their own would be: a transaction may end amid them.
        while (const auto fresh = std::dynamic_pointer_cast<NewFilesAction>(action)) {
            const std::shared_ptr<NewFilesAction> rest = fresh->splitAfter(static_cast<std::size_t>(left));
            if (!rest)
                break;
            grouped.add(fresh);
            left = 0;
            group();
            action = rest;
        }
        grouped.add(action);
        // A group holds about transactionSize entries, whose events it may
        // hold until its commit: the unchanged ones reported together count
        // one each.
        const auto* unchanged = dynamic_cast<const UnchangedItemsAction*>(action.get());
        const auto* fresh = dynamic_cast<const NewFilesAction*>(action.get());
        left -= unchanged ? static_cast<std::int64_t>(unchanged->size())
                : fresh   ? static_cast<std::int64_t>(fresh->size())
                          : 1;
        // Other threads get a turn now and then, not a system call per entry.
        if (++grouping % 256 == 0)
            boost::this_thread::yield();
    }
    grouped.add(std::make_shared<qx::actions::TransactionFinalEndAction>(onFailure, verified, release));
    actions = grouped;
}

void TransactedSyncEngine::stop()
{
    BasicSyncEngine::stop();
    actionQueue->remove_if(
        [this](const std::shared_ptr<qx::actions::IAction>& action) { return actionsIsTransactionAction(action); });
}

bool TransactedSyncEngine::actionsIsTransactionAction(const std::shared_ptr<qx::actions::IAction>& action) const
{
    return qx::actions::ActionIs<qx::actions::TransactionBeginAction>()(action) ||
           qx::actions::ActionIs<qx::actions::TransactionEndAction>()(action);
}

} // namespace engine
} // namespace qx
