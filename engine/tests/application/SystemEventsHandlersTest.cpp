// unity-build: off
// The volume handlers: the desktop handler's comparison of drive lists and
// the button-mode handler's scan for backup installations, with volumes
// injected through VolumesEnv and notifications fired by hand; then the
// same with real tmpfs volumes in a private mount namespace.

#include "application/SystemEventsHandler.h"
#include "application/SystemEventsHandlerBM.h"
#include "application/HandlerTestSupport.h"
#include "events/EventQueue.h"
#include "events/IObserver.h"
#include "platform/VolumesEnv.h"
#include "support/ScopedMetaTag.h"
#include "support/Sandbox.h"
#include "tools/DriveList.h"
#include "volumes/FakeVolumes.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace qx;
using application::SystemEventsHandler;
using application::SystemEventsHandlerBM;
using qx::test::FakeVolumes;
using qx::test::ManualListener;
using qx::test::ScopedMetaTag;
using qx::test::drainEvents;
using qx::test::volume;
using Texts = std::vector<std::string>;
namespace fs = boost::filesystem;

namespace {

// Runs the two volume handlers through the same cycle: set a volume list, build a handler, change
// the list, deliver a notification or call scanDevice(), and compare the resulting events as short
// texts. What is reported is the difference from a remembered state, so the order of these steps
// matters. With the manual listener the delivery happens on the test's own thread, and the queue
// can be read as soon as the call returns. The tests with real mounts and the real listener wait
// for events through an observer instead.
class Handlers : public ::testing::Test {
  protected:
    // The fake volumes are already injected at this point, so a drive list left by an earlier test
    // is dropped.
    void SetUp() override { tools::DriveList::refreshLogicalDrives(); }
    void TearDown() override { tools::DriveList::refreshLogicalDrives(); }

    // Replaces the whole fake list but neither refreshes the drive list nor tells the handler. The
    // change shows only after a refresh, a notification or a scan.
    void mounted(const std::vector<std::string>& paths)
    {
        std::vector<platform::VolumeDescription> volumes;
        for (const std::string& p : paths)
            volumes.push_back(volume(p, fs::path(p).filename().string(), "SER" + fs::path(p).filename().string()));
        fake->setVolumes(volumes);
    }

    // A device root (a real folder, so the installation test can look into
    // it), with the backup application on it when asked.
    std::string device(const std::string& name, bool installed)
    {
        const std::string root = dir / name;
        fs::create_directories(root);
        if (installed)
            fs::create_directories(root + "/MorvaneBackup.app/Contents/MacOS");
        return root;
    }

    std::shared_ptr<FakeVolumes> fake = std::make_shared<FakeVolumes>();
    platform::VolumesEnv::Scoped scoped{fake};
    ScopedMetaTag branding{L"BRANDING", L"MORVANEONLINE"};
    std::shared_ptr<events::EventQueue> queue = std::make_shared<events::EventQueue>();
    // Shared between the test and the handler: the handler registers its callbacks on it, and the
    // test fires them.
    std::shared_ptr<ManualListener> listener = std::make_shared<ManualListener>();
    qxtest::TempDir dir;
};

} // namespace

