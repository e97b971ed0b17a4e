// unity-build: off
// The framework application behind the application services: the handler
// chosen by the alias at start, the start events and their drive, the scan
// that only the button-mode handler makes, the removal of an installed
// application in a sandboxed home, and tear-down with work queued.

#include "application/FrameworkApplication.h"
#include "application/HandlerTestSupport.h"
#include "application/SystemEventsHandler.h"
#include "application/SystemEventsHandlerBM.h"
#include "actions/ActionQueue.h"
#include "actions/IAction.h"
#include "events/EventQueue.h"
#include "platform/VolumesEnv.h"
#include "support/ScopedMetaTag.h"
#include "support/ScratchFolder.h"
#include "tools/DriveList.h"
#include "tools/ServiceManager.h"
#include "tools/Strings.h"
#include "volumes/FakeVolumes.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Exercises the framework application as a singleton that getInstance() hands out and dispose()
// ends, mostly judging it by the events left in its queue. Meta tags, volumes and environment
// variables are replaced by scoped objects, which have to be in place before the call that depends
// on them. Where a test goes through several aliases, it disposes the instance between them so
// that each alias meets a fresh one. The removal tests add a home folder in scratch space and real
// child processes, and check what is deleted, what is signalled and what stays.
extern char** environ;

using namespace qx;
using application::FrameworkApplication;
using qx::test::FakeVolumes;
using qx::test::ScopedEnv;
using qx::test::ScopedMetaTag;
using qx::test::ScratchFolder;
using qx::test::drainEvents;
using qx::test::volume;
using Texts = std::vector<std::string>;
namespace fs = boost::filesystem;

namespace {

class Framework : public ::testing::Test {
  protected:
    // The fixture's members are already built here, so the drive list is refreshed with the fake
    // volumes in force.
    void SetUp() override { tools::DriveList::refreshLogicalDrives(); }
    void TearDown() override
    {
        // TearDown also runs after an ASSERT has left the test early, so no instance is carried
        // into the next test. The fixture's tags and volumes still exist while the application
        // ends.
        FrameworkApplication::dispose();
        tools::DriveList::refreshLogicalDrives();
    }

    std::shared_ptr<FakeVolumes> fake = std::make_shared<FakeVolumes>();
    // Initialised from `fake`, so it has to stay declared after it.
    platform::VolumesEnv::Scoped scoped{fake};
    // The brand is also the ending of the tags that single tests override, such as
    // MANAGER_NAME_MAC_MORVANEONLINE.
    ScopedMetaTag branding{L"BRANDING", L"MORVANEONLINE"};
    ScratchFolder scratch;
};

} // namespace

