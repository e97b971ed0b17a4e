/*
 * Takes events from pushing threads and either holds them in a deque for the host to pop or hands
 * each as text to the host's callback, m_callbackSet deciding under m_mutex. A push checks its
 * event, holds or delivers it under the lock, and notifies the observers once the lock is
 * released. Each taking that yields events bumps a counter, which wakes producers waiting for
 * room. Setting a callback leaves events already held where they are, and only the counted pop can
 * take them while it is set.
 */
#include "events/EventQueue.h"

#include "events/EventsText.h"

#include <boost/thread/lock_guard.hpp>
#include <boost/thread/thread.hpp>
#include <stdexcept>

namespace qx {
namespace events {

namespace {

void requireEvent(const EventQueue::EventPtr& event)
{
    if (!event)
        throw std::invalid_argument("event queue: an empty event cannot be pushed");
}

} // namespace

EventQueue::EventQueue() = default;

EventQueue::EventQueue(const EventQueue& other) : Observable<EventQueueMsg>(other)
{
    boost::lock_guard<boost::mutex> lock(other.m_mutex);
    m_events = other.m_events;
}

EventQueue::~EventQueue() = default;

void EventQueue::push(EventPtr event, bool front)
{
    requireEvent(event);
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        if (m_callbackSet)
            deliverLocked(*event);
        else if (front)
            m_events.push_front(event);
        else
            m_events.push_back(event);
    }
    notifyPushed(std::move(event));
}

void EventQueue::pushTogether(const std::vector<EventPtr>& events)
{
    for (const EventPtr& event : events)
        requireEvent(event);
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        for (const EventPtr& event : events) {
            if (m_callbackSet)
                deliverLocked(*event);
            else
                m_events.push_back(event);
        }
    }
    for (const EventPtr& event : events)
        notifyPushed(event);
}

void EventQueue::pushAndReplaceLast(EventPtr event)
{
    requireEvent(event);
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        if (m_callbackSet) {
            deliverLocked(*event);
        } else {
            // With A, B held, pushing another B leaves A and the new B; pushing A after that
            // appends, since the older A is not last. The count stays the same on a replacement,
            // and it is no taking, so waiting producers are not woken.
            if (!m_events.empty() && m_events.back() && m_events.back()->getType() == event->getType())
                m_events.pop_back();
            m_events.push_back(event);
        }
    }
    notifyPushed(std::move(event));
}

EventQueue::EventPtr EventQueue::pop()
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    if (m_callbackSet)
        throw std::logic_error("event queue cannot be poped if callback is set");
    if (m_events.empty())
        return EventPtr();
    EventPtr event = std::move(m_events.front());
    m_events.pop_front();
    tellTakenLocked();
    return event;
}

std::list<EventQueue::EventPtr> EventQueue::pop(unsigned long count)
{
    std::list<EventPtr> result;
    boost::lock_guard<boost::mutex> lock(m_mutex);
    for (; count > 0 && !m_events.empty(); --count) {
        result.push_back(std::move(m_events.front()));
        m_events.pop_front();
    }
    // A call that takes nothing (count 0, or nothing held) wakes nobody and leaves m_hostIdle as
    // it was.
    if (!result.empty())
        tellTakenLocked();
    return result;
}

void EventQueue::waitForRoom(std::size_t most, boost::chrono::milliseconds patience)
{
    // A stop reaches the producer through its own checks, after this wait,
    // which is short: the waiting must not end a report half made.
    boost::this_thread::disable_interruption keepGoing;
    boost::unique_lock<boost::mutex> lock(m_mutex);
    while (!m_callbackSet && !m_hostIdle && m_events.size() > most) {
        const std::uint64_t takes = m_takes;
        // The count was read under the same lock, so no taking is missed and a spurious wake does
        // not end the wait. Each taking earns a fresh patience: with 5000 held, `most` 4000 and a
        // host taking 100 at a time, the loop makes at most ten rounds if nothing is pushed
        // meanwhile.
        if (!m_taken.wait_for(lock, patience, [&] { return m_takes != takes || m_callbackSet; }))
            m_hostIdle = true;
    }
}

// Under m_mutex, when the host took events.
void EventQueue::tellTakenLocked()
{
    ++m_takes;
    m_hostIdle = false;
    m_taken.notify_all();
}

std::size_t EventQueue::heldCount() const
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    return m_events.size();
}

void EventQueue::setEventCallBack(EventCallBackFn callback, void* userData)
{
    if (!callback)
        throw std::invalid_argument("event queue: an empty callback cannot be set");
    boost::lock_guard<boost::mutex> lock(m_mutex);
    m_callback = callback;
    m_userData = userData;
    m_callbackSet = true;
    // Lets waiting producers go at once: their condition includes m_callbackSet, however many
    // events are still held.
    m_taken.notify_all();
}

EventCallBackFn EventQueue::getEventCallBack() const
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    return m_callbackSet ? m_callback : nullptr;
}

void* EventQueue::getUserData() const
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    return m_userData;
}

void EventQueue::removeEventCallBack()
{
    // Taking the mutex waits out a delivery in progress, so once this returns the old callback is
    // no longer running for this queue.
    boost::lock_guard<boost::mutex> lock(m_mutex);
    m_callbackSet = false;
    m_callback = nullptr;
    m_userData = nullptr;
}

// Under m_mutex: the callback sees events one at a time, in push order.
void EventQueue::deliverLocked(const IEvent& event) const
{
    // The text lives only for this call, so the callback must copy what it wants to keep.
    const std::wstring text = eventText(event);
    m_callback(text.c_str(), m_userData);
}

// Outside m_mutex, on the pushing thread.
void EventQueue::notifyPushed(EventPtr event)
{
    notifyObservers(std::make_shared<EventQueueMsg>(std::move(event)));
}

} // namespace events
} // namespace qx
