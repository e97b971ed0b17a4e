#pragma once
// Hears volumes come and go (platform::VolumeWatch, on a thread of its own)
// and calls the callback registered under "MessageId_0" (LogicalVolumeAdded)
// or "MessageId_1" (LogicalVolumeRemoved) on its Timer's thread.
//
// Folding: every report restarts the fold delay (10 ms unless given); when
// the delay passes without a new report, each event reported meanwhile is
// delivered once, in the order first reported. So a burst of appearances
// gives one LogicalVolumeAdded call, and a volume that appears and vanishes
// within the delay gives one call of each. A report whose name has no
// callback is ignored. A callback runs to its end: it is never interrupted;
// reports heard while it runs are delivered after it returns.
//
// Threads: add, remove, run and stop from any thread, including from a
// callback (stop waits only for the listening thread, which never waits
// for a callback). The notifier's mutex guards the map and the pending
// reports and is never held while a callback runs. Destruction drops
// pending calls and waits for a running callback; when it happens on the
// delivery thread itself (a callback that destroys its notifier or
// listener), the delivery thread ends on its own once the callback returns.
// Nothing here throws from a destructor.

#include "system/SystemKeyId.h"

#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qx {
namespace platform {
class VolumeWatch;
}
namespace system {
namespace detail {

class VolumesChangesNotifier {
public:
    typedef std::function<void()> Callback;

    explicit VolumesChangesNotifier(unsigned foldDelayMs = 10);
    virtual ~VolumesChangesNotifier();
    VolumesChangesNotifier(const VolumesChangesNotifier&) = delete;
    VolumesChangesNotifier& operator=(const VolumesChangesNotifier&) = delete;

    // Starts listening (a second run while running does nothing). Volumes
    // that change from this call on are reported.
    void run();
    // Stops listening and waits for the listening thread. Pending calls
    // are still delivered unless the notifier is destroyed.
    void stop();

    // Keeps a callback already registered under the name.
    void add(const std::wstring& name, const Callback& callback);
    void add(SystemKeyId id, const Callback& callback);
    void remove(const std::wstring& name);
    void remove(SystemKeyId id);

    static std::wstring getStringMessage(SystemKeyId id);

    // Volume changes heard so far (for those who wait for a change to be
    // seen, such as tests).
    std::size_t reportsHeard() const { return reportsHeard_; }

    class Timer;

private:
    void report(SystemKeyId id);

    mutable boost::mutex mutex_;
    std::map<std::wstring, Callback> callbacks_;
    std::shared_ptr<boost::thread> thread_;
    std::shared_ptr<platform::VolumeWatch> watch_;
    std::shared_ptr<Timer> timer_;
    unsigned foldDelayMs_;
    std::atomic<std::size_t> reportsHeard_;
};

// The delivery thread: waits for the fold delay after the last report, then
// calls the pending callbacks one after the other without any lock held.
// Its state is shared with the thread, so the thread may outlive the Timer
// when a callback destroys it.
class VolumesChangesNotifier::Timer {
public:
    explicit Timer(unsigned delayMs);
    // Pending calls are dropped; a running callback is waited for, unless
    // this runs inside that callback: then the thread is let go and ends
    // when the callback returns.
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Any thread. A name already pending keeps its place and its callback.
    void restart(const std::wstring& name, const Callback& callback);
    bool isTimerThread() const;

    // The thread's body.
    void operator()();

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::pair<std::wstring, Callback>> pending;
        std::chrono::steady_clock::time_point due;
        bool stopping = false;
    };
    static void deliver(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::shared_ptr<boost::thread> thread_;
    unsigned delayMs_;
};

} // namespace detail
} // namespace system
} // namespace qx
