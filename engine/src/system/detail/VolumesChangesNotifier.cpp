#include "system/detail/VolumesChangesNotifier.h"

#include "platform/VolumesEnv.h"

#include <algorithm>
#include <stdexcept>

namespace qx {
namespace system {
namespace detail {

VolumesChangesNotifier::Timer::Timer(unsigned delayMs) : state_(std::make_shared<State>()), delayMs_(delayMs)
{
    std::shared_ptr<State> state = state_;
    thread_ = std::make_shared<boost::thread>([state] { deliver(state); });
}

VolumesChangesNotifier::Timer::~Timer()
{
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
        state_->pending.clear();
    }
    state_->changed.notify_all();
    if (isTimerThread()) {
        // Destroyed by one of its own callbacks: the thread cannot wait for
        // itself. It holds the state, sees the flag once the callback
        // returns, and ends.
        thread_->detach();
        return;
    }
    // join is an interruption point; a destructor must not throw.
    boost::this_thread::disable_interruption noInterruption;
    thread_->join();
}

bool VolumesChangesNotifier::Timer::isTimerThread() const { return thread_->get_id() == boost::this_thread::get_id(); }

void VolumesChangesNotifier::Timer::restart(const std::wstring& name, const Callback& callback)
{
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        const bool known = std::any_of(state_->pending.begin(), state_->pending.end(),
                                       [&](const std::pair<std::wstring, Callback>& p) { return p.first == name; });
        if (!known)
            state_->pending.emplace_back(name, callback);
        state_->due = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs_);
    }
    state_->changed.notify_all();
}

void VolumesChangesNotifier::Timer::operator()() { deliver(state_); }

void VolumesChangesNotifier::Timer::deliver(const std::shared_ptr<State>& state)
{
    // Stopping is by the flag only: an interruption must never cut a
    // callback short.
    boost::this_thread::disable_interruption noInterruption;
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        while (!state->stopping && state->pending.empty())
            state->changed.wait(lock);
        while (!state->stopping && std::chrono::steady_clock::now() < state->due)
            state->changed.wait_until(lock, state->due);
        if (state->stopping)
            return;
        std::vector<std::pair<std::wstring, Callback>> calls;
        calls.swap(state->pending);
        for (const auto& call : calls) {
            if (state->stopping)
                return;
            lock.unlock();
            try {
                call.second();
            } catch (...) {
                // A callback's failure is its own; the next report still gets through.
            }
            lock.lock();
        }
    }
}

VolumesChangesNotifier::VolumesChangesNotifier(unsigned foldDelayMs) : foldDelayMs_(foldDelayMs), reportsHeard_(0) {}

VolumesChangesNotifier::~VolumesChangesNotifier()
{
    stop();
    std::shared_ptr<Timer> timer;
    {
        boost::lock_guard<boost::mutex> lock(mutex_);
        timer.swap(timer_);
    }
    timer.reset(); // outside the mutex: a running callback may still call add or remove
}

void VolumesChangesNotifier::run()
{
    boost::lock_guard<boost::mutex> lock(mutex_);
    if (thread_)
        return;
    if (!timer_)
        timer_ = std::make_shared<Timer>(foldDelayMs_);
    std::shared_ptr<platform::VolumeWatch> watch(platform::VolumesEnv::volumes()->watch());
    watch_ = watch;
    thread_ = std::make_shared<boost::thread>([this, watch] {
        try {
            watch->run([this](const platform::VolumeChange& change) {
                report(change.kind == platform::VolumeChange::Added ? LogicalVolumeAdded : LogicalVolumeRemoved);
            });
        } catch (...) {
            // Nothing leaves the thread; listening just ends.
        }
    });
}

void VolumesChangesNotifier::stop()
{
    std::shared_ptr<boost::thread> thread;
    std::shared_ptr<platform::VolumeWatch> watch;
    {
        boost::lock_guard<boost::mutex> lock(mutex_);
        thread.swap(thread_);
        watch.swap(watch_);
    }
    if (!thread)
        return;
    watch->stop();
    // The listening thread never waits for a callback, so this may run on
    // the delivery thread too. join is an interruption point; stop is
    // called from destructors, which must not throw.
    boost::this_thread::disable_interruption noInterruption;
    thread->join();
}

void VolumesChangesNotifier::add(const std::wstring& name, const Callback& callback)
{
    boost::lock_guard<boost::mutex> lock(mutex_);
    callbacks_.insert(std::make_pair(name, callback));
}

void VolumesChangesNotifier::add(SystemKeyId id, const Callback& callback) { add(getStringMessage(id), callback); }

void VolumesChangesNotifier::remove(const std::wstring& name)
{
    boost::lock_guard<boost::mutex> lock(mutex_);
    callbacks_.erase(name);
}

void VolumesChangesNotifier::remove(SystemKeyId id) { remove(getStringMessage(id)); }

std::wstring VolumesChangesNotifier::getStringMessage(SystemKeyId id)
{
    return L"MessageId_" + std::to_wstring(static_cast<int>(id));
}

void VolumesChangesNotifier::report(SystemKeyId id)
{
    const std::wstring name = getStringMessage(id);
    {
        boost::lock_guard<boost::mutex> lock(mutex_);
        const auto it = callbacks_.find(name);
        if (it != callbacks_.end() && timer_)
            timer_->restart(name, it->second);
    }
    ++reportsHeard_;
}

} // namespace detail
} // namespace system
} // namespace qx
