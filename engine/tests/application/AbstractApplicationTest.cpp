// The application base: queues and worker from construction, start/stop and
// the usable flag, event delivery, destruction with actions queued, and the
// drive that holds the data path, with volumes injected through VolumesEnv.

#include "application/AbstractApplication.h"
#include "actions/ActionQueue.h"
#include "actions/IAction.h"
#include "app/PathProvider.h"
#include "events/BasicEvent.h"
#include "events/EventQueue.h"
#include "platform/VolumesEnv.h"
#include "support/BoundedThread.h"
#include "support/Sandbox.h"
#include "tools/DriveList.h"
#include "tools/Strings.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using qx::application::AbstractApplication;

namespace {

// Checks the application base through a small concrete subclass, looking only at its queues,
// flags, paths and drive lookup. Closures wrapped as actions go through push() into the action
// queue and run on the application's worker thread, so the tests wait on promises or on the
// application's destruction before they read results. The drive tests place a fixed volume list
// behind the drive lookup, and describe() folds the outcome into one comparable string.
class Run : public qx::actions::IAction {
  public:
    explicit Run(std::function<void()> body) : m_body(std::move(body)) {}
    void execute() override { m_body(); }

  private:
    // Owned by the action. Whatever the body captured by reference has to outlive the run, which
    // may come as late as the destruction of the application.
    std::function<void()> m_body;
};

// Only queues the body. A caller that needs its effect has to wait for it, as the tests do with a
// promise or by destroying the application.
void push(AbstractApplication& app, std::function<void()> body)
{
    app.getActionQueue()->push(std::make_shared<Run>(std::move(body)));
}

// What a derived application does: finishes the worker first in its own
// destructor. `gone` is raised when its own members are destroyed.
class TestApplication : public AbstractApplication {
  public:
    struct Member {
        std::atomic<bool>* gone;
        ~Member() { *gone = true; }
    };

    // Without a flag from the test the member raises m_ownGone, so ~Member() has a valid target in
    // both cases.
    explicit TestApplication(std::atomic<bool>* gone = nullptr) : m_member{gone ? gone : &m_ownGone} {}
    // The worker has to end in this body: the members are destroyed right after it and before the
    // base destructor runs, so a worker finished only by the base could still run actions against
    // destroyed members.
    ~TestApplication() override { finishMainWorker(); }

    void sendStartedEvent() override
    {
        // The flag goes up before the event is pushed, so whoever reacts to engine_started already
        // finds the application usable.
        setUsable(true);
        getEventQueue()->push(std::make_shared<qx::events::BasicEvent>("engine_started"));
    }
    using AbstractApplication::setLogicalDriveFound;

  private:
    // Has to stay declared before m_member. Members are destroyed in reverse order, so ~Member()
    // still writes into a live flag.
    std::atomic<bool> m_ownGone{false};
    Member m_member;
};

std::wstring cwd()
{
    return boost::filesystem::current_path().wstring();
}

// The drive list of the test: the volumes given, listed afresh.
class FakeVolumes : public qx::platform::Volumes {
  public:
    explicit FakeVolumes(std::vector<std::pair<std::string, std::string>> mountsAndSerials)
    {
        for (const auto& m : mountsAndSerials) {
            qx::platform::VolumeDescription d;
            d.mountPath = m.first;
            d.serial = m.second;
            d.type = qx::platform::VolumeType::Removable;
            d.fileSystem = "vfat";
            m_volumes.push_back(d);
        }
    }
    std::vector<qx::platform::VolumeDescription> mountedVolumes() override { return m_volumes; }
    int space(const std::string&, std::uint64_t& capacity, std::uint64_t& available) override
    {
        capacity = available = 0;
        return 0;
    }
    int isReadOnly(const std::string&, bool& readOnly) override
    {
        readOnly = false;
        return 0;
    }
    std::unique_ptr<qx::platform::VolumeWatch> watch() override { return nullptr; }

  private:
    std::vector<qx::platform::VolumeDescription> m_volumes;
};

class ScopedVolumes {
  public:
    explicit ScopedVolumes(std::vector<std::pair<std::string, std::string>> volumes)
        : m_scope(std::make_shared<FakeVolumes>(std::move(volumes)))
    {
        // Runs once m_scope is in place, so the drive list is rebuilt from the fake volumes and
        // not from those of the machine.
        qx::tools::DriveList::refreshLogicalDrives();
    }
    ~ScopedVolumes() { qx::tools::DriveList::refreshLogicalDrives(); }

