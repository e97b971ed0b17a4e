/*
 * Checks where the user's folders are found, from HOME and the user-dirs file, and which paths may
 * be chosen as targets. The target rules are tested twice, directly through UserFolders and
 * through the manager that a product line selects. Each test works in a temporary folder and
 * points the environment at it where needed. The environment belongs to the whole process, so the
 * helper objects put it back, and they are declared after the folder so that this happens before
 * the folder is deleted.
 */
#include "tools/BrandingSource.h"
#include "tools/TargetablePathManager.h"
#include "tools/UserFolders.h"

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

using namespace qx;
namespace fs = boost::filesystem;

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // A null value removes the variable. The name is kept as a pointer, so it must outlive the
    // object, as a literal does.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        // Copied before the variable is changed, because setenv may invalidate the text that
        // getenv returned.
        if (had_)
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        // The flag tells a variable that was unset from one that was set to an empty text; old_ is
        // empty in both cases.
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

class TempDir {
public:
    // Each percent sign becomes a random hexadecimal digit, so test runs side by side get folders
    // of their own.
    TempDir() : path(fs::temp_directory_path() / fs::unique_path("qx-%%%%-%%%%")) { fs::create_directories(path); }
    ~TempDir()
    {
        // With an error code the removal reports a failure instead of throwing, which a destructor
        // must not do.
        boost::system::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

} // namespace

TEST(UserFolders, FromHomeAndUserDirs)
{
    TempDir home;
    fs::create_directories(home.path / "config");
    // Goes into the folder that XDG_CONFIG_HOME names below, so the user-dirs file of the real
    // account plays no part.
    fs::copy_file(fs::path(QX_FIXTURES_DIR) / "volumes" / "user-dirs.dirs", home.path / "config" / "user-dirs.dirs");
    ScopedEnv h("HOME", home.path.c_str());
    ScopedEnv c("XDG_CONFIG_HOME", (home.path / "config").c_str());
    const std::wstring base = home.path.wstring();

    const std::vector<tools::LogicalFolder> folders = tools::UserFolders::getLogicalFolders();
    // The display name is the last part of the path found, not the key: "/srv/photos/alice" shows
    // as "alice". The leading blanks belong to the keys and are compared as they stand.
    const struct {
        const wchar_t* key;
        std::wstring path;
        std::wstring displayName;
    } expected[] = {
        {L"  myhome", base, home.path.filename().wstring()},
        {L" Desktop", base + L"/Bureau", L"Bureau"},
        {L" mydocuments", base + L"/Documents", L"Documents"},
        {L" mypictures", L"/srv/photos/alice", L"alice"},
        {L" mymusic", base + L"/Music", L"Music"}, // set to the home folder in the file: the usual name
        {L" mymovies", base + L"/Vid\u00e9os", L"Vid\u00e9os"},
    };
    // Stops the test on a wrong count, since the loop indexes six entries.
    ASSERT_EQ(folders.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(folders[i].key, expected[i].key);
        EXPECT_EQ(folders[i].path, expected[i].path) << i;
        EXPECT_EQ(folders[i].displayName, expected[i].displayName) << i;
    }
    // This lookup takes the key without its leading blank, and an empty key stands for the home
    // folder.
    EXPECT_EQ(tools::homeMediaFolderDisplayName(L"Desktop"), L"Bureau");
    EXPECT_EQ(tools::homeMediaFolderDisplayName(L""), home.path.filename().wstring());
}

TEST(UserFolders, WithoutUserDirsTheDesignedNames)
{
    TempDir home;
    ScopedEnv h("HOME", home.path.c_str());
    // With this variable unset the standard place is .config under HOME, which the empty temporary
    // home does not have.
    ScopedEnv c("XDG_CONFIG_HOME", nullptr);
    const std::vector<tools::LogicalFolder> folders = tools::UserFolders::getLogicalFolders();
    ASSERT_EQ(folders.size(), 6u);
    EXPECT_EQ(folders[5].path, home.path.wstring() + L"/Movies"); // listed though missing
    EXPECT_EQ(folders[5].displayName, L"Movies");
    // A second change of HOME on top of h. Objects are destroyed in reverse order, so this one
    // puts back the temporary home and h then the real one.
    ScopedEnv none("HOME", nullptr);
    EXPECT_THROW(tools::UserFolders::getLogicalFolders(), std::runtime_error);
}

TEST(TargetablePaths, RefusedAndAcceptedPaths)
{
    TempDir dir;
    fs::create_directories(dir.path / "folder");
    fs::create_directories(dir.path / ".Trashes");
    fs::ofstream(dir.path / ".DS_Store") << "x";
    fs::ofstream(dir.path / "DS_Store") << "x";
    fs::ofstream(dir.path / "file.txt") << "x";
    // The link points to a folder that is accepted, so its refusal below shows that the link
    // itself is judged and not its target.
    fs::create_symlink(dir.path / "folder", dir.path / "link");
    // A refused entry does not refuse what lies below it: "/usr" is out but "/usr/share" is in,
    // and the temporary folder's contents are accepted even where they lie under "/tmp".
    const struct {
        std::wstring path;
        bool targetable;
    } cases[] = {
        {L"/proc", false},         {L"/sys", false},        {L"/dev", false},     {L"/run", false},
        {L"/usr", false},          {L"/etc", false},        {L"/bin", false},     {L"/var", false},
        {L"/tmp", false},          {L"/media", false},      {L"/home", true},     {L"/usr/share", true},
        {(dir.path / "folder").wstring(), true},      {(dir.path / "file.txt").wstring(), true},
        {(dir.path / "link").wstring(), false},       {(dir.path / ".DS_Store").wstring(), false},
        {(dir.path / ".Trashes").wstring(), false},   {(dir.path / "DS_Store").wstring(), true},
        {(dir.path / "missing").wstring(), false},    {L"/dev/null", false},
        {L"/usr/.", false}, // the same object under another text
    };
    // One look at the refused entries serves a whole walk, with the same answers.
    const tools::UserFolders::Snapshot snapshot;
    for (const auto& c : cases) {
        // Only cases expected to be accepted are skipped when missing. A missing path expected to
        // be refused is still checked, since refusal is the right answer for it.
        if (!fs::exists(fs::path(c.path)) && c.targetable)
            continue; // a folder this machine does not have
        EXPECT_EQ(tools::UserFolders::isPathTargetable(c.path), c.targetable) << c.path;
        EXPECT_EQ(snapshot.isPathTargetable(c.path), c.targetable) << c.path;
    }
    // The loop skips "/home" on a machine without one, so the list itself is checked for it as
    // well.
    EXPECT_EQ(std::count(tools::UserFolders::refusedEntries().begin(), tools::UserFolders::refusedEntries().end(),
                         L"/home"),
              0);
}

TEST(TargetablePaths, ManagerFollowsTheProductLineItWasMadeWith)
{
    TempDir dir;
    fs::create_directories(dir.path / "excluded");
    const std::wstring excluded = (dir.path / "excluded").wstring();
    std::wstring line;
    tools::BrandingSource::set([&line] { return line; });
    tools::TargetablePathManager::dispose();

    // The failure must leave no instance behind, or the CUBEFORGE request below would not build
    // its own.
    try {
        tools::TargetablePathManager::getInstance();
        ADD_FAILURE() << "no product line";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "TargetablePathManager : Could find branding");
    }

