#pragma once
// Time points to Unix seconds, and the engine's interruptible wait.
// Any thread; no locks.

#include <boost/date_time/posix_time/ptime.hpp>
#include <ctime>
#include <string>

namespace qx {
namespace tools {

// Whole seconds between 1970-01-01 00:00:00 and the time point, truncated
// toward zero; no time zone is applied. A time point that is not a date
// answers (time_t)-1; the infinities answer the smallest or largest time_t.
// Call it qualified (qx::tools::to_time_t): boost::posix_time has a function
// of the same name that argument lookup would also find.
std::time_t to_time_t(const boost::posix_time::ptime& time);

// The same for an ISO 8601 basic text ("20000101T000000", optionally with a
// fraction ".5"). Throws the date-time library's exception (a
// std::out_of_range or std::logic_error) for a malformed text or a date
// outside its ranges.
std::time_t to_time_t(const std::string& isoTime);

// Blocks the calling thread for the given milliseconds. It is an interruption
// point: a boost::thread interrupted while waiting leaves with
// boost::thread_interrupted, which is how engine work is cancelled.
void sleep(unsigned int milliseconds);

} // namespace tools
} // namespace qx