TEST_F(Framework, StartAnnouncesItselfAndChoosesTheHandlerByAlias)
{
    const fs::path data = scratch / "data";
    fs::create_directories(data);
    // Both volumes contain the data folder. The one whose root is that folder must be described,
    // which the serial S1 tells apart from "/".
    fake->setVolumes({volume("/", "system"), volume(data.string(), "DATA", "S1")});
    struct Case {
        const wchar_t* alias;
        const char* handler;
    };
    for (const Case& c : {Case{L"MANAGER", "button"}, Case{L"DESKTOP", "desktop"}, Case{L"BACKUP", "none"},
                          Case{L"", "none"}}) {
        SCOPED_TRACE(tools::narrow(c.alias));
        // Set before start(), where the alias selects the handler. It is declared before `app`, so
        // it outlives this iteration's reference to the application.
        ScopedMetaTag alias{L"APPALIAS", c.alias};
        std::shared_ptr<FrameworkApplication> app = FrameworkApplication::getInstance();
        const char* const argv[] = {"/opt/App.app/Contents/MacOS/App", nullptr};
        app->setup(data.wstring(), L"App.app", 1, const_cast<char**>(argv));
        app->start(data.wstring(), L"PID", L"2.0");
        EXPECT_TRUE(app->isUsable());

        const auto handler = app->getSystemEventsHandler();
        // The button-mode type is tried first, so a handler that also passes for a
        // SystemEventsHandler is not labelled "desktop".
        const std::string kind = !handler                                                                ? "none"
                                 : std::dynamic_pointer_cast<application::SystemEventsHandlerBM>(handler) ? "button"
                                 : std::dynamic_pointer_cast<application::SystemEventsHandler>(handler) ? "desktop"
                                                                                                         : "other";
        EXPECT_EQ(kind, c.handler);

        const auto events = app->getEventQueue()->pop(100);
        std::string types;
        for (const auto& e : events)
            types += e->getType() + " ";
        // The update command in between says what it did (the manager's
        // "update_done"); the start events come first and last.
        ASSERT_GE(events.size(), 2u) << types;
        EXPECT_EQ(events.front()->getType(), "engine_starting");
        EXPECT_EQ(events.back()->getType(), "engine_started");
        // The application path lies in the data folder, which is a listed
        // drive's root: that drive is described.
        TiXmlElement element("event");
        events.back()->save(element);
        const TiXmlElement* drive = element.FirstChildElement("start")->FirstChildElement("drive");
        ASSERT_NE(drive, nullptr);
        ASSERT_NE(drive->Attribute("path"), nullptr);
        EXPECT_EQ(std::string(drive->Attribute("path")), data.string());
        EXPECT_STREQ(drive->Attribute("serial"), "S1");
        FrameworkApplication::dispose();
        // asInstance() gives an empty pointer after dispose() and does not create a new instance,
        // even though `app` still holds a reference in this iteration.
        EXPECT_FALSE(FrameworkApplication::asInstance());
    }
}

TEST_F(Framework, AnApplicationPathOutsideEveryDriveRootGivesAnEmptyDrive)
{
    const fs::path data = scratch / "deep" / "data";
    fs::create_directories(data);
    // The volume's root is the parent of the data folder. Lying somewhere below a drive is not
    // enough: the drive's root has to be the very folder that holds the application path.
    fake->setVolumes({volume("/", "system"), volume((scratch / "deep").string(), "DEEP")});
    auto app = FrameworkApplication::getInstance();
    app->start(data.wstring(), L"PID", L"2.0");
    const auto events = app->getEventQueue()->pop(100);
    ASSERT_EQ(events.size(), 2u);
    TiXmlElement element("event");
    events.back()->save(element);
    TiXmlPrinter printer;
    element.Accept(&printer);
    // The drive element is written even when there is no drive, then without attributes. The match
    // includes the printer's line breaks and its indent of four spaces a level.
    EXPECT_NE(std::string(printer.CStr()).find("<start>\n        <drive />\n    </start>"), std::string::npos)
        << printer.CStr();
}

TEST_F(Framework, OnlyTheButtonModeHandlerScans)
{
    const fs::path key = scratch / "KEY";
    fs::create_directories(key / "MorvaneBackup.app");
    fake->setVolumes({volume(key.string(), "KEY", "S2")});
    for (const auto& c : std::vector<std::pair<std::wstring, Texts>>{
             {L"DESKTOP", {}}, {L"BACKUP", {}}, {L"MANAGER", {"backup_installation_found " + key.string() + "/MorvaneBackup.app"}}}) {
        SCOPED_TRACE(tools::narrow(c.first));
        ScopedMetaTag alias{L"APPALIAS", c.first};
        auto app = FrameworkApplication::getInstance();
        app->start((scratch / "data").wstring(), L"PID", L"2.0");
        // Throws the start events away, so that only what the scan adds is compared.
        app->getEventQueue()->pop(100);
        // With true the scan reports known installations again, so the result does not depend on
        // whether one was already found during start().
        app->scanDevice(true);
        EXPECT_EQ(drainEvents(*app->getEventQueue()), c.second);
        FrameworkApplication::dispose();
    }
}

TEST_F(Framework, StartButtonListenerTwiceKeepsTheSecond)
{
    auto app = FrameworkApplication::getInstance();
    app->startButtonListener(L"first");
    app->startButtonListener(L"second");
    // Held on its own so that the events can still be read once the application is gone.
    const auto queue = app->getEventQueue();
    // The last reference goes with dispose: the application's end joins the
    // second listener (the first was joined when the second replaced it).
    app.reset();
    FrameworkApplication::dispose();
    // Each listener's detector reported once.
    EXPECT_EQ(drainEvents(*queue), (Texts{"button_not_implemented", "button_not_implemented"}));
}

