#pragma once
// An action that hands one event to a list of observers, in list order, when
// it runs. The event may be replaced until then (a stopped restore swaps in
// an end event that says so).
//
// Thread: setEvent and getEvent may be called from any thread, also while
// the worker runs execute; the event is guarded by the action's own mutex,
// which is not held while the observers are notified.

#include "actions/IAction.h"
#include "events/IEvent.h"
#include "events/IObserver.h"

#include <boost/thread/mutex.hpp>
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

  private:
    const std::list<ObserverPtr> m_observers;
    mutable boost::mutex m_mutex;
    EventPtr m_event;
};

} // namespace actions
} // namespace qx
