// The disk monitor over watchers that the test controls: the order of its
// calls, a stop reached from two threads, the finish event at the next tick.
#include "live/DiskEventFolder.h"
#include "live/DiskMonitor.h"
#include "live/FinishEvent.h"
#include "live/LiveTestSupport.h"

#include "support/BoundedThread.h"

#include <gtest/gtest.h>

#include <boost/thread/barrier.hpp>

#include <future>
#include <mutex>
#include <string>
#include <vector>

using namespace qx::live;
using qx::test::BoundedThread;
using qx::test::ManualTicks;

namespace {

// Runs a DiskMonitor over fake watchers that do no watching and write each call they get into one
// log. The factory, its watchers and the test share that log, so it shows the order of calls
// across all of them. The tests reach the monitor's event queue through the observer it registers
// with the watchers, and put reports into it as a watcher would. Time passes when a test grants
// ticks, so a test decides when an event comes due.
struct Calls {
    // Guards the log, because stop() may be called from two test threads at once.
    std::mutex mutex;
    std::vector<std::string> log;
    void add(const std::string& s)
    {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back(s);
    }
    // Returns a copy made under the lock, so the caller can walk it without holding the mutex.
    std::vector<std::string> get()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return log;
    }
};

// Starts no thread: run, stop and join log their name and return at once, so the log order is the
// order in which the monitor made the calls.
class FakeWatcher : public IDiskWatcher {
  public:
    FakeWatcher(std::string name, std::shared_ptr<Calls> calls) : m_name(std::move(name)), m_calls(std::move(calls)) {}
    void run() override { m_calls->add("run " + m_name); }
    void stop() override { m_calls->add("stop " + m_name); }
    void join() override { m_calls->add("join " + m_name); }
    void addObserver(std::shared_ptr<qx::events::IObserver<IDiskEvent>> observer) override
    {
        m_calls->add("observer " + m_name);
        // Shares ownership of the queue, so a test can still inspect it after the monitor has
        // stopped.
        m_observer = observer;
    }
    // The queue the monitor registered.
    std::shared_ptr<DiskEventsObserver> queue() const { return std::dynamic_pointer_cast<DiskEventsObserver>(m_observer); }

  private:
    std::string m_name;
    std::shared_ptr<Calls> m_calls;
    std::shared_ptr<qx::events::IObserver<IDiskEvent>> m_observer;
};

class FakeFactory : public IWatcherFactory {
  public:
    // Makes two watchers whatever the number of paths, so that the order between watchers shows
    // even with one path. The typed pointers kept here are the same objects the monitor gets, and
    // a further call replaces them.
    std::list<std::shared_ptr<IDiskWatcher>> create(const std::list<boost::filesystem::path>& paths) override
    {
        std::string all;
        for (const auto& p : paths)
            all += (all.empty() ? "" : ",") + p.native();
        calls->add("create " + all);
        watchers = {std::make_shared<FakeWatcher>("w1", calls), std::make_shared<FakeWatcher>("w2", calls)};
        return std::list<std::shared_ptr<IDiskWatcher>>(watchers.begin(), watchers.end());
    }
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
    std::vector<std::shared_ptr<FakeWatcher>> watchers;
};

} // namespace

TEST(DiskMonitor, DrivesItsWatchersInOrder)
{
    ManualTicks ticks;
    auto factory = std::make_shared<FakeFactory>();
    {
        // The inner block ends the monitor's life before the log is read, so the calls made by its
        // destructor are in it.
        DiskMonitor monitor({"/a", "/b"}, factory, ticks.source());
        EXPECT_FALSE(monitor.isRunning());
        // The second run() and the second stop() must leave no trace in the log.
        monitor.run().run();
        EXPECT_TRUE(monitor.isRunning());
        monitor.stop().stop();
        EXPECT_FALSE(monitor.isRunning());
        monitor.run(); // the destructor stops it again
    }
    // The watchers are created and given their observer once, before the first run, and the later
    // run uses them again. Both are told to stop before either is joined.
    EXPECT_EQ(factory->calls->get(),
              (std::vector<std::string>{"create /a,/b", "observer w1", "observer w2", "run w1", "run w2", "stop w1",
                                        "stop w2", "join w1", "join w2", "run w1", "run w2", "stop w1", "stop w2",
                                        "join w1", "join w2"}));
}

