// Views of one folder over real DAOs: the computer's and the backup's mirror
// on a temporary tree, what each walk yields (as paths of the computer,
// relative to the rule's target), new folders found while walking, files
// and folders removed from the computer, and which folders a view reads in
// a large tree.
#include "diskfiledao/DeviceTestTools.h"

#include "diskfiledao/DiskFileDriver.h"
#include "filedao/FileOperator.h"
#include "live/FilteredDao.h"
#include "tools/PathTools.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <set>

using namespace qxtest;
using qx::live::FilteredDao;

namespace {

// home/a/f1, home/a/b/f2, home/a/b/c/f3, home/other/g, home/top.txt
struct Tree : Profile {
    Tree()
    {
        makeFolders(home + "/a/b/c");
        makeFolders(home + "/other");
        for (const char* f : {"a/f1", "a/b/f2", "a/b/c/f3", "other/g", "top.txt"})
            writeFile(home + "/" + f, f);
    }

    // Copies every item of the computer into the mirror, as a first backup does.
    void backUp()
    {
        snap->getChildren("");
        for (qx::dao::DaoIterator it = host->begin(); it != host->end(); ++it)
            if (!snap->getItem((*it)->getId()))
                snap->createItem(*it, conveyor());
    }

    // The paths a view's walk yields, relative to home, "," between; the
    // mirror's as the paths of the computer they stand for.
    std::string walk(const std::shared_ptr<qx::filedao::IFileDao>& dao, const std::string& folder,
                     bool recursive)
    {
        FilteredDao view(dao, home + (folder.empty() ? "" : "/" + folder), recursive);
        return relative(view, dao);
    }

    std::string relative(const qx::dao::IDao& view, const std::shared_ptr<qx::filedao::IFileDao>& dao)
    {
        const std::string root = dao->getRootPath().string();
        std::string out;
        qx::dao::DaoIterator it = view.begin();
        for (; it != view.end(); ++it) {
            std::string uri = (*it)->getUri();
            uri = uri.substr(root.size());
            out += (out.empty() ? "" : ",") + (uri == home ? std::string(".") : uri.substr(home.size() + 1));
        }
        // A finished walk is the end, both ways round.
        EXPECT_TRUE(view.end() == it);
        return out;
    }
};

// The computer's DAO with a walk that cannot step over a subtree: the view
// then follows it item by item, testing each, and must yield the same.
class StepByStepHost : public qx::diskfiledao::HostFileDao {
  public:
    explicit StepByStepHost(std::shared_ptr<const qx::options::SyncRule> rule)
        : HostFileDao(L"HPFS", std::move(rule), false, false)
    {
    }
    qx::dao::DaoIterator newIterator(std::list<lazy_item> roots) const override
    {
        struct Walk : qx::dao::IDaoIterator {
            std::shared_ptr<qx::dao::IDaoIterator> inner;
            Item operator*() const override { return **inner; }
            IDaoIterator& operator++() override
            {
                ++*inner;
                return *this;
            }
            bool operator==(const IDaoIterator& other) const override { return *inner == other; }
        };
        auto walk = std::make_shared<Walk>();
        walk->inner = HostFileDao::newIterator(roots).get();
        return qx::dao::DaoIterator(walk);
    }
};

TEST(FilteredDaoTest, ViewsOfTheComputerAndTheMirrorYieldTheFolderOnly)
{
    struct Case {
        const char* folder;
        bool recursive;
        const char* expected;
    };
    const Case cases[] = {
        {"a", true, "a,a/b,a/b/c,a/b/c/f3,a/b/f2,a/f1"},
        {"a", false, "a,a/b,a/f1"},
        {"a/b/c", true, "a/b/c,a/b/c/f3"},
        {"a/b/c/f3", false, "a/b/c/f3"},
        {"", false, ".,a,other,top.txt"},
        {"other", true, "other,other/g"},
        {"a/", true, "a,a/b,a/b/c,a/b/c/f3,a/b/f2,a/f1"},
        {"absent", true, ""},
        {"a/b/cc", true, ""},
    };
    Tree tree;
    tree.backUp();
    const auto stepByStep = std::make_shared<StepByStepHost>(tree.rule);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + (c.recursive ? " recursive" : ""));
        EXPECT_EQ(c.expected, tree.walk(tree.host, c.folder, c.recursive));
        EXPECT_EQ(c.expected, tree.walk(tree.snap, c.folder, c.recursive));
        EXPECT_EQ(c.expected, tree.walk(stepByStep, c.folder, c.recursive));
    }
}

TEST(FilteredDaoTest, OtherOperationsReachTheWrappedDao)
{
    Tree tree;
    tree.backUp();
    FilteredDao view(tree.host, tree.home + "/a/b", true);
    const Item outside = walkTo(*tree.host, tree.home + "/other/g");
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside, view.getItem(outside->getId()));
    EXPECT_EQ(tree.host->getRootId(), view.getRootId());
    EXPECT_EQ(tree.host->getParentId(outside->getId()), view.getParentId(outside->getId()));
}

