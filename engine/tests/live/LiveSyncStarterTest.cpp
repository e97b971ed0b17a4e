// Live backup from its start: a scripted session on a temporary tree with
// the real watcher, the real DAOs and the main queue's worker; the start and
// stop protocol (threads counted in /proc/self/task); the restart from an
// item event whose parent stays missing. Waits are bounded; nothing is
// timed.
#include "live/DiskEventRemove.h"
#include "live/LiveSyncStarter.h"
#include "live/LiveWorkerSupport.h"

#include "actions/ActionIs.h"
#include "engine/ISyncAction.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace qx::live;
using namespace qxtest;
namespace fs = boost::filesystem;
using qx::test::waitUntil;

namespace {

typedef std::vector<std::string> Texts;

// Live backup as the application binds it: a starter over the profile's
// rule and DAO triple, and a restart that removes the queued sync actions,
// stops the starter and starts a new one.
struct Live {
    explicit Live(std::shared_ptr<qx::live::IWatcherFactory> factory) : factory(std::move(factory)) {}
    ~Live() { stop(); }

    void start()
    {
        std::lock_guard<std::mutex> lock(mutex);
        starter = make();
        starter->start();
    }
    void stop()
    {
        std::shared_ptr<LiveSyncStarter> s;
        {
            std::lock_guard<std::mutex> lock(mutex);
            s.swap(starter);
        }
        if (s)
            s->stop();
    }
    std::shared_ptr<LiveSyncStarter> current()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return starter;
    }
    std::shared_ptr<LiveThread> liveThread()
    {
        const auto s = current();
        return s && s->getObserver() ? s->getObserver()->getLiveThread() : nullptr;
    }
    bool liveRunning()
    {
        const auto t = liveThread();
        return t && t->isRunning();
    }

    std::shared_ptr<LiveSyncStarter> make()
    {
        auto s = std::make_shared<LiveSyncStarter>(profile.rule, qx::engine::FileDaoTriple(profile.host, profile.snap,
                                                                                           profile.dev),
                                                   runner.events, runner.queue, [this] { restart(); }, true, 3);
        s->setMonitoring({factory, fastTicks()});
        return s;
    }
    // Runs on the action queue's worker.
    void restart()
    {
        ++restarts;
        runner.queue->remove_if(qx::actions::ActionIs<qx::engine::ISyncAction>());
        std::lock_guard<std::mutex> lock(mutex);
        if (starter)
            starter->stop();
        starter = make();
        starter->start();
    }

    ProductLine line;
    TestProfile profile;
    Runner runner{profile.root};
    std::shared_ptr<qx::live::IWatcherFactory> factory;
    std::mutex mutex;
    std::shared_ptr<LiveSyncStarter> starter;
    std::atomic<int> restarts{0};
};

std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// The lines of `diff -r` of the two trees that are not "Only in <mirror>".
Texts differences(const std::string& home, const std::string& mirror)
{
    Texts out;
    std::string text = run("diff -r '" + home + "' '" + mirror + "' 2>&1");
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.compare(0, 8 + mirror.size(), "Only in " + mirror) != 0)
            out.push_back(line);
        start = end + 1;
    }
    return out;
}

} // namespace

