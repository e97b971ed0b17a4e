// The merge with listings compared against the merge of items, over the
// DAOs of a local backup (the computer's and the mirror with revisions, or
// the mirror behind its catalogue): the same entries in the same order with
// the same progress, and a pair handed out without items exactly where the
// items say the same age.
#include "app/BackupDaoFactory.h"
#include "diskfiledao/HostFileDao.h"
#include "diskfiledao/VersionnedDeviceFileDao.h"
#include "engine/MergeWalk.h"
#include "engine/RunSupport.h"
#include "filedao/File.h"
#include "filedao/PartialFileName.h"
#include "support/RuleOver.h"
#include "support/Sandbox.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <set>
#include <string>
#include <vector>

namespace listingwalk {

using qx::engine::DaoTriple;
using qx::engine::ItemTriple;
using qx::engine::MergeWalk;

const std::time_t kStart = 1262606709;

// A file of these bytes, modified at t0 plus seconds and nanoseconds.
void makeTimedFile(const std::string& path, const std::string& bytes, std::time_t seconds, long nanoseconds = 0)
{
    boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
    qxtest::writeFile(path, bytes);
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

// A walk of the merge over these DAOs.
Walked walkOver(const DaoTriple& daos, bool byListings)
{
    MergeWalk merge(daos);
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

// A walk over new DAOs of the tree and its mirror (nothing cached before).
Walked walk(const std::string& source, const std::string& profile, bool byListings)
{
    const auto rule = qx::test::ruleOver(source);
    const auto host = std::make_shared<qx::diskfiledao::HostFileDao>(L"HPFS", rule, false, false);
    const auto snapshot = std::make_shared<qx::diskfiledao::VersionnedDeviceFileDao>(
        profile + "/FILES", profile + "/.FILES", L"SPFS", rule, false, nullptr, 3);
    return walkOver(DaoTriple(host, snapshot, nullptr), byListings);
}

struct Case {
    const char* name;        // below the source, "sub/" ones in a folder of it
    const char* computer;    // bytes; null: none
    long seconds;            // the computer's time from t0
    long nanoseconds;
    const char* copy;        // the mirror's bytes; null: none
    bool pair;               // found unchanged
};
const Case kCases[] = {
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
    {"sub!", "abc", 0, 0, "abc", true},  // before "sub/..." in id order
    {"sub0", "abc", 0, 0, "abc", true},  // after everything of "sub/"
    {"deep/a/b/c", "abc", 0, 0, "abc", true},
};

// The walk with listings says what the walk of items says, and hands out
// exactly the cases' pairs without items.
void expectTheItemsPairs(Walked items, const Walked& listings, const std::string& source)
{
    // Every pair of the same age by its items is one the listings show so.
    for (Step& step : items.steps) {
        EXPECT_NE("pair", step.sides);
        if (step.sides == "same")
            step.sides = "pair";
    }
    EXPECT_EQ(items.steps, listings.steps);
    EXPECT_EQ(items.progress, listings.progress);
    EXPECT_EQ(items.threePass, listings.threePass);

    std::set<std::string> expected, found;
    for (const Case& c : kCases)
        if (c.pair)
            expected.insert(source + "/" + c.name);
    for (const Step& step : listings.steps)
        if (step.sides == "pair")
            found.insert(step.uri);
    EXPECT_EQ(expected, found);
}

TEST(ListingWalk, HandsOutWithoutItemsExactlyThePairsTheItemsFindOfTheSameAge)
{
    const qxtest::TempDir temp;
    const std::string source = temp / "src";
    const std::string profile = temp / "profile";
    const std::string mirror = profile + "/FILES" + source;
    for (const Case& c : kCases) {
        if (c.computer)
            makeTimedFile(source + "/" + c.name, c.computer, kStart + c.seconds, c.nanoseconds);
        if (c.copy)
            makeTimedFile(mirror + "/" + c.name, c.copy, kStart);
    }
    // A file on one side that is a folder on the other.
    makeTimedFile(source + "/kind/inside", "abc", kStart);
    makeTimedFile(mirror + "/kind", "abc", kStart);

    // Copies a stopped copy left behind go as the folders are read.
    const std::vector<std::string> leftovers = {
        qx::filedao::PartialFileName::make(mirror + "/same").string(),
        qx::filedao::PartialFileName::make(mirror + "/sub/inner").string()};
    const auto leaveCopies = [&leftovers] {
        for (const std::string& leftover : leftovers)
            makeTimedFile(leftover, "ab", kStart);
    };
    const auto copiesLeft = [&leftovers] {
        int left = 0;
        for (const std::string& leftover : leftovers)
            left += boost::filesystem::exists(leftover) ? 1 : 0;
        return left;
    };

    leaveCopies();
    Walked items = walk(source, profile, false);
    EXPECT_EQ(0, copiesLeft());
    leaveCopies();
    const Walked listings = walk(source, profile, true);
    EXPECT_EQ(0, copiesLeft());
    expectTheItemsPairs(items, listings, source);
}

// A progress that throws (a stop) while the two folders are listed ends the
// walk there, at every call, and nothing of the walk is left running.
TEST(ListingWalk, AProgressThatThrowsEndsTheWalkAtThatCall)
{
    const qxtest::TempDir temp;
    const std::string source = temp / "src";
    const std::string profile = temp / "profile";
    const std::string mirror = profile + "/FILES" + source;
    for (int d = 0; d < 3; ++d)
        for (int i = 0; i < 5; ++i) {
            const std::string name = "d" + std::to_string(d) + "/f" + std::to_string(i);
            makeTimedFile(source + "/" + name, "abc", kStart);
            makeTimedFile(mirror + "/" + name, "abc", kStart);
        }
    const std::uint32_t calls = walk(source, profile, true).progress;
    ASSERT_GT(calls, 4u);
    struct Stop {};
    for (std::uint32_t at = 1; at <= calls; ++at) {
        SCOPED_TRACE(at);
        const auto rule = qx::test::ruleOver(source);
        const auto host = std::make_shared<qx::diskfiledao::HostFileDao>(L"HPFS", rule, false, false);
        const auto snapshot = std::make_shared<qx::diskfiledao::VersionnedDeviceFileDao>(
            profile + "/FILES", profile + "/.FILES", L"SPFS", rule, false, nullptr, 3);
        MergeWalk merge(DaoTriple(host, snapshot, nullptr));
        merge.compareListings(true);
        ItemTriple triple;
        MergeWalk::UnchangedPair pair;
        std::uint32_t made = 0;
        const auto progress = [&made, at] {
            if (++made == at)
                throw Stop();
        };
        EXPECT_THROW(
            {
                while (merge.next(triple, progress, &pair)) {
                }
            },
            Stop);
        EXPECT_EQ(at, made);
    }
}

// The same over an enciphered backup: the mirror behind its catalogue, the
// copies made by a backup run of the mirror's bytes at t0.
TEST(ListingWalk, OverTheCatalogueHandsOutWithoutItemsExactlyThePairsTheItemsFindOfTheSameAge)
{
    qxtest::TestProfile profile(std::string(), 3, qxtest::aesCypher("0123456789abcdef"));
    const std::string source = profile.home;
    const auto enciphered = [&profile] {
        const auto vault = qx::app::BackupDaoFactory::catalogueSnapshot(profile.snap, profile.cypher, profile.p);
        qx::app::DaoRegistry::getInstance().registerDao(vault);
        return DaoTriple(profile.host, vault, nullptr);
    };
    for (const Case& c : kCases)
        if (c.copy)
            makeTimedFile(source + "/" + c.name, c.copy, kStart);
    makeTimedFile(source + "/kind", "abc", kStart);
    {
        qxtest::Runner runner(profile.root);
        DaoTriple daos = enciphered();
        daos.device = profile.dev;
        ASSERT_TRUE(runner.run(daos));
        ASSERT_EQ("sync_end COMPLETE", runner.recorder->texts().back());
    }
    for (const Case& c : kCases) {
        if (c.computer)
            makeTimedFile(source + "/" + c.name, c.computer, kStart + c.seconds, c.nanoseconds);
        else
            boost::filesystem::remove(source + "/" + c.name);
    }
    // A file of the mirror that is a folder on the computer.
    boost::filesystem::remove(source + "/kind");
    makeTimedFile(source + "/kind/inside", "abc", kStart);

    profile.build();
    const Walked items = walkOver(enciphered(), false);
    profile.build();
    const Walked listings = walkOver(enciphered(), true);
    expectTheItemsPairs(items, listings, source);
}

} // namespace listingwalk
