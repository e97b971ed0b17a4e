/*
 * Pins down the purely textual path rules for deciding whether a path lies under a root, what
 * follows that root and how to carry it to another root. The paths need not exist. Results are
 * compared as strings, because comparing path objects would let a doubled separator pass.
 */
#include "diskfiledao/DevicePaths.h"

#include <gtest/gtest.h>

#include <string>

using qx::diskfiledao::DevicePaths;
typedef boost::filesystem::path P;

namespace {

struct Placed {
    std::string file;
    std::string root;
    bool under;
    std::string below; // what below() gives ("" for the empty path)
};

} // namespace

// Whole components only, letter case counting, separators at the root's end
// or doubled after it ignored, "/" holding every absolute path.
TEST(DevicePathsTest, WhereAPathLiesAgainstARoot)
{
    // An empty below() means "not under", while the root itself gives "/", so the two cannot be
    // confused. "/V/FILES2" shares the root's characters but not its last component, so it is
    // outside. An empty root holds nothing.
    const Placed cases[] = {
        {"/V/FILES/a", "/V/FILES", true, "/a"},
        {"/V/FILES/a/b.txt", "/V/FILES/", true, "/a/b.txt"},
        {"/V/FILES", "/V/FILES", true, "/"},
        {"/V/FILES", "/V/FILES//", true, "/"},
        {"/V/FILES/", "/V/FILES", true, "/"},
        {"/V/FILES//a/b", "/V/FILES", true, "/a/b"},
        {"/V/FILES2", "/V/FILES", false, ""},
        {"/V/FILES2/a", "/V/FILES", false, ""},
        {"/v/files/x", "/V/FILES", false, ""},
        {"/V", "/V/FILES", false, ""},
        {"/V/FILE", "/V/FILES", false, ""},
        {"/V/FILES/a", "", false, ""},
        {"/a/b", "/", true, "/a/b"},
        {"/", "/", true, "/"},
        {"//a", "/", true, "/a"},
        {"/a", "///", true, "/a"},
        {"rel/a", "rel", true, "/a"},
        {"relative", "rel", false, ""},
    };
    for (const Placed& c : cases) {
        SCOPED_TRACE(c.file + " against " + c.root);
        EXPECT_EQ(c.under, DevicePaths::isUnder(P(c.file), P(c.root)));
        EXPECT_EQ(c.below, DevicePaths::below(P(c.file), P(c.root)).string());
    }
    // Trailing separators go, except that a root made only of them keeps one.
    EXPECT_EQ("/V/FILES", DevicePaths::rootText(P("/V/FILES//")));
    EXPECT_EQ("/", DevicePaths::rootText(P("///")));
    EXPECT_EQ("", DevicePaths::rootText(P("")));
}

TEST(DevicePathsTest, MovingUnderAnotherRootKeepsWhatFollowsTheRoot)
{
    // What follows the root is "/a/b"; the new root's trailing separator is not doubled before it.
    EXPECT_EQ("/W/.FILES/a/b", DevicePaths::moveUnder(P("/V/FILES/a/b"), P("/V/FILES"), P("/W/.FILES/")).string());
    // The root itself becomes the new root, with no separator left at the end.
    EXPECT_EQ("/W", DevicePaths::moveUnder(P("/V/FILES/"), P("/V/FILES"), P("/W")).string());
    EXPECT_EQ("/a/b", DevicePaths::moveUnder(P("/V/FILES/a/b"), P("/V/FILES"), P("/")).string());
    // A path outside the old root comes back unchanged.
    EXPECT_EQ("/V/FILES2/a", DevicePaths::moveUnder(P("/V/FILES2/a"), P("/V/FILES"), P("/W")).string());
}
