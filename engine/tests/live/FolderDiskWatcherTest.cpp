// The folder watcher over a file-system events service that the test plays:
// what it asks of the service, how it turns reports into folder events, and
// its run/stop/join life.
#include "live/DiskWatcherFactory.h"
#include "live/FolderDiskWatcher.h"
#include "live/LiveSupport.h"
#include "live/LiveTestSupport.h"
#include "platform/Env.h"
#include "platform/FileSystemEvents.h"
#include "tools/BrandingSource.h"
#include "tools/TargetablePathManager.h"

#include "support/BoundedThread.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>

using namespace qx::live;
using qx::platform::EventStreamSettings;
using qx::platform::FolderChange;
using qx::test::BoundedThread;
using qx::test::FolderLog;

namespace {

// Streams that hand over the batches the test pushes, until stopped.
class FakeEvents : public qx::platform::FileSystemEvents {
  public:
    // State shared by the test, the FakeEvents and its streams, all under one mutex. Each stream
    // holds it by shared_ptr, so it stays valid for a stream that outlives the FakeEvents that
    // opened it.
    struct Hub {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::vector<FolderChange>> batches;
        std::vector<EventStreamSettings> opened;
        // Streams now inside run(), not streams opened: raised on entry and lowered on exit, with
        // a notification each time so that waitRunning can follow it.
        int running = 0;
        int stops = 0;
    };

    class Stream : public qx::platform::EventStream {
      public:
        explicit Stream(std::shared_ptr<Hub> hub) : m_hub(std::move(hub)) {}
        void run(const std::function<void(const std::vector<FolderChange>&)>& report) override
        {
            std::unique_lock<std::mutex> lock(m_hub->mutex);
            ++m_hub->running;
            m_hub->changed.notify_all();
            for (;;) {
                // A stop wins over waiting batches: the loop ends with them still in the hub,
                // where a stream opened later would take them.
                m_hub->changed.wait(lock, [&] { return m_stopped || !m_hub->batches.empty(); });
                if (m_stopped)
                    break;
                // Copied out first, because pop_front destroys the element that front() refers to.
                const std::vector<FolderChange> batch = m_hub->batches.front();
                m_hub->batches.pop_front();
                // The report runs unlocked, so that push, stop and openedCount can take the mutex
                // meanwhile. A stop made during the report is not lost: the flag is tested again
                // before the next batch.
                lock.unlock();
                report(batch);
                lock.lock();
            }
            --m_hub->running;
            m_hub->changed.notify_all();
        }
        void stop() override
        {
            std::lock_guard<std::mutex> lock(m_hub->mutex);
            // Never reset, so a stop that comes before run() still ends it at once, and a stopped
            // stream cannot be used again; another run needs another open().
            m_stopped = true;
            ++m_hub->stops;
            m_hub->changed.notify_all();
        }

      private:
        std::shared_ptr<Hub> m_hub;
        bool m_stopped = false;
    };

    explicit FakeEvents(bool supported) : m_supported(supported) {}
    bool isSupported() override { return m_supported; }
    std::unique_ptr<qx::platform::EventStream> open(const EventStreamSettings& settings) override
    {
        std::lock_guard<std::mutex> lock(hub->mutex);
        hub->opened.push_back(settings);
        return std::unique_ptr<qx::platform::EventStream>(new Stream(hub));
    }

    void push(std::vector<FolderChange> batch)
    {
        std::lock_guard<std::mutex> lock(hub->mutex);
        hub->batches.push_back(std::move(batch));
        // Streams and waitRunning wait on the same condition variable; waking just one waiter
        // could pick the wrong one and leave the batch lying.
        hub->changed.notify_all();
    }
    // Waits for exactly this count and gives false after 20 seconds. Zero also holds before any
    // stream has started, so a test that awaits the end must first have awaited the start.
    bool waitRunning(int count)
    {
        std::unique_lock<std::mutex> lock(hub->mutex);
        return hub->changed.wait_for(lock, std::chrono::seconds(20), [&] { return hub->running == count; });
    }
    std::size_t openedCount()
    {
        std::lock_guard<std::mutex> lock(hub->mutex);
        return hub->opened.size();
    }

    std::shared_ptr<Hub> hub = std::make_shared<Hub>();

  private:
    bool m_supported;
};

class Throwing : public qx::events::IObserver<IDiskEvent> {
  public:
    void notify(std::shared_ptr<IDiskEvent>) override { throw std::runtime_error("observer failed"); }
};

// Sets the branding for one test and disposes of the path manager on both sides of it. Declared
// first in a test, it is destroyed last, after the watcher.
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

} // namespace

