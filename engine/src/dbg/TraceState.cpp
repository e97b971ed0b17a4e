#include "dbg/TraceState.h"

#include <boost/date_time/posix_time/posix_time.hpp>

void threadExit();

namespace qx {
namespace dbg {

namespace {

// Set once the thread's exit hook has run. A thread that boost did not start
// (a std::thread) runs the hook from the C library's thread-specific clean-up,
// after boost let go of the thread's storage: the banner's section makes the
// thread's state anew, and must not hook the exit again, or each clean-up
// round would write another banner and the last would be left behind (and
// run after the thread sanitizer has let the thread go).
thread_local bool t_exitHookRan = false;

} // namespace

void noteThreadExitHookRan()
{
    t_exitHookRan = true;
}

boost::posix_time::ptime TraceState::now() const
{
    return clock ? clock() : boost::posix_time::microsec_clock::local_time();
}

ThreadTrace& TraceState::threadTrace()
{
    ThreadTrace* t = threads.get();
    if (!t) {
        t = new ThreadTrace(threadTraces);
        threads.reset(t);
    }
    const std::uint64_t current = generation.load();
    if (t->generation != current) {
        t->depth = 0;
        t->starts.clear();
        t->generation = current;
    }
    if (!t->exitHooked && !t_exitHookRan) {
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

namespace {

std::atomic<TraceState*> g_state{nullptr};

// A host that loads and unloads the library would otherwise lose the state
// (and every total in it) at each unload. With another thread still traced
// (the engine was not torn down) the state is kept: that thread may trace
// while the static objects die. Constructed before every other static object
// of the library, so destroyed after them: their destructors may still trace.
struct ReleaseOnUnload {
    ~ReleaseOnUnload()
    {
        TraceState* state = g_state.load();
        if (!state)
            return;
        const int own = state->threads.get() ? 1 : 0;
        if (state->threadTraces.load() > own)
            return;
        g_state.store(nullptr);
        delete state;
    }
} g_releaseOnUnload __attribute__((init_priority(101)));

} // namespace

TraceState& traceState()
{
    TraceState* state = g_state.load(std::memory_order_acquire);
    if (state)
        return *state;
    TraceState* made = new TraceState();
    if (g_state.compare_exchange_strong(state, made, std::memory_order_acq_rel))
        return *made;
    delete made; // another thread made it first
    return *state;
}

} // namespace dbg
} // namespace qx
