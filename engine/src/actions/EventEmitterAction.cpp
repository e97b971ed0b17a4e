/*
 * Delivers one event to a list of observers on the thread that runs execute. The event and the
 * list have separate locks, so the event can be read or replaced during a delivery, while list
 * changes from other threads wait for its end. Empty observers are refused on entry, which lets
 * execute call each one untested.
 */
#include "actions/EventEmitterAction.h"

#include "dbg/Log.h"

#include <boost/thread/lock_guard.hpp>
#include <stdexcept>

namespace qx {
namespace actions {

EventEmitterAction::EventEmitterAction(const std::list<ObserverPtr>& observers, EventPtr event)
    : m_observers(observers), m_event(std::move(event))
{
    for (const ObserverPtr& observer : m_observers)
        if (!observer)
            throw std::invalid_argument("event emitter: an empty observer cannot be notified");
}

EventEmitterAction::~EventEmitterAction() = default;

void EventEmitterAction::execute()
{
    QX_LOG_FUNCTION(log);
    // Read once, before the list lock: a setEvent that lands later no longer affects this
    // delivery.
    const EventPtr event = getEvent();
    boost::lock_guard<boost::recursive_mutex> lock(m_observersMutex);
    // A copy: an observer may change the list while it is told.
    const std::list<ObserverPtr> observers = m_observers;
    for (const ObserverPtr& observer : observers)
        observer->notify(event);
}

EventEmitterAction::EventPtr EventEmitterAction::getEvent() const
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    return m_event;
}

void EventEmitterAction::setEvent(EventPtr event)
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    m_event = std::move(event);
}

void EventEmitterAction::addObserver(const ObserverPtr& observer)
{
    if (!observer)
        throw std::invalid_argument("event emitter: an empty observer cannot be notified");
    boost::lock_guard<boost::recursive_mutex> lock(m_observersMutex);
    // Duplicates are kept: an observer added twice is told twice per delivery, and one
    // removeObserver call drops both entries.
    m_observers.push_back(observer);
}

void EventEmitterAction::removeObserver(const ObserverPtr& observer)
{
    boost::lock_guard<boost::recursive_mutex> lock(m_observersMutex);
    m_observers.remove(observer);
}

std::list<EventEmitterAction::ObserverPtr> EventEmitterAction::getObservers() const
{
    boost::lock_guard<boost::recursive_mutex> lock(m_observersMutex);
    return m_observers;
}

} // namespace actions
} // namespace qx
