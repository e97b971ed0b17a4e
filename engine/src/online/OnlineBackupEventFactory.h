#pragma once
// The events of an online backup run: "online_pre_sync_begin",
// "online_pre_sync_info", "online_pre_sync_end", "online_backup_begin",
// "online_backup_item_event" and the end, "online_backup_end", or
// "online_vault_end" when the backup is a vault's; the end says 1 once the
// factory is marked interrupted (a stop, a failed merge), else 0. Each
// operation makes a new event; the factory keeps none. The interrupted
// mark is atomic: set from the stopping thread, read on the run's worker;
// setInterrupted marks the base too.

#include "sync/SyncEventFactory.h"

#include <atomic>

namespace qx {
namespace online {

class OnlineBackupEventFactory : public sync::SyncEventFactory {
  public:
    explicit OnlineBackupEventFactory(bool vault);
    ~OnlineBackupEventFactory() override;

    EventPtr preSyncBeginEvent() const override;
    EventPtr preSyncInfoEvent(std::uint32_t count) const override;
    EventPtr preSyncEndEvent() const override;
    EventPtr syncBeginEvent() const override;
    EventPtr syncEndEvent() const override;
    std::shared_ptr<actions::EventEmitterAction> syncBeginEventEmitter(const Observers& observers) const override;
    std::shared_ptr<actions::EventEmitterAction> syncEndEventEmitter(const Observers& observers) const override;
    std::shared_ptr<engine::AbstractSyncItemEvent> syncItemEvent(const std::string& id,
                                                                 engine::AbstractSyncItemEvent::Status status,
                                                                 const std::string& uri,
                                                                 const std::string& deviceId) const override;
    std::shared_ptr<engine::AbstractSyncItemEvent> syncItemEvent(const std::string& id,
                                                                 engine::AbstractSyncItemEvent::Status status,
                                                                 const std::string& uri) const override;
    // Its own item event (the size looked up as the plain one does).
    std::shared_ptr<engine::AbstractSyncItemEvent>
    syncItemEventOfSize(const std::string& id, engine::AbstractSyncItemEvent::Status status, const std::string& uri,
                        const engine::AbstractSyncItemEvent::KnownSize&) const override
    {
        return syncItemEvent(id, status, uri);
    }
    void setInterrupted() override;

  private:
    const bool vault_;
    std::atomic<bool> interrupted_{false};
};

} // namespace online
} // namespace qx
