#pragma once
// An action that hands one event to a list of observers, in list order, when
// it runs. The event may be replaced until then (a stopped run swaps in an
// end event that says so), and observers may be added or removed while the
// emitter waits in its queue (a listener of a run's end that comes late is
// still told).
//
// Thread: every operation may be called from any thread, also while the
// worker runs execute. The event is guarded by the action's own mutex, which
// is not held while the observers are notified. The observer list is guarded
// by a second, recursive mutex that execute holds for the whole delivery: a
// change from another thread waits until a running delivery has ended, and
// one made by an observer during the delivery (same thread) applies to the
// next delivery only. Lock order: that mutex, then whatever the observers
// take (an event queue's).

#include "actions/IAction.h"
#include "events/IEvent.h"
#include "events/IObserver.h"

#include <boost/thread/mutex.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <list>
#include <memory>

namespace qx {
namespace actions {

class EventEmitterAction : public IAction {
  public:
    using ObserverPtr = std::shared_ptr<qx::events::IObserver<qx::events::IEvent>>;
    using EventPtr = std::shared_ptr<qx::events::IEvent>;

    // The list is copied. Throws std::invalid_argument for an empty entry.
    EventEmitterAction(const std::list<ObserverPtr>& observers, EventPtr event);
    ~EventEmitterAction() override;

    // Notifies every observer with the same event. An exception from an
    // observer ends the delivery; the observers after it miss the event.
    void execute() override;
    virtual EventPtr getEvent() const;
    virtual void setEvent(EventPtr event);

    // Appends an observer (std::invalid_argument when empty).
    void addObserver(const ObserverPtr& observer);
    // Removes every entry of that observer.
    void removeObserver(const ObserverPtr& observer);
    std::list<ObserverPtr> getObservers() const;

  private:
    mutable boost::recursive_mutex m_observersMutex;
    std::list<ObserverPtr> m_observers;
    mutable boost::mutex m_mutex;
    EventPtr m_event;
};

} // namespace actions
} // namespace qx
