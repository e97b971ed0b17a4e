// The unplug watcher over real tmpfs volumes in a private mount namespace.
#include "app/UnplugThread.h"
#include "events/BasicEvent.h"
#include "events/EventQueue.h"
#include "app/EventWaiter.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

using qx::app::UnplugThread;
using qxtest::TempDir;
using qxtest::W;

namespace {

std::string typesHeld(qx::events::EventQueue& queue)
{
    std::string seen;
    for (const auto& e : queue.pop(100))
        seen += e->getType() + " ";
    return seen;
}

} // namespace

TEST(UnplugThread, AGoneDataPathIsReportedOnceAtTheFront)
{
    struct Case {
        const char* what;
        const char* mountAt;  // below the temporary folder, or absolute
        const char* dataPath; // below the mount
    };
    // A data folder below the volume vanishes with it; a device folder that
    // stays behind empty no longer lies on a mounted volume; a mount point
    // anywhere else that stays behind lies on another volume than before.
    const Case cases[] = {{"sub-folder", "vol", "/data"},
                          {"device folder", "/media/u/KEY", ""},
                          {"mount point outside the media roots", "vol", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        QX_RUN_IN_CHILD(result, qxtest::kPrivateMounts, [&]() -> std::string {
            std::string mount = c.mountAt;
            if (mount[0] != '/') {
                mount = dir / mount;
            } else {
                qxtest::mountTmpfs("/media", "size=1m");
                ::mkdir("/media/u", 0755);
            }
            ::mkdir(mount.c_str(), 0755);
            qxtest::mountTmpfs(mount, "size=1m");
            const std::string data = mount + c.dataPath;
            ::mkdir(data.c_str(), 0755);
            auto queue = std::make_shared<qx::events::EventQueue>();
            const auto waiter = qxtest::EventWaiter::on(*queue);
            // The owner hears it too (it stops its runs).
            UnplugThread watcher(W(data), queue,
                                 [&] { queue->push(std::make_shared<qx::events::BasicEvent>("runs_stopped")); });
            watcher.run();
            std::this_thread::sleep_for(std::chrono::milliseconds(1200));
            if (!queue->pop(100).empty())
                return "an event while plugged";
            queue->push(std::make_shared<qx::events::BasicEvent>("sync_progress"));
            if (::umount2(mount.c_str(), MNT_DETACH) != 0)
                return "umount failed";
            if (!waiter->waitFor("unplugged_device"))
                return "no event: " + typesHeld(*queue);
            // Reports once: the thread has ended and nothing more comes.
            watcher.join();
            return typesHeld(*queue);
        });
        EXPECT_EQ("unplugged_device sync_progress runs_stopped ", result.text);
    }
}

TEST(UnplugThread, InterruptionEndsTheWatchWithoutAnEvent)
{
    TempDir dir;
    auto queue = std::make_shared<qx::events::EventQueue>();
    {
        UnplugThread watcher(dir.wpath(), queue);
        watcher.run();
        watcher.run(); // a second run keeps the one thread
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The destructor interrupts and joins.
    }
    EXPECT_TRUE(queue->pop(100).empty());
}
