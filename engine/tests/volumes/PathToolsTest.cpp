/*
 * Checks the text rules for paths, the translation between mount paths and disk serials, and the
 * choice of a mapping manager by product line. The serial tests invent their volumes in a
 * FakeVolumes object, put in force by VolumesEnv::Scoped. DriveList keeps what it last read, so a
 * test must refresh it after setting the volumes and before asking for a path. The manager test
 * works on shared state too: a replaceable product line source and one kept instance, which
 * dispose() drops.
 */
#include "FakeVolumes.h"

#include "coreres/CoreRes.h"
#include "platform/VolumesEnv.h"
#include "tools/BrandingSource.h"
#include "tools/DriveList.h"
#include "tools/PathTools.h"
#include "tools/VolumeToSerialManager.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace qx;
using qx::test::FakeVolumes;
using qx::test::volume;
using tools::DriveList;
using tools::PathTools;

TEST(PathTools, TextOperations)
{
    EXPECT_EQ(PathTools::makeOsSpecificsPath(L""), L"/");
    EXPECT_EQ(PathTools::makeOsSpecificsPath(L"/Users/x"), L"/Users/x");
    EXPECT_EQ(PathTools::makeOsSpecificsPath(L"Users/x"), L"/Users/x");
    EXPECT_EQ(PathTools::extractOsSpecificsPathPart(L"/Users/x"), L"Users/x");
    // Both the leading slash and the drive colon go, so the result can be appended below another
    // folder.
    EXPECT_EQ(PathTools::extractOsSpecificsPathPart(L"C:/x"), L"C/x");
    EXPECT_EQ(PathTools::extractOsSpecificsPathPart(L""), L"");
    // A part that is not found gives an empty text, while a part that matches the whole path gives
    // "/", so the two outcomes can be told apart.
    EXPECT_EQ(PathTools::subPath(L"/a/b/c", L"/x", 0), L"");
    EXPECT_EQ(PathTools::subPath(L"/a/b", L"/a/b", 0), L"/");
    // The last argument acts as the offset where the search starts. From 2, "a/b" is found at 6
    // and the rest from 9 is "/c". In the next case, starting at 1 skips the "/a" at 0 and finds
    // the one at 4, which again leaves "/c".
    EXPECT_EQ(PathTools::subPath(L"/root/a/b/c", L"a/b", 2), L"/c");
    EXPECT_EQ(PathTools::subPath(L"/a/b/a/c", L"/a", 1), L"/c");
    EXPECT_EQ(PathTools::concatenatePath(L"/Volumes/KEY/FILES", L"/Users/x"), L"/Volumes/KEY/FILES/Users/x");
    // A separator is added unless the second part brings its own, and one at the end of the first
    // part is not noticed, hence the double slash.
    EXPECT_EQ(PathTools::concatenatePath(L"/base/", L"item"), L"/base//item");
    EXPECT_EQ(PathTools::makeLockvaneSpecificId("id/x"), "id/x");

    // The comparison ignores case and is made on text alone; an empty prefix fits every path.
    const struct {
        const wchar_t* path;
        const wchar_t* prefix;
        bool result;
    } starts[] = {{L"/a", L"", true},
                  {L"/Volumes/KEY/x", L"/Volumes/KEY", true},
                  {L"/Volumes/KEY/x", L"/volumes/key", true},
                  {L"/Volumes/KEY", L"/Volumes/KEY2", false},
                  {L"/a", L"/b", false}};
    for (const auto& c : starts)
        EXPECT_EQ(PathTools::startWith(c.path, c.prefix), c.result) << c.path << " " << c.prefix;
}

namespace {

// The volumes are picked to trip a plain prefix comparison: KEY2 extends the name KEY, serial
// "123" extends "12", and inner is mounted inside KEY. TWIN repeats the serial of KEY, and
// NOSERIAL has none.
class SerialPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake->setVolumes({volume("/", "", "ROOTSN"), volume("/media/alice/KEY", "", "12"),
                          volume("/media/alice/KEY2", "", "123"), volume("/media/alice/NOSERIAL", "", ""),
                          volume("/media/alice/TWIN", "", "12"), volume("/media/alice/KEY/inner", "", "IN")});
        DriveList::refreshLogicalDrives();
    }
    void TearDown() override { DriveList::refreshLogicalDrives(); }

    std::shared_ptr<FakeVolumes> fake = std::make_shared<FakeVolumes>();
    // Built from fake, so it has to be declared after it; members are initialised in the order of
    // declaration.
    platform::VolumesEnv::Scoped scoped{fake};
};

} // namespace

// Both lookups find the same disk but fail differently: getConstNameFromMutableName hands back the
// path it was given, while GetDiskSerialFromPath gives an empty text.
TEST_F(SerialPathTest, SerialOfThePathsDisk)
{
    const struct {
        const wchar_t* path;
        const wchar_t* constName; // getConstNameFromMutableName
        const wchar_t* serial;    // GetDiskSerialFromPath
    } cases[] = {
        {L"/media/alice/KEY/folder", L"12", L"12"},
        {L"/media/alice/KEY", L"12", L"12"},
        {L"/media/alice/KEY2/folder", L"123", L"123"},     // KEY does not hold KEY2
        {L"/media/alice/KEY/inner/x", L"IN", L"IN"},       // the longest mount wins
        {L"/media/alice/KEYS/x", L"ROOTSN", L"ROOTSN"},    // on the root volume, not on KEY
        {L"/home/alice/x", L"ROOTSN", L"ROOTSN"},
        {L"/media/alice/NOSERIAL/x", L"/media/alice/NOSERIAL/x", L""}, // its disk has no serial
        {L"/MEDIA/ALICE/KEY2/x", L"123", L"123"},          // case ignored only when nothing else matches
        {L"relative/x", L"relative/x", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DriveList::getConstNameFromMutableName(c.path), c.constName) << c.path;
        EXPECT_EQ(PathTools::GetDiskSerialFromPath(c.path), c.serial) << c.path;
    }
}

