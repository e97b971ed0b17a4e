/*
 * Checks the drive list against a volume service the test scripts. Each fixture test sets volumes
 * in a FakeVolumes, reads them back through DriveList or a LogicalDrive, and compares the order,
 * the fields, the XML attributes or the answer of the writable probe. DriveList keeps its list
 * between calls, in state that outlives a single test. A change of volumes therefore shows only
 * once the list is marked stale, by refreshLogicalDrives or by a read that failed.
 */
#include "FakeVolumes.h"

#include "platform/VolumesEnv.h"
#include "tools/DriveList.h"
#include "tools/PathTools.h"
#include "tools/Strings.h"

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <future>
#include <thread>

using namespace qx;
using qx::test::FakeVolumes;
using qx::test::volume;
using tools::DriveList;
using tools::LogicalDrive;

namespace {

// Members are built before SetUp and destroyed after TearDown, so both refreshes run with the fake
// in place. The first drops a list left by an earlier test, the second the one read from this
// fake.
class DriveListTest : public ::testing::Test {
protected:
    void SetUp() override { DriveList::refreshLogicalDrives(); }
    void TearDown() override { DriveList::refreshLogicalDrives(); }

    // Declared before `scoped`, whose initializer uses it; members are built in the order of their
    // declaration.
    std::shared_ptr<FakeVolumes> fake = std::make_shared<FakeVolumes>();
    platform::VolumesEnv::Scoped scoped{fake};
};

// Keeps the order of the drives, so comparing its result checks the sorting as well as the
// content.
std::vector<std::wstring> paths(const std::vector<LogicalDrive>& drives)
{
    std::vector<std::wstring> p;
    for (const LogicalDrive& d : drives)
        p.push_back(d.path);
    return p;
}

} // namespace

TEST_F(DriveListTest, DrivesInCodePointOrderWithNamesAndSystemDisk)
{
    // Set first and with a trailing "/", yet expected second: the list is sorted by path, whatever
    // order the service gives.
    platform::VolumeDescription key = volume("/media/alice/KEY/", "", "S1", platform::VolumeType::Removable, "vfat");
    key.vendorId = "781";
    key.productId = "5567";
    key.model = "Cruzer";
    fake->setVolumes({key, volume("/", "system", "", platform::VolumeType::Fixed, "ext4"),
                      volume("/media/alice/\xc3\xa9t\xc3\xa9", "Summer"), volume("/media/alice/KEY", "dup"),
                      volume("/media/alice/bad\xff", "badname"), volume("", "nopath")});
    const std::vector<LogicalDrive> drives = DriveList::getDriveNodes();
    // The trailing "/" goes, the second volume on one path and the one whose
    // path is not text are left out, and so is the one without a path.
    ASSERT_EQ(paths(drives), (std::vector<std::wstring>{L"/", L"/media/alice/KEY", L"/media/alice/\u00e9t\u00e9"}));
    EXPECT_TRUE(drives[0].isSystemDisk);
    EXPECT_EQ(drives[0].name, L"system");
    EXPECT_EQ(drives[0].driveType, tools::Drive::FIXED);
    // Given as "ext4": the list holds file system names in upper case.
    EXPECT_EQ(drives[0].fileSystem, L"EXT4");
    EXPECT_FALSE(drives[1].isSystemDisk);
    // This also shows which of the two volumes on this path was kept: the later one would have
    // brought the label "dup".
    EXPECT_EQ(drives[1].name, L"KEY"); // no label: the last folder of the mount path
    EXPECT_EQ(drives[1].driveType, tools::Drive::REMOVABLE);
    EXPECT_EQ(drives[1].fileSystem, L"VFAT");
    EXPECT_EQ(drives[1].vid, L"781");
    EXPECT_EQ(drives[1].pid, L"5567");
    EXPECT_EQ(drives[1].serial, L"S1");
    EXPECT_EQ(drives[1].description, L"Cruzer");
    EXPECT_EQ(drives[2].name, L"Summer");
}

