/*
 * Passes each notified event on to the back of a shared event queue; whatever the push throws
 * reaches the notifier.
 */
#include "events/DefaultEventsObserver.h"

namespace qx {
namespace events {

DefaultEventsObserver::DefaultEventsObserver(std::shared_ptr<EventQueue> queue) : m_queue(std::move(queue)) {}

DefaultEventsObserver::~DefaultEventsObserver() = default;

void DefaultEventsObserver::notify(std::shared_ptr<IEvent> event)
{
    m_queue->push(std::move(event), false);
}

} // namespace events
} // namespace qx
