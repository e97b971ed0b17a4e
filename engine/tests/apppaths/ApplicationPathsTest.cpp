// Application bundle, certificate bundle, temporary folder, $VAR resolution,
// file URLs and the installation tests.

#include "coreres/CoreRes.h"
#include "platform/ApplicationLocation.h"
#include "platform/Env.h"
#include "support/Sandbox.h"
#include "support/ScratchFolder.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;
using qx::platform::Env;
using qx::test::ScopedEnv;
using qx::test::ScratchFolder;
using qx::test::writeFile;
using qx::tools::FileSystemTools;

namespace {

// Checks how FileSystemTools finds the application bundle, the certificate file and the temporary
// folder, and how it resolves $ variables, file URLs and application names. The bundle tests put a
// made-up executable path into Env, which is shared by the whole process, and the fixture takes it
// out again after each test. The temporary folder tests work on real folders in a scratch folder,
// with the environment variables that steer the choice replaced for the length of one test. Most
// tests walk a table of inputs and expected results, where an empty string is the answer for input
// that is refused.
class FixedLocation : public qx::platform::ApplicationLocation {
  public:
    explicit FixedLocation(std::string path) : m_path(std::move(path)) {}
    // Returned as given, so a case can supply an empty, relative or badly encoded path that no
    // running program would report.
    std::string executablePath() override { return m_path; }