TEST_F(Handlers, DesktopHandlerReportsWhatCameAndWhatWentWhicheverNotificationAsked)
{
    struct Case {
        const char* name;
        std::vector<std::string> before, after;
        system::SystemKeyId notification;
        Texts expected;
    };
    // Each expected list names removals before arrivals, whichever notification is fired. Going
    // from {"/", "/media/A"} to {"/", "/media/B"} gives the removal of A and then the arrival of B
    // in both variants.
    const std::vector<Case> cases = {
        {"one mounted", {"/", "/media/A"}, {"/", "/media/A", "/media/B"}, system::LogicalVolumeAdded,
         {"logical_volume_added /media/B"}},
        {"one removed", {"/", "/media/A"}, {"/"}, system::LogicalVolumeRemoved, {"logical_volume_removed /media/A"}},
        {"one out and one in, told as a removal", {"/", "/media/A"}, {"/", "/media/B"}, system::LogicalVolumeRemoved,
         {"logical_volume_removed /media/A", "logical_volume_added /media/B"}},
        {"one out and one in, told as an arrival", {"/", "/media/A"}, {"/", "/media/B"}, system::LogicalVolumeAdded,
         {"logical_volume_removed /media/A", "logical_volume_added /media/B"}},
        {"two in", {"/"}, {"/", "/media/A", "/media/B"}, system::LogicalVolumeAdded,
         {"logical_volume_added /media/A", "logical_volume_added /media/B"}},
        {"nothing changed", {"/", "/media/A"}, {"/", "/media/A"}, system::LogicalVolumeRemoved, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mounted(c.before);
        // Makes the "before" volumes the state to compare with; otherwise the list of the previous
        // case would still count.
        tools::DriveList::refreshLogicalDrives();
        // Lives for one iteration. Its end takes its callbacks off the shared listener, so the
        // next case starts with its own handler only.
        auto handler = std::make_shared<SystemEventsHandler>(listener, queue);
        mounted(c.after);
        ASSERT_TRUE(listener->fire(c.notification));
        EXPECT_EQ(drainEvents(*queue), c.expected);
        // The current list is remembered: the same notification again says nothing.
        ASSERT_TRUE(listener->fire(c.notification));
        EXPECT_EQ(drainEvents(*queue), Texts{});
    }
}

TEST_F(Handlers, ADescriptionChangeAloneReportsNothing)
{
    fake->setVolumes({volume("/media/A", "OLD")});
    auto handler = std::make_shared<SystemEventsHandler>(listener, queue);
    // The path stays the same and only the description changes, so this counts neither as a
    // removal nor as an arrival, even when a removal is announced.
    fake->setVolumes({volume("/media/A", "NEW")});
    ASSERT_TRUE(listener->fire(system::LogicalVolumeRemoved));
    EXPECT_EQ(drainEvents(*queue), Texts{});
}

TEST_F(Handlers, NoNotificationReachesAStoppedOrDestroyedHandler)
{
    mounted({"/"});
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "stopped");
        auto handler = std::make_shared<SystemEventsHandler>(listener, queue);
        // One callback for added volumes and one for removed volumes.
        EXPECT_EQ(listener->registered(), 2u);
        if (destroy)
            handler.reset();
        else
            handler->stop();
        EXPECT_EQ(listener->registered(), 0u);
        // Gives a late delivery something to report: with an unchanged list, an empty queue would
        // prove nothing.
        mounted({"/", "/media/LATE"});
        // A delivery that was already under way meets a closed gate.
        listener->fireLate(system::LogicalVolumeAdded);
        // In the "destroyed" round the copied callback outlives the handler, so it has to find out
        // that the handler is gone without touching the object.
        listener->fireLate(system::LogicalVolumeRemoved);
        EXPECT_EQ(drainEvents(*queue), Texts{});
        // Back to the starting list, so that the second round meets the same change as the first.
        mounted({"/"});
    }
}

TEST_F(Handlers, ButtonModeScanReportsInstallationsFoundAndUnplugged)
{
    const std::string a = device("A", true);
    const std::string b = device("B", false);
    const std::string c = device("C", true);
    // B is mounted without the application, so it must not appear in any event.
    mounted({a, b});
    auto handler = std::make_shared<SystemEventsHandlerBM>(listener, queue);

    handler->scanDevice(false);
    EXPECT_EQ(drainEvents(*queue), Texts{"backup_installation_found " + a + "/MorvaneBackup.app"});
    handler->scanDevice(false);
    EXPECT_EQ(drainEvents(*queue), Texts{}) << "nothing new";
    handler->scanDevice(true);
    EXPECT_EQ(drainEvents(*queue), Texts{"backup_installation_found " + a + "/MorvaneBackup.app"})
        << "a reset reports every installation again";

    // A notification scans: C arrives while A goes; the unplugged event names
    // A's installation exactly as its found event did.
    mounted({b, c});
    // A's folder still exists on disk; being absent from the volume list is what counts as
    // unplugged. The found event comes before the unplugged one here, the reverse of the desktop
    // handler's order.
    ASSERT_TRUE(listener->fire(system::LogicalVolumeAdded));
    EXPECT_EQ(drainEvents(*queue), (Texts{"backup_installation_found " + c + "/MorvaneBackup.app",
                                          "backup_installation_device_unplugged " + a + "/MorvaneBackup.app"}));
}

TEST_F(Handlers, InstallationPathsCarryTheApplicationPathInBothEvents)
{
    ScopedMetaTag path{L"BACKUP_APPLICATION_PATH_MAC_MORVANEONLINE", L"Apps/Backup"};
    const std::string a = dir / "A";
    // The installation is looked for at the drive's root, then the configured path, then the
    // bundle name, here A/Apps/Backup/MorvaneBackup.app.
    fs::create_directories(a + "/Apps/Backup/MorvaneBackup.app");
    mounted({a});
    auto handler = std::make_shared<SystemEventsHandlerBM>(listener, queue);
    handler->scanDevice(false);
    mounted({});
    // Passing false keeps what the first scan found. That memory is what lets a scan of an empty
    // list name the installation that went.
    handler->scanDevice(false);
    EXPECT_EQ(drainEvents(*queue), (Texts{"backup_installation_found " + a + "/Apps/Backup/MorvaneBackup.app",
                                          "backup_installation_device_unplugged " + a +
                                              "/Apps/Backup/MorvaneBackup.app"}));
}