// Only the text before the first slash is taken as the serial, and the rest is not carried into
// the results. Two disks with one serial give both mounts. An unknown serial gives the whole input
// back as the single entry, so these callers get no empty list.
TEST_F(SerialPathTest, MountPathsOfASerial)
{
    const struct {
        const wchar_t* constName;
        std::vector<std::wstring> paths;
    } cases[] = {
        {L"12", {L"/media/alice/KEY", L"/media/alice/TWIN"}},
        {L"12/FILES/a", {L"/media/alice/KEY", L"/media/alice/TWIN"}},
        {L"123/FILES", {L"/media/alice/KEY2"}}, // "12" is not the start of "123"
        {L"1", {L"1"}},
        {L"NONE/x", {L"NONE/x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DriveList::getMutableNameFromConstName(c.constName), c.paths) << c.constName;
}

// The mount part of the stored path is cut off and the rest is put behind each mount that has the
// serial now. For "/run/media/bob/OLD/FILES" the rest is "/FILES", which gives
// "/media/alice/KEY2/FILES". A serial no disk has takes the place of the mount itself, as in
// "GONE/FILES".
TEST_F(SerialPathTest, WhereAStoredPathMayBeFoundNow)
{
    const struct {
        const wchar_t* serial;
        const wchar_t* path;
        std::vector<std::wstring> candidates;
    } cases[] = {
        {L"123", L"/Volumes/OLD/FILES", {L"/media/alice/KEY2/FILES"}}, // stored on the other platform
        {L"123", L"/Volumes/OLD", {L"/media/alice/KEY2"}},
        {L"123", L"/media/bob/OLD/FILES/a", {L"/media/alice/KEY2/FILES/a"}},
        {L"123", L"/run/media/bob/OLD/FILES", {L"/media/alice/KEY2/FILES"}},
        {L"123", L"/mnt/OLD/FILES", {L"/media/alice/KEY2/FILES"}},
        {L"123", L"/media/alice/KEY/FILES", {L"/media/alice/KEY2/FILES"}}, // a listed drive
        {L"123", L"C:\\FILES", {L"/media/alice/KEY2FILES"}},
        {L"12", L"/Volumes/OLD/FILES", {L"/media/alice/KEY/FILES", L"/media/alice/TWIN/FILES"}},
        {L"GONE", L"/Volumes/OLD/FILES", {L"GONE/FILES"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathTools::GetPotentialPathsWithDiskSerial(c.serial, c.path), c.candidates) << c.path;
}

// The path lies on a listed mount here, so the empty result comes from the missing serial and not
// from a failed match.
TEST(PathToolsNoSerials, NoSerialGivesNothing)
{
    auto fake = std::make_shared<FakeVolumes>();
    platform::VolumesEnv::Scoped scoped(fake);
    fake->setVolumes({volume("/"), volume("/media/KEY")});
    DriveList::refreshLogicalDrives();
    EXPECT_EQ(PathTools::GetDiskSerialFromPath(L"/media/KEY/x"), L"");
    DriveList::refreshLogicalDrives();
}

TEST(VolumeToSerialManager, FollowsTheProductLine)
{
    std::wstring line = L"MORVANEONLINE";
    // The source reads the local variable by reference, so assigning to line changes the product
    // line at once. It has to be taken out again before line goes out of scope.
    tools::BrandingSource::set([&line] { return line; });
    // Drops an instance that an earlier test may have left, so the next request builds one for
    // this line.
    tools::VolumeToSerialManager::dispose();

    auto first = tools::VolumeToSerialManager::getInstance();
    EXPECT_EQ(first->replaceVolumeNameBySerial(L"/media/KEY/x"), L"/media/KEY/x");
    EXPECT_EQ(first->replaceSerialByVolumeName(L"S/x"), L"S/x");
    EXPECT_EQ(tools::VolumeToSerialManager::getInstance(), first);

    // A changed product line makes the next request build a new manager; an unchanged one returned
    // the same instance above.
    line = L"MORVANEBACKUP";
    auto second = tools::VolumeToSerialManager::getInstance();
    EXPECT_NE(second, first);

    line = L"CUBEFORGE";
    try {
        tools::VolumeToSerialManager::getInstance();
        ADD_FAILURE() << "CUBEFORGE has no mapping here";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "unsupported platform");
    }
    // The failed request did not discard the old manager, yet the new line counts as seen. The
    // error therefore comes once per change, and a repeat with CUBEFORGE returns second.
    EXPECT_EQ(tools::VolumeToSerialManager::getInstance(), second); // same failing line: the kept one

    line = L"";
    // Without this the kept instance could hide the error for an empty product line, which is a
    // runtime_error and not the logic_error of an unsupported one.
    tools::VolumeToSerialManager::dispose();
    try {
        tools::VolumeToSerialManager::getInstance();
        ADD_FAILURE() << "no product line";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "VolumeToSerialManager : Could not find branding");
    }
    tools::VolumeToSerialManager::dispose();
    tools::BrandingSource::set(nullptr);

    // Without a source of its own the product line is the configuration's.
    coreres::CoreRes::setBranding(L"CUBEFORGE");
    EXPECT_THROW(tools::VolumeToSerialManager::getInstance(), std::logic_error);
    // An empty setting in the configuration still leads to a manager, unlike the empty text from a
    // source of its own above.
    coreres::CoreRes::setBranding(L"");
    EXPECT_TRUE(tools::VolumeToSerialManager::getInstance());
    tools::VolumeToSerialManager::dispose();
}