  private:
    qx::platform::VolumesEnv::Scoped m_scope;
};

// The first serial comes from the record just looked up, the flag and the second serial from the
// application, and the two can differ: "drive= found=1 remembered=S-ALIAS" means that nothing
// matched now but an earlier match is kept.
std::string describe(const qx::tools::LogicalDrive& drive, const AbstractApplication& app)
{
    return "drive=" + qx::tools::narrow(drive.serial) + " found=" + (app.isLogicalDriveFound() ? "1" : "0") +
           " remembered=" + qx::tools::narrow(app.getLogicalDriveSerial());
}

} // namespace

TEST(AbstractApplicationTest, ActionPushedRightAfterConstructionRuns)
{
    TestApplication app;
    std::promise<std::thread::id> ran;
    push(app, [&] { ran.set_value(std::this_thread::get_id()); });
    auto done = ran.get_future();
    // The bounded wait turns a worker that does not run the action into a failure instead of a
    // hang.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_NE(done.get(), std::this_thread::get_id());
}

TEST(AbstractApplicationTest, StartStopAndTheUsableFlag)
{
    TestApplication app;
    EXPECT_FALSE(app.isUsable());
    EXPECT_EQ(app.getDataPath(), L"");
    // With no data path set, the application path is built on the current directory.
    EXPECT_EQ(app.getApplicationPath(), cwd() + L"/My Backup");
    // Three rounds show that the pair can be repeated before any start; afterwards the data path
    // is still empty, so the "/x" given to setup() does not stick.
    for (int i = 0; i < 3; ++i) {
        app.setup(L"/x", L"name", 0, nullptr);
        app.tearDown();
    }
    EXPECT_EQ(app.getDataPath(), L"");

    // The path is normalised on the way in: "/data/./" is kept as "/data", and the application
    // path is built from that form.
    app.start(L"/data/./", L"PID", L"1.2");
    EXPECT_EQ(app.getDataPath(), L"/data");
    EXPECT_EQ(app.getApplicationPath(), L"/data/My Backup");
    EXPECT_EQ(app.getProductId(), L"PID");
    EXPECT_EQ(app.getProductVersion(), L"1.2");
    // start() alone does not make the application usable; that is left to sendStartedEvent().
    EXPECT_FALSE(app.isUsable());
    app.sendStartedEvent();
    EXPECT_TRUE(app.isUsable());
    auto events = app.getEventQueue()->pop(10);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.front()->getType(), "engine_started");

    // A second start without a stop lowers the flag again and replaces the earlier values, even by
    // empty ones: "PID" and "1.2" must not survive.
    app.start(L"/other", L"", L"");
    EXPECT_FALSE(app.isUsable());
    EXPECT_EQ(app.getProductId(), L"");
    EXPECT_EQ(app.getProductVersion(), L"");
    EXPECT_EQ(app.getApplicationPath(), L"/other/My Backup");
    app.sendStartedEvent();
    app.stop();
    EXPECT_FALSE(app.isUsable());
}

TEST(AbstractApplicationTest, EventsGoToTheCallbackUntilANullOneRemovesIt)
{
    struct Received {
        std::mutex mutex;
        std::vector<std::wstring> texts;
    } received;
    // Captures nothing and gets its target through the user pointer. The lock is needed because
    // the event arrives on the worker thread while the test thread reads the texts.
    const EventCallBackFn callback = [](const wchar_t* event, void* user) {
        auto* r = static_cast<Received*>(user);
        std::lock_guard<std::mutex> lock(r->mutex);
        r->texts.push_back(event);
    };
    TestApplication app;
    app.setEventCallBack(callback, &received);
    std::promise<void> pushed;
    push(app, [&] {
        app.getEventQueue()->push(std::make_shared<qx::events::BasicEvent>("from_worker"));
        // Fulfilled only after push() has returned. The test then expects the text to be there at
        // once, which holds only if the callback is called within push().
        pushed.set_value();
    });
    ASSERT_EQ(pushed.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    {
        std::lock_guard<std::mutex> lock(received.mutex);
        ASSERT_EQ(received.texts.size(), 1u);
        EXPECT_NE(received.texts[0].find(L"type=\"from_worker\""), std::wstring::npos);
    }
    // An event handed to the callback is not also kept for polling.
    EXPECT_TRUE(app.getEventQueue()->pop(10).empty());

    // From here on events stay in the queue for pop(), and the count of received texts must remain
    // at one.
    app.setEventCallBack(nullptr, nullptr);
    app.getEventQueue()->push(std::make_shared<qx::events::BasicEvent>("polled"));
    auto events = app.getEventQueue()->pop(10);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.front()->getType(), "polled");
    std::lock_guard<std::mutex> lock(received.mutex);
    EXPECT_EQ(received.texts.size(), 1u);
}

