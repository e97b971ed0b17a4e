#pragma once
// Helpers of the tests of the live worker and live start: the product line
// whose targetable-path rule the live code asks, a watcher factory that the
// test controls (it hands item events to the monitor's queue, as the
// application's own observers would), a factory of real file-system
// watchers with a short latency whose first walk the test can await, fast
// ticks, the threads of the process, and a marker action to await the
// actions queued before it.

#include "engine/RunSupport.h"
#include "live/DiskEventsObserver.h"
#include "live/FolderDiskWatcher.h"
#include "live/IWatcherFactory.h"
#include "live/LiveThread.h"
#include "tools/BrandingSource.h"
#include "tools/TargetablePathManager.h"

#include <boost/filesystem.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <vector>

namespace qxtest {

class ProductLine {
  public:
    ProductLine()
    {
        qx::tools::BrandingSource::set([] { return std::wstring(L"MORVANE"); });
        qx::tools::TargetablePathManager::dispose();
    }
    ~ProductLine()
    {
        qx::tools::TargetablePathManager::dispose();
        qx::tools::BrandingSource::set(nullptr);
    }
};

// Ticks of 5 ms: a folder event is due after 100 ms, a new item after 200.
inline qx::live::DiskEventTimer::TickSource fastTicks()
{
    return [] { boost::this_thread::sleep_for(boost::chrono::milliseconds(5)); };
}

// Watchers that report only what the test hands them.
class HandWatcher : public qx::live::IDiskWatcher {
  public:
    void run() override {}
    void stop() override {}
    void join() override {}
    void addObserver(std::shared_ptr<qx::events::IObserver<qx::live::IDiskEvent>> observer) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_observers.push_back(observer);
    }
    void report(std::shared_ptr<qx::live::IDiskEvent> event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& o : m_observers)
            if (const auto observer = o.lock())
                observer->notify(event);
    }

  private:
    std::mutex m_mutex;
    // Weak: the test keeps its watchers, the monitor alone keeps its queue.
    std::vector<std::weak_ptr<qx::events::IObserver<qx::live::IDiskEvent>>> m_observers;
};

class HandWatcherFactory : public qx::live::IWatcherFactory {
  public:
    std::list<std::shared_ptr<qx::live::IDiskWatcher>> create(const std::list<boost::filesystem::path>&) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_watchers.push_back(std::make_shared<HandWatcher>());
        return std::list<std::shared_ptr<qx::live::IDiskWatcher>>(1, m_watchers.back());
    }
    // The watcher made last (empty before the first).
    std::shared_ptr<HandWatcher> last()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_watchers.empty() ? nullptr : m_watchers.back();
    }
    std::size_t made()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_watchers.size();
    }

  private:
    std::mutex m_mutex;
    std::vector<std::shared_ptr<HandWatcher>> m_watchers;
};

// The real file-system watcher, gathering for `latency` instead of 3 s; the
// number of complete walks of the folders (the first one: watching).
class QuickWatcherFactory : public qx::live::IWatcherFactory {
  public:
    explicit QuickWatcherFactory(std::chrono::milliseconds latency = std::chrono::milliseconds(100))
        : m_latency(latency)
    {
    }
    std::list<std::shared_ptr<qx::live::IDiskWatcher>> create(const std::list<boost::filesystem::path>& paths) override
    {
        qx::live::FolderDiskWatcher::Tuning tuning;
        tuning.latency = m_latency;
        auto walks = m_walks;
        tuning.watching = [walks] { ++*walks; };
        return std::list<std::shared_ptr<qx::live::IDiskWatcher>>(
            1, std::make_shared<qx::live::FolderDiskWatcher>(paths, tuning));
    }
    int walks() const { return *m_walks; }

  private:
    std::chrono::milliseconds m_latency;
    std::shared_ptr<std::atomic<int>> m_walks = std::make_shared<std::atomic<int>>(0);
};

// Backdates a file's modification time: backups take files whose times
// are within 2 s of each other for the same age, so a file that a test
// changes right after its copy must have been older.
inline void backdate(const std::string& path, int seconds = 3600)
{
    boost::filesystem::last_write_time(path, std::time(nullptr) - seconds);
}

// The threads of this process.
inline int threadCount()
{
    int n = 0;
    for (boost::filesystem::directory_iterator it("/proc/self/task"), end; it != end; ++it)
        ++n;
    return n;
}

// Waits (bounded) until the process has that many threads again. A joined
// thread stays listed in /proc/self/task until the kernel has reaped it, a
// moment after its join returned: a count taken right after a stop may still
// see it. A thread left running for good keeps the count up and fails this.
inline bool threadsBackTo(int count)
{
    return qx::test::waitUntil([count] { return threadCount() == count; });
}

// Queues a marker behind everything queued so far and waits (bounded) until
// the worker has reached it.
inline bool drain(qx::actions::ActionQueue& queue, std::chrono::seconds bound = std::chrono::seconds(60))
{
    auto gate = std::make_shared<qx::test::Gate>();
    queue.push(qx::test::action([gate] { gate->open(); }));
    return gate->wait(bound);
}

} // namespace qxtest
