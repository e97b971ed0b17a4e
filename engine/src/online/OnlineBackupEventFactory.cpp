/*
 * Builds the events of one kind of run, online backup or vault backup, as fresh shared objects.
 * The begin and end emitters wrap an event made by the matching method here, so the choice of type
 * word and status sits in syncEndEvent alone. The state behind that choice is the vault flag,
 * fixed at construction, and the interrupted mark, which setInterrupted raises. The mark has to be
 * raised before the end event is made, since the event copies the outcome.
 */
#include "online/OnlineBackupEventFactory.h"

#include "online/OnlineBackupBeginEvent.h"
#include "online/OnlineBackupEndEvent.h"
#include "online/OnlineBackupItemEvent.h"
#include "online/OnlinePreSyncBeginEvent.h"
#include "online/OnlinePreSyncEndEvent.h"
#include "online/OnlinePreSyncInfoEvent.h"

namespace qx {
namespace online {

using engine::AbstractSyncItemEvent;

OnlineBackupEventFactory::OnlineBackupEventFactory(bool vault) : vault_(vault) {}

OnlineBackupEventFactory::~OnlineBackupEventFactory() = default;

OnlineBackupEventFactory::EventPtr OnlineBackupEventFactory::preSyncBeginEvent() const
{
    return std::make_shared<OnlinePreSyncBeginEvent>();
}

OnlineBackupEventFactory::EventPtr OnlineBackupEventFactory::preSyncInfoEvent(std::uint32_t count) const
{
    return std::make_shared<OnlinePreSyncInfoEvent>(count);
}

OnlineBackupEventFactory::EventPtr OnlineBackupEventFactory::preSyncEndEvent() const
{
    return std::make_shared<OnlinePreSyncEndEvent>();
}

OnlineBackupEventFactory::EventPtr OnlineBackupEventFactory::syncBeginEvent() const
{
    return std::make_shared<OnlineBackupBeginEvent>();
}

OnlineBackupEventFactory::EventPtr OnlineBackupEventFactory::syncEndEvent() const
{
    // The mark is read once, here. With vault_ true and the mark raised the result is
    // "online_vault_end" with status 1; a later setInterrupted leaves this event as it is.
    return std::make_shared<OnlineBackupEndEvent>(interrupted_.load() ? OnlineBackupEndEvent::INTERRUPTED
                                                                  : OnlineBackupEndEvent::COMPLETE,
                                                  vault_ ? "online_vault_end" : "online_backup_end");
}

std::shared_ptr<actions::EventEmitterAction>
OnlineBackupEventFactory::syncBeginEventEmitter(const Observers& observers) const
{
    return std::make_shared<actions::EventEmitterAction>(observers, syncBeginEvent());
}

std::shared_ptr<actions::EventEmitterAction>
OnlineBackupEventFactory::syncEndEventEmitter(const Observers& observers) const
{
    // The end event is made now, not when the action runs, so the emitter carries the outcome
    // known at this call.
    return std::make_shared<actions::EventEmitterAction>(observers, syncEndEvent());
}

std::shared_ptr<AbstractSyncItemEvent> OnlineBackupEventFactory::syncItemEvent(const std::string& id,
                                                                               AbstractSyncItemEvent::Status status,
                                                                               const std::string& uri,
                                                                               const std::string& deviceId) const
{
    return std::make_shared<OnlineBackupItemEvent>(id, status, uri, deviceId);
}

std::shared_ptr<AbstractSyncItemEvent> OnlineBackupEventFactory::syncItemEvent(const std::string& id,
                                                                               AbstractSyncItemEvent::Status status,
                                                                               const std::string& uri) const
{
    // The device id falls back to the empty default of OnlineBackupItemEvent, so no "deviceId" is
    // written.
    return std::make_shared<OnlineBackupItemEvent>(id, status, uri);
}

void OnlineBackupEventFactory::setInterrupted()
{
    // The base is told as well, because interrupted_ is private to this class and serves only
    // syncEndEvent. No method here lowers the mark again.
    SyncEventFactory::setInterrupted();
    interrupted_.store(true);
}

} // namespace online
} // namespace qx
