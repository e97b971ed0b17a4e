#include "dbg/TraceState.h"

#include <boost/date_time/posix_time/posix_time.hpp>

void threadExit();

namespace qx {
namespace dbg {

boost::posix_time::ptime TraceState::now() const
{
    return clock ? clock() : boost::posix_time::microsec_clock::local_time();
}

ThreadTrace& TraceState::threadTrace()
{
    ThreadTrace* t = threads.get();
    if (!t) {
        t = new ThreadTrace();
        threads.reset(t);
    }
    const std::uint64_t current = generation.load();
    if (t->generation != current) {
        t->depth = 0;
        t->starts.clear();
        t->generation = current;
    }
    if (!t->exitHooked) {
        t->exitHooked = true;
        boost::this_thread::at_thread_exit(&::threadExit);
    }
    return *t;
}

ThreadTrace* TraceState::currentThreadTrace()
{
    ThreadTrace* t = threads.get();
    return t && t->generation == generation.load() ? t : nullptr;
}

TraceState& traceState()
{
    // Deliberately leaked: threads may trace while static objects die.
    static TraceState* state = new TraceState();
    return *state;
}

} // namespace dbg
} // namespace qx