    line = L"CUBEFORGE";
    auto cube = tools::TargetablePathManager::getInstance();
    cube->addExcludedFolder(excluded);
    EXPECT_FALSE(cube->isPathTargetable(excluded));
    EXPECT_TRUE(cube->isPathTargetable(excluded + L"/")); // by exact text only
    // The CUBEFORGE manager does not apply the fixed refusals; it turns down the added folders
    // and, as the next line shows, paths that do not exist.
    EXPECT_TRUE(cube->isPathTargetable(L"/usr"));
    EXPECT_FALSE(cube->isPathTargetable(excluded + L"-missing"));
    const auto judge = cube->makeJudge();
    EXPECT_FALSE(judge(excluded));
    EXPECT_TRUE(judge(excluded + L"/"));
    cube->resetExcludedFolder();
    EXPECT_TRUE(cube->isPathTargetable(excluded));
    EXPECT_FALSE(judge(excluded)); // the judge keeps what it was made with
    // Unlike VolumeToSerialManager, this manager is kept when the product line changes; only
    // dispose() lets the next request pick another kind.
    line = L"MORVANEONLINE";
    EXPECT_EQ(tools::TargetablePathManager::getInstance(), cube); // not remade

    tools::TargetablePathManager::dispose();
    auto morvane = tools::TargetablePathManager::getInstance();
    EXPECT_FALSE(morvane->isPathTargetable(L"/usr"));
    EXPECT_TRUE(morvane->isPathTargetable(excluded));
    EXPECT_FALSE(morvane->makeJudge()(L"/usr"));
    EXPECT_TRUE(morvane->makeJudge()(excluded));
    try {
        // The exclusion list belongs to the CUBEFORGE manager. Here both calls that would change
        // it throw, so a caller has to know which kind it holds.
        morvane->addExcludedFolder(excluded);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "addExcludedFolder not supported for this branding");
    }
    EXPECT_THROW(morvane->resetExcludedFolder(), std::runtime_error);
    tools::TargetablePathManager::dispose();
    tools::BrandingSource::set(nullptr);
}
