#pragma once
// The events of a local backup run ("presync_*", "sync_begin", "sync_item",
// "sync_end"). One factory serves one run: once setInterrupted has been
// called (a stop, a cancelled run), every end event it makes says
// "INTERRUPTED"; the mark is never cleared. The mark is atomic: it is set
// from the stopping thread and read on the run's worker.

#include "engine/ISyncEventFactory.h"

#include <atomic>

namespace qx {
namespace sync {

class SyncEventFactory : public qx::engine::ISyncEventFactory {
  public:
    SyncEventFactory();
    ~SyncEventFactory() override;

    EventPtr preSyncBeginEvent() const override;
    EventPtr preSyncInfoEvent(std::uint32_t count) const override;
    EventPtr preSyncEndEvent() const override;
    EventPtr syncBeginEvent() const override;
    EventPtr syncEndEvent() const override;
    std::shared_ptr<qx::actions::EventEmitterAction> syncBeginEventEmitter(const Observers& observers) const override;
    std::shared_ptr<qx::actions::EventEmitterAction> syncEndEventEmitter(const Observers& observers) const override;
    std::shared_ptr<qx::engine::AbstractSyncItemEvent> syncItemEvent(const std::string& id,
                                                                     qx::engine::AbstractSyncItemEvent::Status status,
                                                                     const std::string& uri,
                                                                     const std::string& deviceId) const override;
    std::shared_ptr<qx::engine::AbstractSyncItemEvent> syncItemEvent(const std::string& id,
                                                                     qx::engine::AbstractSyncItemEvent::Status status,
                                                                     const std::string& uri) const override;
    // A "sync_item" event: a derived factory that makes other item events
    // overrides this one too.
    std::shared_ptr<qx::engine::AbstractSyncItemEvent>
    syncItemEventOfSize(const std::string& id, qx::engine::AbstractSyncItemEvent::Status status, const std::string& uri,
                        const qx::engine::AbstractSyncItemEvent::KnownSize& size) const override;
    void setInterrupted() override;

  private:
    std::atomic<bool> interrupted;
};

} // namespace sync
} // namespace qx
