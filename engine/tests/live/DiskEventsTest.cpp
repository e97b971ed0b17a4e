// The disk events of live backup: their texts, their countdowns, which are
// the same, and every row of the merge table.
#include "live/DiskEventFolder.h"
#include "live/DiskEventModify.h"
#include "live/DiskEventNew.h"
#include "live/DiskEventNop.h"
#include "live/DiskEventRemove.h"
#include "live/DiskEventRename.h"
#include "live/FinishEvent.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace qx::live;

namespace {

// Checks disk events as plain values, with no queue, thread or clock: their texts and starting
// countdowns, when two of them are the same, and what merging two of them gives. The tables hold
// factories instead of events, so a row can build a separate event for each use and no state leaks
// from one use to the next. Merge results are compared as text, with "none" for a merge that gives
// no event. The expected text then also tells which countdown the merged event must start with.
typedef std::function<DiskEventPtr()> Make;

// The closure copies the pointer, not the characters, so the path must outlive it. The tables pass
// string literals, which do; the c_str() of a temporary would dangle. The same holds for the other
// factories that take a path.
Make folder(const char* p, bool recursive = false)
{
    return [=] { return std::make_shared<DiskEventFolder>(p, recursive); };
}
Make modify(const char* p)
{
    return [=] { return std::make_shared<DiskEventModify>(p); };
}
Make created(const char* p)
{
    return [=] { return std::make_shared<DiskEventNew>(p); };
}
Make removed(const char* p)
{
    return [=] { return std::make_shared<DiskEventRemove>(p); };
}
// The old path comes first: moved("/o", "/w") is the event with old="/o" and new="/w".
Make moved(const char* o, const char* w)
{
    return [=] { return std::make_shared<DiskEventRename>(o, w); };
}
Make nop(const char* p)
{
    return [=] { return std::make_shared<DiskEventNop>(p); };
}
Make finish()
{
    return [] { return std::make_shared<FinishEvent>(); };
}

// Takes the kind from the text before the first colon, so "DiskEventRename: old=..." gives 30.
// Folder and modify events fall through to the final 20, as would any text without a branch here,
// so a merge row that yields a further kind needs its own branch.
int startingCountdown(const std::string& text)
{
    const std::string kind = text.substr(0, text.find(':'));
    if (kind == "DiskEventNew")
        return 40;
    if (kind == "DiskEventRemove")
        return 1;
    if (kind == "DiskEventRename")
        return 30;
    if (kind == "DiskEventNop")
        return 255;
    return 20;
}

// A merge that does not apply gives null. Turning that into a text lets the table expect it like
// any other result, and lets a failure message print it without dereferencing null.
std::string text(const DiskEventPtr& e)
{
    return e ? e->toString() : "none";
}

} // namespace

TEST(DiskEvents, TextsAndStartingCountdowns)
{
    struct Row {
        Make make;
        std::string text;
        int countdown;
    };
    // The texts are compared byte for byte: the two spaces after "DiskEventModify:" belong to the
    // format, and a UTF-8 path must come out unescaped.
    const std::vector<Row> rows = {
        {folder("/Users/a", true), "DiskEventFolder: /Users/a (recursive)", 20},
        {folder("/Users/a"), "DiskEventFolder: /Users/a", 20},
        {modify("/a b"), "DiskEventModify:  path=\"/a b\"", 20},
        {created("/caf\xC3\xA9"), "DiskEventNew: path=\"/caf\xC3\xA9\"", 40},
        {removed("/r"), "DiskEventRemove: path=\"/r\"", 1},
        {moved("/o", "/w"), "DiskEventRename: old=\"/o\" new=\"/w\"", 30},
        {nop("/n"), "DiskEventNop: path=\"/n\"", 255},
        {finish(), "FinishEvent", 0},
    };
    for (const Row& row : rows) {
        const DiskEventPtr e = row.make();
        EXPECT_EQ(e->toString(), row.text);
        EXPECT_EQ(e->getCountdown(), row.countdown) << row.text;
        // The event must have its time from construction on, since nothing in this test sets one.
        EXPECT_FALSE(e->getTime().is_not_a_date_time()) << row.text;
    }
}

TEST(DiskEvents, SameKindAndSameChange)
{
    struct Row {
        Make a, b;
        bool same;
    };
    // A folder's recursive flag and both ends of a rename count as part of the change, so a
    // difference in one of them is enough to make two events differ.
    const std::vector<Row> rows = {
        {folder("/a"), folder("/a"), true},
        {folder("/a"), folder("/a", true), false},
        {folder("/a"), folder("/A"), false}, // exact texts
        {folder("/a"), modify("/a"), false},
        {modify("/a"), modify("/a"), true},
        {modify("/a"), created("/a"), false},
        {created("/a"), created("/a"), true},
        {removed("/a"), removed("/b"), false},
        {moved("/o", "/w"), moved("/o", "/w"), true},
        {moved("/o", "/w"), moved("/o", "/x"), false},
        {nop("/a"), nop("/a"), true},
        {finish(), finish(), true},
        {finish(), nop(""), false},
    };
    // The two sides are built separately, so a true result cannot come from comparing an object
    // with itself.
    for (const Row& row : rows)
        EXPECT_EQ(row.a()->isSame(row.b()), row.same) << text(row.a()) << " / " << text(row.b());
}