namespace {

// Stops the handler from inside the queue when the first installation is
// reported, as a host reacting to it on the scanning thread would.
class StopOnFirst : public events::IObserver<events::EventQueueMsg> {
  public:
    // Holds a plain pointer, so the handler has to outlive the time this observer spends on the
    // queue.
    explicit StopOnFirst(SystemEventsHandlerBM* handler) : handler_(handler) {}
    void notify(std::shared_ptr<events::EventQueueMsg>) override
    {
        if (!stopped_) {
            // Raised before stop() is called, so a notification arriving in the meantime does not
            // stop the handler a second time.
            stopped_ = true;
            // scanDevice() is still on this thread's stack here, so a stop() that waited for the
            // running scan to end would block forever.
            handler_->stop();
        }
    }

  private:
    SystemEventsHandlerBM* handler_;
    bool stopped_ = false;
};

} // namespace

TEST_F(Handlers, AStopEndsAScanAtItsNextDriveAndEveryLaterScanAtOnce)
{
    const std::string a = device("A", true);
    const std::string b = device("B", true);
    mounted({a, b});
    auto handler = std::make_shared<SystemEventsHandlerBM>(listener, queue);
    auto stopper = std::make_shared<StopOnFirst>(handler.get());
    queue->addObserver(stopper);
    // A is reported first, the observer stops the handler from within that report, and the scan
    // ends before B, although B carries an installation too.
    handler->scanDevice(false);
    queue->removeObserver(stopper);
    EXPECT_EQ(drainEvents(*queue), Texts{"backup_installation_found " + a + "/MorvaneBackup.app"});
    EXPECT_EQ(listener->registered(), 0u);

    // A is gone, but a stopped handler scans nothing and reports nothing.
    mounted({b});
    handler->scanDevice(false);
    // Even a reset, which otherwise reports known installations again, yields nothing after a
    // stop.
    handler->scanDevice(true);
    EXPECT_EQ(drainEvents(*queue), Texts{});
}

TEST_F(Handlers, ButtonModeStartsTheButtonListenerOnlyForExactlyTrue)
{
    const std::string a = device("A", true);
    mounted({a});
    // The comparison is case-sensitive: "True" leaves the button listener off, and only "true"
    // adds its event.
    for (const auto& c : std::vector<std::pair<std::wstring, bool>>{{L"True", false}, {L"true", true}}) {
        // Set before the handler is built and kept until after it is gone, so one value holds for
        // its whole life.
        ScopedMetaTag mode{L"BUTTON_MODE", c.first};
        auto handler = std::make_shared<SystemEventsHandlerBM>(listener, queue);
        handler->scanDevice(true);
        handler.reset(); // the button listener's detector is joined here
        Texts expected{"backup_installation_found " + a + "/MorvaneBackup.app"};
        if (c.second)
            expected.push_back("button_not_implemented");
        EXPECT_EQ(drainEvents(*queue), expected);
    }
}

// ---- Real volumes -----------------------------------------------------------

namespace {

// Waits (bounded) until the queue holds at least n events.
class Arrivals : public events::IObserver<events::EventQueueMsg> {
  public:
    void notify(std::shared_ptr<events::EventQueueMsg>) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counts notifications since the observer was added. Taking events out of the queue does
        // not lower the number, so waitFor(2) after waitFor(1) waits for one more event.
        ++count_;
        changed_.notify_all();
    }
    bool waitFor(int n)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition is checked before sleeping and after each wake-up, so an event that came
        // earlier is not missed. The result is false when 30 seconds pass without enough events.
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return count_ >= n; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// A private mount namespace with a tmpfs of its own on /media; "" or why not.
std::string privateMedia()
{
    // Needs privileges that an ordinary user may lack; the reason is returned as text, and the
    // caller skips the test instead of failing it.
    if (::unshare(CLONE_NEWNS) != 0)
        return std::string("unshare: ") + std::strerror(errno);
    // Has to come before the tmpfs mount. Where "/" is shared, mounts made in the new namespace
    // would otherwise spread back to the system's own.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("private mounts: ") + std::strerror(errno);
    struct stat st;
    if (::stat("/media", &st) != 0 || !S_ISDIR(st.st_mode))
        return "no /media folder";
    // Covers the machine's own /media with an empty folder, so existing media do not show up and
    // mount points can be created freely.
    if (::mount("qxmedia", "/media", "tmpfs", 0, "size=1m") != 0)
        return std::string("tmpfs on /media: ") + std::strerror(errno);
    platform::VolumesEnv::set(nullptr);
    // Follows the change of the volume source, so the list starts from the mounts of this
    // namespace.
    tools::DriveList::refreshLogicalDrives();
    return "";
}

bool mountKey(const std::string& where)
{
    ::mkdir(where.c_str(), 0755);
    // The result of mkdir() is not needed: an existing folder will do, and if there is none the
    // mount fails and the function returns false.
    return ::mount("qxkey", where.c_str(), "tmpfs", 0, "size=1m") == 0;
}

} // namespace

