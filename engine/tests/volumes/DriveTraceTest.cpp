#include "FakeVolumes.h"

#include "platform/VolumesEnv.h"
#include "support/TraceCapture.h"
#include "tools/DriveList.h"

#include <gtest/gtest.h>

using namespace qx;
using qx::test::FakeVolumes;
using qx::test::volume;
using tools::DriveList;

// The trace of the serial mapping is how a support engineer learns which
// drives the engine saw and what it made of a moved device: each drive's
// description as enumerated, each candidate with its serial, and the answer.
TEST(DriveTraceTest, SerialMappingTracesDrivesCandidatesAndAnswers)
{
    auto fake = std::make_shared<FakeVolumes>();
    platform::VolumesEnv::Scoped scoped{fake};
    platform::VolumeDescription key =
        volume("/media/KEY/", "", "S1", platform::VolumeType::Removable, "vfat");
    key.model = "Cruzer";
    key.vendorId = "781";
    key.productId = "5567";
    fake->setVolumes({key, volume("/", "system", "", platform::VolumeType::Fixed, "ext4")});
    DriveList::refreshLogicalDrives();

    std::vector<std::wstring> mounts;
    std::wstring serial, unmapped;
    {
        qx::test::TraceCapture trace;
        mounts = DriveList::getMutableNameFromConstName(L"S1/FILES");
        serial = DriveList::getConstNameFromMutableName(L"/media/KEY/x");
        unmapped = DriveList::getConstNameFromMutableName(L"/home/x");

        const std::vector<std::string> expected = {
            "getMutableNameFromConstName(){",
            ".getLogicalDrives(){",
            "..enumerate(){",
            "...DiskAppearedCallback(){",
            "....currentDrive(/media/KEY,KEY,Cruzer,2,S1,781,5567,vfat,0)",
            "...}",
            "...DiskAppearedCallback(){",
            "....currentDrive(/,system,,3,,,,ext4,1)",
            "...}",
            "..}",
            ".}",
            ".Drive / , SN=", // the empty serial, then the fill
            ".Drive /media/KEY , SN= S1",
            "}",
            "getConstNameFromMutableName(){",
            ".mutable :/media/KEY/x constname : S1",
            "}",
            "getConstNameFromMutableName(){",
            ".mutable :/home/x constname : /home/x",
            "}",
        };
        EXPECT_EQ(trace.cells(), expected);
    }
    // The trace is a witness only: the answers are those of an untraced run.
    EXPECT_EQ(mounts, (std::vector<std::wstring>{L"/media/KEY"}));
    EXPECT_EQ(serial, L"S1");
    EXPECT_EQ(unmapped, L"/home/x");
    DriveList::refreshLogicalDrives();
}