TEST(AbstractApplicationTest, DestroyedWithActionsQueuedRunsThemWhileItsMembersLive)
{
    std::atomic<bool> gone(false);
    std::atomic<int> ranWhileAlive(0);
    std::atomic<int> ranAfterGone(0);
    std::promise<void> gate;
    // A shared future can be copied into the closure, which std::function requires; a plain future
    // could not be.
    std::shared_future<void> open = gate.get_future().share();
    auto* app = new TestApplication(&gone);
    // Occupies the worker until the gate opens, so the five counting actions pile up behind it.
    push(*app, [open] { open.wait_for(std::chrono::seconds(30)); });
    for (int i = 0; i < 5; ++i)
        push(*app, [&] { (gone ? ranAfterGone : ranWhileAlive)++; });

    // The deletion waits for the worker, so it runs on a thread of its own whose join() reports
    // failure if it does not end in time.
    qx::test::BoundedThread destroyer([app] { delete app; });
    gate.set_value();
    ASSERT_TRUE(destroyer.join());
    EXPECT_TRUE(gone);
    // Each action reads the flag at the moment it runs. Five here and zero below mean that the
    // queue was emptied before the member was destroyed.
    EXPECT_EQ(ranWhileAlive, 5);
    EXPECT_EQ(ranAfterGone, 0);
}

TEST(AbstractApplicationTest, DriveIsFoundByFileSystemIdentityFirstInListOrder)
{
    qxtest::TempDir dir;
    ASSERT_EQ(::mkdir((dir / "real").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "other").c_str(), 0755), 0);
    ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "alias").c_str()), 0);
    // Listed in path order: "alias" before "real", both the same folder.
    ScopedVolumes volumes(
        {{dir / "real", "S-REAL"}, {dir / "alias", "S-ALIAS"}, {dir / "missing", "S-GONE"}});

    TestApplication app;
    auto drive = app.getNewLogicalDrive();
    EXPECT_EQ(describe(*drive, app), "drive= found=0 remembered=");

    app.setDataPath(qxtest::W(dir / "real"));
    drive = app.getNewLogicalDrive();
    // The data path names "real", yet the record is that of "alias": both lead to the same folder,
    // and the one listed first wins.
    EXPECT_EQ(describe(*drive, app), "drive=S-ALIAS found=1 remembered=S-ALIAS");
    // The record carries the path as listed, not the spelling of the data path.
    EXPECT_EQ(drive->path, qxtest::W(dir / "alias"));

    // A folder no listed drive is: empty record, the remembered drive stays.
    app.setDataPath(qxtest::W(dir / "other"));
    drive = app.getNewLogicalDrive();
    EXPECT_EQ(describe(*drive, app), "drive= found=1 remembered=S-ALIAS");
    EXPECT_TRUE(drive->path.empty());

    // The engine clears the flag when its device goes; a later match sets it.
    app.setLogicalDriveFound(false);
    app.setDataPath(qxtest::W(dir / "alias"));
    // The lookup is an argument, so it has finished before describe() reads the flag and the
    // remembered serial.
    EXPECT_EQ(describe(*app.getNewLogicalDrive(), app), "drive=S-ALIAS found=1 remembered=S-ALIAS");
}

TEST(AbstractApplicationTest, DrivesThatCannotBeExaminedAreSkipped)
{
    qxtest::TempDir dir;
    ASSERT_EQ(::mkdir((dir / "a-locked").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir / "a-locked/inner").c_str(), 0755), 0);
    // The names sort so that both drives that cannot be examined come before this one. A lookup
    // that gave up at the first error would not reach S-REAL.
    ASSERT_EQ(::mkdir((dir / "c-real").c_str(), 0755), 0);
    QX_RUN_IN_CHILD(r, qxtest::kDropRoot, [&] {
        // As an unprivileged user "a-locked/inner" cannot be examined (no
        // search right on its folder) and "b-missing" does not exist.
        ScopedVolumes volumes({{dir / "a-locked/inner", "S-LOCKED"},
                               {dir / "b-missing", "S-GONE"},
                               {dir / "c-real", "S-REAL"}});
        TestApplication app;
        std::string text;
        app.setDataPath(qxtest::W(dir / "c-real"));
        text += describe(*app.getNewLogicalDrive(), app) + "\n";
        // Now the data path itself cannot be examined: the record is empty, while the match of the
        // first lookup is still remembered.
        app.setDataPath(qxtest::W(dir / "a-locked/inner"));
        text += describe(*app.getNewLogicalDrive(), app) + "\n";
        return text;
    });
    // The child returns its findings as text, and the comparison is made here in the parent.
    EXPECT_EQ(r.text, "drive=S-REAL found=1 remembered=S-REAL\n"
                      "drive= found=1 remembered=S-REAL\n");
}