namespace {

// Counts only after its pause, so the counter stands for finished actions and not for started
// ones. With 100 ms each, three of them keep the worker busy for about 300 ms, long enough for
// dispose() to meet pending work.
class Slow : public actions::IAction {
  public:
    explicit Slow(std::atomic<int>& done) : done_(done) {}
    void execute() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ++done_;
    }

  private:
    std::atomic<int>& done_;
};

} // namespace

TEST_F(Framework, DisposeRunsTheQueuedWorkAndJoinsTheWorker)
{
    std::atomic<int> done{0};
    {
        // The reference ends with this block. If it lived on, dispose() would not drop the last
        // one, and the count could be read before the work is done.
        auto app = FrameworkApplication::getInstance();
        for (int i = 0; i < 3; ++i)
            app->getActionQueue()->push(std::make_shared<Slow>(done));
    }
    FrameworkApplication::dispose();
    EXPECT_EQ(done.load(), 3);
}

// ---- Removal of an installed application ------------------------------------

namespace {

// Runs a copy of the system's sleep from the given path, so that the process's executable lies
// inside the application folder under test. Returns -1 when the process cannot be started; a
// failed copy throws.
pid_t spawnCopyOfSleep(const fs::path& executable)
{
    fs::create_directories(executable.parent_path());
    fs::copy_file("/bin/sleep", executable, fs::copy_options::overwrite_existing);
    // The owner's rights include execution, which the spawn needs.
    fs::permissions(executable, fs::owner_all);
    const std::string program = executable.string();
    // The 60 seconds also limit how long a child can linger if a test leaves before ending it.
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("60"), nullptr};
    pid_t pid = 0;
    // posix_spawn() returns an error number instead of setting errno, so anything but 0 is a
    // failure.
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    return pid;
}

// The exit of the child within the bound: its signal, 0 for a plain exit,
// -1 when it is still running.
int endOf(pid_t pid, std::chrono::seconds bound)
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        // WNOHANG returns 0 while the child still runs, hence the polling every 20 ms. Once the
        // pid comes back the child is reaped, and the pid must not be used again.
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

class Removal : public Framework {
  protected:
    fs::path home = scratch / "home";
    fs::path vendor = home / "Applications" / "Morvane";
    fs::path manager = vendor / "Morvane_Backup_Manager.app";
    fs::path sibling = vendor / "Lock_Vane_Manager.app";
    // $HOME in an install folder now leads into the scratch folder, so a removal works on the
    // folders built here.
    ScopedEnv homeEnv{"HOME", home.c_str()};
    ScopedEnv config{"XDG_CONFIG_HOME", (scratch / "config").c_str()};
    // The running application is a different one from the MANAGER that the tests remove; the test
    // about its own alias overrides this tag.
    ScopedMetaTag running{L"APPALIAS", L"BACKUP"};

    void SetUp() override
    {
        // The override hides the base version, so the drive list refresh has to be called
        // explicitly.
        Framework::SetUp();
        fs::create_directories(manager / "Contents" / "Resources");
        fs::create_directories(sibling / "Contents" / "MacOS");
        // A marker outside the vendor folder: it shows that a removal did not reach into the rest
        // of the home folder.
        qx::test::writeFile(home / "notes.txt", "mine");
    }
};

} // namespace

