#pragma once
// The queue of pending disk events of live backup: a debouncer. Events for
// the same place are merged (IDiskEvent::merge), every pending event counts
// down one per tick of its timer (250 ms), and the taker gets the first event
// once its countdown is 0. The list stays sorted by countdown (ByPriority,
// stable: equal countdowns keep their arrival order).
//
// Suspensions let an action of live backup that changes a watched place mute
// the event it will cause: suspend(path, kind) drops the next event of that
// kind for that path when the event reaches the front of the queue (during
// a notify or a popEvent), and is used up by it. Paths match when they name
// the same file-system object; when that cannot be told (neither exists) by
// their exact texts.
//
// Threads and locks:
//   - notify: the watchers' threads (and finish: the stopping thread);
//   - ring: the timer's thread, every tick;
//   - popEvent: the one taking thread (the live worker); it blocks;
//   - suspend, resume: any thread (the action-queue worker).
// The events mutex guards the pending list; notify, ring and popEvent hold
// it for their whole work (popEvent releases it while it waits). The
// suspensions mutex guards the suspensions; it is taken inside the events
// mutex, never the other way round; suspend and resume take only it. No
// callback runs under either mutex. Only ring wakes a waiting popEvent, so a
// due event (also a finish event) is taken at a tick.
//
// Lifetime: the timer thread starts in the constructor and calls back into
// this object; the destructor stops and joins it before anything else goes,
// then queues one more finish event, which nobody takes. No thread may still
// wait in popEvent when the observer is destroyed.

#include "events/IObserver.h"
#include "live/DiskEventTimer.h"
#include "live/IDiskEvent.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

#include <list>
#include <memory>
#include <utility>

namespace qx {
namespace live {

class DiskEventsObserver : public qx::events::IObserver<IDiskEvent> {
  public:
    typedef boost::filesystem::path path;

    // The kind of event a suspension expects.
    enum Action {
        NEW = 0,    // DiskEventNew
        REMOVE = 1, // DiskEventRemove
        MODIFY = 2, // DiskEventModify
        RENAME = 3, // DiskEventRename, matched on its new path
        FOLDER = 4, // DiskEventFolder
        OTHER = 5   // any other event
    };

    // A merge found: the merged event and the pending event it replaces
    // (both empty when nothing merged).
    struct MergeStruct {
        std::shared_ptr<IDiskEvent> merged;
        std::shared_ptr<IDiskEvent> pending;
    };

    // Starts the timer (ticks of 250 ms, or those of the given source).
    explicit DiskEventsObserver(DiskEventTimer::TickSource ticks = DiskEventTimer::TickSource());
    ~DiskEventsObserver() override;
    DiskEventsObserver(const DiskEventsObserver&) = delete;
    DiskEventsObserver& operator=(const DiskEventsObserver&) = delete;

    // Adds an event: merged into the pending event of its place, or
    // appended; a merge that cancels out (a nop) removes the pending event.
    // Then the list is sorted and its front normalised (a due remove with a
    // new event of its path becomes a modify; suspended events are dropped).
    void notify(std::shared_ptr<IDiskEvent> event) override;

    // Waits until the first pending event is due, then takes the first event
    // after normalising the front. Answers empty when normalising left
    // nothing, and may answer an event not yet due when a due remove was
    // turned into a modify. An interruption point (boost::thread_interrupted).
    std::shared_ptr<IDiskEvent> popEvent();

    void suspend(const path& p, Action action);
    // Removes every suspension equal to (p, action).
    void resume(const path& p, Action action);

    // Queues a FinishEvent (countdown 0: taken at the next tick, after the
    // events already due).
    void finish();

    // One tick: every pending countdown above 0 goes down by one; when the
    // first event is then due, one waiting taker is woken.
    void ring();

    // The pending list is not empty and its first event is due.
    bool canBePopped() const;

    // A copy of the pending list, in order (for tests and traces). The events
    // are still the queue's: their countdowns change at every tick, so read
    // them only while the ticks are held (a test's own tick source).
    std::list<std::shared_ptr<IDiskEvent>> pendingEvents() const;

  private:
    bool canBePoppedLocked() const;
    MergeStruct findMerge(const std::shared_ptr<IDiskEvent>& event) const;
    std::shared_ptr<IDiskEvent> getFrontEvent();
    bool eventMustBeIgnored(const std::shared_ptr<IDiskEvent>& event);

    boost::condition_variable m_condition;
    mutable boost::mutex m_eventsMutex;
    std::list<std::shared_ptr<IDiskEvent>> m_events;
    std::shared_ptr<DiskEventTimer> m_timer;
    boost::mutex m_suspensionsMutex;
    std::list<std::pair<path, Action>> m_suspensions;
};

} // namespace live
} // namespace qx
