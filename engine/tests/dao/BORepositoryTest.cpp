/*
 * Checks how a repository caches a folder tree over a stub dao, and how the tree container links
 * and removes nodes. The fixture fills the stub's listing and adds the root but reads nothing, so
 * the first getChildren or loadChildren on a known id goes to the stub and raises its reads
 * counter. That counter tells a cached answer from a fresh one. Children become known when their
 * folder is read, so a test loads from the root downwards, or adds the node itself, before it uses
 * a deeper id. The tree tests use the container alone, without a dao.
 */
#include "dao/BORepository.h"
#include "dao/Root.h"
#include "filedao/File.h"
#include "filedao/Folder.h"
#include "support/StubFileDao.h"
#include "tools/Tree.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <stdexcept>

using qx::filedao::Folder;
using qx::filedao::IFileDao;

namespace {

typedef qx::dao::BORepository<IFileDao>::item_type Item;

// Writes a space after each id and keeps the list's order, so one string comparison checks
// content, order and duplicates together. An empty list gives "".
std::string ids(const std::list<Item>& items)
{
    std::string out;
    for (const Item& item : items)
        out += item->getId() + " ";
    return out;
}

class BORepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Listed in an order that is not the location order.
        dao.addFolderEntry("", "/B/", true);
        dao.addFolderEntry("", "/A/", true);
        // Under /A/ the sorted order is /A-B/, /A/B/, /A/Z.TXT/, because '-' (0x2D) comes before
        // '/' (0x2F). Ids are compared as plain strings, not folder by folder.
        dao.addFolderEntry("/A/", "/A/Z.TXT/", false);
        dao.addFolderEntry("/A/", "/A/B/", true);
        dao.addFolderEntry("/A/", "/A-B/", false);
        dao.addFolderEntry("/A/B/", "/A/B/C.TXT/", false);
        dao.addRoot();
    }

    // Makes a new object on every call, so comparing pointers shows whether the repository kept an
    // item or replaced it.
    Item folderItem(const std::string& id)
    {
        return std::make_shared<Folder>(L"", dao, id, "/stub" + id);
    }

    qx::test::StubFileDao dao;
    // Bound while the fixture is constructed, so dao must stay declared above it.
    qx::dao::BORepository<IFileDao>& repo = dao.repository();
};

TEST_F(BORepositoryTest, ReadsChildrenOnceAndAnswersThemSortedById)
{
    EXPECT_EQ(ids(repo.getChildren("")), "/A/ /B/ ");
    EXPECT_EQ(ids(repo.getChildren("/A/")), "/A-B/ /A/B/ /A/Z.TXT/ ");
    EXPECT_EQ(dao.reads, 2);

    EXPECT_EQ(ids(repo.getChildren("/A/")), "/A-B/ /A/B/ /A/Z.TXT/ ");
    EXPECT_EQ(ids(repo.getChildren("")), "/A/ /B/ ");
    EXPECT_EQ(dao.reads, 2) << "children already read are answered from the cache";

    EXPECT_EQ(repo.getParentNodeId("/A/B/"), "/A/");
    EXPECT_EQ(repo.getParentNode("/A/B/")->getId(), "/A/");
    // The root and its direct children both answer "" as parent id. The null parent node on the
    // next check is what marks the root.
    EXPECT_EQ(repo.getParentNodeId(""), "");
    EXPECT_FALSE(repo.getParentNode(""));
}

TEST_F(BORepositoryTest, AddingAKnownIdKeepsItsPlaceButReadsItsChildrenAgain)
{
    repo.getChildren("");
    repo.getChildren("/A/");
    ASSERT_EQ(dao.reads, 2);

    const Item replacement = folderItem("/A/");
    repo.addNode("/A/", replacement, "");
    EXPECT_EQ(repo.getNode("/A/"), replacement);
    EXPECT_EQ(repo.getParentNodeId("/A/"), "") << "the node keeps its parent";
    EXPECT_EQ(ids(repo.getChildren("")), "/A/ /B/ ") << "and its place";
    // Replacing the node leaves the root's list valid: listing the root again cost no read.
    EXPECT_EQ(dao.reads, 2);

    // This entry can show up only if /A/ is read again, which proves that the replacement made its
    // children unread. The second listing below stays at three reads, so one read is enough.
    dao.addFolderEntry("/A/", "/A/NEW/", false);
    EXPECT_EQ(ids(repo.getChildren("/A/")), "/A-B/ /A/B/ /A/NEW/ /A/Z.TXT/ ");
    EXPECT_EQ(dao.reads, 3);
    EXPECT_EQ(ids(repo.getChildren("/A/")), "/A-B/ /A/B/ /A/NEW/ /A/Z.TXT/ ");
    EXPECT_EQ(dao.reads, 3);

    repo.updateChildren("/A/");
    EXPECT_EQ(dao.reads, 4) << "updateChildren always reads";
}

