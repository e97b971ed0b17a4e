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
    const EventPtr event = getEvent();
    for (const ObserverPtr& observer : m_observers)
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

} // namespace actions
} // namespace qx
