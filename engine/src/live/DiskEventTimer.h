#pragma once
// The countdown clock of the disk event queue: a thread that calls the
// callback once per tick, 250 ms apart, until it is interrupted.
//
// The tick source is what the thread waits on between two calls; by default
// a 250 ms sleep (qx::tools::sleep). Tests give their own, which blocks until
// the test grants a tick, so that countdowns move by counted ticks instead of
// by time. A tick source must be an interruption point of boost::thread (a
// sleep or a condition wait), or stop() cannot end the thread.
//
// The callback runs on the timer's thread; an exception that leaves it ends
// the ticks (nothing escapes the thread).
//
// Threads: run, stop and join may be called from any thread but not from the
// timer's own thread (which would join itself); they take the timer's mutex,
// which the timer's thread never takes.

#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <functional>
#include <memory>

namespace qx {
namespace live {

class DiskEventTimer {
  public:
    typedef std::function<void()> Callback;
    typedef std::function<void()> TickSource;

    static const unsigned kTickMilliseconds = 250;

    // No thread yet.
    explicit DiskEventTimer(Callback callback, TickSource ticks = TickSource());
    // stop(), then join().
    ~DiskEventTimer();
    DiskEventTimer(const DiskEventTimer&) = delete;
    DiskEventTimer& operator=(const DiskEventTimer&) = delete;

    // Starts the thread, unless one exists (also one that was stopped and not
    // yet joined).
    void run();
    // Interrupts the thread, if any; it ends at its next wait or check.
    void stop();
    // Waits for the thread to end and forgets it, if any.
    void join();

  private:
    void loop();

    Callback m_callback;
    TickSource m_ticks;
    boost::mutex m_mutex;
    std::shared_ptr<boost::thread> m_thread;
};

} // namespace live
} // namespace qx
