#pragma once
// One online backup as one queued action: the backup engine's run
// (engine::BasicSyncEngine) over the sync item host (the computer, or a
// vault's store), snapshot (the online DAO), device (an empty DAO), with
// the backup action factory's rules (no file verification, no retry) and
// the online events (OnlineBackupEventFactory): "online_pre_sync_begin" to
// "online_backup_end", or "online_vault_end" for a vault.
//
// Running: false when made, true from the run's pre-sync-begin
// notification, false again when the run's end is reported or at stop().
// The sync-end observers are, in order: the event queue, the one that
// clears the running flag, then those added through addSyncEndListener.
//
// stop(): asks the engine to stop (its end event then says 1 in every case,
// its queued item actions are removed; the end emitter stays queued), stops
// the online DAO when it still exists (its driver's transfer in progress
// ends within about a second, and its client refuses every later transfer),
// and clears the running flag at once. The action does not keep the online
// DAO alive.
//
// Threads: execute and everything it queues run on the online queue's
// worker; stop and isRunning from any thread; addSyncEndListener before the
// action is queued (the engine takes a listener added later too). The
// running flag is atomic and shared with the observers, so an end emitter
// that outlives the action touches nothing freed.

#include "online/IOnlineBackupAction.h"

#include "engine/SyncItem.h"
#include "events/IEvent.h"
#include "events/IObserver.h"

#include <atomic>
#include <functional>
#include <memory>

namespace qx {
namespace actions {
class ActionQueue;
}
namespace engine {
class BasicSyncEngine;
}
namespace events {
class EventQueue;
}

namespace orbeli {

class BrivekFileDao;

class OrbeliBackupAction : public online::IOnlineBackupAction {
  public:
    // Calls its callable on every notification; the event is ignored.
    class SyncObserver : public events::IObserver<events::IEvent> {
      public:
        explicit SyncObserver(std::function<void()> callable);
        void notify(std::shared_ptr<events::IEvent> event) override;

      private:
        const std::function<void()> callable_;
    };

    OrbeliBackupAction(std::shared_ptr<events::EventQueue> eventQueue,
                       std::shared_ptr<actions::ActionQueue> actionQueue, const engine::DaoTriple& syncItem,
                       std::shared_ptr<BrivekFileDao> onlineDao, bool vault);
    ~OrbeliBackupAction() override;

    void execute() override;
    void stop() override;
    void addSyncEndListener(Listener listener) override;
    bool isRunning() const override;

    std::shared_ptr<engine::BasicSyncEngine> getEngine() const { return engine_; }

  private:
    const std::weak_ptr<BrivekFileDao> onlineDao_;
    std::shared_ptr<engine::BasicSyncEngine> engine_;
    const std::shared_ptr<std::atomic<bool>> running_;
};

} // namespace orbeli
} // namespace qx
