// The merge of a run: the designed entries, order and progress calls.
#include "engine/BasicMergeAlgorithm.h"
#include "engine/ListDao.h"
#include "engine/MergeWalk.h"
#include "tools/FileException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>

using namespace qxtest;
using qx::engine::BasicMergeAlgorithm;
using qx::engine::DaoTriple;
using qx::engine::ItemTriple;
using qx::engine::MergeWalk;

namespace {

typedef std::vector<std::string> Ids;

// Writes each entry as its id, a colon and the letters of its filled slots, so "x:hsd" is held by
// all three stores and "a:d" by the device alone. The letters keep that order however the slots
// were filled, which lets two merges be compared as plain text. An empty list gives an empty
// string.
std::string describe(const std::vector<ItemTriple>& entries)
{
    std::string out;
    for (const ItemTriple& e : entries) {
        // One slot has to be filled, as its item is used without a check. Which one is taken makes
        // no difference, since the items of an entry share their id.
        const auto any = e.snapshot ? e.snapshot : e.device ? e.device : e.host;
        out += (out.empty() ? "" : " ") + any->getId() + ":" + (e.host ? "h" : "") + (e.snapshot ? "s" : "") +
               (e.device ? "d" : "");
    }
    return out;
}

struct Merged {
    std::string entries;
    int passes = 0;
};

// Takes the stores in the order the merge reads them, snapshot, device, host, while DaoTriple
// wants the host first; swapping them here would still compile.
Merged merge(const Ids& snapshot, const Ids& device, const Ids& host)
{
    const auto s = std::make_shared<ListDao>(L"S", snapshot), d = std::make_shared<ListDao>(L"D", device),
               h = std::make_shared<ListDao>(L"H", host);
    BasicMergeAlgorithm<qx::dao::IBusinessObject, qx::dao::IDao> algorithm(DaoTriple(h, s, d), nullptr);
    Merged out;
    algorithm.merge([&] { ++out.passes; });
    out.entries = describe(algorithm.entries);
    return out;
}

// The merge as designed, inserting into one vector: the reference.
Merged designed(const Ids& snapshot, const Ids& device, const Ids& host)
{
    typedef std::shared_ptr<qx::dao::IBusinessObject> Item;
    std::vector<ItemTriple> entries;
    Merged out;
    // The snapshot fills the empty list, at one pass for each item.
    for (const std::string& id : snapshot) {
        ++out.passes;
        ItemTriple e{Item()};
        e.snapshot = std::make_shared<ListItem>(id);
        entries.push_back(e);
    }
    // Merges one more sorted store into the list: `pos` walks the entries, `at` the ids, and the
    // setter picks the slot to fill. Both sides must be in ascending order, as neither index goes
    // back.
    const auto mergeWith = [&](const Ids& ids, void (ItemTriple::*setter)(const Item&)) {
        std::size_t pos = 0, at = 0;
        for (; at < ids.size(); ) {
            // Counted before the check for the end of the list, so the round that finds no entry
            // left costs a pass too, and the ids left over are counted again in the loop below.
            // Three host items over empty stores thus take 1 + 3 = 4 passes.
            ++out.passes;
            if (pos >= entries.size())
                break;
            const ItemTriple& e = entries[pos];
            const Item ref = e.snapshot ? e.snapshot : e.device ? e.device : e.host;
            const Item cur = std::make_shared<ListItem>(ids[at]);
            if (ref->getId() == cur->getId()) {
                (entries[pos].*setter)(cur);
                ++pos, ++at;
            } else if (ref->getId() > cur->getId()) {
                ItemTriple made{Item()};
                (made.*setter)(cur);
                // `pos` stays on the entry just inserted, so the next id, being greater, first
                // spends a pass stepping over it. The insert may move the vector's storage, so `e`
                // must not be used after it.
                entries.insert(entries.begin() + pos, made);
                ++at;
            } else {
                ++pos;
            }
        }
        for (; at < ids.size(); ++at) {
            ++out.passes;
            ItemTriple made{Item()};
            (made.*setter)(std::make_shared<ListItem>(ids[at]));
            entries.push_back(made);
        }
    };
    // The device goes in before the host, so the host's ids are also compared with entries that
    // came from the device alone, and those comparisons count as passes.
    mergeWith(device, &ItemTriple::setDevice);
    mergeWith(host, &ItemTriple::setHost);
    out.entries = describe(entries);
    return out;
}

// The same stores walked one entry at a time.
struct Walked {
    std::string entries;
    // `progress` is counted by the callback itself; the other two are the walk's own figures, read
    // after its end: the calls it made, and those the merge in three passes would have made.
    std::uint32_t progress = 0, walkCalls = 0, threePassCalls = 0;
};

Walked walk(const Ids& snapshot, const Ids& device, const Ids& host, bool ahead)
{
    const auto s = std::make_shared<ListDao>(L"S", snapshot), d = std::make_shared<ListDao>(L"D", device),
               h = std::make_shared<ListDao>(L"H", host);
    MergeWalk walk(DaoTriple(h, s, d), ahead);
    std::vector<ItemTriple> entries;
    Walked out;
    // One triple serves for every call and is copied out; a slot left filled from the entry before
    // would show as an extra letter in the text.
    for (ItemTriple triple(nullptr); walk.next(triple, [&] { ++out.progress; });)
        entries.push_back(triple);
    out.entries = describe(entries);
    out.walkCalls = walk.progressCalls();
    out.threePassCalls = walk.threePassCalls();
    return out;
}

// The format must pad with zeros to a width that holds every number, or the ids are not in text
// order: "/00009/" comes before "/00010/", but "/9/" would come after "/10/".
Ids sorted(int count, const char* format)
{
    Ids ids;
    for (int i = 0; i < count; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, format, i);
        ids.push_back(id);
    }
    return ids;
}

} // namespace

