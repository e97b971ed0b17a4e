/*
 * Passes one shared event object to the queue and its profile name to an optional callback.
 */
#include "app/DeleteProfileEndObserver.h"

#include "events/EventQueue.h"

namespace qx {
namespace app {

DeleteProfileEndObserver::DeleteProfileEndObserver(const std::shared_ptr<events::EventQueue>& eventQueue,
                                                   Callback callback)
    : m_eventQueue(eventQueue), m_callback(std::move(callback))
{
}

DeleteProfileEndObserver::~DeleteProfileEndObserver() = default;

void DeleteProfileEndObserver::notify(std::shared_ptr<DeleteProfileEndEvent> event)
{
    if (!event)
        return;
    // The push comes first, so an exception from the callback cannot keep the event from the
    // queue.
    m_eventQueue->push(event);
    if (m_callback)
        m_callback(event->getProfileName());
}

} // namespace app
} // namespace qx