TEST(FilteredDaoTest, NewChildFolderOfANonRecursiveViewComesWithItsSubtree)
{
    Tree tree;
    tree.backUp(); // the computer's items are cached now
    makeFolders(tree.home + "/a/n/x");
    writeFile(tree.home + "/a/n/x/y", "y");
    writeFile(tree.home + "/a/n/z", "z");
    writeFile(tree.home + "/a/g", "g");
    // New below a child that is not new: found while the walk reads the
    // child again, so it is new too.
    makeFolders(tree.home + "/a/b/m/deep");

    auto view = std::make_shared<FilteredDao>(tree.host, tree.home + "/a", false);
    const char* const expected = "a,a/b,a/b/m,a/b/m/deep,a/f1,a/g,a/n,a/n/x,a/n/x/y,a/n/z";
    EXPECT_EQ(expected, tree.relative(*view, tree.host));
    std::string found;
    for (const Item& i : view->getNewItems())
        found += i->getUri().substr(tree.home.size() + 1) + ";";
    // A new folder's own content is read for the first time: not new, but below a new item.
    EXPECT_EQ("a/g;a/n;a/b/m;", found);
    // Walking the view again finds nothing new and yields the same.
    EXPECT_EQ(expected, tree.relative(*view, tree.host));
    EXPECT_EQ(3u, view->getNewItems().size());
    // A fresh view no longer sees them as new: the folder's direct children only.
    EXPECT_EQ("a,a/b,a/f1,a/g,a/n", tree.walk(tree.host, "a", false));
}

TEST(FilteredDaoTest, RemovedOnTheComputerGoneFromItsViewKeptInTheMirrorsByText)
{
    Tree tree;
    tree.backUp();
    // The computer's DAO has every item cached when they go.
    boost::filesystem::remove_all(tree.home + "/a/b");
    boost::filesystem::remove(tree.home + "/a/f1");
    writeFile(tree.home + "/a/f4", "f4");

    EXPECT_EQ("a,a/f4", tree.walk(tree.host, "a", true));
    EXPECT_EQ("a,a/f4", tree.walk(tree.host, "a", false));
    EXPECT_EQ("", tree.walk(tree.host, "a/b", true));
    EXPECT_FALSE(tree.host->getItem(tree.host->getIdFromFullPath(tree.home + "/a/b/c/f3")));

    // The copies stand where their originals stood.
    EXPECT_EQ("a,a/b,a/b/c,a/b/c/f3,a/b/f2,a/f1", tree.walk(tree.snap, "a", true));
    EXPECT_EQ("a,a/b,a/f1", tree.walk(tree.snap, "a", false));
    EXPECT_EQ("a/b,a/b/c,a/b/c/f3,a/b/f2", tree.walk(tree.snap, "a/b", true));
    EXPECT_EQ("a/b,a/b/c,a/b/f2", tree.walk(tree.snap, "a/b", false));
}

// A driver that notes every folder it lists.
class ListingOperator : public qx::filedao::FileOperator {
  public:
    ListingOperator()
        : FileOperator(std::make_shared<qx::diskfiledao::DiskFileDriver>(false, [](const path&) { return true; }))
    {
    }
    std::list<path> listDirectory(const path& folder) const override
    {
        listed.insert(folder.string());
        return FileOperator::listDirectory(folder);
    }
    std::list<qx::drivers::ListedEntry> listEntries(const path& folder) const override
    {
        listed.insert(folder.string());
        return FileOperator::listEntries(folder);
    }
    mutable std::set<std::string> listed;
};

// 100 folders of 10 folders of 99 files: 100,000 items.
void makeLargeTree(const std::string& home)
{
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 10; ++j) {
            const std::string folder = home + "/d" + std::to_string(i) + "/e" + std::to_string(j);
            makeFolders(folder);
            for (int k = 0; k < 99; ++k) {
                const std::string file = folder + "/f" + std::to_string(k);
                const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                ASSERT_GE(fd, 0);
                ::close(fd);
            }
        }
}

TEST(FilteredDaoTest, AViewReadsOnlyTheFoldersAncestorsAndSubtree)
{
    Profile profile;
    makeLargeTree(profile.home);
    const std::string folder = profile.home + "/d42/e5";
    for (const bool recursive : {true, false}) {
        SCOPED_TRACE(recursive ? "recursive" : "not recursive");
        auto host = std::make_shared<qx::diskfiledao::HostFileDao>(L"HPFS", profile.rule, false, false);
        auto op = std::make_shared<ListingOperator>();
        host->setFileOperator(op);
        FilteredDao view(host, folder, recursive);
        std::size_t yielded = 0;
        for (qx::dao::DaoIterator it = view.begin(); it != view.end(); ++it)
            ++yielded;
        EXPECT_EQ(100u, yielded);
        const std::set<std::string> expected = {profile.home, profile.home + "/d42", folder};
        EXPECT_EQ(expected, op->listed);
    }
}

} // namespace