TEST_F(Removal, UninstallTakesOnlyThatApplicationAndEndsOnlyItsProcesses)
{
    // Puts a login item in place first; without one, the later check for index -1 would hold even
    // if the removal did not touch login items.
    ASSERT_TRUE(tools::ServiceManager(manager, L"Morvane_Backup_Manager.app", L"MANAGER", L"1.0.0")
                    .installStartupItem(manager));
    const pid_t inside = spawnCopyOfSleep(manager / "Contents" / "MacOS" / "Morvane_Backup_Manager");
    const pid_t outside = spawnCopyOfSleep(sibling / "Contents" / "MacOS" / "Lock_Vane_Manager");
    ASSERT_GT(inside, 0);
    ASSERT_GT(outside, 0);

    // The second argument selects removal here.
    EXPECT_TRUE(FrameworkApplication::getInstance()->xstallSoftware(L"MANAGER", false));

    // The process was asked to end with SIGTERM, not killed outright; this call also reaps it.
    EXPECT_EQ(endOf(inside, std::chrono::seconds(10)), SIGTERM);
    EXPECT_EQ(endOf(outside, std::chrono::seconds(0)), -1) << "another product's manager runs on";
    ::kill(outside, SIGKILL);
    // Reaps the killed child so that it does not stay behind as a zombie.
    endOf(outside, std::chrono::seconds(10));
    EXPECT_FALSE(fs::exists(manager));
    EXPECT_TRUE(fs::exists(sibling / "Contents" / "MacOS"));
    EXPECT_EQ(tools::ServiceManager::getAppLoginItemIndex(manager.wstring()), -1);
    EXPECT_EQ(qx::test::readFile(home / "notes.txt"), "mine");

    // The last application of the vendor folder takes the folder with it.
    ScopedMetaTag line{L"BRANDING", L"LOCKVANEMORVANE"};
    // Under the other branding the same alias stands for the sibling application. With both gone
    // the vendor folder is removed, while "Applications" above it stays.
    EXPECT_TRUE(FrameworkApplication::getInstance()->xstallSoftware(L"MANAGER", false));
    EXPECT_FALSE(fs::exists(vendor));
    EXPECT_TRUE(fs::exists(home / "Applications"));
}

TEST_F(Removal, TheRunningApplicationsOwnAliasLosesOnlyItsLoginItem)
{
    // Overrides the fixture's BACKUP, so the application to remove is now the running one. The
    // call still succeeds, but the files have to stay.
    ScopedMetaTag self{L"APPALIAS", L"MANAGER"};
    ASSERT_TRUE(tools::ServiceManager(manager, L"Morvane_Backup_Manager.app", L"MANAGER", L"1.0.0")
                    .installStartupItem(manager));
    EXPECT_TRUE(FrameworkApplication::getInstance()->xstallSoftware(L"MANAGER", false));
    EXPECT_TRUE(fs::exists(manager / "Contents" / "Resources"));
    EXPECT_EQ(tools::ServiceManager::getAppLoginItemIndex(manager.wstring()), -1);
}

TEST_F(Removal, AnUnsafeInstallFolderIsRefusedAndNothingIsTouched)
{
    // The folders are relative, depend on a variable that is not set, or come down to the root,
    // the home folder or one of its parents: "/tmp/.." is "/" and "$HOME/.." is the folder that
    // contains home.
    for (const wchar_t* folder : {L"Applications/Morvane", L"$QX_NO_SUCH_VARIABLE/Applications", L"/", L"$HOME",
                                  L"$HOME/", L"$HOME/..", L"$HOME/../..", L"/tmp/.."}) {
        SCOPED_TRACE(tools::narrow(folder));
        ScopedMetaTag configured{L"MANAGER_INSTALL_PATH_MAC_MORVANEONLINE", folder};
        EXPECT_THROW(FrameworkApplication::getInstance()->xstallSoftware(L"MANAGER", false), std::invalid_argument);
    }
    ScopedMetaTag nameless{L"MANAGER_NAME_MAC_MORVANEONLINE", L".."};
    // The folder tag ended with the loop, so here it is the name that climbs out: ".." leads from
    // the install folder to its parent.
    EXPECT_THROW(FrameworkApplication::getInstance()->xstallSoftware(L"MANAGER", false), std::invalid_argument);
    // Looked at after all the refused calls, so one that deleted something before it threw would
    // show here.
    EXPECT_TRUE(fs::exists(manager / "Contents" / "Resources"));
    EXPECT_EQ(qx::test::readFile(home / "notes.txt"), "mine");
}
