/*
 * Checks how reports of volumes coming and going turn into callback calls, and how a notifier ends
 * while calls are pending or running. The test thread pushes reports into FakeVolumes; the
 * notifier takes them in, folds those waiting together and calls back on its delivery thread.
 * Recorder notes these calls and can hold one, so that later reports pile up in a known way.
 * Progress is followed through reportsHeard() and the number of calls, because neither thread may
 * assume how fast the other is.
 */
#include "FakeVolumes.h"
#include "support/Sandbox.h"

#include "platform/VolumesEnv.h"
#include "system/SystemEventsListener.h"
#include "system/detail/VolumesChangesNotifier.h"

#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <atomic>
#include <string>
#include <vector>

using namespace qx;
using platform::VolumeChange;
using system::detail::VolumesChangesNotifier;
using qx::test::FakeVolumes;

namespace {

// Records calls; a call may be held at a gate until the test opens it.
class Recorder {
public:
    std::function<void()> callback(const std::string& name)
    {
        // The function keeps a pointer to this recorder, so the recorder must outlive each
        // notifier it is registered with.
        return [this, name] {
            std::unique_lock<std::mutex> lock(mutex_);
            calls_.push_back(name);
            changed_.notify_all();
            // The name is recorded before the wait, so waitForCalls() sees a call that is still
            // held. Waiting gives up the mutex, which lets the test thread read the calls and open
            // the gate.
            changed_.wait(lock, [&] { return !held_.count(name) || released_; });
        };
    }
    void hold(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_.insert(name);
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Never set back, so after the first release a later hold() has no effect.
        released_ = true;
        changed_.notify_all();
    }
    bool waitForCalls(std::size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Returns false after 30 seconds, so a lost call fails the test instead of hanging it.
        // More calls than asked for also satisfy it; tests compare the full list to catch extras.
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return calls_.size() >= n; });
    }
    std::vector<std::string> calls()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> calls_;
    std::set<std::string> held_;
    bool released_ = false;
};

bool waitForReports(const VolumesChangesNotifier& n, std::size_t count)
{
    // Polls because the counter wakes nobody: at most 3000 waits of 10 ms. The count is compared
    // once more afterwards, as a report may arrive during the last wait.
    for (int i = 0; i < 3000 && n.reportsHeard() < count; ++i)
        boost::this_thread::sleep(boost::posix_time::milliseconds(10));
    return n.reportsHeard() >= count;
}

// Notifiers are locals of the test bodies, so they are gone before the recorder and the fake
// volumes are destroyed.
class NotifierTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeVolumes> fake = std::make_shared<FakeVolumes>();
    platform::VolumesEnv::Scoped scoped{fake};
    Recorder rec;
};

} // namespace

TEST_F(NotifierTest, BurstFoldsIntoOneCallAndAppearThenVanishGivesBoth)
{
    VolumesChangesNotifier n;
    n.add(system::LogicalVolumeAdded, rec.callback("added"));
    n.add(system::LogicalVolumeRemoved, rec.callback("removed"));
    n.run();
    ASSERT_TRUE(fake->waitForWatchRunning());

    // The first call is held, so what follows is certainly pending together.
    rec.hold("added");
    fake->push(VolumeChange::Added, "/media/A");
    ASSERT_TRUE(rec.waitForCalls(1));
    for (const char* p : {"/media/B", "/media/C", "/media/D"})
        fake->push(VolumeChange::Added, p);
    fake->push(VolumeChange::Added, "/media/E");
    fake->push(VolumeChange::Removed, "/media/E");
    // Six reports are A, B, C, D and E appearing and E vanishing. Only when all are heard may the
    // gate open, or the burst could be split over several calls.
    ASSERT_TRUE(waitForReports(n, 6));
    rec.release();
    // The three calls are the held one for A, one "added" for B to E together, and one "removed"
    // for E. That E came and went does not cancel either call.
    ASSERT_TRUE(rec.waitForCalls(3));
    fake->push(VolumeChange::Removed, "/media/B");
    ASSERT_TRUE(rec.waitForCalls(4));
    EXPECT_EQ(rec.calls(), (std::vector<std::string>{"added", "added", "removed", "removed"}));
}

TEST_F(NotifierTest, ReportsWithoutCallbackAreIgnoredAndFirstCallbackStays)
{
    VolumesChangesNotifier n;
    n.add(system::LogicalVolumeRemoved, rec.callback("removed"));
    n.add(system::LogicalVolumeRemoved, rec.callback("second"));          // the first one stays
    n.add(L"--force-backup", rec.callback("force"));                       // never called by this notifier
    n.add(L"MessageId_0x", rec.callback("other"));
    EXPECT_EQ(VolumesChangesNotifier::getStringMessage(system::LogicalVolumeAdded), L"MessageId_0");
    EXPECT_EQ(VolumesChangesNotifier::getStringMessage(system::LogicalVolumeRemoved), L"MessageId_1");
    n.run();
    n.run(); // already running
    fake->push(VolumeChange::Removed, "/media/A");
    fake->push(VolumeChange::Added, "/media/B"); // no callback: must not cancel the pending removal
    ASSERT_TRUE(waitForReports(n, 2));
    // The removal has to be delivered before its callback is taken away in the next step, or the
    // first expected call might never come.
    ASSERT_TRUE(rec.waitForCalls(1));
    n.remove(system::LogicalVolumeRemoved);
    n.add(system::LogicalVolumeAdded, rec.callback("added"));
    // Nobody listens for removals now, so this report gives no call and the second entry in the
    // list is "added".
    fake->push(VolumeChange::Removed, "/media/A");
    fake->push(VolumeChange::Added, "/media/C");
    ASSERT_TRUE(rec.waitForCalls(2));
    n.stop();
    EXPECT_EQ(rec.calls(), (std::vector<std::string>{"removed", "added"}));
}

