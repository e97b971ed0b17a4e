// Login items as XDG autostart entries, through ServiceManager and the
// exported functions, in a scratch XDG_CONFIG_HOME.

#include "support/ScratchFolder.h"
#include "tools/ServiceManager.h"

#include <qxBackup.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

namespace fs = boost::filesystem;
using qx::test::readFile;
using qx::test::ScopedEnv;
using qx::test::ScratchFolder;
using qx::tools::ServiceManager;

namespace {

class LoginItemsTest : public ::testing::Test {
  protected:
    fs::path bundle(const std::string& name)
    {
        const fs::path path = scratch / "Apps" / name;
        fs::create_directories(path / "Contents" / "MacOS");
        return path;
    }
    std::vector<std::string> entryFiles() const
    {
        std::vector<std::string> names;
        if (fs::exists(autostart))
            for (fs::directory_iterator it(autostart), end; it != end; ++it)
                names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    ScratchFolder scratch;
    ScopedEnv config{"XDG_CONFIG_HOME", (scratch / "config").c_str()};
    fs::path autostart = scratch / "config" / "autostart";
};

TEST_F(LoginItemsTest, AddListAndRemoveAwkwardPaths)
{
    for (const char* name : {"Plain.app", "My Backup.app", "Say \"Cheese\" It's.app", "$HOME `x` \\ 100%.app",
                             " leading space.app"}) {
        SCOPED_TRACE(name);
        const fs::path app = bundle(name);
        ServiceManager manager(app, L"BackupManager", L"MANAGER", L"1.0.0");
        EXPECT_EQ(ServiceManager::getAppLoginItemIndex(app.wstring()), -1);
        ASSERT_TRUE(manager.installStartupItem(fs::path()));
        EXPECT_EQ(ServiceManager::getAppLoginItemIndex(app.wstring()), 0) << "found by its exact path";
        EXPECT_EQ(ServiceManager::getAppLoginItemIndex(app.wstring() + L"/"), 0);
        EXPECT_EQ(entryFiles().size(), 1u);
        EXPECT_TRUE(manager.uninstallStartupItem(fs::path()));
        EXPECT_FALSE(manager.uninstallStartupItem(fs::path()));
        EXPECT_TRUE(entryFiles().empty());
    }
}

TEST_F(LoginItemsTest, ExecLineIsQuotedForTheDesktop)
{
    const fs::path app = bundle("My \"Q\" $App.app");
    ServiceManager manager(app, L"BackupManager", L"MANAGER", L"1.0.0");
    ASSERT_TRUE(manager.installStartupItem(fs::path()));
    ASSERT_EQ(entryFiles(), std::vector<std::string>{"My__Q___App.desktop"});
    const std::string entry = readFile(autostart / "My__Q___App.desktop");
    // Exec quoting (\" and \$ inside double quotes), then the value's own
    // escaping doubles each backslash.
    const std::string folder = (scratch / "Apps").string();
    const std::string quoted =
        folder + "/My \\\\\"Q\\\\\" \\\\$App.app/Contents/MacOS/My \\\\\"Q\\\\\" \\\\$App";
    EXPECT_NE(entry.find("\nExec=\"" + quoted + "\"\n"), std::string::npos) << entry;
    EXPECT_EQ(entry.compare(0, 16, "[Desktop Entry]\n"), 0);
}

// A bundle installed under another name keeps its program's name beside
// other files: the named program is the one started, and the item still
// holds the bundle alone.
TEST_F(LoginItemsTest, ANamedProgramIsTheOneStarted)
{
    const fs::path app = bundle("Companion_Manager.app");
    qx::test::writeFile(app / "Contents/MacOS/Program", "#!/bin/sh\n");
    qx::test::writeFile(app / "Contents/MacOS/libqxBackup.so", "\x7f" "ELF");
    ServiceManager manager(app, L"BackupManager", L"MANAGER", L"1.0.0");
    for (const fs::path& outside : {scratch / "Apps/Other.app/Contents/MacOS/Program",
                                    app / "Contents/MacOS/../../../Other.app/Program", app, app / ".."}) {
        manager.setProgram(outside);
        EXPECT_FALSE(manager.installStartupItem(fs::path())) << outside;
    }
    manager.setProgram(app / "Contents/MacOS/Missing");
    EXPECT_FALSE(manager.installStartupItem(fs::path()));
    EXPECT_TRUE(entryFiles().empty());
    manager.setProgram(app / "Contents/MacOS/Program");
    ASSERT_TRUE(manager.installStartupItem(fs::path()));
    ASSERT_EQ(entryFiles(), std::vector<std::string>{"Companion_Manager.desktop"});
    const std::string entry = readFile(autostart / "Companion_Manager.desktop");
    EXPECT_NE(entry.find("\nExec=\"" + (app / "Contents/MacOS/Program").string() + "\"\n"), std::string::npos)
        << entry;
    EXPECT_EQ(ServiceManager::getAppLoginItemIndex(app.wstring()), 0);
    // Another path given to the same manager starts its own program.
    const fs::path other = bundle("Other.app");
    qx::test::writeFile(other / "Contents/MacOS/Other", "#!/bin/sh\n");
    ASSERT_TRUE(manager.installStartupItem(other));
    EXPECT_NE(readFile(autostart / "Other.desktop").find("\nExec=\"" + (other / "Contents/MacOS/Other").string()),
              std::string::npos);
}

TEST_F(LoginItemsTest, InstallingTwiceLeavesOneItem)
{
    const fs::path app = bundle("Backup.app");
    ServiceManager manager(app, L"BackupManager", L"MANAGER", L"1.0.0");
    ASSERT_TRUE(manager.installStartupItem(fs::path()));
    ASSERT_TRUE(manager.installStartupItem(app / "")); // the same bundle, written with its "/"
    EXPECT_EQ(entryFiles(), std::vector<std::string>{"Backup.desktop"});
    EXPECT_TRUE(manager.doRegister(true, false));
    EXPECT_EQ(entryFiles().size(), 1u);
}

TEST_F(LoginItemsTest, RemovalMatchesTheExactPath)
{
    const fs::path app = bundle("App.app");
    const fs::path longer = bundle("App.app-old");
    const fs::path twin = scratch / "Elsewhere" / "App.app";
    fs::create_directories(twin);
    ServiceManager manager(app, L"BackupManager", L"MANAGER", L"1.0.0");
    ASSERT_TRUE(manager.installStartupItem(longer)); // listed first: App.app-old.desktop
    ASSERT_TRUE(manager.installStartupItem(twin));   // same name, another place: numbered
    ASSERT_TRUE(manager.installStartupItem(fs::path()));
    EXPECT_EQ(entryFiles(),
              (std::vector<std::string>{"App-2.desktop", "App.app-old.desktop", "App.desktop"}));
    EXPECT_TRUE(manager.doUnRegister());
    EXPECT_EQ(ServiceManager::getAppLoginItemIndex(app.wstring()), -1);
    EXPECT_GE(ServiceManager::getAppLoginItemIndex(longer.wstring()), 0);
    EXPECT_GE(ServiceManager::getAppLoginItemIndex(twin.wstring()), 0);
}

TEST_F(LoginItemsTest, PathsThatCannotBeStoredAreRefused)
{
    ServiceManager manager(bundle("Backup.app"), L"BackupManager", L"MANAGER", L"1.0.0");
    const fs::path newline = bundle("Two\nLines.app");
    const fs::path tab = bundle("Tab\there.app");
    EXPECT_FALSE(manager.installStartupItem(newline));
    EXPECT_FALSE(manager.installStartupItem(tab));
    EXPECT_FALSE(manager.installStartupItem(scratch / "Apps" / "Missing.app"));
    EXPECT_FALSE(manager.installStartupItem(fs::path(L"relative/Backup.app")));
    EXPECT_TRUE(manager.doRegister(true, true)) << "skipping the login item";
    EXPECT_TRUE(entryFiles().empty());
    EXPECT_EQ(LIAEAddRefAtEnd(newline.wstring().c_str(), 0), -50);
}

TEST_F(LoginItemsTest, ExportedFunctions)
{
    const fs::path app = bundle("My Backup.app");
    const std::wstring url = L"file://" + (scratch / "Apps").wstring() + L"/My%20Backup.app/";
    EXPECT_EQ(LIAEAddURLAtEnd(url.c_str(), 1), 0);
    EXPECT_EQ(LIAEAddURLAtEnd(L"http://example.com/My%20Backup.app", 0), -43);
    EXPECT_EQ(LIAEAddRefAtEnd((scratch / "Apps" / "Missing.app").wstring().c_str(), 0), -43);

    // Another application's entry, written by hand, is listed too.
    fs::create_directories(autostart);
    qx::test::writeFile(autostart / "other.desktop",
                        "[Desktop Entry]\nType=Application\nExec=/usr/bin/other --flag\n");
    const wchar_t* items = nullptr;
    ASSERT_EQ(LIAECopyLoginItems(&items), 0);
    ASSERT_NE(items, nullptr);
    const std::wstring document = items;
    EXPECT_NE(document.find(L"<item URL=\"" + url + L"\" Hidden=\"true\" />"), std::wstring::npos)
        << document;
    EXPECT_NE(document.find(L"<item URL=\"file:///usr/bin/other\" Hidden=\"false\" />"), std::wstring::npos)
        << document;

    EXPECT_EQ(LIAERemove(5), -1719);
    EXPECT_EQ(LIAERemove(-1), -1719);
    EXPECT_EQ(LIAERemove(0), 0); // "My_Backup.desktop" sorts first
    EXPECT_EQ(ServiceManager::getAppLoginItemIndex(app.wstring()), -1);
    EXPECT_EQ(ServiceManager::getAppLoginItemIndex(L"/usr/bin/other"), 0);
}

} // namespace
