/*
 * Drives one run of the sync engine and tracks whether it is going. The constructor builds the
 * engine and hangs two observers on it, which raise and lower one shared atomic flag. execute
 * passes control to the engine, and stop halts the engine, then the online DAO. Listeners for the
 * end of the run are wrapped in the same observer type.
 */
#include "orbeli/OrbeliBackupAction.h"

#include "backup/BackupActionFactory.h"
#include "dbg/Log.h"
#include "engine/BasicSyncEngine.h"
#include "online/OnlineBackupEventFactory.h"
#include "orbeli/BrivekFileDao.h"

namespace qx {
namespace orbeli {

OrbeliBackupAction::SyncObserver::SyncObserver(std::function<void()> callable) : callable_(std::move(callable)) {}

void OrbeliBackupAction::SyncObserver::notify(std::shared_ptr<events::IEvent>)
{
    callable_();
}

OrbeliBackupAction::OrbeliBackupAction(std::shared_ptr<events::EventQueue> eventQueue,
                                       std::shared_ptr<actions::ActionQueue> actionQueue,
                                       const engine::DaoTriple& syncItem, std::shared_ptr<BrivekFileDao> onlineDao,
                                       bool vault)
    : onlineDao_(onlineDao), running_(std::make_shared<std::atomic<bool>>(false))
{
    auto events = std::make_shared<online::OnlineBackupEventFactory>(vault);
    auto actions = std::make_shared<backup::BackupActionFactory>(events, false, 0);
    engine_ = std::make_shared<engine::BasicSyncEngine>(std::move(eventQueue), std::move(actionQueue), syncItem,
                                                        actions, events);
    // The lambdas capture this local copy of the pointer. Naming running_ inside them would
    // capture the action itself, which may be gone when an observer is notified.
    const std::shared_ptr<std::atomic<bool>> running = running_;
    engine_->preSyncBeginObservers.push_back(std::make_shared<SyncObserver>([running] { running->store(true); }));
    engine_->addSyncEndListener(std::make_shared<SyncObserver>([running] { running->store(false); }));
}

OrbeliBackupAction::~OrbeliBackupAction() = default;

void OrbeliBackupAction::execute()
{
    dbg::Log log("OrbeliBackupAction::execute");
    engine_->execute();
}

void OrbeliBackupAction::stop()
{
    dbg::Log log("OrbeliBackupAction::stop");
    engine_->stop();
    // The engine is stopped first, so that it does not go on queuing transfers that the DAO would
    // refuse. The lock holds the DAO for the length of the call and gives null when it is already
    // gone.
    if (const std::shared_ptr<BrivekFileDao> dao = onlineDao_.lock())
        dao->stop();
    running_->store(false);
}

void OrbeliBackupAction::addSyncEndListener(Listener listener)
{
    engine_->addSyncEndListener(std::make_shared<SyncObserver>(std::move(listener)));
}

bool OrbeliBackupAction::isRunning() const
{
    return running_->load();
}

} // namespace orbeli
} // namespace qx