TEST(DiskEvents, EveryMergeRow)
{
    struct Row {
        Make pending, newer;
        std::string merged;
    };
    // Order matters: the pending event receives the merge and the newer one is its argument. A
    // rename /o to /w followed by the removal of /w becomes the removal of /o, since the file that
    // once stood at /o is gone. A remove of /x/f pairs with a new /y/f because the last name is
    // equal, while /y/g gives "none".
    const std::vector<Row> rows = {
        // folder
        {folder("/a"), folder("/a", true), "DiskEventFolder: /a (recursive)"},
        {folder("/a", true), folder("/a"), "DiskEventFolder: /a (recursive)"},
        {folder("/a"), folder("/a"), "DiskEventFolder: /a"},
        {folder("/a"), folder("/b"), "none"},
        {folder("/a"), modify("/a"), "none"},
        // modify
        {modify("/a"), modify("/a"), "DiskEventModify:  path=\"/a\""},
        {modify("/a"), created("/a"), "DiskEventNew: path=\"/a\""},
        {modify("/a"), removed("/a"), "DiskEventRemove: path=\"/a\""},
        {modify("/a"), moved("/a", "/n"), "DiskEventRename: old=\"/a\" new=\"/n\""},
        {modify("/a"), moved("/x", "/a"), "none"},
        {modify("/a"), folder("/a"), "none"},
        {modify("/a"), modify("/b"), "none"},
        // new
        {created("/a"), modify("/b"), "none"},
        {created("/a"), moved("/x", "/a"), "none"},
        {created("/a"), removed("/a"), "DiskEventNop: path=\"/a\""},
        {created("/a"), moved("/a", "/n"), "DiskEventNew: path=\"/n\""},
        {created("/a"), modify("/a"), "DiskEventNew: path=\"/a\""},
        {created("/a"), folder("/a"), "DiskEventNew: path=\"/a\""},
        // remove
        {removed("/x/f"), created("/x/f"), "DiskEventModify:  path=\"/x/f\""},
        {removed("/x/f"), created("/y/f"), "DiskEventRename: old=\"/x/f\" new=\"/y/f\""},
        {removed("/x/f"), modify("/x/f"), "DiskEventRemove: path=\"/x/f\""},
        {removed("/x/f"), moved("/x/f", "/z"), "DiskEventRemove: path=\"/x/f\""},
        {removed("/x/f"), created("/y/g"), "none"},
        {removed("/x/f"), modify("/y/f"), "none"},
        // rename (O, W)
        {moved("/o", "/w"), moved("/o", "/w"), "DiskEventRename: old=\"/o\" new=\"/w\""},
        {moved("/o", "/w"), moved("/w", "/z"), "DiskEventRename: old=\"/o\" new=\"/z\""},
        {moved("/o", "/w"), created("/w"), "DiskEventNew: path=\"/w\""},
        {moved("/o", "/w"), removed("/w"), "DiskEventRemove: path=\"/o\""},
        {moved("/o", "/w"), modify("/w"), "DiskEventRename: old=\"/o\" new=\"/w\""},
        {moved("/o", "/w"), removed("/o"), "DiskEventRename: old=\"/o\" new=\"/w\""},
        {moved("/o", "/w"), moved("/o", "/v"), "DiskEventRename: old=\"/o\" new=\"/w\""},
        {moved("/o", "/w"), modify("/x"), "none"},
        // never merged
        {nop("/a"), created("/a"), "none"},
        {finish(), finish(), "none"},
    };
    for (const Row& row : rows) {
        const DiskEventPtr pending = row.pending();
        // 3 is not the starting value of any kind, so a countdown carried over from the pending
        // event would be noticed.
        pending->setCountdown(3); // a merged event starts its countdown again
        const DiskEventPtr merged = pending->merge(row.newer());
        EXPECT_EQ(text(merged), row.merged) << text(pending) << " + " << text(row.newer());
        if (merged) {
            // Even a merge that leaves the text as it was, such as remove plus modify of one path,
            // must return a new object and not the pending one.
            EXPECT_NE(merged, pending);
            // The kind of the result decides, not the kind of the pending event: modify (20) plus
            // remove must give 1, and new plus rename stays a new with 40.
            EXPECT_EQ(merged->getCountdown(), startingCountdown(row.merged)) << row.merged;
        }
    }
}
