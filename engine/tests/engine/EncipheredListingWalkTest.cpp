// unity-build: off
// ctest-label: integration
// The merge with listings against the merge of items over an enciphered
// backup (the mirror behind its catalogue, as the application builds it):
// the same entries in the same order with the same progress, and a pair
// handed out without items exactly where the items say the same age.
#include "app/BackupDaoFactory.h"
#include "engine/MergeWalk.h"
#include "engine/RunSupport.h"
#include "filedao/File.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <set>

namespace encipheredlistingwalk {

using qx::engine::DaoTriple;
using qx::engine::ItemTriple;
using qx::engine::MergeWalk;
using namespace qxtest;

const std::time_t kStart = 1262606709;

void makeTimedFile(const std::string& path, const std::string& bytes, std::time_t seconds, long nanoseconds = 0)
{
    boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
    writeFile(path, bytes);
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0)) << path;
}

// One entry of a walk: its id and which sides hold an item ("H", "S"),
// "same" for two items of the same age, "pair" for a pair the listings
// showed unchanged (with the computer's URI and size for both).
struct Step {
    std::string id;
    std::string sides;
    std::string uri;
    std::uint64_t size = 0;
    bool operator==(const Step& other) const
    {
        return id == other.id && sides == other.sides && uri == other.uri && size == other.size;
    }
};

std::ostream& operator<<(std::ostream& out, const Step& step)
{
    return out << step.id << " [" << step.sides << "] " << step.uri << " " << step.size;
}

struct Walked {
    std::vector<Step> steps;
    std::uint32_t progress = 0;
    std::uint32_t threePass = 0;
};

// A walk over new DAOs of the computer and the enciphered mirror.
Walked walk(TestProfile& profile, bool byListings)
{
    profile.build();
    const auto vault = qx::app::BackupDaoFactory::catalogueSnapshot(profile.snap, profile.cypher, profile.p);
    MergeWalk merge(DaoTriple(profile.host, vault, nullptr));
    merge.compareListings(byListings);
    Walked walked;
    ItemTriple triple;
    MergeWalk::UnchangedPair pair;
    while (merge.next(triple, [&walked] { ++walked.progress; }, &pair)) {
        Step step;
        if (!triple.host && !triple.snapshot) {
            step = Step{pair.id, "pair", pair.uri, pair.size};
        } else {
            step.id = (triple.host ? triple.host : triple.snapshot)->getId();
            step.sides = std::string(triple.host ? "H" : "") + (triple.snapshot ? "S" : "");
            const auto file = std::dynamic_pointer_cast<qx::filedao::File>(triple.host);
            if (file && triple.snapshot && std::dynamic_pointer_cast<qx::filedao::File>(triple.snapshot) &&
                triple.host->isSameAge(triple.snapshot))
                step = Step{step.id, "same", file->getUri(), file->getSize()};
        }
        walked.steps.push_back(step);
    }
    EXPECT_EQ(walked.progress, merge.progressCalls());
    walked.threePass = merge.threePassCalls();
    return walked;
}

TEST(EncipheredListingWalk, HandsOutWithoutItemsExactlyThePairsTheItemsFindOfTheSameAge)
{
    TestProfile profile(std::string(), 3, aesCypher("0123456789abcdef"));
    const std::string source = profile.home;
    struct Case {
        const char* name;     // below the source, "sub/" ones in a folder of it
        const char* computer; // bytes after the backup; null: none
        long seconds;         // the computer's time from t0
        long nanoseconds;
        const char* copy; // the bytes backed up at t0; null: none
        bool pair;        // found unchanged
    };
    const Case cases[] = {
        {"same", "abc", 0, 0, "abc", true},
        {"two-later-other-bytes", "abc", 2, 0, "xyz", true},
        {"two-earlier", "abc", -2, 0, "abc", true},
        {"two-and-a-fraction-later", "abc", 2, 900000000, "abc", true},
        {"three-later-same-bytes", "abc", 3, 0, "abc", false},
        {"three-earlier", "abc", -3, 0, "abc", false},
        {"one-byte-more", "abcd", 0, 0, "abc", false},
        {"empty-both", "", 0, 0, "", true},
        {"computer-only", "abc", 0, 0, nullptr, false},
        {"mirror-only", nullptr, 0, 0, "abc", false},
        {"sub/inner", "abc", 1, 0, "abc", true},
        {"sub/inner-changed", "abcdef", 0, 0, "abc", false},
        {"sub!", "abc", 0, 0, "abc", true}, // before "sub/..." in id order
        {"sub0", "abc", 0, 0, "abc", true}, // after everything of "sub/"
        {"deep/a/b/c", "abc", 0, 0, "abc", true},
    };
    for (const Case& c : cases)
        if (c.copy)
            makeTimedFile(source + "/" + c.name, c.copy, kStart);
    makeTimedFile(source + "/kind", "abc", kStart);
    {
        Runner runner(profile.root);
        const auto vault = qx::app::BackupDaoFactory::catalogueSnapshot(profile.snap, profile.cypher, profile.p);
        qx::app::DaoRegistry::getInstance().registerDao(vault);
        ASSERT_TRUE(runner.run(DaoTriple(profile.host, vault, profile.dev)));
        ASSERT_EQ("sync_end COMPLETE", runner.recorder->texts().back());
    }
    for (const Case& c : cases) {
        const std::string file = source + "/" + c.name;
        if (c.computer)
            makeTimedFile(file, c.computer, kStart + c.seconds, c.nanoseconds);
        else
            boost::filesystem::remove(file);
    }
    // A file of the mirror that is a folder on the computer.
    boost::filesystem::remove(source + "/kind");
    makeTimedFile(source + "/kind/inside", "abc", kStart);

    Walked items = walk(profile, false);
    const Walked listings = walk(profile, true);
    for (Step& step : items.steps) {
        EXPECT_NE("pair", step.sides);
        if (step.sides == "same")
            step.sides = "pair";
    }
    EXPECT_EQ(items.steps, listings.steps);
    EXPECT_EQ(items.progress, listings.progress);
    EXPECT_EQ(items.threePass, listings.threePass);

    std::set<std::string> expected, found;
    for (const Case& c : cases)
        if (c.pair)
            expected.insert(source + "/" + c.name);
    for (const Step& step : listings.steps)
        if (step.sides == "pair")
            found.insert(step.uri);
    EXPECT_EQ(expected, found);
}

} // namespace encipheredlistingwalk
