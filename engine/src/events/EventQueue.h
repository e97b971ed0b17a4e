#pragma once
// The one place per engine application where the events of every engine
// thread meet and from which the host receives them, in one of two modes:
// - polling (the initial mode): pushed events are held in order, without
//   bound, until pop takes them out;
// - callback (while a host callback is set): each pushed event is written at
//   once as an XML document (declaration, root "event") and handed to the
//   callback on the pushing thread; nothing is held.
// In both modes every pushed event is then handed to the queue's observers.
// A producer that makes events much faster than a host takes them (the
// reports of a run's unchanged files) may wait for the host with
// waitForRoom, so that the held events stay a few thousand rather than one
// per file of the run.
//
// Thread: every operation may be called from any thread. The queue's mutex
// (plain, not recursive) guards the held events and the callback fields, and
// is held for one insertion, removal or delivery; the host callback therefore
// runs under it, so deliveries never overlap and arrive in push order. The
// callback must not call this queue (it would wait on itself); lock order is
// this mutex, then the host's own. Observers are notified after the mutex is
// released, over a copy of the observer list (see Observable), so they may
// push into this queue.

#include "events/EventQueueMsg.h"
#include "events/IEvent.h"
#include "events/Observable.h"

#include "qxBackup.h"

#include <boost/chrono/duration.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <vector>

namespace qx {
namespace events {

class EventQueue : public Observable<EventQueueMsg> {
  public:
    using EventPtr = std::shared_ptr<IEvent>;

    EventQueue();
    // The copy holds the same (shared) events, no observers and no callback.
    EventQueue(const EventQueue& other);
    EventQueue& operator=(const EventQueue&) = delete;
    ~EventQueue() override;

    // Holds the event at the front (front true) or the back, or delivers it to
    // the callback; then notifies the observers. An exception from the
    // event's save or from the callback leaves here: the event is neither
    // held nor notified. One from an observer leaves too, after the event
    // has been held or delivered. Throws std::invalid_argument for an empty
    // event.
    virtual void push(EventPtr event, bool front = false);
    // As push at the back for each event, in order, all held (or delivered)
    // under one hold of the mutex: no event of another thread, nor one an
    // observer pushes, comes between them. The observers are then notified
    // of each, in order. Throws std::invalid_argument, with nothing pushed,
    // when one is empty; a failing save or callback leaves the events
    // before it pushed and notifies nobody.
    virtual void pushTogether(const std::vector<EventPtr>& events);
    // As push at the back, but in polling mode a last held event of exactly
    // the same type name is replaced, so a stream of progress events does not
    // pile up while the host lags. Only the last held event is looked at.
    virtual void pushAndReplaceLast(EventPtr event);
    // The oldest held event, or an empty pointer at once when none is held.
    // Throws std::logic_error in callback mode (nothing is removed).
    virtual EventPtr pop();
    // Up to count held events, oldest first; works in both modes, so events
    // held before a callback was set can still be taken.
    virtual std::list<EventPtr> pop(unsigned long count);

    // On a producer's thread: while more than `most` events are held in
    // polling mode, waits for the host to take some. Answers as soon as at
    // most `most` are held, at once in callback mode, and when the host took
    // none for `patience`; from then on it answers at once until the host
    // takes events again, so a host that is not polling costs one patience,
    // not one per call. Not an interruption point. Never changes what is
    // held nor its order.
    void waitForRoom(std::size_t most, boost::chrono::milliseconds patience);
    // How many events are held now (polling mode).
    std::size_t heldCount() const;

    // Switches to callback mode; throws std::invalid_argument for an empty
    // callback (polling comes back with removeEventCallBack).
    virtual void setEventCallBack(EventCallBackFn callback, void* userData);
    // The callback in callback mode, else an empty pointer.
    virtual EventCallBackFn getEventCallBack() const;
    // The user data last given with the callback, else an empty pointer.
    virtual void* getUserData() const;
    virtual void removeEventCallBack();

  private:
    void deliverLocked(const IEvent& event) const;
    void tellTakenLocked();
    void notifyPushed(EventPtr event);

    mutable boost::mutex m_mutex;
    std::deque<EventPtr> m_events;
    EventCallBackFn m_callback = nullptr;
    void* m_userData = nullptr;
    bool m_callbackSet = false;
    // Told when the host took events (m_takes counts the takings);
    // m_hostIdle when a wait ran out and the host has taken none since.
    boost::condition_variable m_taken;
    std::uint64_t m_takes = 0;
    bool m_hostIdle = false;
};

} // namespace events
} // namespace qx