  private:
    std::string m_path;
};

void locateExecutableAt(const std::string& path)
{
    Env::set(std::shared_ptr<qx::platform::ApplicationLocation>(std::make_shared<FixedLocation>(path)));
}

class ApplicationPathsTest : public ::testing::Test {
  protected:
    // The empty pointer takes the fixed path out even after a failed test. Without it the path
    // would stay in Env and decide the result of later tests, such as the one that asks for the
    // real executable.
    void TearDown() override { Env::set(std::shared_ptr<qx::platform::ApplicationLocation>()); }
};

TEST_F(ApplicationPathsTest, BundleOfTheRunningExecutable)
{
    // A bundle is reported, with a closing slash, only for an absolute path whose program lies
    // directly in X.app/Contents/MacOS. The program's own name does not matter: "helper" in "Name
    // 2.app" still gives "/opt/My Apps/Name 2.app/". A folder named just ".app", with nothing
    // before the extension, does not count.
    const struct {
        const char* executable;
        const wchar_t* bundle;
    } cases[] = {
        {"/opt/Morvane/Name.app/Contents/MacOS/Name", L"/opt/Morvane/Name.app/"},
        {"/opt/My Apps/Name 2.app/Contents/MacOS/helper", L"/opt/My Apps/Name 2.app/"},
        {"/usr/bin/name", L""},
        {"/opt/Name.app/Contents/Resources/Name", L""},
        {"/opt/Name/Contents/MacOS/Name", L""},
        {"/opt/.app/Contents/MacOS/Name", L""},
        {"", L""},
        {"relative/Name.app/Contents/MacOS/Name", L""},
        {"/opt/\xff.app/Contents/MacOS/Name", L""}, // not text: no replacement name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable);
        locateExecutableAt(c.executable);
        EXPECT_EQ(FileSystemTools::getApplicationBinaryPath(), c.bundle);
    }
}

TEST_F(ApplicationPathsTest, TheRealExecutableIsFound)
{
    // The test program itself lies in no bundle.
    EXPECT_EQ(FileSystemTools::getApplicationBinaryPath(), L"");
}

// Takes one bundle through its states in order: no certificate, a folder of that name, a real
// file. Then it leaves the bundle altogether. The answer has to be an absolute path each time.
TEST_F(ApplicationPathsTest, CertificateBundleNeverRelative)
{
    ScratchFolder scratch;
    const fs::path bundle = scratch / "Name.app";
    fs::create_directories(bundle / "Contents" / "MacOS");
    fs::create_directories(bundle / "Contents" / "Resources");
    // Only the folders exist, the program file is never made: the bundle is worked out from the
    // path alone.
    locateExecutableAt((bundle / "Contents" / "MacOS" / "Name").string());
    const std::wstring system = L"/etc/ssl/certs/ca-certificates.crt";

    EXPECT_EQ(FileSystemTools::getcacertPath(), system) << "bundle without a certificate file";
    fs::create_directories(bundle / "Contents" / "Resources" / "cacert.pem");
    EXPECT_EQ(FileSystemTools::getcacertPath(), system) << "a folder is no certificate file";
    // The folder has to go before a file can be written under the same name.
    fs::remove(bundle / "Contents" / "Resources" / "cacert.pem");
    writeFile(bundle / "Contents" / "Resources" / "cacert.pem", "-----BEGIN CERTIFICATE-----\n");
    EXPECT_EQ(FileSystemTools::getcacertPath(), (bundle / "Contents/Resources/cacert.pem").wstring());

    // Outside a bundle the bundle path is empty, so a file name joined to it would be relative and
    // would pick up the file planted in the working directory.
    locateExecutableAt("/usr/bin/name");
    writeFile(scratch / "cacert.pem", "planted in the working directory");
    // The working directory belongs to the whole process, so it is put back at the end. The check
    // in between is an EXPECT, which lets the test run on to that line when it fails.
    const fs::path before = fs::current_path();
    fs::current_path(scratch.path());
    EXPECT_EQ(FileSystemTools::getcacertPath(), system);
    fs::current_path(before);
}

// Uses lstat, so a symbolic link reports its own mode and not that of its target. The mask drops
// the file type but keeps the sticky bit: a folder with st_mode 040700 gives 0700. A missing path
// gives 0, which no test here expects, so it shows up as a failure.
mode_t modeOf(const fs::path& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
}

// The session's run-time folder, the temporary folders and the cache folder
// of one test, and nothing of the machine's.
struct TempEnvironment {
    // Has to stay the first member: members are initialised in this order, and the cache variable
    // below is built from this path.
    ScratchFolder scratch;
    ScopedEnv tmp{"TMP", nullptr}, temp{"TEMP", nullptr}, tmpdir{"TMPDIR", nullptr};
    ScopedEnv runtime{"XDG_RUNTIME_DIR", nullptr};
    ScopedEnv cache{"XDG_CACHE_HOME", (scratch.path().string() + "/cache").c_str()};
    // The last choice of the lookup when no better place will do. Nothing here makes this folder;
    // the tests expect the lookup to make it, with mode 0700.
    fs::path cacheFolder() const { return scratch / "cache/qxBackup/tmp"; }
};

// The temporary folder is chosen once per process, so one test walks
// through what can be found at its place.
TEST(TempPath, PrivateFolderCheckedOnEveryUse)
{
    TempEnvironment env;
    const ScratchFolder& scratch = env.scratch;
    // Ends in a slash on purpose: the expected path still has a single slash before the folder's
    // name.
    ScopedEnv tmpdir("TMPDIR", (scratch.path().string() + "/").c_str());
    // The effective user id is part of the name, so users sharing one TMPDIR get different
    // folders: id 1000 gives "qxBackup-1000".
    const fs::path folder = scratch / ("qxBackup-" + std::to_string(::geteuid()));

    // This call fixes the choice, so nothing may have called getTempPath earlier in the process.
    // The other temporary folder tests call findTempFolder instead, which applies the rules afresh
    // each time.
    EXPECT_EQ(FileSystemTools::getTempPath(), folder.wstring());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(modeOf(folder), 0700u);

    fs::permissions(folder, fs::perms(0777));
    EXPECT_EQ(FileSystemTools::getTempPath(), folder.wstring());
    EXPECT_EQ(modeOf(folder), 0700u) << "our own folder is closed again";

    fs::remove_all(folder);
    EXPECT_EQ(FileSystemTools::getTempPath(), folder.wstring()) << "made again after a clean-up removed it";

    {
        // Lives only in this block, so the checks further down see the scratch folder in TMPDIR
        // again.
        ScopedEnv moved("TMPDIR", "/somewhere/else");
        EXPECT_EQ(FileSystemTools::getTempPath(), folder.wstring()) << "chosen once per process";
    }

    // Things that can stand where our folder should be. Each has to be turned down in favour of
    // the cache folder.
    struct Planted {
        const char* label;
        std::function<void()> plant;
    } planted[] = {
        {"another user's folder",
         [&] {
             fs::create_directory(folder);
             // Giving a folder to another user needs root, so this case depends on the test
             // running with that right.
             ASSERT_EQ(::chown(folder.c_str(), 12345, 12345), 0);
         }},
        {"a link to a folder of ours",
         [&] {
             // The link's target is ours, so a check that followed the link would accept it. Only
             // a look at the link itself tells the difference.
             fs::create_directory(scratch / "elsewhere");
             fs::create_symlink(scratch / "elsewhere", folder);
         }},
        {"a file", [&] { writeFile(folder, "not a folder"); }},
    };
    for (const Planted& p : planted) {
        SCOPED_TRACE(p.label);
        // Clears what the case before left. For a link this removes the link and not the folder it
        // points to.
        fs::remove_all(folder);
        p.plant();
        EXPECT_EQ(FileSystemTools::findTempFolder(), env.cacheFolder().wstring());
        EXPECT_EQ(modeOf(env.cacheFolder()), 0700u);
    }
    // The folder in use is taken from us: the rule finds the next one.
    EXPECT_EQ(FileSystemTools::getTempPath(), env.cacheFolder().wstring());
    // Asked a second time to show that the replacement is kept. The file from the last case still
    // stands at the first place.
    EXPECT_EQ(FileSystemTools::getTempPath(), env.cacheFolder().wstring());
}

// The designed name taken in advance by another user (a child that drops
// root makes it in a shared sticky folder): the cache folder instead, for
// good, and never a random name.
TEST(TempPath, DesignedNameTakenByAnotherUser)
{
    TempEnvironment env;
    const fs::path shared = env.scratch / "shared";
    fs::create_directory(shared);
    // Set with chmod because the mode given when a folder is made is cut down by the umask.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    // The child runs as another user and must be able to pass through the scratch folder to reach
    // the shared one.
    ASSERT_EQ(::chmod(env.scratch.path().c_str(), 0755), 0);
    // Worked out before the child starts, so it carries the parent's user id although the child
    // makes the folder.
    const fs::path designed = shared / ("qxBackup-" + std::to_string(::geteuid()));
    QX_RUN_IN_CHILD(child, qxtest::kDropRoot, [&]() -> std::string {
        return ::mkdir(designed.c_str(), 0777) == 0 ? "made" : std::string("mkdir failed: ") + std::strerror(errno);
    });
    ASSERT_EQ(child.text, "made");
    ScopedEnv tmp("TMP", shared.c_str());
    EXPECT_EQ(FileSystemTools::findTempFolder(), env.cacheFolder().wstring());
    EXPECT_EQ(modeOf(env.cacheFolder()), 0700u);
    EXPECT_EQ(FileSystemTools::findTempFolder(), env.cacheFolder().wstring()) << "the same folder every time";
    // The lookup must neither replace the folder nor take it over, so the owner is read from the
    // path itself after both calls.
    struct stat st;
    ASSERT_EQ(::lstat(designed.c_str(), &st), 0);
    EXPECT_NE(st.st_uid, ::geteuid()) << "the other user's folder is left alone";
}

// A shared TMP without the sticky bit lets others swap the folder after it
// was checked: it is not used. With the sticky bit it is.
TEST(TempPath, SharedFolderOnlyWithTheStickyBit)
{
    TempEnvironment env;
    const fs::path shared = env.scratch / "shared";
    fs::create_directory(shared);
    ScopedEnv tmp("TMP", shared.c_str());
    const fs::path designed = shared / ("qxBackup-" + std::to_string(::geteuid()));
    // Both modes lack the sticky bit. 0775 shows that write access for the group alone is enough
    // to rule the folder out.
    for (mode_t mode : {0777u, 0775u}) {
        ASSERT_EQ(::chmod(shared.c_str(), mode), 0);
        EXPECT_EQ(FileSystemTools::findTempFolder(), env.cacheFolder().wstring()) << std::oct << mode;
        EXPECT_FALSE(fs::exists(designed)) << "nothing is made in an unsafe folder";
    }
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    EXPECT_EQ(FileSystemTools::findTempFolder(), designed.wstring());
    EXPECT_EQ(modeOf(designed), 0700u);
    // Only the owner can write here now, so the sticky bit is not needed, and the folder made in
    // the step before is accepted again.
    ASSERT_EQ(::chmod(shared.c_str(), 0755), 0);
    EXPECT_EQ(FileSystemTools::findTempFolder(), designed.wstring()) << "closed to others: fine";
}

// The session's run-time folder comes first when it is the user's alone.
TEST(TempPath, UnderTheRuntimeFolder)
{
    TempEnvironment env;
    const fs::path runtime = env.scratch / "run";
    fs::create_directory(runtime);
    ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.c_str());
    // Set from the start, so that the next rule has a known result when the run-time folder is
    // turned down.
    ScopedEnv tmp("TMP", env.scratch.path().c_str());
    // No user id in the name here, unlike under TMP, because the folder around it already belongs
    // to one user.
    EXPECT_EQ(FileSystemTools::findTempFolder(), (runtime / "qxBackup").wstring());
    EXPECT_EQ(modeOf(runtime / "qxBackup"), 0700u);

