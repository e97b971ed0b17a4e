/*
 * Tests the system helpers partly against the real machine and partly against fakes. Process,
 * command and environment tests start real programs and change the real environment of the test
 * process. Tests of opening files and of user folders put a fake into Env for their scope, because
 * SystemTools takes its services from there, while HostIdentity gets its fakes through its
 * constructor. Env, the configuration service and the environment variables are shared by the
 * whole process, so a test that changes them has to put them back.
 */
#include "coreres/CoreRes.h"
#include "platform/Env.h"
#include "platform/HostIdentitySource.h"
#include "platform/Launcher.h"
#include "platform/Processes.h"
#include "platform/UserInfo.h"
#include "tools/FileSystemTools.h"
#include "tools/HostIdentity.h"
#include "tools/Strings.h"
#include "tools/SystemTools.h"

#include <cerrno>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using qx::coreres::CoreRes;
using qx::platform::Env;
using qx::tools::SystemTools;

extern char** environ;

namespace {

// A temporary folder for one test. mkdtemp() replaces the X characters in the array itself, which
// is why the template is a writable local array and not a literal.
struct Dir {
    std::string path;
    Dir()
    {
        char tmpl[] = "/tmp/qxsys-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~Dir()
    {
        // The removal runs rm directly, without a shell, so the path stays one argument. If exec
        // fails, _exit() keeps the child from running on into the rest of the tests, and waitpid()
        // makes the removal complete before the destructor returns.
        pid_t pid = ::fork();
        if (pid == 0) {
            ::execl("/bin/rm", "rm", "-rf", path.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int st;
        ::waitpid(pid, &st, 0);
    }
};

std::wstring W(const std::string& s)
{
    return qx::tools::widen(s);
}

// Stands for the desktop. openWithDesktop() records the path before it answers, so a refused call
// shows up in `opened` as well.
class FakeLauncher : public qx::platform::Launcher {
public:
    bool accept = true;
    std::vector<std::string> opened;
    int run(const std::string&, const std::vector<std::string>&, int& status) override
    {
        status = 0;
        return 0;
    }
    int startDetached(const std::string&, const std::vector<std::string>&, const std::string&) override
    {
        return ENOSYS;
    }
    bool openWithDesktop(const std::string& path) override
    {
        opened.push_back(path);
        return accept;
    }
};

// The support folder is derived from `home`, so clearing that one field also takes the support
// folder away.
class FakeUser : public qx::platform::UserInfo {
public:
    std::string login = "alice", home = "/home/alice";
    std::string loginName() override { return login; }
    std::string homeFolder() override { return home; }
    std::string applicationSupportFolder() override
    {
        return home.empty() ? std::string() : home + "/Library/Application Support";
    }
    std::string computerName() override { return "box"; }
};

// Counts the calls of readMachineId() so that a test can tell a cached identity from one computed
// again.
class FakeIdentity : public qx::platform::HostIdentitySource {
public:
    std::string id = "0123456789abcdef0123456789abcdef";
    int reads = 0;
    int readMachineId(std::string& out) override
    {
        ++reads;
        out = id;
        return 0;
    }
    std::string hostName() override { return "box"; }
};

} // namespace

TEST(SystemTools, EnvironmentVariables)
{
    SystemTools::removeEnvVar(L"QX_TEST_VAR");
    EXPECT_EQ(L"", SystemTools::resolveEnvVar(L"QX_TEST_VAR"));
    // An unset variable and an empty one both resolve to an empty string, so callers can't tell
    // them apart.
    SystemTools::setEnvVar(L"QX_TEST_VAR", L"");
    EXPECT_EQ(L"", SystemTools::resolveEnvVar(L"QX_TEST_VAR"));
    SystemTools::setEnvVar(L"QX_TEST_VAR", L"caf\u00e9");
    SystemTools::setEnvVar(L"QX_TEST_VAR", L"na\u00efve");
    EXPECT_EQ(L"na\u00efve", SystemTools::resolveEnvVar(L"QX_TEST_VAR"));
    ::setenv("QX_TEST_VAR", "\xff\xfe", 1);
    EXPECT_EQ(L"", SystemTools::resolveEnvVar(L"QX_TEST_VAR")) << "bytes that are not text are no value";
    SystemTools::removeEnvVar(L"QX_TEST_VAR");
    EXPECT_EQ(nullptr, ::getenv("QX_TEST_VAR"));
    EXPECT_EQ(L"mac", SystemTools::getOSName());
}

TEST(SystemTools, CountsAndEndsOnlyOtherProcessesMatchedByWholePathElements)
{
    Dir d;
    // Processes are matched by the elements of their program path, so the copy needs a bundle-like
    // path of its own that no other process uses. Nothing here creates these folders; copy_file()
    // has to do it.
    const std::string bundle = d.path + "/QxSleeper.app/Contents/MacOS";
    const std::string program = bundle + "/sleeper";
    ASSERT_TRUE(qx::tools::FileSystemTools::copy_file(L"/bin/sleep", W(program)));
    pid_t pids[2] = {0, 0};
    for (pid_t& pid : pids) {
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("60"), nullptr};
        ASSERT_EQ(0, ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ));
    }
    // The children show their program once they have exec'd it.
    for (int i = 0; i < 200 && SystemTools::countRunningProcesses(L"QxSleeper.app") < 2; ++i)
        ::usleep(10000);
    // The loop above waits at most 200 times 10 ms, about two seconds. If the children haven't
    // shown up by then, this check fails instead of the test hanging.
    EXPECT_EQ(2, SystemTools::countRunningProcesses(L"QxSleeper.app"));
    EXPECT_EQ(2, SystemTools::countRunningProcesses(L"QxSleeper.app/Contents"));
    EXPECT_EQ(0, SystemTools::countRunningProcesses(L"Sleeper.app")) << "not a part of a name";
    for (const auto& p : Env::processes()->listOwn())
        EXPECT_NE(::getpid(), p.pid) << "never the calling process";
    EXPECT_FALSE(SystemTools::terminateProcess(L"NoSuchProgram.app"));

