#pragma once
// One trace line being composed. Creating it takes the trace's process-wide
// mutex and composes the prefix (elapsed time, one column per thread, the
// calling thread's depth as dots); destroying it writes the whole line with a
// newline, flushes, and releases the mutex. Lines are handled through shared
// pointers (see the operator<< forms in Log.h) and written when the last
// pointer goes.
//
// Requires: created and destroyed on the same thread; while a thread holds a
// line it must not open or close a section, create another line or call
// Log::dumpDurations (the mutex is not recursive). Never throws.

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/thread/lock_types.hpp>
#include <boost/thread/mutex.hpp>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace qx {
namespace dbg {

class LogLine {
  public:
    LogLine();
    ~LogLine();

    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;

    // False when the trace was off at composition: nothing is appended and
    // nothing will be written.
    bool active() const { return m_active; }
    std::ostream& stream() { return m_stream; }
    // The instant the line stands for; not_a_date_time when inactive.
    boost::posix_time::ptime time() const { return m_time; }

    // Adds one run of `duration` to the totals of `name` (under this line's lock).
    void addDuration(const std::string& name, boost::posix_time::time_duration duration);
    // Gives up the writing thread's column for a later thread.
    void freeSlot();

  private:
    std::ostringstream m_stream;
    boost::unique_lock<boost::mutex> m_lock;
    bool m_active = false;
    boost::posix_time::ptime m_time;
    std::size_t m_slot = 0;
    std::uint32_t m_depth = 0;
};

} // namespace dbg
} // namespace qx