TEST(Merge, JoinsTheThreeStoresInLocationOrder)
{
    struct Case {
        Ids snapshot, device, host;
        std::string entries;
        // For {a, c} and the host's {a, b, c, d}: 2 for the snapshot, then a matches, b is
        // inserted, b is stepped over, c matches, the list is found at its end, and d is appended,
        // 8 in all.
        int passes;
    } cases[] = {
        {{"a", "c"}, {}, {"a", "b", "c", "d"}, "a:hs b:h c:hs d:h", 8},
        {{"b"}, {}, {"a"}, "a:h b:s", 2},
        {{}, {}, {}, "", 0},
        {{}, {}, {"/A/", "/A/B/", "/B/"}, "/A/:h /A/B/:h /B/:h", 4},
        {{"/A/", "/A/B/"}, {"/A/"}, {}, "/A/:sd /A/B/:s", 3},
        {{"x"}, {"a", "x", "z"}, {"m", "x"}, "a:d m:h x:hsd z:d", 10},
    };
    // The reference is held to the same written figures, so the random test below does not rest on
    // an unchecked model.
    for (const Case& c : cases) {
        const Merged m = merge(c.snapshot, c.device, c.host);
        EXPECT_EQ(c.entries, m.entries);
        EXPECT_EQ(c.passes, m.passes) << c.entries;
        const Merged r = designed(c.snapshot, c.device, c.host);
        EXPECT_EQ(r.entries, m.entries);
        EXPECT_EQ(r.passes, m.passes);
    }
}

TEST(Merge, RandomStoresGiveTheDesignedEntriesAndProgress)
{
    // A fixed seed gives the same stores on every run, so a failing round can be repeated.
    std::mt19937 random(19);
    for (int round = 0; round < 300; ++round) {
        Ids sides[3];
        const int universe = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < universe; ++i) {
            char id[16];
            std::snprintf(id, sizeof id, "/%03d/", i);
            for (Ids& side : sides)
                if (random() % 3 == 0)
                    side.push_back(id);
        }
        const Merged m = merge(sides[0], sides[1], sides[2]);
        const Merged r = designed(sides[0], sides[1], sides[2]);
        ASSERT_EQ(r.entries, m.entries);
        ASSERT_EQ(r.passes, m.passes);
        // Sorted, each id once.
        std::vector<std::string> ids;
        std::stringstream all(m.entries);
        for (std::string word; all >> word;)
            ids.push_back(word.substr(0, word.find(':')));
        // is_sorted accepts equal neighbours, so the next check is needed to rule out an id that
        // came out twice.
        ASSERT_TRUE(std::is_sorted(ids.begin(), ids.end()));
        ASSERT_EQ(ids.end(), std::adjacent_find(ids.begin(), ids.end()));
    }
}

