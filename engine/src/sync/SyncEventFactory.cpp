/*
 * Builds the events of one backup run, each call giving a new object, and wraps the begin and end
 * events in emitters for a list of observers. The one piece of state is the interrupted flag:
 * setInterrupted raises it and syncEndEvent reads it to choose the status. Everything else passes
 * its arguments on unchecked.
 */
#include "sync/SyncEventFactory.h"

#include "engine/PreSyncBeginEvent.h"
#include "engine/PreSyncEndEvent.h"
#include "engine/PreSyncInfoEvent.h"
#include "engine/SyncBeginEvent.h"
#include "engine/SyncEndEvent.h"
#include "engine/SyncItemEvent.h"

namespace qx {
namespace sync {

using namespace qx::engine;

SyncEventFactory::SyncEventFactory() : interrupted(false) {}
SyncEventFactory::~SyncEventFactory() = default;

SyncEventFactory::EventPtr SyncEventFactory::preSyncBeginEvent() const
{
    return std::make_shared<PreSyncBeginEvent>();
}

SyncEventFactory::EventPtr SyncEventFactory::preSyncInfoEvent(std::uint32_t count) const
{
    return std::make_shared<PreSyncInfoEvent>(count);
}

SyncEventFactory::EventPtr SyncEventFactory::preSyncEndEvent() const
{
    return std::make_shared<PreSyncEndEvent>();
}

SyncEventFactory::EventPtr SyncEventFactory::syncBeginEvent() const
{
    return std::make_shared<SyncBeginEvent>();
}

// The flag is read when the event is made. An event built before setInterrupted keeps COMPLETE;
// one built after it carries INTERRUPTED.
SyncEventFactory::EventPtr SyncEventFactory::syncEndEvent() const
{
    return std::make_shared<SyncEndEvent>(interrupted.load() ? SyncEndEvent::INTERRUPTED : SyncEndEvent::COMPLETE);
}

// Goes through the virtual syncBeginEvent, so a derived factory that overrides that method changes
// what this emitter sends too.
std::shared_ptr<qx::actions::EventEmitterAction>
SyncEventFactory::syncBeginEventEmitter(const Observers& observers) const
{
    return std::make_shared<qx::actions::EventEmitterAction>(observers, syncBeginEvent());
}

// The end event is built here, not when the emitter runs, so its status is settled by this call.
// Ask for the emitter only once the outcome of the run is known.
std::shared_ptr<qx::actions::EventEmitterAction> SyncEventFactory::syncEndEventEmitter(const Observers& observers) const
{
    return std::make_shared<qx::actions::EventEmitterAction>(observers, syncEndEvent());
}

std::shared_ptr<AbstractSyncItemEvent> SyncEventFactory::syncItemEvent(const std::string& id,
                                                                       AbstractSyncItemEvent::Status status,
                                                                       const std::string& uri,
                                                                       const std::string& deviceId) const
{
    return std::make_shared<SyncItemEvent>(id, status, uri, deviceId);
}

std::shared_ptr<AbstractSyncItemEvent> SyncEventFactory::syncItemEvent(const std::string& id,
                                                                       AbstractSyncItemEvent::Status status,
                                                                       const std::string& uri) const
{
    return std::make_shared<SyncItemEvent>(id, status, uri);
}

std::shared_ptr<AbstractSyncItemEvent>
SyncEventFactory::syncItemEventOfSize(const std::string& id, AbstractSyncItemEvent::Status status,
                                      const std::string& uri, const AbstractSyncItemEvent::KnownSize& size) const
{
    return std::make_shared<SyncItemEvent>(id, status, uri, size);
}

// Calling it again changes nothing, and it takes no lock, so the stopping thread does not wait for
// the worker.
void SyncEventFactory::setInterrupted()
{
    interrupted.store(true);
}

} // namespace sync
} // namespace qx