TEST_F(DriveListTest, EnumeratesOnceUntilRefreshed)
{
    fake->setVolumes({volume("/")});
    DriveList::getDriveNodes();
    // Answered from the kept list, so the count stays at 1.
    DriveList::getDriveNodes();
    EXPECT_EQ(fake->enumerations(), 1);
    // Setting volumes on the fake tells DriveList nothing; the refresh on the next line is what
    // leads to a second enumeration.
    fake->setVolumes({volume("/"), volume("/media/NEW")});
    DriveList::refreshLogicalDrives();
    EXPECT_EQ(paths(DriveList::getDriveNodes()), (std::vector<std::wstring>{L"/", L"/media/NEW"}));
    EXPECT_EQ(fake->enumerations(), 2);
}

TEST_F(DriveListTest, RefreshDuringRebuildIsNotLost)
{
    fake->setVolumes({volume("/")});
    // Closed before the thread starts, or the enumeration could be over before the test gets to
    // act during it.
    fake->closeGate();
    auto rebuild = std::async(std::launch::async, [] { return DriveList::getDriveNodes(); });
    // The fake counts an enumeration before it waits at the gate, so from here on the other thread
    // is known to be inside the read.
    ASSERT_TRUE(fake->waitForEnumerations(1));
    // A volume shows up while the list is being read.
    fake->setVolumes({volume("/"), volume("/media/LATE")});
    DriveList::refreshLogicalDrives();
    fake->openGate();
    ASSERT_EQ(rebuild.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // Rethrows here an exception the rebuild raised on its own thread.
    rebuild.get();
    EXPECT_EQ(paths(DriveList::getDriveNodes()), (std::vector<std::wstring>{L"/", L"/media/LATE"}));
}

TEST_F(DriveListTest, FailedRebuildKeepsOldListAndStaysStale)
{
    fake->setVolumes({volume("/"), volume("/media/OLD")});
    DriveList::getDriveNodes();
    DriveList::refreshLogicalDrives();
    // Holds for one enumeration only, so the read after the failed one succeeds.
    fake->failNext();
    EXPECT_THROW(DriveList::getDriveNodes(), std::runtime_error);
    // No refresh follows: the failed read must have left the list stale, or the old two drives
    // would come back.
    fake->setVolumes({volume("/")});
    EXPECT_EQ(paths(DriveList::getDriveNodes()), (std::vector<std::wstring>{L"/"})); // tried again
}

TEST_F(DriveListTest, DriveXmlWritesOnlyWhatIsKnown)
{
    // A real folder, because "isWritable" is expected to be "true" for it and the probe needs a
    // place that exists.
    boost::filesystem::path dir = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path();
    boost::filesystem::create_directories(dir);
    const std::string full = dir.string();
    platform::VolumeDescription key = volume(full, "KEY", "S1", platform::VolumeType::Removable, "vfat");
    key.vendorId = "781";
    key.productId = "5567";
    key.model = "Cruzer";
    fake->setVolumes({volume("/", "", "", platform::VolumeType::Unknown, ""), key});
    // Sizes are written in whole units of 1048576 bytes, rounded down: 3145733 bytes give "3", and
    // 1048575, one byte short of a unit, gives "0".
    fake->setSize(full, 3 * 1048576ULL + 5, 1048575ULL);
    fake->setReadOnly("/"); // never probe the real root
    const std::vector<LogicalDrive> drives = DriveList::getDriveNodes();

    // No size was set for "/", so the fake's space() returns an error and both figures are written
    // as 0 instead of being left out.
    TiXmlElement bare("drive");
    ASSERT_TRUE(DriveList::addElementDriveInfo(bare, drives[0]));
    const struct {
        const char* name;
        const char* value; // nullptr: must be absent
    } bareCases[] = {{"path", "/"},       {"name", nullptr},     {"description", nullptr}, {"driveType", "UNKNOWN"},
                     {"fileSystem", nullptr}, {"vid", nullptr}, {"pid", nullptr},         {"serial", nullptr},
                     {"capacity", "0"},   {"free", "0"},         {"isSystemDisk", "true"},
                     {"isWritable", "false"}};
    for (const auto& c : bareCases) {
        // Attribute() returns null for a missing attribute, which tells one left out from one
        // written empty.
        const char* got = bare.Attribute(c.name);
        if (c.value)
            EXPECT_STREQ(got, c.value) << c.name;
        else
            EXPECT_EQ(got, nullptr) << c.name;
    }

    TiXmlElement full_("drive");
    ASSERT_TRUE(DriveList::addElementDriveInfo(full_, drives[1]));
    const struct {
        const char* name;
        const char* value;
    } fullCases[] = {{"path", full.c_str()}, {"name", "KEY"},      {"description", "Cruzer"},
                     {"driveType", "REMOVABLE"}, {"fileSystem", "VFAT"}, {"vid", "781"},
                     {"pid", "5567"},          {"serial", "S1"},     {"capacity", "3"},
                     {"free", "0"},            {"isSystemDisk", "false"}, {"isWritable", "true"}};
    for (const auto& c : fullCases)
        EXPECT_STREQ(full_.Attribute(c.name), c.value) << c.name;
    // The order of the attributes is part of the document.
    const char* order[] = {"path", "name", "description", "driveType", "fileSystem", "vid", "pid", "serial",
                           "capacity", "free", "isSystemDisk", "isWritable"};
    // TinyXML keeps attributes in the order they were added, so walking them from the first shows
    // the order in the written document.
    const TiXmlAttribute* a = full_.FirstAttribute();
    for (const char* name : order) {
        ASSERT_TRUE(a) << name;
        EXPECT_EQ(a->NameTStr(), name);
        a = a->Next();
    }

    // A copy of a known drive with a path the list does not hold: the call must answer false and
    // leave the element without attributes.
    LogicalDrive unknown = drives[1];
    unknown.path = L"/media/elsewhere";
    TiXmlElement none("drive");
    EXPECT_FALSE(DriveList::addElementDriveInfo(none, unknown));
    EXPECT_EQ(none.FirstAttribute(), nullptr);
    boost::filesystem::remove_all(dir);
}

TEST_F(DriveListTest, WritableProbeLeavesNothingAndHonoursReadOnlyMounts)
{
    namespace fs = boost::filesystem;
    const fs::path dir = fs::temp_directory_path() / fs::unique_path();
    fs::create_directories(dir / ".ToRemove_");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // probe runs.
    fs::ofstream(dir / ".ToRemove_" / "kept") << "x";
    LogicalDrive drive(tools::widenPath(dir.string()), L"", L"", L"", L"", tools::Drive::FIXED, L"", L"", false);

    EXPECT_TRUE(drive.isWritableDrive());
    // The item already there is untouched and nothing else is left behind.
    EXPECT_TRUE(fs::exists(dir / ".ToRemove_" / "kept"));
    // The one entry is ".ToRemove_" itself; the iterator does not descend, so "kept" is not
    // counted.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // The folder itself can still be written to, so the false answer comes from the mount's
    // read-only flag alone.
    fake->setReadOnly(dir.string());
    EXPECT_FALSE(drive.isWritableDrive());
    // The fake reports this path as not read-only, so here it is the missing folder that makes the
    // answer false.
    LogicalDrive missing(L"/nonexistent/qx-drive", L"", L"", L"", L"", tools::Drive::FIXED, L"", L"", false);
    EXPECT_FALSE(missing.isWritableDrive());
    fs::remove_all(dir);
}

TEST(DriveListPaths, RootPathAndVolumeRoot)
{
    const struct {
        const wchar_t* path;
        bool root;
    } cases[] = {{L"/", true}, {L"//", false}, {L"", false}, {L"/media/KEY", false}, {L"/Volumes/KEY/", false}};
    // Only the exact text "/" is a root. The volume root is the path as given, even when it is
    // empty or ends in "/".
    for (const auto& c : cases) {
        EXPECT_EQ(DriveList::isRootPath(c.path), c.root);
        EXPECT_EQ(DriveList::getVolumeRootPath(c.path), c.path);
    }
}
