// The queue of pending disk events: merges, countdown order, suspensions and
// the finish event, with ticks that the test grants one by one.
#include "live/DiskEventFolder.h"
#include "live/DiskEventModify.h"
#include "live/DiskEventNew.h"
#include "live/DiskEventRemove.h"
#include "live/DiskEventRename.h"
#include "live/DiskEventsObserver.h"
#include "live/FinishEvent.h"
#include "live/LiveTestSupport.h"

#include "support/BoundedThread.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <atomic>
#include <future>
#include <sstream>
#include <string>
#include <vector>

using namespace qx::live;
using qx::test::BoundedThread;
using qx::test::ManualTicks;

namespace {

// "text@countdown" of every pending event, in order.
std::vector<std::string> pending(const DiskEventsObserver& queue)
{
    std::vector<std::string> out;
    for (const DiskEventPtr& e : queue.pendingEvents())
        out.push_back(e->toString() + "@" + std::to_string(e->getCountdown()));
    return out;
}

// Runs one step of a scenario: "F /a" (folder), "F* /a" (recursive folder),
// "M /a", "N /a", "R /a", "Rn /o /w", or "tick 5".
void step(DiskEventsObserver& queue, ManualTicks& ticks, const std::string& line)
{
    std::istringstream in(line);
    std::string kind, a, b;
    in >> kind >> a >> b;
    if (kind == "tick") {
        ASSERT_TRUE(ticks.tick(std::stoi(a)));
    } else if (kind == "F")
        queue.notify(std::make_shared<DiskEventFolder>(a, false));
    else if (kind == "F*")
        queue.notify(std::make_shared<DiskEventFolder>(a, true));
    else if (kind == "M")
        queue.notify(std::make_shared<DiskEventModify>(a));
    else if (kind == "N")
        queue.notify(std::make_shared<DiskEventNew>(a));
    else if (kind == "R")
        queue.notify(std::make_shared<DiskEventRemove>(a));
    else if (kind == "Rn")
        queue.notify(std::make_shared<DiskEventRename>(a, b));
    else
        ADD_FAILURE() << "bad step " << line;
}

// popEvent on its own thread, awaited with a bound.
DiskEventPtr popWithin(DiskEventsObserver& queue, ManualTicks* ticks = nullptr)
{
    std::promise<DiskEventPtr> got;
    std::future<DiskEventPtr> result = got.get_future();
    BoundedThread taker([&] { got.set_value(queue.popEvent()); });
    if (ticks) {
        EXPECT_TRUE(ticks->tick());
    }
    if (!taker.join(std::chrono::seconds(30))) {
        ADD_FAILURE() << "popEvent did not return";
        std::abort(); // the taker still uses this frame
    }
    return result.get();
}

} // namespace