TEST_F(BORepositoryTest, RemovingAFolderRemovesItsWholeSubtree)
{
    // One call per level: C.TXT is not in the repository until /A/B/ has been read.
    repo.getChildren("");
    repo.getChildren("/A/");
    repo.getChildren("/A/B/");
    ASSERT_TRUE(repo.getNode("/A/B/C.TXT/"));

    repo.removeNode("/A/");
    for (const char* gone : {"/A/", "/A/B/", "/A/B/C.TXT/", "/A/Z.TXT/", "/A-B/"}) {
        EXPECT_FALSE(repo.getNode(gone)) << gone;
        EXPECT_TRUE(repo.getChildren(gone).empty()) << gone;
        EXPECT_EQ(repo.getParentNodeId(gone), "") << gone;
    }
    // The stub still lists /A/, so a new read would bring it back. The answer without it comes
    // from the root's cached list, from which the removal took the folder.
    EXPECT_EQ(ids(repo.getChildren("")), "/B/ ");
    EXPECT_TRUE(repo.getNode("/B/"));

    // Removing an unknown id must pass without an exception. Clearing then drops the root too, so
    // even "" is unknown afterwards.
    repo.removeNode("/NOWHERE/");
    repo.clear();
    EXPECT_FALSE(repo.getNode(""));
    EXPECT_FALSE(repo.getNode("/B/"));
}

// Loading without the list reads as getChildren reads: once, and nothing
// for an unknown id; what it cached is what getChildren then answers.
TEST_F(BORepositoryTest, LoadingChildrenReadsThemOnceWithoutAList)
{
    repo.loadChildren("/NOWHERE/");
    EXPECT_EQ(dao.reads, 0);
    repo.loadChildren("");
    repo.loadChildren("");
    EXPECT_EQ(dao.reads, 1);
    EXPECT_TRUE(repo.getNode("/A/"));
    repo.loadChildren("/A/");
    EXPECT_EQ(ids(repo.getChildren("/A/")), "/A-B/ /A/B/ /A/Z.TXT/ ");
    EXPECT_EQ(ids(repo.getChildren("")), "/A/ /B/ ");
    // One read for the root and one for /A/, although five loads and listings asked for them.
    EXPECT_EQ(dao.reads, 2);
}

TEST_F(BORepositoryTest, UnknownIdsReadNothingAndAnswerNothing)
{
    EXPECT_TRUE(repo.getChildren("/NOWHERE/").empty());
    // Even the call that goes past the cache needs a known id; for an unknown one the dao is not
    // asked.
    repo.updateChildren("/NOWHERE/");
    EXPECT_EQ(dao.reads, 0);
    EXPECT_FALSE(repo.getNode("/NOWHERE/"));
    EXPECT_FALSE(repo.getParentNode("/NOWHERE/"));
    EXPECT_EQ(repo.getParentNodeId("/NOWHERE/"), "");
}

TEST_F(BORepositoryTest, AFailedReadLeavesTheChildrenUnreadForTheNextCall)
{
    dao.failReading("", true);
    EXPECT_THROW(repo.getChildren(""), std::runtime_error);
    dao.failReading("", false);
    EXPECT_EQ(ids(repo.getChildren("")), "/A/ /B/ ");
    // The failed attempt counts as a read as well: one that threw and one that succeeded.
    EXPECT_EQ(dao.reads, 2);
}

TEST_F(BORepositoryTest, AnAnsweredIdThatWasNotAddedIsRefused)
{
    // The stub will name a child for /B/ without having put it in the repository. Linking that id
    // fails in the tree, and its exception reaches the caller of getChildren.
    dao.answerUnknownChild("/B/", "/B/GHOST/");
    dao.addFolderEntry("/B/", "/B/REAL/", false);
    repo.getChildren("");
    try {
        repo.getChildren("/B/");
        FAIL() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "tools::Tree:  child node not found");
    }
}