    // Open to others, or not a folder: the next rule.
    const fs::path designed = env.scratch / ("qxBackup-" + std::to_string(::geteuid()));
    // Read access for others is enough to pass the folder over, even though only the owner can
    // write to it.
    ASSERT_EQ(::chmod(runtime.c_str(), 0755), 0);
    EXPECT_EQ(FileSystemTools::findTempFolder(), designed.wstring());
    ScopedEnv missing("XDG_RUNTIME_DIR", (env.scratch.path().string() + "/none").c_str());
    EXPECT_EQ(FileSystemTools::findTempFolder(), designed.wstring());
}

TEST(ResolvedPathName, VariablesAreReplacedLastFirst)
{
    ScopedEnv home("QX_T_HOME", "/Users/a"), a("QX_T_A", "/first"), b("QX_T_B", "second");
    ScopedEnv nested("QX_T_NESTED", "$QX_T_HOME/Library"), unset("QX_T_UNSET", nullptr);
    // A value may itself hold a variable: "$QX_T_NESTED/Prefs" becomes "$QX_T_HOME/Library/Prefs"
    // and then "/Users/a/Library/Prefs". A variable that is not set counts as empty text.
    const struct {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"/Applications/Name.app", L"/Applications/Name.app"},
        {L"$QX_T_HOME/Applications", L"/Users/a/Applications"},
        {L"$QX_T_UNSET/Applications", L"/Applications"},
        {L"$QX_T_A/$QX_T_B/x", L"/first/second/x"},
        {L"$QX_T_NESTED/Prefs", L"/Users/a/Library/Prefs"},
        {L"/x/$QX_T_B", L"/x/second"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileSystemTools::getResolvedPathName(c.in), c.out);
}

