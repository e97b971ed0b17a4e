#pragma once
// The trace's process-wide state, shared by Log and LogLine. It is created on
// first use. When the library is unloaded (dlclose, or the end of the
// process) it is freed only if no other thread has traced and is still
// running; otherwise it is kept, so sections opened by threads that outlive
// the static objects' destruction still find a valid mutex and storage.
//
// Everything here is guarded by `mutex` except: the per-thread state (owned
// by its thread), and the atomics.

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/function.hpp>
#include <boost/optional.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>
#include <boost/thread/tss.hpp>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qx {
namespace dbg {

// Tracing leaves errno as it found it: a traced function may still be about
// to read the errno of a call it made before its section or line.
class ErrnoKeeper {
  public:
    ErrnoKeeper() : m_errno(errno) {}
    ~ErrnoKeeper() { errno = m_errno; }
    ErrnoKeeper(const ErrnoKeeper&) = delete;
    ErrnoKeeper& operator=(const ErrnoKeeper&) = delete;

  private:
    int m_errno;
};

// The nesting of one thread's sections; lives in thread-specific storage.
struct ThreadTrace {
    explicit ThreadTrace(std::atomic<int>& alive) : alive(alive) { ++alive; }
    ~ThreadTrace() { --alive; }
    ThreadTrace(const ThreadTrace&) = delete;
    ThreadTrace& operator=(const ThreadTrace&) = delete;

    std::atomic<int>& alive;  // the state's count of threads holding one
    std::uint32_t depth = 0;
    std::vector<boost::posix_time::ptime> starts; // opening times, innermost last
    std::uint64_t generation = 0;                 // the state's generation it belongs to
    bool exitHooked = false;                      // threadExit registered for this thread
};

struct TraceState {
    boost::mutex mutex;
    std::atomic<bool> stopped{false};
    std::atomic<std::uint32_t> maxDepth{100};
    // Raised by a reset, so that per-thread state and open sections of an
    // earlier generation are ignored instead of corrupting the new one.
    std::atomic<std::uint64_t> generation{1};

    std::ostream* output = nullptr;     // not owned
    std::shared_ptr<std::ostream> file; // the log file, owned once opened
    boost::optional<boost::posix_time::ptime> start;
    std::vector<boost::thread::id> slots; // a default id marks a freed slot
    std::map<std::string, std::pair<std::uint32_t, std::int64_t>> totals;
    boost::optional<boost::filesystem::path> initialFolder;
    boost::function<boost::posix_time::ptime()> clock; // empty: local wall clock

    // Threads whose ThreadTrace lives (they traced and have not ended).
    // Declared before `threads`, whose destruction frees the caller's one.
    std::atomic<int> threadTraces{0};
    boost::thread_specific_ptr<ThreadTrace> threads;

    // Requires `mutex`.
    boost::posix_time::ptime now() const;

    // The calling thread's state, created (and its exit hook registered) when
    // absent or left from an earlier generation.
    ThreadTrace& threadTrace();
    // The calling thread's state when it has one of the current generation.
    ThreadTrace* currentThreadTrace();
};

TraceState& traceState();

// Called by the thread's exit hook before it writes the banner: the thread's
// state made for the banner hooks no second exit.
void noteThreadExitHookRan();

} // namespace dbg
} // namespace qx