TEST(LiveSession, AScriptedSessionBacksUpEveryChangeOnce)
{
    auto watchers = std::make_shared<QuickWatcherFactory>();
    Live live(watchers);
    const std::string home = live.profile.home;
    const std::string mirror = live.profile.files + home;
    auto at = [&](const std::string& name) { return home + "/" + name; };
    writeFile(at("a.txt"), "a");
    writeFile(at("doc.txt"), "doc");
    writeFile(at("r1.txt"), "r1");
    writeFile(at("doomed.txt"), "doomed");
    writeFile(at("out.txt"), "out");
    writeFile(at("early.txt"), "early");
    fs::create_directories(at("sub"));
    writeFile(at("sub/m.txt"), "m");
    fs::create_directories(live.profile.root + "/outside");
    for (const char* name : {"a.txt", "doc.txt", "r1.txt", "doomed.txt", "out.txt", "early.txt", "sub/m.txt"})
        backdate(at(name));

    // The first run waits until the watches are set, and early.txt changes
    // right after the run copied it.
    auto gate = std::make_shared<qx::test::Gate>();
    live.runner.queue->push(qx::test::action([&] { waitUntil([&] { return watchers->walks() > 0; }); }));
    live.runner.recorder->onEvent = [&](const std::string& text) {
        if (text == "BACKEDUP /home/early.txt")
            writeFile(at("early.txt"), "early, changed during the first run");
    };
    live.start();
    ASSERT_TRUE(live.runner.recorder->waitForEnd());
    ASSERT_TRUE(waitUntil([&] { return live.liveRunning(); }));
    auto converged = [&] {
        return waitUntil([&] { return differences(home, mirror).empty(); }, std::chrono::seconds(90));
    };
    EXPECT_TRUE(converged()) << differences(home, mirror).front();

    // An edit; a save through a temporary file; a rename.
    writeFile(at("a.txt"), "a, edited");
    writeFile(at(".doc.txt.tmp"), "doc, saved");
    fs::rename(at(".doc.txt.tmp"), at("doc.txt"));
    fs::rename(at("r1.txt"), at("r2.txt"));
    EXPECT_TRUE(converged());
    // mkdir -p with files; a removal.
    fs::create_directories(at("deep/er/est"));
    writeFile(at("deep/one.txt"), "1");
    writeFile(at("deep/er/est/two.txt"), "2");
    fs::remove(at("doomed.txt"));
    EXPECT_TRUE(converged());
    // Moves inside the targets and out of them.
    fs::rename(at("sub/m.txt"), at("deep/er/m.txt"));
    fs::rename(at("out.txt"), live.profile.root + "/outside/out.txt");
    EXPECT_TRUE(converged());
    // Let the last folder events run out before counting: stopping ends the
    // worker, and a marker behind its actions waits for them.
    live.stop();
    ASSERT_TRUE(drain(*live.runner.queue));
    live.runner.recorder->onEvent = nullptr; // it refers to this test's locals

    const Texts diff = differences(home, mirror);
    EXPECT_TRUE(diff.empty()) << diff.front();
    // Removed and moved-away files stay in the mirror.
    for (const char* kept : {"doomed.txt", "r1.txt", "sub/m.txt", "out.txt"})
        EXPECT_TRUE(exists(mirror + "/" + kept)) << kept;
    EXPECT_EQ("early, changed during the first run", readFile(mirror + "/early.txt"));

    const Texts texts = live.runner.recorder->texts();
    std::map<std::string, int> copies;
    for (const std::string& t : texts)
        if ((t.compare(0, 9, "BACKEDUP ") == 0 || t.compare(0, 8, "UPDATED ") == 0) &&
            t.compare(t.size() - 4, 4, ".txt") == 0) // folders are updated as their times change
            ++copies[t.substr(t.find(' ') + 1)];
    const std::map<std::string, int> expected = {
        {"/home/a.txt", 2},         {"/home/doc.txt", 2},      {"/home/r1.txt", 1},
        {"/home/doomed.txt", 1},    {"/home/out.txt", 1},      {"/home/early.txt", 2},
        {"/home/sub/m.txt", 1},     {"/home/r2.txt", 1},       {"/home/deep/one.txt", 1},
        {"/home/deep/er/est/two.txt", 1}, {"/home/deep/er/m.txt", 1}};
    EXPECT_EQ(expected, copies);
    for (const std::string& t : texts)
        EXPECT_NE(0u, t.find("ERROR")) << t;
    EXPECT_TRUE(live.runner.recorder->only("exception").empty());
}