TEST_F(BORepositoryTest, ChildrenCachedBeforeTheirFolderAreLinkedWhenItIsRead)
{
    // /A/B/ arrives before /A/ is known (as when a path is retrieved from below).
    const Item early = folderItem("/A/B/");
    // The parent id is unknown at this point, and the node must be accepted all the same.
    repo.addNode("/A/B/", early, "/A/");
    repo.addNode("/A/", folderItem("/A/"), "");
    EXPECT_TRUE(repo.getChildren("/A/").size() == 3);
    EXPECT_EQ(ids(repo.getChildren("/A/")), "/A-B/ /A/B/ /A/Z.TXT/ ");
    // Reading /A/ lists /A/B/ again but must not put a new object in place of the one callers may
    // already hold.
    EXPECT_EQ(repo.getNode("/A/B/"), early) << "the cached item stays";

    // The linked child leaves its folder's list when it is removed.
    repo.removeNode("/A/B/");
    EXPECT_EQ(ids(repo.getChildren("/A/")), "/A-B/ /A/Z.TXT/ ");
    repo.removeNode("/A/");
    EXPECT_FALSE(repo.getNode("/A/Z.TXT/"));
}

TEST_F(BORepositoryTest, ReadingAgainNamesTheChildrenNoLongerListedWithoutDroppingThem)
{
    // Sorted, so the answer's order does not count.
    const auto sorted = [](const std::list<std::string>& list) {
        std::string out;
        for (const std::string& id : std::set<std::string>(list.begin(), list.end()))
            out += id + " ";
        return out;
    };
    // Cached before its folder, then linked under it by the folder's reading:
    // its own parent is not the folder.
    repo.addNode("/A/LINKED/", folderItem("/A/LINKED/"), "/NOT-YET/");
    dao.addFolderEntry("/A/", "/A/LINKED/", true);
    repo.getChildren("");
    repo.getChildren("/A/");
    EXPECT_EQ("", sorted(repo.updateChildrenListingUnanswered("/A/"))) << "everything cached is listed";

    dao.removeFolderEntry("/A/", "/A/Z.TXT/");
    dao.removeFolderEntry("/A/", "/A/B/");
    dao.removeFolderEntry("/A/", "/A/LINKED/");
    // LINKED has also left the listing but is not named, since its own parent is /NOT-YET/. Just
    // the two children whose parent is /A/ are reported.
    EXPECT_EQ("/A/B/ /A/Z.TXT/ ", sorted(repo.updateChildrenListingUnanswered("/A/")));
    EXPECT_TRUE(repo.getNode("/A/Z.TXT/")) << "naming drops nothing";
    EXPECT_EQ(ids(repo.getChildren("/A/")), "/A-B/ /A/B/ /A/LINKED/ /A/Z.TXT/ ");

    // A listing cut short proves nothing about what it did not list.
    dao.readPartially("/A/", true);
    // The three removed entries are still missing from the listing, yet none is named once the
    // reading is marked partial.
    EXPECT_EQ("", sorted(repo.updateChildrenListingUnanswered("/A/")));
}

TEST(TreeTest, LinkChildNamesTheMissingNode)
{
    qx::tools::Tree<std::string, int> tree;
    tree.addNode("p", 1, "");
    tree.addNode("c", 2, "");
    // Each case has one missing end, so the message shows which of the two ids was not found.
    const struct {
        const char* parent;
        const char* child;
        const char* message;
    } cases[] = {
        {"x", "c", "tools::Tree:  node not found"},
        {"p", "x", "tools::Tree:  child node not found"},
    };
    for (const auto& c : cases) {
        try {
            tree.linkChild(c.parent, c.child);
            ADD_FAILURE() << c.parent << " " << c.child;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    tree.linkChild("p", "c");
    tree.linkChild("p", "c");
    EXPECT_EQ(tree.getChildren("p"), std::list<int>{2}) << "linked once";
    EXPECT_EQ(tree.getParentNodeId("c"), "") << "linking does not set the parent";
}

// The chain is 200000 levels deep. A removal that called itself once per level would risk running
// out of stack.
TEST(TreeTest, RemovesADeepSubtreeWithoutRecursion)
{
    qx::tools::Tree<std::string, int> tree;
    tree.addNode("0", 1, "");
    tree.addNode("other", 7, "");
    const int depth = 200000;
    for (int i = 1; i <= depth; ++i)
        tree.addNode(std::to_string(i), i, std::to_string(i - 1));
    // The deepest node now stands in two lists, its parent's and that of "other". Removing "1"
    // takes nodes 1 to 200000 and leaves just "0" and "other", hence the size of 2.
    tree.linkChild("other", std::to_string(depth));
    tree.removeNode("1");
    EXPECT_EQ(tree.size(), 2u);
    EXPECT_TRUE(tree.getChildren("0").empty());
    EXPECT_TRUE(tree.getChildren("other").empty()) << "a linked node leaves every list";
}

} // namespace
