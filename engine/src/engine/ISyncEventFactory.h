#pragma once
// Makes the events of one run, so that a run of another kind (the online
// backup) can give its own. One factory serves one run; its interrupted
// mark, once set by setInterrupted, makes every later end event say
// "INTERRUPTED".
//
// Threads: the events are made on the run's worker; setInterrupted may come
// from the thread that stops the run (an implementation keeps the mark
// atomic).

#include "actions/EventEmitterAction.h"
#include "engine/AbstractSyncItemEvent.h"
#include "events/IEvent.h"
#include "events/IObserver.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace qx {
namespace engine {

class ISyncEventFactory {
  public:
    typedef std::shared_ptr<qx::events::IEvent> EventPtr;
    typedef std::shared_ptr<qx::events::IObserver<qx::events::IEvent>> ObserverPtr;
    typedef std::list<ObserverPtr> Observers;

    virtual ~ISyncEventFactory() = default;

    virtual EventPtr preSyncBeginEvent() const = 0;
    virtual EventPtr preSyncInfoEvent(std::uint32_t count) const = 0;
    virtual EventPtr preSyncEndEvent() const = 0;
    virtual EventPtr syncBeginEvent() const = 0;
    // "INTERRUPTED" once the factory is marked, else "COMPLETE".
    virtual EventPtr syncEndEvent() const = 0;
    // Emitters of syncBeginEvent / syncEndEvent to a copy of the observers.
    virtual std::shared_ptr<qx::actions::EventEmitterAction> syncBeginEventEmitter(const Observers& observers) const = 0;
    virtual std::shared_ptr<qx::actions::EventEmitterAction> syncEndEventEmitter(const Observers& observers) const = 0;
    virtual std::shared_ptr<AbstractSyncItemEvent> syncItemEvent(const std::string& id,
                                                                 AbstractSyncItemEvent::Status status,
                                                                 const std::string& uri,
                                                                 const std::string& deviceId) const = 0;
    virtual std::shared_ptr<AbstractSyncItemEvent> syncItemEvent(const std::string& id,
                                                                 AbstractSyncItemEvent::Status status,
                                                                 const std::string& uri) const = 0;
    // The event of an item whose size its maker knows (see
    // AbstractSyncItemEvent::KnownSize); a factory that does not say
    // otherwise makes the plain event, which looks the size up.
    virtual std::shared_ptr<AbstractSyncItemEvent> syncItemEventOfSize(const std::string& id,
                                                                       AbstractSyncItemEvent::Status status,
                                                                       const std::string& uri,
                                                                       const AbstractSyncItemEvent::KnownSize&) const
    {
        return syncItemEvent(id, status, uri);
    }
    virtual void setInterrupted() = 0;
};

} // namespace engine
} // namespace qx