TEST(LiveStart, AStoppedFirstRunStartsNoLiveMode)
{
    Live live(std::make_shared<HandWatcherFactory>());
    writeFile(live.profile.home + "/a.txt", "a");
    auto gate = std::make_shared<qx::test::Gate>();
    live.runner.queue->push(qx::test::action([gate] { gate->wait(); }));
    live.start();
    live.current()->getEngine()->stop();
    gate->open();
    ASSERT_TRUE(live.runner.recorder->waitForEnd());
    EXPECT_EQ((Texts{"sync_end INTERRUPTED"}), live.runner.recorder->only("sync_end"));
    ASSERT_TRUE(drain(*live.runner.queue));
    EXPECT_FALSE(live.liveRunning());
}

TEST(LiveStart, ASecondSyncEndStartsNoSecondWorker)
{
    Live live(std::make_shared<HandWatcherFactory>());
    const int before = threadCount();
    live.start();
    ASSERT_TRUE(live.runner.recorder->waitForEnd());
    ASSERT_TRUE(waitUntil([&] { return live.liveRunning(); }));
    // The first run's action may still be ending its own threads after its
    // sync_end: count once it is off the queue.
    ASSERT_TRUE(drain(*live.runner.queue));
    const auto first = live.liveThread();
    const int live1 = threadCount();
    live.current()->getObserver()->notify(nullptr); // the event is not looked at
    EXPECT_EQ(first, live.liveThread());
    // No second worker: the count does not stay above the first's.
    EXPECT_TRUE(waitUntil([&] { return threadCount() <= live1; })) << threadCount() << " threads, " << live1;
    live.stop();
    EXPECT_TRUE(threadsBackTo(before)) << threadCount() << " threads, " << before << " before";
}

TEST(LiveStart, StopRightAfterStartAndStopWhileWaitingLeaveNoThread)
{
    Live live(std::make_shared<QuickWatcherFactory>());
    const int before = threadCount();
    live.start();
    live.stop();
    ASSERT_TRUE(live.runner.recorder->waitForEnd());
    ASSERT_TRUE(drain(*live.runner.queue));
    EXPECT_TRUE(threadsBackTo(before)) << threadCount() << " threads, " << before << " before";

    live.runner.recorder->clear();
    live.start();
    ASSERT_TRUE(live.runner.recorder->waitForEnd());
    ASSERT_TRUE(waitUntil([&] { return live.liveRunning(); }));
    EXPECT_LT(before, threadCount());
    live.stop(); // the worker waits for an event
    EXPECT_TRUE(threadsBackTo(before)) << threadCount() << " threads, " << before << " before";
    // Stop before start does nothing.
    live.make()->stop();
}

TEST(LiveStart, AMissingParentRestartsFromACompleteRun)
{
    auto hands = std::make_shared<HandWatcherFactory>();
    Live live(hands);
    writeFile(live.profile.home + "/a.txt", "a");
    live.start();
    ASSERT_TRUE(live.runner.recorder->waitForEnd());
    ASSERT_TRUE(waitUntil([&] { return live.liveRunning(); }));
    const auto firstStarter = live.current();
    ASSERT_EQ(1u, hands->made());
    // Two item events whose parents are nowhere: the first one restarts, the
    // worker handles nothing more.
    hands->last()->report(std::make_shared<DiskEventRemove>(live.profile.home + "/nowhere/x.txt"));
    hands->last()->report(std::make_shared<DiskEventRemove>(live.profile.home + "/nowhere2/y.txt"));
    ASSERT_TRUE(live.runner.recorder->waitForEnd(2));
    ASSERT_TRUE(waitUntil([&] { return live.liveRunning() && live.current() != firstStarter; }));
    EXPECT_EQ(1, live.restarts.load());
    EXPECT_EQ(2u, hands->made()); // a new worker watches
    EXPECT_EQ((Texts{"sync_end COMPLETE", "sync_end COMPLETE"}), live.runner.recorder->only("sync_end"));
    EXPECT_EQ(nullptr, firstStarter->getObserver()->getLiveThread());
    live.stop();
    EXPECT_EQ(1, live.restarts.load());
}