TEST_F(NotifierTest, DestroyingDropsPendingCallButWaitsForRunningOne)
{
    std::atomic<bool> finished(false);
    {
        // The argument is a delay in milliseconds, here one hour. The report is heard but still
        // pending when the block ends; a delivery on destruction would show as "added" in the
        // final list.
        VolumesChangesNotifier n(3600 * 1000); // nothing becomes due during the test
        n.add(system::LogicalVolumeAdded, rec.callback("added"));
        n.run();
        fake->push(VolumeChange::Added, "/media/A");
        ASSERT_TRUE(waitForReports(n, 1));
    }
    {
        VolumesChangesNotifier n;
        n.add(system::LogicalVolumeAdded, [&] {
            // An interruption point: a callback must still run to its end.
            boost::this_thread::sleep(boost::posix_time::milliseconds(200));
            finished = true;
        });
        n.add(system::LogicalVolumeRemoved, rec.callback("removed"));
        n.run();
        fake->push(VolumeChange::Added, "/media/B");
        ASSERT_TRUE(waitForReports(n, 1));
        fake->push(VolumeChange::Removed, "/media/B");
        // Calls are delivered one after another, so once "removed" is recorded the slower callback
        // before it must have returned. That makes the check of finished certain and not a matter
        // of timing.
        ASSERT_TRUE(rec.waitForCalls(1));
        EXPECT_TRUE(finished);
    }
    EXPECT_EQ(rec.calls(), (std::vector<std::string>{"removed"}));
}

// Both registration methods are called from inside a running callback, which works only if the
// delivery thread holds no lock they need.
TEST_F(NotifierTest, CallbackMayChangeRegistrationsOfItsListener)
{
    system::SystemEventsListener listener;
    ASSERT_TRUE(fake->waitForWatchRunning());
    listener.add(system::LogicalVolumeAdded, [&] {
        // Removes the very callback that is running. Its captures are used in the lines after
        // this, so the delivery must keep the function alive until it returns.
        listener.remove(system::LogicalVolumeAdded);
        listener.add(system::LogicalVolumeRemoved, rec.callback("removed"));
        // Recorded last, so the test thread goes on only when both registrations have changed. The
        // report for B appearing then finds no callback.
        rec.callback("added")();
    });
    fake->push(VolumeChange::Added, "/media/A");
    ASSERT_TRUE(rec.waitForCalls(1));
    fake->push(VolumeChange::Added, "/media/B");
    fake->push(VolumeChange::Removed, "/media/B");
    ASSERT_TRUE(rec.waitForCalls(2));
    EXPECT_EQ(rec.calls(), (std::vector<std::string>{"added", "removed"}));
}

// A callback that destroys its own listener (or stops and destroys its
// notifier) must not take the process down: it runs to its end, and its
// delivery thread then ends by itself. Run in a child, which must come back
// with its answer rather than abort.
TEST(NotifierTeardown, ListenerDestroyedFromItsOwnCallback)
{
    // The child answers with a text: the steps reached, or the reason it gave up, so a failed
    // comparison shows how far it came.
    QX_RUN_IN_CHILD(child, 0, []() -> std::string {
        auto fake = std::make_shared<FakeVolumes>();
        platform::VolumesEnv::Scoped scoped(fake);
        std::mutex mutex;
        std::condition_variable changed;
        std::string steps;
        // Steps are written on the delivery threads and read on the child's main thread, hence the
        // mutex around each access.
        auto note = [&](const std::string& step) {
            std::lock_guard<std::mutex> lock(mutex);
            steps += step + ";";
            changed.notify_all();
        };
        auto waitFor = [&](const std::string& text) {
            std::unique_lock<std::mutex> lock(mutex);
            return changed.wait_for(lock, std::chrono::seconds(30),
                                    [&] { return steps.find(text) != std::string::npos; });
        };

        auto* listener = new system::SystemEventsListener;
        if (!fake->waitForWatchRunning())
            return "the watch did not start";
        listener->add(system::LogicalVolumeAdded, [&] {
            delete listener;
            // Still running, and an interruption point is no way out.
            boost::this_thread::sleep(boost::posix_time::milliseconds(50));
            // Noted after the sleep, so this text proves that the callback went past the
            // interruption point with its listener already gone.
            note("listener deleted");
        });
        fake->push(VolumeChange::Added, "/media/A");
        if (!waitFor("listener deleted"))
            return "no callback: " + steps;

        auto notifier = std::make_shared<VolumesChangesNotifier>();
        notifier->run();
        // Lets the callback borrow ownership while it runs. With self held, notifier.reset() does
        // not yet destroy the object, and self.reset() decides the exact moment.
        std::weak_ptr<VolumesChangesNotifier> weak = notifier;
        notifier->add(system::LogicalVolumeRemoved, [&] {
            std::shared_ptr<VolumesChangesNotifier> self = weak.lock();
            self->stop();
            notifier.reset();
            self.reset(); // the last owner: destroyed here, on its delivery thread
            note("notifier stopped and destroyed");
        });
        fake->push(VolumeChange::Removed, "/media/A");
        if (!waitFor("notifier stopped and destroyed"))
            return "no second callback: " + steps;
        // Both delivery threads are on their way out; give them a moment to
        // end before the child leaves.
        for (int i = 0; i < 100 && fake->runningWatches() > 0; ++i)
            boost::this_thread::sleep(boost::posix_time::milliseconds(10));
        // A count of zero shows that both watches ended; the loop above allows them about one
        // second.
        return steps + "watches " + std::to_string(fake->runningWatches());
    });
    EXPECT_EQ(child.text, "listener deleted;notifier stopped and destroyed;watches 0");
}
