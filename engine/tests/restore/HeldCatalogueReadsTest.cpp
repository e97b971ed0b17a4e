// unity-build: off
// ctest-label: integration
// The catalogue's reads over a whole run: a no-change backup run and a
// restore of an enciphered backup take the catalogue's shared lock a few
// times, not once or more per file, and say what they said before.

#include "restore/RestoreSupport.h"
#include "diskfiledao/sqlite/database.h"
#include "support/SqliteCalls.h"

#include <gtest/gtest.h>

namespace {

using namespace qxtest;
typedef std::vector<std::string> Texts;

const std::time_t kT0 = 1262304000; // 2010-01-01T00:00:00Z
const int kFiles = 120;

std::string nameOf(int i)
{
    return "d" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".txt";
}

} // namespace

TEST(HeldCatalogueReads, ANoChangeRunAndARestoreLockTheCatalogueAFewTimesNotPerFile)
{
    BackedUpProfile f(true);
    for (int i = 0; i < kFiles; ++i)
        f.source(nameOf(i), "content " + std::to_string(i), kT0 + i);
    RestoreRunner runner(f.t.path());
    ASSERT_TRUE(runner.run(f.daos()));
    ASSERT_EQ(std::size_t(kFiles), runner.recorder->only("BACKEDUP " + f.home + "/d0/").size() * 4);

    // A new session's DAOs, their catalogue opened while counted.
    SqliteCalls calls;
    f.build();
    calls.reset();
    ASSERT_TRUE(runner.run(f.daos()));
    EXPECT_EQ(std::size_t(kFiles), runner.recorder->only("NOP " + f.home + "/d").size() - 4);
    EXPECT_TRUE(runner.recorder->only("BACKEDUP").empty());
    EXPECT_TRUE(runner.recorder->only("UPDATED").empty());
    EXPECT_EQ("sync_end COMPLETE", runner.recorder->texts().back());
    EXPECT_LT(calls.sharedLocks(), 12) << "shared locks of a no-change run of " << kFiles << " files";

    boost::filesystem::create_directories(f.t / "r");
    calls.reset();
    ASSERT_TRUE(runner.runToEnd(runner.restoreEngine(f.itemOf(""), f.t / "r", f.snapshot)));
    EXPECT_EQ(std::size_t(kFiles), runner.log->only("COPIED").size() - 5);
    EXPECT_TRUE(runner.log->only("NOT_COPIED").empty());
    EXPECT_LT(calls.sharedLocks(), 12) << "shared locks of a restore of " << kFiles << " files";
    EXPECT_TRUE(sameTree(f.home, f.t / "r/home"));

    // Once the restore has ended, the catalogue is no longer held.
    qx::diskfiledao::sqlite::database other((f.p + "/database.db").c_str());
    EXPECT_EQ(0, other.execute("UPDATE folder SET name = name WHERE id = 1;"));
}
