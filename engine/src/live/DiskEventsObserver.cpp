/*
 * Holds back disk events until their place has been quiet for a while, then hands them to one
 * taker. A reported event is merged into a pending one or appended, and the list is sorted again;
 * ticks count the events down, and the taker wakes when the first is due. The front is tidied both
 * on arrival and on taking, which is where suspended events disappear. List and countdowns are
 * shared under the events mutex, so the private helpers that touch them expect it to be held.
 */
#include "live/DiskEventsObserver.h"

#include "live/ByPriority.h"
#include "live/DiskEventFolder.h"
#include "live/DiskEventModify.h"
#include "live/DiskEventNew.h"
#include "live/DiskEventNop.h"
#include "live/DiskEventRemove.h"
#include "live/DiskEventRename.h"
#include "live/FinishEvent.h"

#include <boost/filesystem/operations.hpp>
#include <boost/thread/lock_guard.hpp>
#include <boost/thread/lock_types.hpp>

#include <algorithm>

namespace qx {
namespace live {

namespace {

// The tested classes derive directly from IDiskEvent, so at most one cast succeeds and their order
// does not matter. A nop gives OTHER.
DiskEventsObserver::Action kindOf(const IDiskEvent* event)
{
    if (dynamic_cast<const DiskEventNew*>(event))
        return DiskEventsObserver::NEW;
    if (dynamic_cast<const DiskEventRemove*>(event))
        return DiskEventsObserver::REMOVE;
    if (dynamic_cast<const DiskEventModify*>(event))
        return DiskEventsObserver::MODIFY;
    if (dynamic_cast<const DiskEventRename*>(event))
        return DiskEventsObserver::RENAME;
    if (dynamic_cast<const DiskEventFolder*>(event))
        return DiskEventsObserver::FOLDER;
    return DiskEventsObserver::OTHER;
}

// The same file-system object; when that cannot be told (neither path
// exists), the same text. Texts are compared exactly: names differing in
// case are different files on this system's disks.
bool sameEntry(const boost::filesystem::path& a, const boost::filesystem::path& b)
{
    // With an error code the comparison reports a missing path instead of throwing, so the caller
    // can fall back to the texts.
    boost::system::error_code ec;
    const bool same = boost::filesystem::equivalent(a, b, ec);
    if (ec)
        return IDiskEvent::samePath(a, b);
    return same;
}

} // namespace

DiskEventsObserver::DiskEventsObserver(DiskEventTimer::TickSource ticks)
{
    // Made in the body, when the mutexes and the list exist, because the thread may call ring() as
    // soon as it runs.
    m_timer = std::make_shared<DiskEventTimer>([this] { ring(); }, std::move(ticks));
    m_timer->run();
}

DiskEventsObserver::~DiskEventsObserver()
{
    m_timer->stop();
    m_timer.reset(); // joins the timer's thread
    finish();
}

void DiskEventsObserver::notify(std::shared_ptr<IDiskEvent> event)
{
    if (!event)
        return;
    boost::lock_guard<boost::mutex> lock(m_eventsMutex);
    if (m_events.empty()) {
        m_events.push_back(event);
    } else {
        const MergeStruct found = findMerge(event);
        if (!found.merged) {
            m_events.push_back(event);
        } else {
            // Finds the very object that findMerge() chose, as shared pointers compare by address.
            // The lock has been held since, so it is still in the list.
            const auto at = std::find(m_events.begin(), m_events.end(), found.pending);
            if (dynamic_cast<const DiskEventNop*>(found.merged.get()))
                m_events.erase(at); // the changes cancel out
            else
                *at = found.merged;
        }
    }
    // Needed after an append and after a merge: a removal (1 tick) must pass a modification (20),
    // and a merged event starts its countdown anew. A file written again and again is therefore
    // held back until the writing pauses.
    m_events.sort(ByPriority());
    // Called for its effect on the list; the answer is not needed here.
    getFrontEvent();
}

DiskEventsObserver::MergeStruct DiskEventsObserver::findMerge(const std::shared_ptr<IDiskEvent>& event) const
{
    MergeStruct found;
    for (const std::shared_ptr<IDiskEvent>& pending : m_events) {
        // The pending event is the older one and must be the one asked, as the order changes the
        // result: new then remove gives a nop, remove then new gives a modification. The first
        // pending event that accepts wins.
        std::shared_ptr<IDiskEvent> merged = pending->merge(event);
        if (merged) {
            found.merged = merged;
            found.pending = pending;
            break;
        }
    }
    return found;
}

void DiskEventsObserver::ring()
{
    boost::lock_guard<boost::mutex> lock(m_eventsMutex);
    if (m_events.empty())
        return;
    // Stopping at 0 keeps the unsigned 8-bit countdown from wrapping to 255. Since the others drop
    // by the same 1, the list stays sorted without another sort.
    for (const std::shared_ptr<IDiskEvent>& event : m_events)
        if (event->getCountdown() > 0)
            event->setCountdown(static_cast<std::uint8_t>(event->getCountdown() - 1));
    if (m_events.front()->getCountdown() == 0)
        m_condition.notify_one();
}

std::shared_ptr<IDiskEvent> DiskEventsObserver::getFrontEvent()
{
    for (;;) {
        if (m_events.empty())
            return std::shared_ptr<IDiskEvent>();
        // A copy, not a reference: the list's first element is replaced or popped below while this
        // event is still in use.
        const std::shared_ptr<IDiskEvent> front = m_events.front();
        if (dynamic_cast<const DiskEventRemove*>(front.get())) {
            const auto created = std::find_if(m_events.begin(), m_events.end(),
                                              [&](const std::shared_ptr<IDiskEvent>& e) {
                                                  return dynamic_cast<const DiskEventNew*>(e.get()) &&
                                                         IDiskEvent::samePath(e->getPath(), front->getPath());
                                              });
            if (created != m_events.end()) {
                // Removed and made again: the file changed.
                m_events.erase(created);
                m_events.front() = std::make_shared<DiskEventModify>(front->getPath());
                // The modification starts at 20 ticks, so another event may now be first; the loop
                // then examines the new front from the beginning.
                m_events.sort(ByPriority());
                continue;
            }
        }
        if (eventMustBeIgnored(front)) {
            m_events.pop_front();
            continue;
        }
        return front;
    }
}

bool DiskEventsObserver::eventMustBeIgnored(const std::shared_ptr<IDiskEvent>& event)
{
    boost::lock_guard<boost::mutex> lock(m_suspensionsMutex);
    if (m_suspensions.empty())
        return false;
    const Action kind = kindOf(event.get());
    const DiskEventRename* rename = dynamic_cast<const DiskEventRename*>(event.get());
    // A rename is matched on its new path, where the file is now.
    const path& p = rename ? rename->getNewPath() : event->getPath();
    for (auto it = m_suspensions.begin(); it != m_suspensions.end(); ++it) {
        if (it->second == kind && sameEntry(it->first, p)) {
            // One suspension mutes one event, so two equal ones mute two. Returning at once also
            // avoids using the erased iterator.
            m_suspensions.erase(it);
            return true;
        }
    }
    return false;
}

std::shared_ptr<IDiskEvent> DiskEventsObserver::popEvent()
{
    boost::unique_lock<boost::mutex> lock(m_eventsMutex);
    // Tested again after each wake-up, since a wait can end without cause and the list can change
    // before the lock is regained.
    while (!canBePoppedLocked())
        m_condition.wait(lock);
    // Tidied again because a suspension may have been added after the event was queued. This can
    // empty the list, hence the test before the pop.
    const std::shared_ptr<IDiskEvent> event = getFrontEvent();
    if (!m_events.empty())
        m_events.pop_front();
    return event;
}

void DiskEventsObserver::suspend(const path& p, Action action)
{
    boost::lock_guard<boost::mutex> lock(m_suspensionsMutex);
    m_suspensions.emplace_back(p, action);
}

void DiskEventsObserver::resume(const path& p, Action action)
{
    boost::lock_guard<boost::mutex> lock(m_suspensionsMutex);
    // Compares texts, not file-system objects, so pass the path just as it was given to suspend().
    m_suspensions.remove_if([&](const std::pair<path, Action>& s) {
        return s.second == action && IDiskEvent::samePath(s.first, p);
    });
}

void DiskEventsObserver::finish()
{
    notify(std::make_shared<FinishEvent>());
}

bool DiskEventsObserver::canBePopped() const
{
    boost::lock_guard<boost::mutex> lock(m_eventsMutex);
    return canBePoppedLocked();
}

// Call with the events mutex held. popEvent() needs this form, as locking the non-recursive mutex
// twice would block it. Looking at the first event is enough because the list is sorted.
bool DiskEventsObserver::canBePoppedLocked() const
{
    return !m_events.empty() && m_events.front()->getCountdown() == 0;
}

std::list<std::shared_ptr<IDiskEvent>> DiskEventsObserver::pendingEvents() const
{
    boost::lock_guard<boost::mutex> lock(m_eventsMutex);
    return m_events;
}

} // namespace live
} // namespace qx