// ctest runs every case in a process of its own, so the namespace ends with it.
TEST(RealVolumes, DesktopHandlerHearsAMountAndAnUnmount)
{
    const std::string why = privateMedia();
    if (!why.empty())
        GTEST_SKIP() << why;
    auto queue = std::make_shared<events::EventQueue>();
    auto arrivals = std::make_shared<Arrivals>();
    queue->addObserver(arrivals);
    {
        // Built after the observer is added and before the mount, so the mount is a change for it
        // and its event is counted. It ends with the block, before the queue is read.
        SystemEventsHandler handler(std::make_shared<system::SystemEventsListener>(), queue);
        ASSERT_TRUE(mountKey("/media/QXKEY"));
        // Waiting here keeps the two changes apart. If the unmount followed at once, both could
        // fall between two comparisons and cancel each other out.
        ASSERT_TRUE(arrivals->waitFor(1));
        ASSERT_EQ(::umount("/media/QXKEY"), 0);
        ASSERT_TRUE(arrivals->waitFor(2));
    }
    EXPECT_EQ(drainEvents(*queue), (Texts{"logical_volume_added /media/QXKEY", "logical_volume_removed /media/QXKEY"}));
}

TEST(RealVolumes, OneOutAndOneInBeforeTheNotificationAreBothReported)
{
    const std::string why = privateMedia();
    if (!why.empty())
        GTEST_SKIP() << why;
    ASSERT_TRUE(mountKey("/media/OLDKEY"));
    // Makes OLDKEY part of the known state, so that its unmount counts as a removal.
    tools::DriveList::refreshLogicalDrives();
    auto queue = std::make_shared<events::EventQueue>();
    // The manual listener decides the moment of delivery: both changes are complete before the
    // single notification is fired.
    auto listener = std::make_shared<ManualListener>();
    SystemEventsHandler handler(listener, queue);
    ASSERT_EQ(::umount("/media/OLDKEY"), 0);
    ASSERT_TRUE(mountKey("/media/NEWKEY"));
    // Only a removal is announced, yet the arrival of NEWKEY has to be reported as well.
    ASSERT_TRUE(listener->fire(system::LogicalVolumeRemoved));
    EXPECT_EQ(drainEvents(*queue), (Texts{"logical_volume_removed /media/OLDKEY", "logical_volume_added /media/NEWKEY"}));
}

TEST(RealVolumes, ButtonModeHandlerFindsAnInstallationAndHearsItsDeviceGo)
{
    const std::string why = privateMedia();
    if (!why.empty())
        GTEST_SKIP() << why;
    ScopedMetaTag branding{L"BRANDING", L"MORVANEONLINE"};
    auto queue = std::make_shared<events::EventQueue>();
    auto arrivals = std::make_shared<Arrivals>();
    queue->addObserver(arrivals);
    {
        SystemEventsHandlerBM handler(std::make_shared<system::SystemEventsListener>(), queue);
        ASSERT_TRUE(mountKey("/media/BKEY"));
        // The installation appears after the mount was heard: found by a scan.
        fs::create_directories("/media/BKEY/MorvaneBackup.app");
        // Passing false works whether or not the mount's own notification has already led to a
        // scan that found the folder: an installation already known is not reported twice.
        handler.scanDevice(false);
        ASSERT_TRUE(arrivals->waitFor(1));
        ASSERT_EQ(::umount("/media/BKEY"), 0);
        // No scan is called after the unmount, so this second event has to come from the real
        // listener's notification.
        ASSERT_TRUE(arrivals->waitFor(2));
    }
    EXPECT_EQ(drainEvents(*queue), (Texts{"backup_installation_found /media/BKEY/MorvaneBackup.app",
                                          "backup_installation_device_unplugged /media/BKEY/MorvaneBackup.app"}));
}