    EXPECT_TRUE(SystemTools::terminateProcess(L"QxSleeper.app"));
    int status = 0;
    // This waits for the ended child and reaps it. It has to come before the next count, which
    // could otherwise still see the process.
    EXPECT_EQ(pids[0], ::waitpid(pids[0], &status, 0)) << "the first one in process order";
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(1, SystemTools::countRunningProcesses(L"QxSleeper.app"));
    // With WNOHANG, 0 means that the child is still running. A blocking wait would last until the
    // 60 seconds of sleep are over.
    EXPECT_EQ(0, ::waitpid(pids[1], &status, WNOHANG)) << "only the first is ended";
    ::kill(pids[1], SIGKILL);
    ::waitpid(pids[1], &status, 0);
    EXPECT_EQ(0, SystemTools::countRunningProcesses(L"QxSleeper.app"));
}

TEST(SystemTools, ExecuteSystemCommandPassesAnArgumentVector)
{
    Dir d;
    EXPECT_EQ(L"", SystemTools::executeSystemCommand(L"/bin/true", L""));
    // A program that runs but exits with a failure gives the same message as one that can't be
    // started.
    EXPECT_EQ(L"Can't execute command \"/bin/false\"", SystemTools::executeSystemCommand(L"/bin/false", L"x y"));
    EXPECT_EQ(L"Can't execute command \"/no/such/program\"",
              SystemTools::executeSystemCommand(L"/no/such/program", L""));

    // Two arguments; a percent-escaped space stays inside the first, and a
    // shell's special characters are plain text.
    EXPECT_EQ(L"", SystemTools::executeSystemCommand(
                       L"/usr/bin/touch", W(d.path + "/a%20b;%24(id) " + d.path + "/caf%C3%A9")));
    // The argument line is split at its real space before the escapes are decoded: %20 becomes a
    // space inside the first name and %24 becomes "$", which gives the file "a b;$(id)".
    std::ifstream check1(d.path + "/a b;$(id)"), check2(d.path + "/caf\xc3\xa9");
    EXPECT_TRUE(check1.good());
    EXPECT_TRUE(check2.good());

    // Escapes that do not decode to text: the command is not run.
    EXPECT_EQ(L"Can't execute command \"/usr/bin/touch\"",
              SystemTools::executeSystemCommand(L"/usr/bin/touch", W(d.path + "/bad%FF")));
    // %FF above decodes to a byte that isn't UTF-8, while %2 is an escape cut short.
    EXPECT_EQ(L"Can't execute command \"/usr/bin/touch\"",
              SystemTools::executeSystemCommand(L"/usr/bin/touch", W(d.path + "/bad%2")));
    // No file under the undecoded name either, so the text wasn't passed on as it stood.
    EXPECT_NE(0, ::access((d.path + "/bad%2").c_str(), F_OK));
}

TEST(SystemTools, OpeningGoesToTheDesktopWithThePathAsOneArgument)
{
    auto fake = std::make_shared<FakeLauncher>();
    Env::Scoped<qx::platform::Launcher> scoped(fake);
    EXPECT_EQ(L"", SystemTools::openFile(L"/home/u/a file.txt"));
    EXPECT_EQ(L"", SystemTools::openFolder(L"/home/u"));
    fake->accept = false;
    EXPECT_EQ(L"Can't open file \"/x\"", SystemTools::openFile(L"/x"));
    EXPECT_EQ(L"Can't open folder \"/y\"", SystemTools::openFolder(L"/y"));
    std::wstring bad = L"/x";
    // A lone low surrogate has no UTF-8 form. The call fails before it reaches the launcher, even
    // though the fake would accept it.
    bad += static_cast<wchar_t>(0xDC00);
    fake->accept = true;
    EXPECT_EQ(L"Can't open file \"" + bad + L"\"", SystemTools::openFile(bad));
    // "/x" is here once, from the refused call; the path with the surrogate never arrived.
    EXPECT_EQ((std::vector<std::string>{"/home/u/a file.txt", "/home/u", "/x", "/y"}), fake->opened);
}

// The product name comes from the configuration service, whose state is
// process-wide: every test here puts it back as it was at load.
class SystemToolsProductName : public ::testing::Test {
protected:
    // GoogleTest also calls this after a failed assertion, so a broken test doesn't leave its
    // branding to the next one.
    void TearDown() override
    {
        CoreRes::setMetaTag(L"PRODUCTNAME", L"");
        CoreRes::setMetaTag(L"APPALIAS", L"");
        CoreRes::setBranding(L"MORVANEONLINE");
        CoreRes::setLanguage(L"en_US");
    }
};

TEST_F(SystemToolsProductName, UserNamesAndTheApplicationDataFolder)
{
    auto user = std::make_shared<FakeUser>();
    Env::Scoped<qx::platform::UserInfo> scoped(user);
    const std::wstring support = L"/home/alice/Library/Application Support/";
    // Each expected path is the support folder, a slash and the product name without its trademark
    // signs. Without a product name the path ends at that slash.
    struct {
        const wchar_t* branding;
        const wchar_t* alias;
        const wchar_t* productName; // a meta tag in place of the table's template; "" for none
        std::wstring expected;
    } const cases[] = {
        // The shipped product line, as the backup application runs it: the sign is removed.
        {L"MORVANEONLINE", L"BACKUP", L"", support + L"Orbeli Backup"},
        {L"BRELLON", L"MANAGER", L"", support + L"Brellon Backup Manager"},
        {L"MORVANEONLINE", L"BACKUP", L"Morvane\u2122 Backup\u00ae", support + L"Morvane Backup"},
        // No application set: the template cannot name a row, so there is no product name.
        {L"MORVANEONLINE", L"", L"", support},
        {L"MORVANEONLINE", L"BACKUP", L"%NO_SUCH_KEY%", support},
    };
    // Each round sets all three inputs, so no row depends on what the row before it left behind.
    for (const auto& c : cases) {
        CoreRes::setBranding(c.branding);
        CoreRes::setMetaTag(L"APPALIAS", c.alias);
        CoreRes::setMetaTag(L"PRODUCTNAME", c.productName);
        EXPECT_EQ(c.expected, SystemTools::getUserAppDataPath()) << c.branding << " " << c.alias;
    }
    user->home.clear();
    // Without a home folder the result is empty, not a relative path made of the product name
    // alone.
    EXPECT_EQ(L"", SystemTools::getUserAppDataPath());
    EXPECT_EQ(L"alice", SystemTools::getLogonUserName());
    EXPECT_EQ(L"box", SystemTools::getComputerName());
}

TEST(SystemTools, RealUserAndComputerNames)
{
    EXPECT_FALSE(SystemTools::getLogonUserName().empty());
    EXPECT_FALSE(SystemTools::getComputerName().empty());
    // Without HOME the password database gives the home folder.
    const char* home = ::getenv("HOME");
    // Copied before unsetenv(), because the pointer from getenv() may not outlive a change of the
    // environment.
    const std::string saved = home ? home : "";
    ::unsetenv("HOME");
    const std::string fromDb = Env::userInfo()->homeFolder();
    // HOME is put back only if it was set; writing an empty value instead would leave a different
    // environment.
    if (home)
        ::setenv("HOME", saved.c_str(), 1);
    EXPECT_FALSE(fromDb.empty());
}

TEST(HostIdentity, LoginAtAKeyedHashOfTheMachineId)
{
    auto source = std::make_shared<FakeIdentity>();
    auto user = std::make_shared<FakeUser>();
    qx::tools::HostIdentity identity(source, user);
    const std::wstring id = identity.get();
    ASSERT_EQ(0u, id.find(L"alice@"));
    // "alice@" has six characters, so the rest is the hash part alone.
    const std::wstring serial = id.substr(6);
    EXPECT_EQ(32u, serial.size());
    // Looks for the first eight characters only, so that a shortened machine id would be noticed
    // too.
    EXPECT_EQ(std::wstring::npos, id.find(W(source->id).substr(0, 8))) << "never the raw machine id";
    EXPECT_EQ(id, identity.get());
    EXPECT_EQ(1, source->reads) << "computed once, then cached";

    // The same machine id gives the same identity in another instance.
    qx::tools::HostIdentity again(std::make_shared<FakeIdentity>(), user);
    EXPECT_EQ(id, again.get());
    auto other = std::make_shared<FakeIdentity>();
    // The login stays "alice", so a difference can come only from the machine id.
    other->id = "fedcba9876543210fedcba9876543210";
    EXPECT_NE(id, qx::tools::HostIdentity(other, user).get());
}

TEST(HostIdentity, BytesThatAreNotTextGiveInvalidIdAndAreNotCached)
{
    auto source = std::make_shared<FakeIdentity>();
    source->id = "\xff\xfe not text";
    qx::tools::HostIdentity identity(source, std::make_shared<FakeUser>());
    EXPECT_EQ(L"INVALID_ID", identity.get());
    EXPECT_EQ(L"INVALID_ID", identity.get());
    // Two calls, two reads: a failure isn't kept. That lets the same object give a proper identity
    // once the source returns text.
    EXPECT_EQ(2, source->reads);
    source->id = "0123456789abcdef0123456789abcdef";
    EXPECT_EQ(0u, identity.get().find(L"alice@"));
}

TEST(HostIdentity, TheRealIdentityIsTheSameInTwoProcesses)
{
    int fds[2];
    ASSERT_EQ(0, ::pipe(fds));
    // The child computes the identity in its own process, with nothing cached by the parent's
    // later call, and sends it through the pipe. It leaves with _exit() so that it doesn't run the
    // remaining tests.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string id = qx::tools::narrow(qx::tools::getMacUserIdentifier());
        (void)!::write(fds[1], id.data(), id.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent has closed its write end by now. Without that, read() would never report the end
    // of the data and the loop below would block.
    std::string child;
    char buf[256];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof(buf))) > 0)
        child.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int st;
    ::waitpid(pid, &st, 0);
    const std::wstring id = qx::tools::getMacUserIdentifier();
    EXPECT_EQ(W(child), id);
    EXPECT_EQ(id, qx::tools::FileSystemTools::getSystemDiskId());
    EXPECT_NE(std::wstring::npos, id.find(L'@'));
    std::ifstream in("/etc/machine-id");
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The id must be searched for without its line end; with it, the search below would miss a
    // leaked id and pass.
    while (!raw.empty() && raw.back() == '\n')
        raw.pop_back();
    // An empty string is found at position 0 of any text, so a machine without this file has to
    // skip the check.
    if (!raw.empty()) {
        EXPECT_EQ(std::wstring::npos, id.find(W(raw)));
    }
}
