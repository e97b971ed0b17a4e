// ctest-label: integration
#include "platform/VolumesEnv.h"
#include "system/detail/VolumesChangesNotifier.h"
#include "tools/DriveList.h"

#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace qx;
using system::detail::VolumesChangesNotifier;

namespace {

// Gathers callback names on the notifier's thread for the test thread to read. One condition
// variable serves both directions: add() wakes waitFor(), and release() or a second call wakes an
// add() that is being held.
class Calls {
public:
    void add(const std::string& name)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        calls_.push_back(name);
        changed_.notify_all();
        // Only the first call can block here: with holdFirst_ set it stays until release() or
        // until a second name arrives. Later calls find calls_.size() above 1 and return at once.
        // The wait gives up the mutex, so waitFor() and get() still work while a call is held.
        changed_.wait(lock, [&] { return !holdFirst_ || calls_.size() > 1 || released_; });
    }
    // Written without the mutex, so it has to be called before the notifier starts to run
    // callbacks.
    void holdFirst() { holdFirst_ = true; }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    bool waitFor(std::size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return calls_.size() >= n; });
    }
    std::vector<std::string> get()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> calls_;
    bool holdFirst_ = false;
    bool released_ = false;
};

bool listed(const std::wstring& path, tools::LogicalDrive* out = nullptr)
{
    // The list is a snapshot, so it is read afresh on each call; otherwise a mount made a moment
    // ago would be missing. When no path matches exactly, out is left untouched.
    tools::DriveList::refreshLogicalDrives();
    for (const tools::LogicalDrive& d : tools::DriveList::getDriveNodes()) {
        if (d.path == path) {
            if (out)
                *out = d;
            return true;
        }
    }
    return false;
}

bool mountTmpfs(const std::string& where, const char* name)
{
    ::mkdir(where.c_str(), 0755);
    // The mkdir result is ignored because an existing folder is fine. If the folder could not be
    // made, mount fails too and the answer is false.
    return ::mount(name, where.c_str(), "tmpfs", 0, "size=1m") == 0;
}

} // namespace

TEST(MountNamespace, VolumesUnderAMediaRootAreReportedAndListed)
{
    // Everything below happens in a mount namespace of this process alone.
    if (::unshare(CLONE_NEWNS) != 0)
        GTEST_SKIP() << "no private mount namespace: unshare: " << std::strerror(errno);
    // A new namespace can still share mount events with the old one. Making every mount below the
    // root private keeps the mounts of this test from spreading back.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "cannot make mounts private: " << std::strerror(errno);
    struct stat st;
    if (::stat("/media", &st) != 0 || !S_ISDIR(st.st_mode))
        GTEST_SKIP() << "no /media folder to mount over";
    // A clean media root of our own: nothing we create reaches the real disk.
    ASSERT_EQ(::mount("qxmedia", "/media", "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
    platform::VolumesEnv::set(nullptr);

    // Declared outside the block so that it outlives the notifier, whose callbacks refer to it.
    Calls calls;
    calls.holdFirst();
    {
        VolumesChangesNotifier notifier;
        notifier.add(system::LogicalVolumeAdded, [&] { calls.add("added"); });
        notifier.add(system::LogicalVolumeRemoved, [&] { calls.add("removed"); });
        notifier.run();

        ASSERT_TRUE(mountTmpfs("/media/QXKEY", "qxkey"));
        ASSERT_TRUE(calls.waitFor(1));
        tools::LogicalDrive key;
        ASSERT_TRUE(listed(L"/media/QXKEY", &key));
        EXPECT_EQ(key.name, L"QXKEY");
        EXPECT_EQ(key.fileSystem, L"TMPFS");
        EXPECT_FALSE(key.isSystemDisk);
        EXPECT_TRUE(key.isWritableDrive());
        EXPECT_FALSE(listed(L"/media")); // the media root itself is no drive

        // A burst while the first call still runs: one more call for all of it.
        for (const char* p : {"/media/QXB", "/media/QXC", "/media/QXD"})
            ASSERT_TRUE(mountTmpfs(p, "qxburst"));
        // All four mounts, QXKEY and the burst of three, must be heard before the first call is
        // released. A report arriving later could earn a call of its own and put a third "added"
        // in the list. The loop gives up after 3000 waits of 10 ms, about 30 seconds.
        for (int i = 0; i < 3000 && notifier.reportsHeard() < 4; ++i)
            boost::this_thread::sleep(boost::posix_time::milliseconds(10));
        ASSERT_GE(notifier.reportsHeard(), 4u);
        calls.release();
        ASSERT_TRUE(calls.waitFor(2));

        ASSERT_EQ(::umount("/media/QXB"), 0);
        ASSERT_TRUE(calls.waitFor(3));
        EXPECT_EQ(calls.get(), (std::vector<std::string>{"added", "added", "removed"}));
        EXPECT_FALSE(listed(L"/media/QXB"));
        EXPECT_TRUE(listed(L"/media/QXC"));

        // A read-only mount is not writable, whoever asks.
        ASSERT_EQ(::mount("qxro", "/media/QXD", "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
        tools::LogicalDrive ro;
        ASSERT_TRUE(listed(L"/media/QXD", &ro));
        EXPECT_FALSE(ro.isWritableDrive());
        notifier.stop();
    }
    // The inner mounts go before /media, which holds them. A lazy detach works even on a busy
    // mount, and the final refresh drops these drives from the shared list.
    for (const char* p : {"/media/QXKEY", "/media/QXC", "/media/QXD", "/media"})
        ::umount2(p, MNT_DETACH);
    tools::DriveList::refreshLogicalDrives();
}
