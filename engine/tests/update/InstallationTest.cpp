// Installing a downloaded version: programs started with their real
// argument vector, the copy-and-swap that never loses the installed bundle,
// the administrator branch through the launcher seam and the root helper's
// checks and copy, and the updater command line (the three processes of one
// update, from its download on, are in UpdateManagerTest).
// ctest-label: integration

#include "update/UpdateManager.h"

#include "UpdateTestSupport.h"
#include "platform/Env.h"
#include "platform/Launcher.h"
#include "support/Sandbox.h"
#include "support/ScopedMetaTag.h"
#include "support/ScratchFolder.h"
#include "support/BoundedThread.h"
#include "support/TraceCapture.h"
#include "tools/Strings.h"
#include "update/BundleSwap.h"
#include "update/InstallHelper.h"

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable; posix_spawn() below needs it to pass on
// the environment.
extern char** environ;

namespace fs = boost::filesystem;
using qx::actions::ActionQueue;
using qx::events::EventQueue;
using qx::test::drain;
using qx::test::readFile;
using qx::test::ScratchFolder;
using qx::test::writeFile;
using qx::update::BundleSwap;
using qx::update::InstallHelper;
using qx::update::UpdateManager;

namespace {

// Writes its arguments, one a line, then its working folder into argv.txt
// beside itself.
const char* const kRecorder = "#!/bin/sh\n"
                              "out=\"$(dirname \"$0\")/argv.txt\"\n"
                              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\"\n"
                              "pwd >> \"$out.tmp\"\n"
                              "mv \"$out.tmp\" \"$out\"\n";

// <folder>/<name>.app with the executable and a version file.
fs::path makeBundle(const fs::path& folder, const std::string& version, const std::string& script = kRecorder,
                    const std::string& name = "App")
{
    // Can be called again for a bundle that exists: the program and the version are overwritten,
    // other files in the bundle stay. Tests use this to turn version 1 or 2 into a later one in
    // place.
    const fs::path bundle = folder / (name + ".app");
    fs::create_directories(bundle / "Contents/MacOS");
    fs::create_directories(bundle / "Contents/Resources");
    writeFile(bundle / "Contents/MacOS" / name, script);
    // Starting the script directly needs the execute bits, whatever mode the file was written
    // with.
    fs::permissions(bundle / "Contents/MacOS" / name, fs::perms(0755));
    writeFile(bundle / "Contents/Resources/version", version);
    return bundle;
}

// A bundle without its program is reported as such even when its version file is there, so a
// half-installed bundle cannot pass for a version.
std::string versionOf(const fs::path& bundle)
{
    boost::system::error_code ec;
    if (!fs::is_regular_file(bundle / "Contents/MacOS/App", ec))
        return "no executable";
    return readFile(bundle / "Contents/Resources/version");
}

// Existence is enough as a signal for argv.txt, because the recorder script writes to a temporary
// name and renames it at the end. The error_code form makes a failed look count as "not there
// yet".
bool waitForFile(const fs::path& path, std::chrono::seconds bound = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + bound;
    boost::system::error_code ec;
    while (!fs::exists(path, ec)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Sorted, since a directory is read in no particular order. Names with a leading dot are included,
// which is how a hidden copy left behind would be noticed.
std::string names(const fs::path& folder)
{
    std::vector<std::string> found;
    for (fs::directory_iterator it(folder), end; it != end; ++it)
        found.push_back(it->path().filename().string());
    std::sort(found.begin(), found.end());
    std::string text;
    for (const std::string& n : found)
        text += (text.empty() ? "" : " ") + n;
    return text;
}

// The pointers lead into the strings of `args`, which must outlive the result and stay unchanged.
// No closing null is added; the count is passed separately.
std::vector<const char*> argvOf(const std::vector<std::string>& args)
{
    std::vector<const char*> out;
    for (const std::string& a : args)
        out.push_back(a.c_str());
    return out;
}

// Removes the pauses around starting programs and cuts the wait for another instance to one
// second, looked at every 20 ms, so about 50 looks before the manager gives up.
UpdateManager::Timing fast()
{
    UpdateManager::Timing t;
    t.launchPause = std::chrono::milliseconds(0);
    t.relaunchPause = std::chrono::milliseconds(0);
    t.poll = std::chrono::milliseconds(20);
    t.instanceWait = std::chrono::milliseconds(1000);
    return t;
}

// A manager for the data folder, with the given process arguments.
struct Manager {
    // The arguments are copied into argv first, then pointed to, then handed to the manager. This
    // relies on the order in which the members are declared, not on the order written here.
    Manager(const fs::path& data, const std::vector<std::string>& args = {"App"})
        : argv(args), pointers(argvOf(argv)),
          manager(std::make_shared<ActionQueue>(), events, data.wstring(), L"App",
                  static_cast<int>(pointers.size()), pointers.data())
    {
        manager.setTiming(fast());
    }
    // Declared before the manager, which is constructed with it; moving it below would pass an
    // empty pointer.
    std::shared_ptr<EventQueue> events = std::make_shared<EventQueue>();
    std::vector<std::string> argv;
    std::vector<const char*> pointers;
    UpdateManager manager;
};

// A copy of a program that sleeps, started as <bundle>/Contents/MacOS/App,
// so that another instance runs from exactly that path; killed at the end.
class RunningInstance {
  public:
    // The program is copied, not linked or scripted, because a script would run as its interpreter
    // and a link would resolve to the original path.
    explicit RunningInstance(const fs::path& bundle)
    {
        const fs::path exe = bundle / "Contents/MacOS/App";
        fs::create_directories(exe.parent_path());
        // An existing program is removed first, since copy_file() fails when the target exists.
        fs::remove(exe);
        fs::copy_file("/bin/sleep", exe);
        fs::permissions(exe, fs::perms(0755));
        const std::string path = exe.string();
        // Sleeps for 60 seconds, which also bounds its life if the test process dies before the
        // destructor runs.
        char* args[] = {const_cast<char*>(path.c_str()), const_cast<char*>("60"), nullptr};
        // posix_spawn() returns an error number and leaves the pid undefined on failure, so it is
        // set back to -1 for started() and the destructor.
        if (::posix_spawn(&pid_, path.c_str(), nullptr, nullptr, args, environ) != 0)
            pid_ = -1;
    }
    ~RunningInstance()
    {
        // A pid of -1 must not reach kill(), where it would mean every process that may be
        // signalled. The waitpid() after it reaps the child.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    bool started() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
};

// --- Starting programs -------------------------------------------------------

TEST(UpdateLaunch, ProgramsGetTheRealArgumentVector)
{
    ScratchFolder root;
    const fs::path installed = makeBundle(root / "install", "1");
    Manager m(root / "data");
    // Blanks, quotes and an empty argument would be split, stripped or dropped if a shell or a
    // joined command line stood in between.
    const std::vector<std::wstring> args{L"--moveto", L"/opt/My Apps", L"--fromto", L"\"quoted\"",
                                         L"--needdelete", L"", L"seventh 'arg'"};
    ASSERT_TRUE(m.manager.launchApplication((root / "install").wstring(), args, L"App.app"));
    ASSERT_TRUE(waitForFile(installed / "Contents/MacOS/argv.txt"));
    EXPECT_EQ(readFile(installed / "Contents/MacOS/argv.txt"),
              "--moveto\n/opt/My Apps\n--fromto\n\"quoted\"\n--needdelete\n\nseventh 'arg'\n" + root.path().string() +
                  "\n")
        << "seven arguments as given, working in the folder that holds the install folder";

    // The old version starts the downloaded one from its executable.
    const fs::path downloaded = makeBundle(root / "download/update", "2");
    // With true, --moveto names the folder that holds the installed bundle, --fromto names the
    // downloaded bundle, and --needdelete is a flag without a value. The last line of the record
    // is the working folder, here the one that holds the download.
    m.manager.launchUpdate(installed.wstring(), (downloaded / "Contents/MacOS/App").wstring(), true);
    EXPECT_EQ(drain(*m.events), "update_launched");
    ASSERT_TRUE(waitForFile(downloaded / "Contents/MacOS/argv.txt"));
    EXPECT_EQ(readFile(downloaded / "Contents/MacOS/argv.txt"),
              "--moveto\n" + (root / "install").string() + "\n--fromto\n" + downloaded.string() +
                  "\n--needdelete\n" + (root / "download/update").string() + "\n");

    // The manager installs into its bundle itself.
    qx::test::ScopedMetaTag alias(L"APPALIAS", L"MANAGER");
    // The record of the previous start has to go, or waitForFile() would return at once and the
    // old arguments would be compared.
    fs::remove(downloaded / "Contents/MacOS/argv.txt");
    // With false, --moveto names the bundle itself instead of its folder, and the two --no options
    // take the place of --needdelete.
    m.manager.launchUpdate(installed.wstring(), (downloaded / "Contents/MacOS/App").wstring(), false);
    EXPECT_EQ(drain(*m.events), "update_launched");
    ASSERT_TRUE(waitForFile(downloaded / "Contents/MacOS/argv.txt"));
    EXPECT_EQ(readFile(downloaded / "Contents/MacOS/argv.txt"),
              "--moveto\n" + installed.string() + "\n--fromto\n" + downloaded.string() +
                  "\n--no-auto-update\n--no-autoscan\n" + (root / "download/update").string() + "\n");
}

// The bundle's program is made 0755 before it starts, whatever modes it
// came with; one that still cannot run is reported as such.
TEST(UpdateLaunch, AProgramIsMadeRunnableAndOneThatCannotRunIsReported)
{
    ScratchFolder root;
    const fs::path bundle = makeBundle(root / "download", "2");
    fs::permissions(bundle / "Contents/MacOS/App", fs::perms(0644));
    // Has the execute bits but neither a "#!" line nor a binary format, so the system refuses to
    // run it. A start that fell back on a shell would wrongly count as launched.
    const fs::path broken = makeBundle(root / "broken", "2", "not a program\n");
    Manager m(root / "data");
    m.manager.launchUpdate((root / "install/App.app").wstring(), (bundle / "Contents/MacOS/App").wstring(), true);
    m.manager.launchUpdate((root / "install/App.app").wstring(), (broken / "Contents/MacOS/App").wstring(), true);
    m.manager.launchUpdate((root / "install/App.app").wstring(), (root / "nowhere/App.app/Contents/MacOS/App").wstring(),
                           true);
    // One event for each call, in the order of the calls: the bundle with mode 0644, the one that
    // is no program, and the one that does not exist.
    EXPECT_EQ(drain(*m.events), "update_launched | update_launchfailed | update_launchfailed");
    EXPECT_TRUE(waitForFile(bundle / "Contents/MacOS/argv.txt"));
    struct stat st;
    ASSERT_EQ(::lstat((bundle / "Contents/MacOS/App").c_str(), &st), 0);
    // The mask keeps the setuid, setgid and sticky bits in the comparison, so the mode has to be
    // exactly 0755.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    // The same broken program through the other entry point, which reports by its return value.
    EXPECT_FALSE(m.manager.launchApplication((root / "broken").wstring(), {}, L"App.app"));
}

TEST(UpdateInstall, SizesAndTheBundleToInstall)
{
    ScratchFolder root;
    const fs::path bundle = makeBundle(root / "data", "12345");
    writeFile(bundle / "Contents/Resources/blob", std::string(1000, 'b'));
    fs::create_symlink("/bin/sh", bundle / "Contents/Resources/shell");
    // The script's length is taken from the constant, so that a change to the script does not
    // upset the sum below.
    const auto script = static_cast<std::int32_t>(std::string(kRecorder).size());
    EXPECT_EQ(qx::update::folderSize((bundle / "Contents/Resources/blob").wstring()), 1000);
    // Program, 5 bytes of "12345" and the 1000-byte blob. Following the link would add the size of
    // /bin/sh.
    EXPECT_EQ(qx::update::folderSize(bundle.wstring()), script + 5 + 1000) << "a link is not followed";
    // A missing folder counts as 0 and does not throw.
    EXPECT_EQ(qx::update::folderSize((root / "gone").wstring()), 0);

    // What decides is a bundle in the manager's data folder; the second manager's folder was never
    // made.
    EXPECT_TRUE(Manager(root / "data").manager.isUpdateAvailableForInstall());
    EXPECT_FALSE(Manager(root / "elsewhere").manager.isUpdateAvailableForInstall());
}

// --- Installing --------------------------------------------------------------

TEST(UpdateInstall, AWritableInstallIsSwappedAndRelaunched)
{
    ScratchFolder root;
    const fs::path install = root / "install";
    makeBundle(install, "1");
    makeBundle(root / "data", "2");
    // Only the path matters here: nothing is created there, and the manager passes its folder on
    // in --delete.
    const fs::path download = root / "download/update";
    Manager m(root / "data", {"App", "--fromto", (download / "App.app").string()});
    m.manager.runCommand();
    EXPECT_EQ(drain(*m.events), "") << "--fromto alone only remembers the folder to delete";

    // With true the source is given without ".app" and the target is the folder around the bundle.
    // Data/App thus stands for data/App.app, which replaces install/App.app.
    m.manager.copyAndExecute((root / "data/App").wstring(), install.wstring(), true);
    EXPECT_EQ(drain(*m.events), "update_endcopy | update_launched");
    EXPECT_EQ(versionOf(install / "App.app"), "2");
    EXPECT_EQ(names(install), "App.app") << "no hidden copy is left";
    ASSERT_TRUE(waitForFile(install / "App.app/Contents/MacOS/argv.txt"));
    // The new version is started with --delete and the folder that held the --fromto bundle, so
    // that it can remove the download. Its working folder is the parent of the install folder.
    EXPECT_EQ(readFile(install / "App.app/Contents/MacOS/argv.txt"),
              "--delete\n" + download.string() + "\n" + root.path().string() + "\n");

    // Manager mode: the destination is the bundle itself.
    const fs::path managerBundle = makeBundle(root / "apps", "1");
    makeBundle(root / "data", "3");
    // With false both paths name bundles, extension included. The new program gets the manager's
    // flags and no --delete, although --fromto was given, and works in the folder that holds the
    // bundle.
    m.manager.copyAndExecute((root / "data/App.app").wstring(), managerBundle.wstring(), false);
    EXPECT_EQ(drain(*m.events), "update_endcopy | update_launched");
    EXPECT_EQ(versionOf(managerBundle), "3");
    ASSERT_TRUE(waitForFile(managerBundle / "Contents/MacOS/argv.txt"));
    EXPECT_EQ(readFile(managerBundle / "Contents/MacOS/argv.txt"),
              "--isManager\n--no-auto-update\n" + (root / "apps").string() + "\n");
}

TEST(UpdateInstall, AFailedCopyKeepsTheOldBundle)
{
    // The small file system is mounted in a child with mounts of its own, so the mount does not
    // reach the test process. The child hands its findings back as text, which is compared
    // outside.
    QX_RUN_IN_CHILD(result, qxtest::kPrivateMounts, [] {
        ScratchFolder root;
        const fs::path install = root / "install";
        fs::create_directories(install);
        // Mounted before the old bundle is made, so that the bundle lies on it. The 2 MiB file
        // below cannot fit into 512 KiB, and the copy fails for lack of space.
        qxtest::mountTmpfs(install.string(), "size=512k");
        makeBundle(install, "1");
        const fs::path big = makeBundle(root / "data", "2");
        writeFile(big / "Contents/Resources/big.bin", qx::test::noise(2 << 20));
        Manager m(root / "data");
        m.manager.copyAndExecute((root / "data/App").wstring(), install.wstring(), true);
        // Three findings in one line: the events, the version still installed, and the folder's
        // content, which would show a partial copy left behind.
        std::string text = drain(*m.events) + " / " + versionOf(install / "App.app") + " / " + names(install);

        // A new bundle without its executable is never swapped in.
        fs::remove_all(big);
        makeBundle(root / "data", "3");
        // The copy itself could succeed now; the missing program is what has to stop the swap.
        fs::remove(root / "data/App.app/Contents/MacOS/App");
        m.manager.copyAndExecute((root / "data/App").wstring(), install.wstring(), true);
        text += " // " + drain(*m.events) + " / " + versionOf(install / "App.app") + " / " + names(install);
        return text;
    });
    EXPECT_EQ(result.text, "update_launchfailed_accessdenied / 1 / App.app // "
                           "update_launchfailed_accessdenied / 1 / App.app");
}

// The installation runs in a forked child that is killed during its copy. The installed bundle
// must then still be the old one, complete. Whether the child is caught in time is a matter of
// luck, hence up to five attempts, of which one has to succeed.
TEST(UpdateInstall, AKillBeforeTheSwapLeavesTheOldBundle)
{
    ScratchFolder root;
    bool killedBeforeSwap = false;
    for (int attempt = 0; attempt < 5 && !killedBeforeSwap; ++attempt) {
        // Also clears the hidden copy that a killed child of an earlier attempt may have left.
        fs::remove_all(root / "install");
        const fs::path target = makeBundle(root / "install", "1");
        const fs::path source = makeBundle(root / "data", "2");
        // 64 files of 1 MiB keep the copy busy long enough to be seen.
        for (int i = 0; i < 64; ++i)
            writeFile(source / "Contents/Resources" / ("part" + std::to_string(i)), std::string(1 << 20, 'x'));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child must not return into the test: it would run the parent's destructors, the
            // scratch folder's among them. Exceptions are swallowed and _exit() ends it without
            // any cleanup.
            try {
                BundleSwap::install(source.wstring(), target.wstring(), L"Contents/MacOS/App");
            } catch (...) {
            }
            ::_exit(0);
        }
        // The copy is under way once its hidden sibling exists; the child is
        // stopped there and the state looked at before it is killed.
        const fs::path hidden = root / "install" / (".App.app.new-" + std::to_string(child));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // On a loaded machine the child can finish the whole installation
        // between two looks: that attempt only shows the new bundle.
        bool seen = false;
        bool finished = false;
        while (!seen && !finished && std::chrono::steady_clock::now() < end) {
            seen = fs::exists(hidden);
            if (!seen) {
                // A successful waitpid() reaps the child, after which its pid may be given to
                // another process. That is why nothing below signals a child that has finished.
                finished = ::waitpid(child, nullptr, WNOHANG) == child;
                if (!finished)
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
        if (!finished) {
            ::kill(child, SIGSTOP);
            // Having seen the hidden copy is not enough, because the swap may have happened since.
            // The old version must still be in place for the attempt to count.
            killedBeforeSwap = seen && versionOf(target) == "1";
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
        }
        // Neither of the two means that the 30 seconds ran out with no copy begun.
        ASSERT_TRUE(seen || finished);
        const std::string version = versionOf(target);
        if (killedBeforeSwap) {
            EXPECT_EQ(version, "1") << "killed during the copy: the old bundle, whole";
            // The version file alone could be right in a damaged bundle, so the program is
            // compared as well.
            EXPECT_EQ(readFile(target / "Contents/MacOS/App"), kRecorder);
            EXPECT_TRUE(fs::exists(hidden)) << "only the hidden copy is left behind";
        } else {
            EXPECT_EQ(version, "2") << "killed after the swap: the new bundle";
        }
    }
    EXPECT_TRUE(killedBeforeSwap) << "the copy was never caught before its swap";
}

// A launcher that plays pkexec and the helper.
class FakeLauncher : public qx::platform::Launcher {
  public:
    // What run() returns: 0 if the program could be started, otherwise an error number such as
    // ENOENT. It is separate from the exit status, which belongs to a program that ran.
    int runError = 0;
    int helperStatus = 0;
    std::vector<std::string> calls;
    // Records the call and starts nothing. The arguments are joined with blanks, which is clear
    // enough while the paths of the test contain none.
    int run(const std::string& program, const std::vector<std::string>& args, int& exitStatus) override
    {
        std::string call = program;
        for (const std::string& a : args)
            call += " " + a;
        calls.push_back(call);
        exitStatus = helperStatus;
        return runError;
    }
    // Marked with "start " to tell a relaunch from a pkexec call in the same list. The working
    // folder is ignored and the start succeeds.
    int startDetached(const std::string& program, const std::vector<std::string>& args,
                      const std::string&) override
    {
        std::string call = "start " + program;
        for (const std::string& a : args)
            call += " " + a;
        calls.push_back(call);
        return 0;
    }
    bool openWithDesktop(const std::string&) override { return false; }
};

// Runs the administrator branch without pkexec: a fake launcher gives each outcome and records the
// command lines. The event, the calls and the trace line together show how the manager read the
// outcome.
TEST(UpdateInstall, AFolderTheUserMayNotWriteGoesThroughTheRootHelper)
{
    // Root creates the folders, and the manager then runs in a child without root's rights. As
    // root it could write to the install folder and would never take this branch.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a folder that another user may not write";
    ScratchFolder root;
    // The unprivileged child has to be able to pass through the scratch folder to reach both
    // bundles.
    fs::permissions(root.path(), fs::perms(0755));
    const fs::path install = root / "install";
    makeBundle(install, "1");
    const fs::path data = root / "data";
    makeBundle(data, "2");
    // Changes the owner of the data folder itself, not of the bundle in it. The install folder
    // stays root's.
    ASSERT_EQ(::chown(data.c_str(), 65534, 65534), 0);
    const struct {
        int runError;
        int status;
        const char* events;
        const char* trace;
    } cases[] = {
        {0, 0, "update_launched", ""},
        {0, 126, "update_launchfailed_accessdenied", "administrator right declined"},
        {0, 127, "update_launchfailed_accessdenied",
         "administrator right not obtained: polkit refused or is not available"},
        {ENOENT, -1, "update_launchfailed_accessdenied", "administrator copy not started: pkexec is not installed"},
        {0, 2, "update_launchfailed_accessdenied", "the install helper refused the paths"},
    };
    for (const auto& c : cases) {
        QX_RUN_IN_CHILD(result, qxtest::kDropRoot, [&] {
            // Made inside the child, where the calls are recorded and also read.
            auto fake = std::make_shared<FakeLauncher>();
            fake->runError = c.runError;
            fake->helperStatus = c.status;
            qx::platform::Env::Scoped<qx::platform::Launcher> scoped(fake);
            qx::test::TraceCapture trace;
            Manager m(data, {"App", "--fromto", "/dl/App.app"});
            m.manager.runCommand();
            // The manager is asked for an ordinary install, exactly as in the writable case; the
            // choice of the helper is its own.
            m.manager.copyAndExecute((data / "App").wstring(), install.wstring(), true);
            std::string text = drain(*m.events);
            for (const std::string& call : fake->calls)
                text += " | " + call;
            // A row without an expected trace counts as traced from the start. Otherwise one cell
            // that contains the text is enough.
            bool traced = std::string(c.trace).empty();
            for (const std::string& cell : trace.cells())
                traced = traced || cell.find(c.trace) != std::string::npos;
            return text + (traced ? "" : " | no trace line");
        });
        // Helper and pkexec are named by constants, followed by the two bundle paths, source
        // first. A failed outcome ends there, with no relaunch.
        std::string expected = std::string(c.events) + " | " + InstallHelper::kPkexec + " " +
                               InstallHelper::kProgram + " " + (data / "App.app").string() + " " +
                               (install / "App.app").string();
        // After status 0 the installed program is started, with --delete and "/dl", the folder of
        // the --fromto bundle. This branch reports update_launched without an update_endcopy
        // before it.
        if (c.status == 0)
            expected = std::string(c.events).substr(0) + " | " + InstallHelper::kPkexec + " " +
                       InstallHelper::kProgram + " " + (data / "App.app").string() + " " +
                       (install / "App.app").string() + " | start " +
                       (install / "App.app/Contents/MacOS/App").string() + " --delete /dl";
        EXPECT_EQ(result.text, expected) << c.status;
        // The manager goes by the helper's exit status, so it reports a launch in the first row
        // although the bundle is unchanged.
        EXPECT_EQ(versionOf(install / "App.app"), "1") << "the fake helper installed nothing";
    }
}

// Feeds the helper's path check with one change at a time against an accepted pair of paths, then
// runs the copy that takes files from a caller's folder. The child collects deviations as text, so
// a run without any leaves just the closing mode, version and helper status.
TEST(UpdateInstallHelper, PathChecks)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to own files as another user";
    QX_RUN_IN_CHILD(result, qxtest::kPrivateMounts, [] {
        ScratchFolder scratch;
        qxtest::mountTmpfs(scratch.path().string(), "size=4m");
        const fs::path t = scratch.path();
        const uid_t user = 1000;
        makeBundle(t / "opt", "1");
        // An install root without a bundle must be accepted too, for a first installation.
        fs::create_directories(t / "empty-root");
        makeBundle(t / "elsewhere", "0");
        // A link below the install root that leads out of it. The plain path comparison would
        // accept it, so the check has to look at the path's components.
        fs::create_symlink(t / "elsewhere", t / "opt/link");
        fs::create_directories(t / "linked-root");
        fs::create_symlink(t / "elsewhere/App.app", t / "linked-root/App.app");
        const fs::path mine = makeBundle(t / "home/u/dl", "2");
        makeBundle(t / "home/u/dl", "2", kRecorder, "Other");
        // The iterator below yields what is inside the bundle but not the bundle folder, which is
        // therefore changed first.
        for (const fs::path& p : {mine, t / "home/u/dl/Other.app"}) {
            if (::chown(p.c_str(), user, user) != 0)
                return std::string("chown failed");
            // lchown() changes a link itself and not the file it points to.
            for (fs::recursive_directory_iterator it(p), end; it != end; ++it)
                if (::lchown(it->path().c_str(), user, user) != 0)
                    return std::string("chown failed");
        }
        fs::create_symlink(t / "home/u/dl", t / "home/u/dl-link");
        // Stays root's, so a source whose path is in order can still be refused for its owner.
        makeBundle(t / "rootdl", "2");

        const std::string s = t.string();
        const struct {
            // An empty `why` means that the check accepts the paths; it returns the reason as
            // text.
            std::string root, source, target, why;
        } cases[] = {
            {s + "/opt", s + "/home/u/dl/App.app", s + "/opt/App.app", ""},
            {s + "/empty-root", s + "/home/u/dl/App.app", s + "/empty-root/App.app", ""},
            {s + "/opt", s + "/home/u/dl/App.app", s + "/elsewhere/App.app", "not below the install root"},
            {s + "/opt", s + "/home/u/dl/App.app", s + "/opt", "not below the install root"},
            {s + "/opt", s + "/home/u/dl/Other.app", s + "/opt/Other.app", "not the application's bundle name"},
            {s + "/opt", s + "/home/u/dl/Other.app", s + "/opt/App.app", "the new bundle has another name"},
            {s + "/opt", "home/u/dl/App.app", s + "/opt/App.app", "bad path of the new bundle"},
            {s + "/opt", s + "/home/u/dl/App.app", s + "/opt/../elsewhere/App.app", "bad path of the installed bundle"},
            {s + "/opt", s + "/home/u/dl/App.app", s + "/opt/App.app/", "bad path of the installed bundle"},
            {s + "/opt", s + "/home/u/dl/App.app", s + "/opt/link/App.app", "symbolic link in path: " + s + "/opt/link"},
            {s + "/linked-root", s + "/home/u/dl/App.app", s + "/linked-root/App.app",
             "symbolic link in path: " + s + "/linked-root/App.app"},
            {s + "/opt", s + "/home/u/dl-link/App.app", s + "/opt/App.app",
             "symbolic link in path: " + s + "/home/u/dl-link"},
            {s + "/opt", s + "/rootdl/App.app", s + "/opt/App.app", "the new bundle does not belong to the caller"},
            {s + "/opt", s + "/home/u/dl/Gone.app", s + "/opt/Gone.app", "cannot read " + s + "/home/u/dl/Gone.app"},
        };
        std::string text;
        for (const auto& c : cases) {
            const std::string why =
                InstallHelper::check(c.root, {"App.app", "Gone.app"}, c.source, c.target, user);
            if (why != c.why)
                text += c.target + " from " + c.source + ": '" + why + "' instead of '" + c.why + "'\n";
        }

        // The root copy drops the special modes of the user's files.
        ::chmod((mine / "Contents/MacOS/App").c_str(), 06777);
        // The program has just been given mode 06777, setuid and setgid included. The installed
        // file must come out as 0755, or a program with root's rights could result from the user's
        // file.
        BundleSwap::installFromCaller(mine.wstring(), (t / "opt/App.app").wstring(), L"Contents/MacOS/App", user);
        struct stat st;
        ::lstat((t / "opt/App.app/Contents/MacOS/App").c_str(), &st);
        // The mode is written in decimal, 493 for 0755; the expectation outside converts the same
        // way.
        text += "mode " + std::to_string(st.st_mode & 07777) + " version " + versionOf(t / "opt/App.app");

        // A file of another owner inside the user's bundle is not copied by
        // root: the install fails and the installed version stays.
        writeFile(mine / "Contents/Resources/root-only", "not the user's");
        // The child runs as root, so the file just written belongs to root and not to uid 1000.
        // The copy has to refuse it by its owner, and the expected message adds nothing to the
        // text.
        try {
            BundleSwap::installFromCaller(mine.wstring(), (t / "opt/App.app").wstring(), L"Contents/MacOS/App",
                                          user);
            text += " (another owner's file copied)";
        } catch (const std::runtime_error& e) {
            if (std::string(e.what()).find("not the caller's") == std::string::npos)
                text += std::string(" (") + e.what() + ")";
        }
        if (fs::exists(t / "opt/App.app/Contents/Resources/root-only"))
            text += " (another owner's file installed)";

        // Not started through pkexec: refused.
        qx::test::ScopedEnv noCaller("PKEXEC_UID", nullptr);
        // pkexec puts the caller's uid into PKEXEC_UID, which is unset here. The paths themselves
        // are ones that the check would accept in form.
        std::vector<std::string> args{"helper", mine.string(), (t / "opt/App.app").string()};
        std::vector<char*> argv;
        // main() takes pointers to modifiable characters, hence &a[0]. The strings are not touched
        // afterwards, so the pointers stay valid.
        for (std::string& a : args)
            argv.push_back(&a[0]);
        // 2 is also the status that the manager's table above traces as "the install helper
        // refused the paths".
        text += " helper " + std::to_string(InstallHelper::main(3, argv.data()));
        return text;
    });
    EXPECT_EQ(result.text, "mode " + std::to_string(0755) + " version 2 helper 2");
}

// The root helper's copy reads the user's folder while the user may change
// it: a folder swapped for a link in the middle of the copy must not lead
// the copy outside (the probe that found it swapped in a loop).
TEST(UpdateInstallHelper, AFolderSwappedForALinkDuringTheCopyFailsIt)
{
    ScratchFolder root;
    const fs::path source = makeBundle(root / "dl", "2");
    const fs::path resources = source / "Contents/Resources";
    const fs::path aside = source / "Contents/Resources.aside";
    // Many small files keep the copy inside this folder for longer, which gives the swap more
    // chances to fall into it.
    for (int i = 0; i < 300; ++i)
        writeFile(resources / ("part" + std::to_string(i)), "resource");
    fs::create_directories(root / "outside");
    writeFile(root / "outside/secret", "readable by root only");
    const fs::path install = root / "install";
    fs::create_directories(install);
    const fs::path installed = install / "App.app";
    // The caller is given as the test's own user, who owns the outside folder as well. The owner
    // check therefore cannot be what stops the copy; the handling of links has to.
    const auto copy = [&] {
        BundleSwap::installFromCaller(source.wstring(), installed.wstring(), L"Contents/MacOS/App", ::geteuid());
    };
    // Whatever was installed holds nothing of the outside folder.
    const auto leaked = [&] {
        boost::system::error_code ec;
        return fs::exists(installed / "Contents/Resources/secret", ec) ||
               fs::is_symlink(installed / "Contents/Resources", ec);
    };

    // A link in place before the copy begins.
    fs::rename(resources, aside);
    fs::create_symlink(root / "outside", resources);
    // The plain case without any race: the link is there from the start, so this has to fail every
    // time.
    EXPECT_THROW(copy(), std::runtime_error);
    EXPECT_FALSE(fs::exists(installed)) << "nothing was installed";
    // Removes the link and not the folder it points to, then puts the real folder back for the
    // loop below.
    fs::remove(resources);
    fs::rename(aside, resources);

    std::atomic<bool> done{false};
    // Alternates the real folder and the link under one name for as long as the copies run. If the
    // first rename fails, the round is begun again without making a link.
    qx::test::BoundedThread swapper([&] {
        while (!done) {
            if (::rename(resources.c_str(), aside.c_str()) != 0)
                continue;
            (void)::symlink((root / "outside").c_str(), resources.c_str());
            // Gives the copying thread a chance to run while the link is in place.
            std::this_thread::yield();
            (void)::unlink(resources.c_str());
            (void)::rename(aside.c_str(), resources.c_str());
        }
    });
    // Failing is a correct answer to a swap, so failures are counted for the message and not
    // judged.
    int failed = 0;
    std::string leaks;
    for (int round = 0; round < 100; ++round) {
        try {
            copy();
        } catch (const std::exception&) {
            ++failed;
        }
        // Looked at after failed rounds too, since a failed copy must not leave anything of the
        // outside folder installed either.
        if (leaked())
            leaks += " " + std::to_string(round);
    }
    // Set before join(), because the swapper ends on nothing else.
    done = true;
    ASSERT_TRUE(swapper.join());
    EXPECT_EQ(leaks, "") << "rounds whose copy holds the outside folder; " << failed << " copies failed";
    // The copies must not have written through the link either.
    EXPECT_EQ(readFile(root / "outside/secret"), "readable by root only");
}

// --- The updater command line ------------------------------------------------

TEST(UpdateCommandLine, OptionsAndResults)
{
    ScratchFolder root;
    const std::string r = root.path().string();
    const fs::path marked = root / "dl/update";
    // The marker file is what makes a folder count as a download that --delete may remove. Rows
    // that delete it need a new one, so it is made again for each row.
    auto makeDownload = [&] {
        makeBundle(marked, "2");
        writeFile(marked / UpdateManager::kMarkerName, "");
    };
    fs::create_directories(root / "mine");
    // A folder without the marker, to be left alone whatever the command line says.
    writeFile(root / "mine/notes.txt", "keep");

    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string events;
    } cases[] = {
        {"no arguments at all", {}, ""},
        {"the program alone", {"App"}, "update_done"},
        {"an option of the GUI", {"App", "--launch-by-manager"}, "update_parseerror unknown option --launch-by-manager"},
        {"its value never shows", {"App", "--pwd=secret"}, "update_parseerror unknown option --pwd"},
        {"a value that is missing",
         {"App", "--moveto"},
         "update_parseerror the required argument for option '--moveto' is missing"},
        {"no abbreviations", {"App", "--move", r + "/install"}, "update_parseerror unknown option --move"},
        {"a lone argument", {"App", "lonely"}, ""},
        {"the flags of the GUI", {"App", "--no-autoscan", "--no-auto-update"}, ""},
        {"delete what is gone", {"App", "--delete", r + "/gone"}, "update_deletefailed"},
        {"delete a download", {"App", "--delete", marked.string()}, "update_enddelete"},
        {"delete a quoted download", {"App", "--delete", "\"" + marked.string() + "\""}, "update_enddelete"},
        {"never a folder of the user's",
         {"App", "--delete", r + "/mine"},
         "update_deleteerror not a download folder " + r + "/mine"},
    };
    for (const auto& c : cases) {
        // Each row gets a fresh manager as well, so that no parsed option carries over.
        makeDownload();
        Manager m(root / "data", c.args);
        m.manager.runCommand();
        const std::string events = drain(*m.events);
        EXPECT_EQ(events, c.events) << c.label;
        // Holds for all rows, but matters for "--pwd=secret": the parse error names the option and
        // leaves out its value.
        EXPECT_EQ(events.find("secret"), std::string::npos);
    }
    EXPECT_EQ(readFile(root / "mine/notes.txt"), "keep");
    // "--move" was given a real path, so accepting it as a short form of --moveto would have
    // created this folder.
    EXPECT_FALSE(fs::exists(root / "install")) << "nothing was installed";

    // --moveto with a quoted value installs into the unquoted path.
    makeBundle(root / "data", "2");
    // Left empty: there is no old bundle to replace, and the install must work all the same.
    fs::create_directories(root / "install");
    Manager m(root / "data",
              {"App", "--moveto", "\"" + r + "/install\"", "--fromto", marked.string() + "/App.app", "--needdelete"});
    m.manager.runCommand();
    EXPECT_EQ(drain(*m.events), "update_endcopy | update_launched");
    EXPECT_EQ(versionOf(root / "install/App.app"), "2");
    ASSERT_TRUE(waitForFile(root / "install/App.app/Contents/MacOS/argv.txt"));
    // The relaunch carries --delete with the folder that held the --fromto bundle, so the next
    // process can remove the download.
    EXPECT_EQ(readFile(root / "install/App.app/Contents/MacOS/argv.txt"),
              "--delete\n" + marked.string() + "\n" + r + "\n");
}

// The manager waits for a program that runs from the path concerned, but no longer than the one
// second set by fast(). Then it reports an error and leaves the files as they are.
TEST(UpdateCommandLine, WaitsForAnotherInstanceAreBounded)
{
    ScratchFolder root;
    const std::string r = root.path().string();
    makeBundle(root / "data", "2");
    {
        // Lives until the end of this block, where its destructor kills it. The next cases thus
        // start without a running installed version.
        RunningInstance installed(root / "install/App.app");
        ASSERT_TRUE(installed.started());
        Manager m(root / "data", {"App", "--moveto", r + "/install", "--needdelete"});
        m.manager.runCommand();
        EXPECT_EQ(drain(*m.events), "update_error the installed version is still running");
    }
    {
        const fs::path download = root / "dl/update";
        RunningInstance downloaded(download / "App.app");
        ASSERT_TRUE(downloaded.started());
        // With the marker in place the folder could be deleted, so the refusal can come only from
        // the running program.
        writeFile(download / UpdateManager::kMarkerName, "");
        Manager m(root / "data", {"App", "--delete", download.string()});
        m.manager.runCommand();
        EXPECT_EQ(drain(*m.events), "update_deleteerror the downloaded version is still running " + download.string());
        EXPECT_TRUE(fs::exists(download / "App.app"));
    }
    // Another program whose path merely contains the name does not count.
    RunningInstance other(root / "install/App.app.old");
    Manager m(root / "data", {"App", "--moveto", r + "/install", "--needdelete"});
    m.manager.runCommand();
    EXPECT_EQ(drain(*m.events), "update_endcopy | update_launched");
    // The recorder's file shows that the new bundle was started: the program it replaced was the
    // copied sleep, which writes no such file.
    EXPECT_TRUE(waitForFile(root / "install/App.app/Contents/MacOS/argv.txt"));
}

} // namespace
