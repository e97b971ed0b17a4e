/*
 * Stands in for the platform's volume service, with two groups of state under separate locks.
 * Volumes, sizes, read-only marks and the gate belong to FakeVolumes and its own mutex; changes
 * pass through a Hub shared with the watches it hands out. An enumeration is counted, waits while
 * the gate is closed, then fails or returns the volumes. A pushed change is queued in the Hub, and
 * a running watch takes it out and reports it on the thread that called run.
 */
#pragma once
// A volume service whose drives the test sets, whose enumerations it
// counts (and may hold at a gate), and whose watch reports what the test
// pushes.

#include "platform/Volumes.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>

namespace qx {
namespace test {

class FakeVolumes : public platform::Volumes {
public:
    // Held through shared_ptr by the fake and by each watch, so a watch that outlives the fake
    // still has a valid mutex and queue.
    struct Hub {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<platform::VolumeChange> queue;
        int running = 0;
        int stops = 0;
    };

    // Watches of one fake draw from the same queue: with two running, a change is reported by only
    // one of them.
    class Watch : public platform::VolumeWatch {
    public:
        explicit Watch(std::shared_ptr<Hub> hub) : hub_(std::move(hub)) {}
        void run(const std::function<void(const platform::VolumeChange&)>& report) override
        {
            std::unique_lock<std::mutex> lock(hub_->mutex);
            ++hub_->running;
            hub_->changed.notify_all();
            for (;;) {
                hub_->changed.wait(lock, [&] { return stopped_ || !hub_->queue.empty(); });
                // Stopping goes before pending changes: those still queued stay there. A watch
                // stopped before run() returns from it without reporting.
                if (stopped_)
                    break;
                const platform::VolumeChange c = hub_->queue.front();
                hub_->queue.pop_front();
                // Unlocked while reporting, so the callback may push a change or stop the watch
                // without deadlock.
                lock.unlock();
                report(c);
                lock.lock();
            }
            --hub_->running;
        }
        void stop() override
        {
            std::lock_guard<std::mutex> lock(hub_->mutex);
            // Set under the mutex run() waits with, so a stop cannot slip in between its check and
            // its sleep. All waiters are woken, but only this watch sees its flag set.
            stopped_ = true;
            ++hub_->stops;
            hub_->changed.notify_all();
        }

    private:
        std::shared_ptr<Hub> hub_;
        bool stopped_ = false;
    };

    std::vector<platform::VolumeDescription> mountedVolumes() override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Counted before the gate, so waitForEnumerations can return while the call is still held.
        ++enumerations_;
        entered_.notify_all();
        // The wait releases the mutex, which lets the test set volumes, ask for a failure or open
        // the gate meanwhile.
        gateCv_.wait(lock, [&] { return !gateClosed_; });
        if (failNext_) {
            failNext_ = false;
            throw std::runtime_error("enumeration failed");
        }
        // Copied after the gate: volumes set while a call was held are the ones it returns.
        return volumes_;
    }
    // Without a size set for exactly this path it returns 2 and leaves both outputs as they were.
    int space(const std::string& path, std::uint64_t& capacity, std::uint64_t& available) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = sizes_.find(path);
        if (it == sizes_.end())
            return 2;
        capacity = it->second.first;
        available = it->second.second;
        return 0;
    }
    int isReadOnly(const std::string& path, bool& readOnly) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Being in the map is what counts; a path never set is reported as writable, with success.
        readOnly = readOnly_.count(path) != 0;
        return 0;
    }
    std::unique_ptr<platform::VolumeWatch> watch() override
    {
        return std::unique_ptr<platform::VolumeWatch>(new Watch(hub_));
    }

    void setVolumes(const std::vector<platform::VolumeDescription>& v)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        volumes_ = v;
    }
    void setSize(const std::string& path, std::uint64_t capacity, std::uint64_t available)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sizes_[path] = std::make_pair(capacity, available);
    }
    void setReadOnly(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        readOnly_[path] = true;
    }
    // Asks for one failure; the enumeration that throws clears the flag.
    void failNext()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failNext_ = true;
    }
    int enumerations()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return enumerations_;
    }
    void closeGate()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        gateClosed_ = true;
    }
    void openGate()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        gateClosed_ = false;
        gateCv_.notify_all();
    }
    // Bounded: false when no enumeration reached the count in time.
    bool waitForEnumerations(int count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // "At least" rather than "exactly", so a further enumeration in the meantime does not make
        // the wait fail.
        return entered_.wait_for(lock, std::chrono::seconds(30), [&] { return enumerations_ >= count; });
    }

    // A change pushed while no watch runs stays queued for the next one.
    void push(platform::VolumeChange::Kind kind, const std::string& path)
    {
        std::lock_guard<std::mutex> lock(hub_->mutex);
        hub_->queue.push_back(platform::VolumeChange{kind, path});
        hub_->changed.notify_all();
    }
    int runningWatches()
    {
        std::lock_guard<std::mutex> lock(hub_->mutex);
        return hub_->running;
    }
    bool waitForWatchRunning()
    {
        std::unique_lock<std::mutex> lock(hub_->mutex);
        return hub_->changed.wait_for(lock, std::chrono::seconds(30), [&] { return hub_->running > 0; });
    }

private:
    // Guards the members below except hub_, whose content has its own mutex.
    std::mutex mutex_;
    // entered_ wakes tests waiting for an enumeration, gateCv_ the enumerations held at the gate.
    std::condition_variable entered_, gateCv_;
    std::vector<platform::VolumeDescription> volumes_;
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> sizes_;
    std::map<std::string, bool> readOnly_;
    int enumerations_ = 0;
    bool gateClosed_ = false;
    bool failNext_ = false;
    std::shared_ptr<Hub> hub_ = std::make_shared<Hub>();
};

// Leaves vendor id, product id and model to the caller.
inline platform::VolumeDescription volume(const std::string& path, const std::string& label = "",
                                          const std::string& serial = "",
                                          platform::VolumeType type = platform::VolumeType::Unknown,
                                          const std::string& fs = "ext4")
{
    platform::VolumeDescription v;
    v.mountPath = path;
    v.label = label;
    v.serial = serial;
    v.type = type;
    v.fileSystem = fs;
    return v;
}

// A drive known by its serial (a removable one unless said otherwise).
inline platform::VolumeDescription serialVolume(const std::string& path, const std::string& serial,
                                                platform::VolumeType type = platform::VolumeType::Removable)
{
    return volume(path, "", serial, type);
}

} // namespace test
} // namespace qx