// The fake factory logs even a call with an empty list, so an empty log proves that it was not
// asked at all.
TEST(DiskMonitor, NoPathsNoWatchers)
{
    ManualTicks ticks;
    auto factory = std::make_shared<FakeFactory>();
    DiskMonitor monitor(std::list<boost::filesystem::path>(), factory, ticks.source());
    monitor.run();
    monitor.stop();
    EXPECT_TRUE(factory->calls->get().empty());
}

TEST(DiskMonitor, WatcherReportsAreTakenWhenDue)
{
    // Declared before the monitor and so destroyed after it, because the monitor takes its ticks
    // from here.
    ManualTicks ticks;
    auto factory = std::make_shared<FakeFactory>();
    DiskMonitor monitor({"/a"}, factory, ticks.source());
    monitor.run();
    factory->watchers[0]->queue()->notify(std::make_shared<DiskEventFolder>("/a", false));
    // A folder event starts at 20, so 19 ticks leave it at 1 and not yet due. The single tick
    // further down brings it to 0.
    ASSERT_TRUE(ticks.tick(19));
    std::promise<DiskEventPtr> got;
    BoundedThread taker([&] { got.set_value(monitor.popEvent()); });
    ASSERT_TRUE(ticks.tick());
    ASSERT_TRUE(taker.join());
    EXPECT_EQ(got.get_future().get()->toString(), "DiskEventFolder: /a");
}

TEST(DiskMonitor, StopWakesTheTakerWithTheFinishAtTheNextTick)
{
    ManualTicks ticks;
    auto factory = std::make_shared<FakeFactory>();
    DiskMonitor monitor({"/a"}, factory, ticks.source());
    monitor.run();
    std::promise<DiskEventPtr> got;
    std::future<DiskEventPtr> result = got.get_future();
    BoundedThread taker([&] { got.set_value(monitor.popEvent()); });
    // Returns although no tick has been granted yet, so stopping does not depend on the clock; the
    // waiting taker does. It makes no difference whether the taker has reached popEvent by now.
    monitor.stop();
    ASSERT_TRUE(ticks.tick());
    ASSERT_TRUE(taker.join());
    EXPECT_EQ(result.get()->toString(), "FinishEvent");
}

TEST(DiskMonitor, StopFromTwoThreadsActsOnce)
{
    // How the two threads interleave differs from run to run, so one round could miss a bad
    // overlap.
    for (int round = 0; round < 20; ++round) {
        ManualTicks ticks;
        auto factory = std::make_shared<FakeFactory>();
        DiskMonitor monitor({"/a"}, factory, ticks.source());
        monitor.run();
        // Holds each thread until both have arrived, so that the two stops overlap as closely as
        // possible.
        boost::barrier start(2);
        BoundedThread worker([&] {
            start.wait();
            monitor.stop();
        });
        BoundedThread application([&] {
            start.wait();
            monitor.stop();
        });
        ASSERT_TRUE(worker.join());
        ASSERT_TRUE(application.join());
        EXPECT_FALSE(monitor.isRunning());
        const std::vector<std::string> calls = factory->calls->get();
        // The first and the last call of a shutdown: counting both shows that neither end of the
        // sequence ran twice.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "stop w1"), 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "join w2"), 1);
        // Nothing pops from the queue in this test, so each finish event that was put in is still
        // pending. A second one would be left over after a taker had received the first.
        int finishes = 0;
        for (const DiskEventPtr& e : factory->watchers[0]->queue()->pendingEvents())
            finishes += dynamic_cast<const FinishEvent*>(e.get()) ? 1 : 0;
        EXPECT_EQ(finishes, 1);
    }
}