TEST(DiskEventsObserver, PendingListAfterEachScenario)
{
    struct Row {
        const char* what;
        std::vector<std::string> steps;
        std::vector<std::string> pending;
    };
    const std::vector<Row> rows = {
        {"a second report, recursive, restarts the countdown",
         {"F /a", "tick 5", "F* /a"},
         {"DiskEventFolder: /a (recursive)@20"}},
        {"two folders in arrival order", {"F /a", "F /b"}, {"DiskEventFolder: /a@20", "DiskEventFolder: /b@20"}},
        {"the smallest countdown first, ties keep arrival order",
         {"F /b", "N /n", "F /a", "R /r", "tick 3", "M /m"},
         {"DiskEventRemove: path=\"/r\"@0", "DiskEventFolder: /b@17", "DiskEventFolder: /a@17",
          "DiskEventModify:  path=\"/m\"@20", "DiskEventNew: path=\"/n\"@37"}},
        {"new then remove leaves nothing", {"N /f", "R /f"}, {}},
        {"the cancelled pair goes, the rest stays",
         {"F /a", "N /f", "R /f"},
         {"DiskEventFolder: /a@20"}},
        {"a removed file made again elsewhere moved", {"R /x/f", "N /y/f"},
         {"DiskEventRename: old=\"/x/f\" new=\"/y/f\"@30"}},
        {"modify then rename", {"M /m", "Rn /m /n"}, {"DiskEventRename: old=\"/m\" new=\"/n\"@30"}},
        {"rename onward", {"Rn /o /w", "Rn /w /z"}, {"DiskEventRename: old=\"/o\" new=\"/z\"@30"}},
        {"rename then remove of the new path", {"Rn /o /w", "R /w"}, {"DiskEventRemove: path=\"/o\"@1"}},
        // The remove stays due while the rename ages past it; a later change
        // of the path remakes the remove behind the rename, which then takes
        // the new file: remove and new of one path wait side by side, and the
        // front turns them into one modify.
        {"remove and new of one path become a modify at the front",
         {"R /p", "Rn /o /p", "tick 30", "M /p", "N /p"},
         {"DiskEventModify:  path=\"/p\"@20"}},
        {"countdowns stop at zero", {"R /r", "tick 3"}, {"DiskEventRemove: path=\"/r\"@0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ManualTicks ticks;
        DiskEventsObserver queue(ticks.source());
        for (const std::string& s : row.steps)
            step(queue, ticks, s);
        EXPECT_EQ(pending(queue), row.pending);
    }
}

TEST(DiskEventsObserver, TakesDueEventsInOrder)
{
    ManualTicks ticks;
    DiskEventsObserver queue(ticks.source());
    queue.notify(std::make_shared<DiskEventFolder>("/a", false));
    queue.notify(std::make_shared<DiskEventFolder>("/b", false));
    queue.notify(std::make_shared<DiskEventRemove>("/r"));
    EXPECT_FALSE(queue.canBePopped());

    EXPECT_EQ(popWithin(queue, &ticks)->toString(), "DiskEventRemove: path=\"/r\"");
    ASSERT_TRUE(ticks.tick(18));
    EXPECT_FALSE(queue.canBePopped()); // 1 tick left for the folders
    EXPECT_EQ(popWithin(queue, &ticks)->toString(), "DiskEventFolder: /a");
    EXPECT_TRUE(queue.canBePopped()); // /b came due at the same tick: no wait
    EXPECT_EQ(popWithin(queue)->toString(), "DiskEventFolder: /b");
    EXPECT_TRUE(queue.pendingEvents().empty());
}

TEST(DiskEventsObserver, SuspensionMutesOneEventOfItsKind)
{
    qxtest::TempDir dir;
    const std::string p = dir / "p";
    boost::filesystem::create_directories(p);

    ManualTicks ticks;
    DiskEventsObserver queue(ticks.source());
    // A modify suspension does not mute a folder event of the same path.
    queue.suspend(p, DiskEventsObserver::MODIFY);
    queue.notify(std::make_shared<DiskEventFolder>(p, false));
    EXPECT_EQ(pending(queue), std::vector<std::string>{"DiskEventFolder: " + p + "@20"});

    // A folder suspension drops it when it is the front during notify, and
    // is used up by it; the same object under another text matches.
    queue.suspend(dir / "p/../p", DiskEventsObserver::FOLDER);
    queue.notify(std::make_shared<DiskEventFolder>(p, false));
    EXPECT_TRUE(pending(queue).empty());
    queue.notify(std::make_shared<DiskEventFolder>(p, false));
    EXPECT_EQ(pending(queue), std::vector<std::string>{"DiskEventFolder: " + p + "@20"});

    // Behind another event, it is dropped when it reaches the front in popEvent.
    queue.notify(std::make_shared<DiskEventRemove>(dir / "gone"));
    queue.suspend(p, DiskEventsObserver::FOLDER);
    EXPECT_EQ(pending(queue).size(), 2u);
    EXPECT_EQ(popWithin(queue, &ticks)->toString(), "DiskEventRemove: path=\"" + (dir / "gone") + "\"");
    ASSERT_TRUE(ticks.tick(18));
    EXPECT_EQ(popWithin(queue, &ticks), DiskEventPtr()); // nothing left to take
    EXPECT_TRUE(pending(queue).empty());

    // The modify suspension is still there until resumed.
    queue.resume(p, DiskEventsObserver::MODIFY);
    queue.notify(std::make_shared<DiskEventModify>(p));
    EXPECT_EQ(pending(queue).size(), 1u);
}

TEST(DiskEventsObserver, PathsThatDoNotExistMatchByExactText)
{
    qxtest::TempDir dir;
    struct Row {
        std::string suspended, event;
        bool muted;
    };
    const std::vector<Row> rows = {
        {dir / "none/Report", dir / "none/Report", true},
        {dir / "none/Report", dir / "none/report", false}, // case-sensitive disks
        {dir.path(), dir / "none", false},                  // only one exists
    };
    for (const Row& row : rows) {
        ManualTicks ticks;
        DiskEventsObserver queue(ticks.source());
        queue.suspend(row.suspended, DiskEventsObserver::NEW);
        queue.notify(std::make_shared<DiskEventNew>(row.event));
        EXPECT_EQ(queue.pendingEvents().empty(), row.muted) << row.suspended << " / " << row.event;
    }
}

TEST(DiskEventsObserver, RenameSuspensionMatchesTheNewPath)
{
    ManualTicks ticks;
    DiskEventsObserver queue(ticks.source());
    queue.suspend("/nowhere/old", DiskEventsObserver::RENAME);
    queue.notify(std::make_shared<DiskEventRename>("/nowhere/old", "/nowhere/new"));
    EXPECT_EQ(queue.pendingEvents().size(), 1u);
    queue.suspend("/nowhere/new", DiskEventsObserver::RENAME);
    // A later event sorts behind the rename and normalises the front again.
    queue.notify(std::make_shared<DiskEventNew>("/nowhere/x"));
    EXPECT_EQ(pending(queue), std::vector<std::string>{"DiskEventNew: path=\"/nowhere/x\"@40"});
}

TEST(DiskEventsObserver, FinishComesAfterTheEventsAlreadyDue)
{
    ManualTicks ticks;
    DiskEventsObserver queue(ticks.source());
    queue.notify(std::make_shared<DiskEventFolder>("/a", false));
    queue.notify(std::make_shared<DiskEventRemove>("/r"));
    ASSERT_TRUE(ticks.tick());
    queue.finish();
    EXPECT_EQ(popWithin(queue)->toString(), "DiskEventRemove: path=\"/r\""); // due before the finish
    EXPECT_EQ(popWithin(queue)->toString(), "FinishEvent");
    EXPECT_EQ(pending(queue), std::vector<std::string>{"DiskEventFolder: /a@19"});
}

TEST(DiskEventsObserver, RealTicksEndWithTheObserver)
{
    // The default clock: 250 ms sleeps, ended by the destructor's interruption.
    std::promise<DiskEventPtr> got;
    {
        DiskEventsObserver queue;
        queue.notify(std::make_shared<DiskEventRemove>("/r"));
        BoundedThread taker([&] { got.set_value(queue.popEvent()); });
        ASSERT_TRUE(taker.join());
    }
    EXPECT_EQ(got.get_future().get()->toString(), "DiskEventRemove: path=\"/r\"");
}

TEST(DiskEventTimer, CallsBackOncePerTickUntilStopped)
{
    ManualTicks ticks;
    std::atomic<int> calls{0};
    DiskEventTimer timer([&] { ++calls; }, ticks.source());
    timer.run();
    timer.run(); // one thread only
    ASSERT_TRUE(ticks.tick(3));
    EXPECT_EQ(calls.load(), 3);
    BoundedThread stopper([&] {
        timer.stop();
        timer.join();
    });
    ASSERT_TRUE(stopper.join());
    EXPECT_EQ(calls.load(), 3);
    timer.join(); // nothing left to join
}