TEST(FolderDiskWatcher, UnsupportedSystemNeverWatches)
{
    auto events = std::make_shared<FakeEvents>(false);
    qx::platform::Env::Scoped<qx::platform::FileSystemEvents> scoped(events);
    EXPECT_FALSE(isLiveSupported());
    FolderDiskWatcher watcher({"/a"});
    watcher.stop(); // never ran: nothing
    watcher.join();
    // Run must return without opening a stream, and the stop and join after it must cope with
    // there being none.
    watcher.run();
    watcher.stop();
    watcher.join();
    EXPECT_EQ(events->openedCount(), 0u);
}

TEST(FolderDiskWatcher, ReportsBecomeFolderEventsInOrder)
{
    ProductLine line;
    auto events = std::make_shared<FakeEvents>(true);
    qx::platform::Env::Scoped<qx::platform::FileSystemEvents> scoped(events);
    EXPECT_TRUE(isLiveSupported());

    // The trailing slash of the second root is deliberate: the settings checked below must hold
    // the roots exactly as given.
    FolderDiskWatcher watcher({"/r", "/s/"});
    auto log = std::make_shared<FolderLog>();
    watcher.addObserver(log);
    watcher.addObserver(std::make_shared<Throwing>()); // its failures end neither the batch nor the watcher
    watcher.run();
    watcher.run(); // one stream only
    ASSERT_TRUE(events->waitRunning(1));
    events->push({{"/r/a", false}, {"/r/b", true}, {"/r/\xC3\xA9t\xC3\xA9", false}});
    // Names that are not UTF-8 are reported as their nearest ancestor that is.
    events->push({{"/r/ok/\xC3\x28", false}, {"/r/\xFF\xFE/x", true}});
    // Three changes from the first batch and two from the second. The throwing observer is told of
    // them too, so reaching five shows that its exceptions stopped neither batch.
    ASSERT_TRUE(log->waitFor([](const std::vector<std::string>& s) { return s.size() == 5; }));
    // In the second batch, C3 opens a two-byte sequence that 28 cannot continue, so /r/ok/<C3 28>
    // becomes /r/ok. FF never occurs in UTF-8, and here it spoils a middle component, so /r/<FF
    // FE>/x loses that and everything below it and becomes /r. The recursive flag is kept in both
    // cases.
    EXPECT_EQ(log->seen(), (std::vector<std::string>{"/r/a", "/r/b (recursive)", "/r/\xC3\xA9t\xC3\xA9", "/r/ok",
                                                     "/r (recursive)"}));
    // No stop() before it: the fake stream leaves run() only once stopped, so a running count of
    // zero afterwards shows that join stops the stream itself.
    watcher.join();
    EXPECT_EQ(events->hub->running, 0);

    ASSERT_EQ(events->openedCount(), 1u);
    const EventStreamSettings& settings = events->hub->opened[0];
    EXPECT_EQ(settings.roots, (std::vector<std::string>{"/r", "/s/"}));
    // The watcher was built without a Tuning, so these are its own defaults.
    EXPECT_EQ(settings.latency.count(), 3000);
    EXPECT_EQ(settings.retryInterval.count(), 60000);

    // Folders are watched only when targetable and named in UTF-8.
    qxtest::TempDir dir;
    for (const char* name : {"plain", ".Trashes", "bad\xFF"})
        boost::filesystem::create_directories(dir / name);
    // The fake never calls admit, so the test calls it directly, on folders that really exist.
    EXPECT_TRUE(settings.admit(dir / "plain"));
    EXPECT_FALSE(settings.admit(dir / ".Trashes"));
    EXPECT_FALSE(settings.admit(dir / "bad\xFF"));
}

TEST(FolderDiskWatcher, RunsAgainAfterJoin)
{
    auto events = std::make_shared<FakeEvents>(true);
    qx::platform::Env::Scoped<qx::platform::FileSystemEvents> scoped(events);
    auto watchers = DiskWatcherFactory().create({"/a", "/b"});
    ASSERT_EQ(watchers.size(), 1u); // one stream for every folder
    IDiskWatcher& watcher = *watchers.front();
    watcher.run();
    ASSERT_TRUE(events->waitRunning(1));
    watcher.stop();
    // The stream has left run(), but the watcher has not been joined. The next run() is made in
    // exactly this state and must open nothing.
    ASSERT_TRUE(events->waitRunning(0));
    watcher.run(); // not joined yet: still the old thread
    EXPECT_EQ(events->openedCount(), 1u);
    watcher.join();
    // After the join a run starts afresh with a second stream, which must be given the same roots
    // again.
    watcher.run();
    ASSERT_TRUE(events->waitRunning(1));
    EXPECT_EQ(events->openedCount(), 2u);
    EXPECT_EQ(events->hub->opened[1].roots, (std::vector<std::string>{"/a", "/b"}));
    // Joined from a helper thread with a bounded wait, so that a watcher that does not end fails
    // the test here.
    BoundedThread joiner([&] { watcher.join(); });
    ASSERT_TRUE(joiner.join());
}
