#pragma once
// A change on the computer's disk waiting in the live backup's queue of disk
// events (DiskEventsObserver). Each kind starts with its own countdown: the
// number of 250 ms ticks it waits before it may be taken (0: due). A newer
// event for the same place replaces a pending one through merge(), which
// always answers a new object, so a burst of changes is taken once, one
// countdown after its last change.
//
// Paths are compared as exact texts (their byte form) everywhere.
//
// Threads: an event is made on one thread (the watcher's, or the live
// worker's) and handed over; while it waits in the queue its countdown is
// changed only under the queue's events mutex, and once taken it belongs to
// the taker. isSame, merge and toString read only what never changes after
// construction, from any thread.

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace qx {
namespace live {

class IDiskEvent {
  public:
    typedef boost::filesystem::path path;

    // The time is taken now (UTC, to the second).
    IDiskEvent(std::uint8_t countdownStart, const path& p);
    virtual ~IDiskEvent();

    // The other event is of the same kind and describes the same change.
    virtual bool isSame(const std::shared_ptr<IDiskEvent>& other) const = 0;
    // Asked of a pending event with a newer one: the event that replaces this
    // one, or empty when the two are not merged.
    virtual std::shared_ptr<IDiskEvent> merge(const std::shared_ptr<IDiskEvent>& newer) const = 0;
    // A UTF-8 description for the trace log.
    virtual std::string toString() const = 0;

    std::uint8_t getCountdown() const { return m_countdown; }
    void setCountdown(std::uint8_t countdown) { m_countdown = countdown; }
    const boost::posix_time::ptime& getTime() const { return m_time; }
    // For a rename, the old path.
    const path& getPath() const { return m_path; }

    // Exact text equality of two paths.
    static bool samePath(const path& a, const path& b) { return a.native() == b.native(); }
    // A double quote, the path in UTF-8, a double quote.
    static std::string quoted(const path& p);

  private:
    std::uint8_t m_countdown;
    boost::posix_time::ptime m_time;
    path m_path;
};

typedef std::shared_ptr<IDiskEvent> DiskEventPtr;

} // namespace live
} // namespace qx
