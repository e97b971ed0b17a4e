/*
 * Checks how a data path is normalised, how the application path is derived from it and cached,
 * and when listeners hear of a change. A provider is built from a path and later switched with
 * reInitDataPath. Only a switch whose normalised result differs from the current one recomputes
 * the application path and calls the listeners. The last test runs two reading threads against a
 * switching one, to show that a getter returns one whole path or the other.
 */
#include "app/PathProvider.h"
#include "support/BoundedThread.h"
#include "support/ScopedMetaTag.h"
#include "tools/FileException.h"
#include "tools/Strings.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <atomic>
#include <string>
#include <vector>

using qx::app::PathProvider;

namespace {

std::wstring cwd()
{
    return boost::filesystem::current_path().wstring();
}

} // namespace

TEST(PathProviderTest, PathsAreCompleteAndNormalised)
{
    const struct {
        std::wstring given;
        std::wstring normal;
    } cases[] = {
        {L"", L""},
        {L"/", L"/"},
        {L"/d", L"/d"},
        {L"/d/", L"/d"},
        {L"/d/.", L"/d"},
        {L"/d/./", L"/d"},
        {L"/d/x/..", L"/d"},
        {L"/d/x/../", L"/d"},
        {L"//d//e/", L"/d/e"},
        {L"/..", L"/"},
        {L"/a/../..", L"/"},
        {L"/a/.../b", L"/a/.../b"},
        {L"/My Backup/caf\u00e9", L"/My Backup/caf\u00e9"},
        {L".", cwd()},
        {L"rel/x/..", cwd() + L"/rel"},
    };
    // The static function and the constructor must agree, so each spelling goes through both.
    // Dot-dot at the root stays at the root, three dots are an ordinary name, and an empty path
    // stays empty instead of becoming the current folder.
    for (const auto& c : cases) {
        EXPECT_EQ(PathProvider::completeAndNormalize(c.given), c.normal) << qx::tools::narrow(c.given);
        EXPECT_EQ(PathProvider(c.given).getDataPath(), c.normal) << qx::tools::narrow(c.given);
    }
}

TEST(PathProviderTest, ListenersAreToldOncePerRealChange)
{
    PathProvider provider(L"/d");
    std::vector<std::wstring> calls;
    provider.registerListener([&](const std::wstring& path) { calls.push_back(L"1 " + path); });
    provider.registerListener([&](const std::wstring& path) {
        // A listener may read the provider.
        calls.push_back(L"2 " + path + L" " + provider.getDataPath());
    });

    // These spellings all normalise to /d, the path already set, so no listener may run.
    for (const wchar_t* same : {L"/d", L"/d/.", L"/d/", L"/d/x/..", L"//d"})
        provider.reInitDataPath(same);
    EXPECT_TRUE(calls.empty());

    provider.reInitDataPath(L"/e/");
    provider.reInitDataPath(L"/e/.");
    provider.reInitDataPath(L"/d");
    // Listeners run in the order of registration and get the application path, not the data path.
    // The second entry of each pair shows that the provider has already switched when they are
    // told.
    const std::vector<std::wstring> expected = {L"1 /e/My Backup", L"2 /e/My Backup /e", L"1 /d/My Backup",
                                                L"2 /d/My Backup /d"};
    EXPECT_EQ(calls, expected);
    EXPECT_THROW(provider.registerListener(PathProvider::Listener()), std::invalid_argument);
}

TEST(PathProviderTest, ApplicationPathOfAnEmptyDataPathIsTheKeyAgainstTheCurrentFolder)
{
    PathProvider provider(L"");
    EXPECT_EQ(provider.getDataPath(), L"");
    EXPECT_EQ(provider.getApplicationPath(), cwd() + L"/My Backup");
}

TEST(PathProviderTest, ApplicationPathIsKeptUntilTheDataPathChanges)
{
    PathProvider provider(L"/d");
    EXPECT_EQ(provider.getApplicationPath(), L"/d/My Backup");
    // The new tag alone must not alter the path already worked out. Nor does /d/., which is no
    // real change; only /v brings in the new name.
    qx::test::ScopedMetaTag vault(L"BRANDING", L"LOCKVANEBRELLON");
    EXPECT_EQ(provider.getApplicationPath(), L"/d/My Backup");
    provider.reInitDataPath(L"/d/.");
    EXPECT_EQ(provider.getApplicationPath(), L"/d/My Backup");
    provider.reInitDataPath(L"/v");
    EXPECT_EQ(provider.getApplicationPath(), L"/v/My Vaults");
}

TEST(PathProviderTest, PathThatIsNotTextIsRefusedAndChangesNothing)
{
    PathProvider provider(L"/d");
    int calls = 0;
    provider.registerListener([&](const std::wstring&) { ++calls; });
    // A lone surrogate has no valid encoding as text. The refusal must come before the stored path
    // or the listeners are touched.
    EXPECT_THROW(provider.reInitDataPath(L"/x" + std::wstring(1, static_cast<wchar_t>(0xD800))),
                 qx::tools::FileException);
    EXPECT_EQ(provider.getDataPath(), L"/d");
    EXPECT_EQ(calls, 0);
}

TEST(PathProviderTest, ReadersOnOtherThreadsSeeWholePaths)
{
    PathProvider provider(L"/a");
    std::atomic<bool> stop(false);
    std::atomic<int> torn(0);
    auto reader = [&] {
        while (!stop) {
            const std::wstring data = provider.getDataPath();
            const std::wstring app = provider.getApplicationPath();
            // The two getters are separate calls, and a switch may fall between them. Each value
            // is therefore checked by itself, never as a matching pair.
            if (data != L"/a" && data != L"/b/c")
                ++torn;
            if (app != L"/a/My Backup" && app != L"/b/c/My Backup")
                ++torn;
        }
    };
    qx::test::BoundedThread first(reader);
    qx::test::BoundedThread second(reader);
    // Even rounds set /b/c and odd ones /a. As the provider starts at /a, each of the 2000 calls
    // is a real change.
    for (int i = 0; i < 2000; ++i)
        provider.reInitDataPath(i % 2 ? L"/a" : L"/b/c");
    stop = true;
    ASSERT_TRUE(first.join());
    ASSERT_TRUE(second.join());
    EXPECT_EQ(torn, 0);
}
