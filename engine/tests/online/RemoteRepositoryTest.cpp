// The cached folder tree of a storage resource: keys, records, removal and
// moves, as one table of scenarios over the whole tree's shape.
// ctest-label: integration

#include "orbeli/RemoteRepository.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using qx::orbeli::FileInfo;
using qx::orbeli::FileInfoPtr;
using qx::orbeli::RemoteRepository;

namespace {

// A fixed date, so that the move scenario can compare the exact text "2010-May-12 12:00:00".
const boost::posix_time::ptime kDate(boost::gregorian::date(2010, 5, 12), boost::posix_time::hours(12));

// Makes a file record with a size of 7, marked as shared, and an md5 text derived from the id. The
// move scenario can so tell that all of these travel with the entry.
FileInfoPtr file(const std::string& id, const std::string& name)
{
    return FileInfo::File(id, name, kDate, 7, "md5-" + id, true);
}

FileInfoPtr folder(const std::string& id, const std::string& name)
{
    return FileInfo::Folder(id, name, kDate, 0);
}

// name=<id>, "/" after a folder's id, "-" for a node without record;
// children in brackets, in the order they were added.
std::string shape(const RemoteRepository::Tree& node, const std::wstring& name)
{
    // Narrows character by character, which is enough because the names in these scenarios are
    // plain ASCII.
    std::string text(name.begin(), name.end());
    text += "=";
    // A node can exist without a record, so data() is tested before it is used.
    text += node.data() ? node.data()->id + (node.data()->isFolder ? "/" : "") : "-";
    // Brackets appear only when there are children, so an empty root prints as "ROOT=0/".
    if (!node.empty()) {
        text += "(";
        bool first = true;
        for (const auto& child : node) {
            text += (first ? "" : " ") + shape(child.second, child.first);
            first = false;
        }
        text += ")";
    }
    return text;
}

// Prints from the root, whose own name is the empty path; "ROOT" is only a label for the output.
std::string shape(const RemoteRepository& repository)
{
    return shape(repository.getNode(""), L"ROOT");
}

// a/ (1) holding x.txt (2) and b/ (3) holding y.txt (4); top.txt (5).
void fill(RemoteRepository& r)
{
    // The file is added before its folder on purpose: this first creates "a" as a node without
    // record, and the addFolder after it must fill in that node without losing the child.
    r.addFile(file("2", "x.txt"), "a/x.txt");
    r.addFolder(folder("1", "a"), "a");
    r.addFile(file("4", "y.txt"), "a/b/y.txt");
    r.addFolder(folder("3", "b"), "a/b");
    r.addFile(file("5", "top.txt"), "top.txt");
}

// What fill leaves behind. Children stand in the order they were added, so x.txt comes before b.
const char* const kFilled = "ROOT=0/(a=1/(x.txt=2 b=3/(y.txt=4)) top.txt=5)";

// Turns a step into text, so that results and refusals fit in one table column. Only
// std::invalid_argument is translated; any other exception escapes and fails the test.
std::string outcome(const std::function<std::string()>& step)
{
    try {
        return step();
    } catch (const std::invalid_argument& e) {
        return std::string("invalid: ") + e.what();
    }
}

std::string names(const std::vector<std::wstring>& list)
{
    std::string text;
    for (const std::wstring& n : list)
        text += (text.empty() ? "" : ",") + std::string(n.begin(), n.end());
    return text;
}

// Runs each row on a new repository and compares both the step's result and the shape of the
// entire tree. Rows that are refused expect the filled tree unchanged, so a half-done change would
// show.
TEST(RemoteRepository, Scenarios)
{
    // filled chooses between a new tree with nothing but its root and the one made by fill.
    struct Case {
        const char* label;
        bool filled;
        std::function<std::string(RemoteRepository&)> step;
        const char* result;
        const char* tree; // the whole tree afterwards
    };
    const Case cases[] = {
        // A new tree.
        {"root by empty path", false, [](RemoteRepository& r) { return r.getFolder("")->id; }, "0", "ROOT=0/"},
        {"root by slash", false, [](RemoteRepository& r) { return r.getFolder("/")->name; }, "/", "ROOT=0/"},
        {"root record", false,
         [](RemoteRepository& r) {
             // The root has a record of its own from the start, with id and md5 "0", size 0 and no
             // date.
             FileInfoPtr root = r.getFileOrFolder("");
             return root->md5 + (root->date.is_not_a_date_time() ? " no date " : " date ") +
                    std::to_string(root->size);
         },
         "0 no date 0", "ROOT=0/"},
        {"root has no children", false, [](RemoteRepository& r) { return names(r.getChildren("")); }, "",
         "ROOT=0/"},
        {"root is no file", false, [](RemoteRepository& r) { return std::to_string(r.fileExists("")); }, "0",
         "ROOT=0/"},
        // Adding.
        {"ancestors without record", false,
         [](RemoteRepository& r) {
             // Adding a deep path creates the missing ancestors as bare nodes. Asking for such a
             // node gives a null record, whereas a path that is not in the tree at all throws.
             r.addFile(file("9", "c.txt"), "a/b/c.txt");
             return std::string(r.getFileOrFolder("a") ? "record" : "empty") + " " + names(r.getChildren("a"));
         },
         "empty b", "ROOT=0/(a=-(b=-(c.txt=9)))"},
        {"a node without record is neither file nor folder", false,
         [](RemoteRepository& r) {
             // Both existence tests say no for the bare node, and getFolder reports it with the
             // same message as an absent path.
             r.addFile(file("9", "c.txt"), "a/c.txt");
             return std::to_string(r.folderExists("a")) + std::to_string(r.fileExists("a")) + " " +
                    outcome([&] { return r.getFolder("a")->id; });
         },
         "00 invalid: Can't find folder PATH:a", "ROOT=0/(a=-(c.txt=9))"},
        {"same path twice keeps the children", true,
         [](RemoteRepository& r) {
             // The second addFolder replaces the record, id 1 by 7, and leaves the children where
             // they are. The leading slash makes no difference.
             r.addFolder(folder("7", "a"), "/a");
             return r.getFolder("a/")->id;
         },
         "7", "ROOT=0/(a=7/(x.txt=2 b=3/(y.txt=4)) top.txt=5)"},
        {"leading slash and trailing slash reach the same entry", true,
         [](RemoteRepository& r) { return r.getFile("/a/b/y.txt")->id + r.getFolder("a/b/")->id; }, "43",
         kFilled},
        {"names are case-sensitive", true,
         [](RemoteRepository& r) {
             // "18" reads as 1 for the old x.txt still being there and 8 for the id of the new
             // X.txt.
             r.addFile(file("8", "X.txt"), "a/X.txt");
             return std::to_string(r.fileExists("a/x.txt")) + r.getFile("a/X.txt")->id;
         },
         "18", "ROOT=0/(a=1/(x.txt=2 b=3/(y.txt=4) X.txt=8) top.txt=5)"},
        // Lookups and their messages.
        {"absent", true, [](RemoteRepository& r) { return r.getFileOrFolder("a/zz")->id; },
         "invalid: Can't find folder PATH:a/zz", kFilled},
        {"file asked as folder", true, [](RemoteRepository& r) { return r.getFolder("top.txt")->id; },
         "invalid: Can't find folder: top.txt is a file", kFilled},
        {"folder asked as file", true, [](RemoteRepository& r) { return r.getFile("a")->id; },
         "invalid: Can't find file: a is a folder", kFilled},
        {"node absent", true, [](RemoteRepository& r) { return names(r.getChildren("zz")); },
         "invalid: Can't find file PATH:zz", kFilled},
        {"children paths in order", true,
         [](RemoteRepository& r) {
             // The paths follow the order of adding, so x.txt comes before b although sorting
             // would turn them round.
             std::string text;
             for (const auto& p : r.getChildrenPath("/a"))
                 text += p.string() + ";";
             return text;
         },
         "/a/x.txt;/a/b;", kFilled},
        // Removing.
        {"remove a folder with contents", true,
         [](RemoteRepository& r) {
             r.removeFolder("a");
             return std::to_string(r.fileExists("a/b/y.txt"));
         },
         "0", "ROOT=0/(top.txt=5)"},
        {"remove with a trailing slash", true,
         [](RemoteRepository& r) {
             r.remove("a/b/");
             return std::string();
         },
         "", "ROOT=0/(a=1/(x.txt=2) top.txt=5)"},
        {"remove an absent entry", true,
         [](RemoteRepository& r) {
             // Removing a missing entry from an existing folder is silently accepted. In the next
             // row the parent is missing too, and that throws.
             r.remove("a/zz");
             return std::string("ok");
         },
         "ok", kFilled},
        {"remove below an absent folder", true, [](RemoteRepository& r) {
             r.remove("zz/y");
             return std::string("ok");
         },
         "invalid: Can't find file PATH:zz/y", kFilled},
        {"remove the root", true,
         [](RemoteRepository& r) {
             // Removing the root does nothing: no exception, and the children stay.
             r.remove("/");
             return std::string("ok");
         },
         "ok", kFilled},
        {"removeFile of a folder", true,
         [](RemoteRepository& r) {
             r.removeFile("a/b");
             return std::string("ok");
         },
         "invalid: Can't find file: a/b is a folder", kFilled},
        // Moving files.
        {"move a file", true,
         [](RemoteRepository& r) {
             // The record passed in keeps its id, md5, size, date and shared mark, but takes its
             // new name from the target path. The entry goes to the end of the target folder.
             r.moveFile("a/x.txt", "a/b/z.txt", r.getFile("a/x.txt"));
             FileInfoPtr moved = r.getFile("a/b/z.txt");
             return moved->id + " " + moved->name + " " + moved->md5 + " " + std::to_string(moved->size) +
                    (moved->shared ? " shared " : " ") + boost::posix_time::to_simple_string(moved->date);
         },
         "2 z.txt md5-2 7 shared 2010-May-12 12:00:00", "ROOT=0/(a=1/(b=3/(y.txt=4 z.txt=2)) top.txt=5)"},
        {"move a missing file", true,
         [](RemoteRepository& r) {
             // The missing source is noticed before anything is added, so top2.txt does not appear
             // in the tree.
             r.moveFile("a/none.txt", "top2.txt", file("2", "x.txt"));
             return std::string("ok");
         },
         "invalid: Can't find folder PATH:a/none.txt", kFilled},
        // Moving folders.
        {"move a folder with its subtree", true,
         [](RemoteRepository& r) {
             // The folder takes the name c from the target and is appended after top.txt, with its
             // child reached by the new path.
             r.moveFolder("a/b", "c", r.getFolder("a/b"));
             return r.getFolder("c")->name + " " + r.getFile("c/y.txt")->id;
         },
         "c 4", "ROOT=0/(a=1/(x.txt=2) top.txt=5 c=3/(y.txt=4))"},
        {"move a folder onto an existing one drops its contents", true,
         [](RemoteRepository& r) {
             // Gives the target folder contents of its own first. After the move they are gone and
             // the record is the source's: "03" is 0 for old.txt and 3 for the id.
             r.addFile(file("6", "old.txt"), "d/old.txt");
             r.addFolder(folder("10", "d"), "d");
             r.moveFolder("a/b", "d", r.getFolder("a/b"));
             return std::to_string(r.fileExists("d/old.txt")) + r.getFolder("d")->id;
         },
         "03", "ROOT=0/(a=1/(x.txt=2) top.txt=5 d=3/(y.txt=4))"},
        {"move a folder into itself", true,
         [](RemoteRepository& r) {
             // The target lies inside the folder being moved, so there would be no place left to
             // attach it. It is refused before the tree changes.
             r.moveFolder("a", "a/b/a", r.getFolder("a"));
             return std::string("ok");
         },
         "invalid: Bad path :a  OR  a/b/a", kFilled},
        {"move a folder onto its parent", true,
         [](RemoteRepository& r) {
             // A move drops what the target folder held, and here that would include the source
             // itself, so the parent is refused as a target.
             r.moveFolder("a/b", "a", r.getFolder("a/b"));
             return std::string("ok");
         },
         "invalid: Bad path :a/b  OR  a", kFilled},
        {"move a folder onto the root", true,
         [](RemoteRepository& r) {
             // The root is refused as well, since every folder lies below it.
             r.moveFolder("a", "/", r.getFolder("a"));
             return std::string("ok");
         },
         "invalid: Bad path :a  OR  /", kFilled},
        {"move a file as a folder", true,
         [](RemoteRepository& r) {
             r.moveFolder("top.txt", "t", r.getFile("top.txt"));
             return std::string("ok");
         },
         "invalid: Can't find folder: top.txt is a file", kFilled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RemoteRepository repository;
        if (c.filled) {
            fill(repository);
            // Checks the starting point first, because most expected results assume this exact
            // tree. A failure here ends the whole test, not just the row.
            ASSERT_EQ(shape(repository), kFilled);
        }
        EXPECT_EQ(outcome([&] { return c.step(repository); }), c.result);
        // Compared after refused steps too, since outcome has already turned the exception into
        // text.
        EXPECT_EQ(shape(repository), c.tree);
    }
}

} // namespace