TEST(ResolvedPathName, SelfReferenceStops)
{
    // Three ways never to finish. SELF grows by "/x" each round and TWICE by another copy of
    // itself, so a length limit ends them. PING and PONG swap for ever at the same length, which a
    // length limit alone would not stop.
    ScopedEnv self("QX_T_SELF", "$QX_T_SELF/x"), twice("QX_T_TWICE", "$QX_T_TWICE$QX_T_TWICE");
    ScopedEnv ping("QX_T_PING", "$QX_T_PONG"), pong("QX_T_PONG", "$QX_T_PING");
    for (const wchar_t* text : {L"$QX_T_SELF", L"$QX_T_TWICE", L"/a/$QX_T_PING"}) {
        const std::wstring result = FileSystemTools::getResolvedPathName(text);
        EXPECT_NE(result.find(L'$'), std::wstring::npos) << "left unresolved";
        // The last replacement may carry the text past the limit, so the bound checked is twice
        // that limit.
        EXPECT_LE(result.size(), 2 * FileSystemTools::kMaxResolvedLength);
    }
}

TEST(FileReference, FileUrlsToPaths)
{
    // The scheme is matched in any case, the host must be missing or localhost, and the query and
    // fragment are cut off. Escapes are decoded as UTF-8: %C3%A9 gives one accented letter. A NUL,
    // a byte that is not UTF-8 (%FF) or digits that are not hexadecimal (%zz) empty the whole
    // result instead of giving part of a path.
    const struct {
        const wchar_t* url;
        const wchar_t* path;
    } cases[] = {
        {L"file:///Users/a/My%20File.txt", L"/Users/a/My File.txt"},
        {L"file://localhost/tmp/x", L"/tmp/x"},
        {L"file:/tmp/x", L"/tmp/x"},
        {L"FILE:///tmp/x?query#part", L"/tmp/x"},
        {L"file:///tmp/%C3%A9t%C3%A9/", L"/tmp/\u00e9t\u00e9/"},
        {L"file:///tmp/a%00b", L""},
        {L"file:///tmp/%FF", L""},
        {L"file:///tmp/%zz", L""},
        {L"file://otherhost/tmp/x", L""},
        {L"http://example.com/x", L""},
        {L"/tmp/x", L""},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileSystemTools::getFilePathFromFileReference(c.url), c.path) << c.url;
}