TEST(Merge, AProgressThatThrowsEndsTheMerge)
{
    const auto h = std::make_shared<ListDao>(L"H", Ids{"a", "b", "c"});
    BasicMergeAlgorithm<qx::dao::IBusinessObject, qx::dao::IDao> algorithm(DaoTriple(h, nullptr, nullptr), nullptr);
    int passes = 0;
    EXPECT_THROW(algorithm.merge([&] {
        if (++passes == 2)
            throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    // Still 2 after the throw: the merge made no further call.
    EXPECT_EQ(2, passes);
}

// Walked one entry at a time (with the mirror read ahead on its thread or
// not), the stores give the entries of the merge, one progress call per
// item, and count the merge's progress calls to the same figure.
TEST(Merge, AWalkOneEntryAtATimeGivesTheMergesEntriesAndCount)
{
    std::mt19937 random(23);
    for (int round = 0; round < 200; ++round) {
        Ids sides[3];
        // Every tenth round draws from up to 2000 ids instead of 40, so that long walks are
        // compared as well as short ones.
        const int universe = 1 + static_cast<int>(random() % (round % 10 == 0 ? 2000 : 40));
        for (const std::string& id : sorted(universe, "/%05d/"))
            for (Ids& side : sides)
                if (random() % 3 == 0)
                    side.push_back(id);
        const Merged m = merge(sides[0], sides[1], sides[2]);
        for (const bool ahead : {false, true}) {
            const Walked w = walk(sides[0], sides[1], sides[2], ahead);
            ASSERT_EQ(m.entries, w.entries) << ahead;
            ASSERT_EQ(static_cast<std::uint32_t>(m.passes), w.threePassCalls) << m.entries;
            // One call for each item, unlike the passes: x, then a, x, z, then m, x are 6 items
            // but 10 passes.
            ASSERT_EQ(sides[0].size() + sides[1].size() + sides[2].size(), w.progress);
            ASSERT_EQ(w.progress, w.walkCalls);
        }
    }
}

// An error of the mirror's walk ends the walk where it met it, read ahead
// or not: the entries before it come out, then the error.
TEST(Merge, AMirrorWalksErrorComesOutWhereTheWalkMetIt)
{
    const Ids ids = sorted(1000, "/%05d/");
    for (const bool ahead : {false, true}) {
        const auto s = std::make_shared<ListDao>(L"S", ids), h = std::make_shared<ListDao>(L"H", ids);
        // The hook runs as the iterator arrives at an index, not when its item is used, and must
        // be set before the walk starts reading.
        s->onItem = [](std::size_t at) {
            if (at == 700)
                throw qx::tools::FileException("unreadable", L"", L"", 5);
        };
        MergeWalk walk(DaoTriple(h, s, nullptr), ahead);
        std::size_t entries = 0;
        ItemTriple triple(nullptr);
        EXPECT_THROW(
            while (walk.next(triple, [] {})) ++entries, qx::tools::FileException);
        // Stepping on from item 699 already meets the error at 700, before the entry of 699 is
        // handed out, so the entries of 0 to 698 come out, 699 of them.
        EXPECT_EQ(699u, entries) << ahead;
    }
}

// A walk left early (a stop) ends its reading thread, also while that one
// waits for room.
TEST(Merge, AWalkLeftEarlyEndsItsMirrorReader)
{
    // Three times kAhead items, so the reader cannot be done when the walk is left after a single
    // entry.
    const Ids ids = sorted(3 * static_cast<int>(MergeWalk::kAhead), "/%06d/");
    const auto s = std::make_shared<ListDao>(L"S", ids);
    MergeWalk walk(DaoTriple(nullptr, s, nullptr), true);
    ItemTriple triple(nullptr);
    // The walk is destroyed at the end of the test with its reader unfinished; a destructor that
    // waited for the whole list to be taken would hang here.
    ASSERT_TRUE(walk.next(triple, [] {}));
    EXPECT_EQ(ids[0], triple.snapshot->getId());
}
