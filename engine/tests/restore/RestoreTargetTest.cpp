// Where a restore puts each item: built from path components below the
// destination, never by cutting text, and never outside the destination.

#include "restore/RestoreTarget.h"
#include "tools/Strings.h"

#include <gtest/gtest.h>

namespace {

using qx::restore::RestoreTarget;

// Runs RestoreTarget::compute over a table of cases and compares each result with the expected
// text. Each row holds the inputs and the expected path, and targetOf turns a row into the
// computed path or into the word "refused". The roots, the URI and the name are widened on the
// call, while the destination goes in as it stands. A new case is one more row, whose first text
// is shown when the comparison fails.
struct TargetCase {
    const char* what;
    const char* destination;
    const char* root;
    const char* uri;
    const char* name;
    const char* sourceRoot;
    bool cubeforge;
    bool folder;
    const char* expected; // "refused" when the item must be refused
};

// Only TargetRefused becomes the word "refused". Another exception leaves the function and fails
// the test, so a crash in the computation cannot pass for a refusal.
std::string targetOf(const TargetCase& c)
{
    try {
        return RestoreTarget::compute(c.destination, qx::tools::widen(c.root), qx::tools::widen(c.uri),
                                      qx::tools::widen(c.name), qx::tools::widen(c.sourceRoot), c.cubeforge,
                                      c.folder)
            .string();
    } catch (const RestoreTarget::TargetRefused&) {
        return "refused";
    }
}

TEST(RestoreTarget, IsBuiltFromComponentsBelowTheDestination)
{
    // R is the root and S the source root. docs lies one level below S and file two levels, so a
    // path cut at the wrong depth shows in the expected text.
    const char* R = "/b/FILES";
    const char* S = "/b/FILES/v/Users/bob";
    const char* docs = "/b/FILES/v/Users/bob/Docs";
    const char* file = "/b/FILES/v/Users/bob/Docs/a.txt";
    // Rows are filled by position, and the two flags before the expected text are both bool:
    // cubeforge first, then folder. Swapping them still compiles. With cubeforge false, the path
    // below S goes under the destination: file less S is Docs/a.txt, giving /r/Docs/a.txt. With it
    // true, the path below R loses its first component: v/Users/bob/Docs/a.txt becomes
    // /r/Users/bob/Docs/a.txt. If nothing is left after that, a folder maps to the destination
    // itself and a file is refused.
    const TargetCase cases[] = {
        {"folder, usual line", "/r", R, docs, "Docs", S, false, true, "/r/Docs"},
        {"file, usual line", "/r", R, file, "a.txt", S, false, false, "/r/Docs/a.txt"},
        {"trailing separator, usual line", "/r/", R, file, "a.txt", S, false, false, "/r/Docs/a.txt"},
        {"repeated separators and dots", "//r/./", R, file, "a.txt", S, false, false, "/r/Docs/a.txt"},
        {"the root as destination", "/", R, file, "a.txt", S, false, false, "/Docs/a.txt"},
        {"a relative destination", "r", R, file, "a.txt", S, false, false, "r/Docs/a.txt"},
        // The cut of the design found "/a" inside "/r/archive".
        {"destination holding the ignore text", "/r/archive", R, "/b/FILES/a/d/x.txt", "x.txt", "/b/FILES/a", false,
         false, "/r/archive/d/x.txt"},
        {"the item's name wins over its URI", "/r", R, file, "b.txt", S, false, false, "/r/Docs/b.txt"},
        {"chosen item right below the root", "/r", R, "/b/FILES/v/x.txt", "x.txt", R, false, false, "/r/v/x.txt"},
        {"original place, usual line", "", R, file, "a.txt", S, false, false, "/v/Users/bob/Docs/a.txt"},
        {"original place, CUBEFORGE", "", R, file, "a.txt", S, true, false, "/v/Users/bob/Docs/a.txt"},
        {"CUBEFORGE file", "/r", R, file, "a.txt", S, true, false, "/r/Users/bob/Docs/a.txt"},
        {"CUBEFORGE, trailing separator", "/r/", R, file, "a.txt", S, true, false, "/r/Users/bob/Docs/a.txt"},
        {"CUBEFORGE folder", "/r", R, docs, "Docs", S, true, true, "/r/Users/bob/Docs"},
        {"CUBEFORGE first folder is the destination", "/r/", R, "/b/FILES/v", "v", R, true, true, "/r"},
        {"CUBEFORGE file cannot be the destination", "/r", R, "/b/FILES/x.txt", "x.txt", R, true, false, "refused"},
        {"root with a trailing separator", "/r", "/b/FILES/", file, "a.txt", S, true, false,
         "/r/Users/bob/Docs/a.txt"},
        {"'..' in the DAO's path, usual line", "/r", R, "/b/FILES/v/Users/bob/../../../../etc/x", "x", S, false,
         false, "refused"},
        {"'..' in the DAO's path, CUBEFORGE", "/r", R, "/b/FILES/v/../../etc/x", "x", S, true, false, "refused"},
        {"'..' in the DAO's path, original place", "", R, "/b/FILES/../../etc/x", "x", S, false, false, "refused"},
        {"'..' as the name", "/r", R, file, "..", S, false, false, "refused"},
        {"'.' as the name", "/r", R, file, ".", S, false, false, "refused"},
        {"a separator in the name", "/r", R, file, "x/../../y", S, false, false, "refused"},
        {"an empty name", "/r", R, file, "", S, false, false, "refused"},
        {"not below the source root", "/r", R, "/b/FILES/w/a.txt", "a.txt", S, false, false, "refused"},
        {"not below the root", "", R, "/c/FILES/a.txt", "a.txt", S, false, false, "refused"},
        {"a root matching only by text", "", R, "/b/FILESX/a.txt", "a.txt", "/b/FILESX", false, false, "refused"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all the failing rows.
    for (const TargetCase& c : cases)
        EXPECT_EQ(targetOf(c), c.expected) << c.what;
}

} // namespace