TEST(Installation, AppNameEquivalence)
{
    // Only the last element of the path counts, in any case, and a copy number before the
    // extension is allowed: "NAME 2.APP" fits "Name.app". The extension must match to its end, so
    // ".apps" does not. A configured name without an extension does not even match itself.
    const struct {
        const wchar_t* configured;
        const wchar_t* name;
        bool equivalent;
    } cases[] = {
        {L"Name.app", L"/Volumes/KEY/NAME 2.APP", true}, {L"Name.app", L"/media/u/KEY/Name.app", true},
        {L"Name.app", L"/media/u/KEY/Other.app", false}, {L"Name.app", L"/media/u/KEY/Name.apps", false},
        {L"Name.app", L"/media/u/KEY/NamexappY", false}, {L"Name", L"Name", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileSystemTools::isAppNameEquivalent(c.configured, c.name), c.equivalent) << c.name;
    // An unmatched parenthesis in the configured name throws instead of returning false, so a
    // caller has to expect an exception from this comparison.
    EXPECT_ANY_THROW(FileSystemTools::isAppNameEquivalent(L"Na(me.app", L"x"));
}

TEST(Installation, BackupApplicationOnAVolume)
{
    ScratchFolder scratch;
    // The two tags together name the place looked at on a volume, here
    // KEY/Applications/Backup.app.
    qx::coreres::CoreRes::setMetaTag(L"APPLICATION_PATH", L"Applications");
    qx::coreres::CoreRes::setMetaTag(L"APPLICATION_NAME", L"Backup.app");
    fs::create_directories(scratch / "KEY" / "Applications" / "Backup.app");
    // Has the folder but not the application, so finding APPLICATION_PATH alone must not count as
    // installed.
    fs::create_directories(scratch / "OTHER" / "Applications");
    EXPECT_TRUE(FileSystemTools::isBackupInstalled((scratch / "KEY").wstring()));
    EXPECT_FALSE(FileSystemTools::isBackupInstalled((scratch / "OTHER").wstring()));
    EXPECT_FALSE(FileSystemTools::isBackupInstalled((scratch / "MISSING").wstring()));
    // The tags outlive the test, so they are emptied for those that run later in the same process.
    qx::coreres::CoreRes::setMetaTag(L"APPLICATION_PATH", L"");
    qx::coreres::CoreRes::setMetaTag(L"APPLICATION_NAME", L"");
}

} // namespace
