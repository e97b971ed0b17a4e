/*
 * Checks how AbstractFileDaoIterator walks the folder tree of a DAO: a step reads the children of
 * the current item and queues them, and the walk goes on with the smallest pending id. WalkDao
 * supplies the sync rule, the interrupted flag and the starting items over a stub store that the
 * tests fill first. The helper walk then runs from begin to end, collects the ids and checks their
 * order. Further tests cover interruption, a folder that fails to read, items that vanish and
 * skipping a subtree.
 */
#include "dao/DaoIterator.h"
#include "dao/MountPoint.h"
#include "filedao/AbstractFileDaoIterator.h"
#include "filedao/Folder.h"
#include "options/EmptyTargetfactory.h"
#include "options/SyncRule.h"
#include "support/StubFileDao.h"

#include <boost/chrono.hpp>
#include <boost/thread.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using qx::dao::DaoIterator;
using qx::filedao::AbstractFileDaoIterator;
using qx::filedao::IFileDao;
using qx::options::SyncRule;

namespace {

typedef AbstractFileDaoIterator::lazy_item LazyItem;
typedef qx::dao::AbstractLazyBusinessObject<IFileDao> Lazy;
typedef std::vector<std::string> Ids;

// The stub store with what a walk needs: a sync rule, the interrupted flag
// and begin()/end() over the real iterator. The stub names the full path of
// an item "/stub" followed by its id, so the URI of folder /A/B/ is /stub/A/B.
class WalkDao : public qx::test::StubFileDao {
  public:
    // The root has to exist first, since cached begins by listing the children of the empty id.
    WalkDao() { addRoot(); }

    // Null by default, which with useTargets on means that nothing is included.
    std::shared_ptr<SyncRule> rule;
    bool useTargets = false;
    // Starting items handed to each iterator that begin creates, so they must be set before begin
    // is called.
    std::list<LazyItem> roots;
    // When >= 0, isInterrupted answers false that many times, then true.
    mutable int checksBeforeInterrupt = -1;

    std::shared_ptr<const SyncRule> getSyncRule() const override { return rule; }
    DaoIterator begin() const override
    {
        return DaoIterator(std::make_shared<AbstractFileDaoIterator>(*this, roots, useTargets));
    }
    // An iterator with nothing to visit; a walk that has run out compares equal to it.
    DaoIterator end() const override
    {
        return DaoIterator(
            std::make_shared<AbstractFileDaoIterator>(*this, std::list<LazyItem>(), useTargets));
    }
    void interrupt() override { m_interrupted = true; }
    // The flag set by interrupt wins over the counter. With the counter at 2 the answers are
    // false, false, and then true from there on, since 0 is not counted down further.
    bool isInterrupted() const override
    {
        if (m_interrupted)
            return true;
        if (checksBeforeInterrupt < 0)
            return false;
        if (checksBeforeInterrupt == 0)
            return true;
        --checksBeforeInterrupt;
        return false;
    }

    // The cached item of id, reading the folders above it first.
    LazyItem cached(const std::string& id)
    {
        // For /A/B/G.TXT/ this lists the root, /A/ and /A/B/; the slash at index 10 is the last
        // character and ends the loop. The item itself is not listed, so its own children stay
        // unread. An id the store does not have gives null.
        getChildren("");
        for (std::size_t slash = id.find('/', 1); slash != std::string::npos && slash + 1 < id.size();
             slash = id.find('/', slash + 1))
            getChildren(id.substr(0, slash + 1));
        return getItemAs<Lazy>(id);
    }

  private:
    // Atomic because one test sets it from the main thread while a walker thread reads it. The
    // counter above is plain, and tests change it only where a single thread is at work.
    std::atomic<bool> m_interrupted{false};
};

// One line of a listing. Files and folders alike have ids ending in a slash, and an empty parent
// means the root.
struct Entry {
    std::string parent;
    std::string child;
    bool isFolder;
};

// Listed out of order on purpose: the walk must not depend on listing order.
const std::vector<Entry> kTree = {
    {"", "/B/", true},
    {"", "/A/", true},
    {"", "/A-B/", true},
    {"/A/", "/A/X/", true},
    {"/A/", "/A/B/", true},
    {"/A/", "/A/F.TXT/", false},
    {"/A/B/", "/A/B/G.TXT/", false},
    {"/B/", "/B/H.TXT/", false},
};

void build(WalkDao& dao, const std::vector<Entry>& tree)
{
    for (const Entry& e : tree)
        dao.addFolderEntry(e.parent, e.child, e.isFolder);
}

// Walks to the end (bounded, so a fault cannot hang the test) and checks
// that every step moved strictly forward in location order.
Ids walk(DaoIterator it, const DaoIterator& end)
{
    Ids ids;
    for (int steps = 0; it != end && steps < 1000; ++it, ++steps) {
        const std::string id = (*it)->getId();
        // The comparison is strict, so a repeated id fails too. A hyphen sorts before a slash,
        // which puts /A-B/ ahead of /A/, and a folder comes before its contents because its id is
        // their prefix.
        if (!ids.empty()) {
            EXPECT_LT(ids.back(), id) << "not in ascending location order";
        }
        ids.push_back(id);
    }
    EXPECT_TRUE(it == end) << "the walk did not end";
    return ids;
}

// The items for roots come first in the starting list, then the mount points; expected is the
// complete walk.
struct OrderCase {
    const char* name;
    Ids roots;
    Ids mountTargets; // a mount point root standing for each of these ids
    Ids expected;
};

TEST(FileDaoIteratorTest, WalksDownFromItsStartingItemsInLocationOrder)
{
    const Ids all = {"/A-B/", "/A/", "/A/B/", "/A/B/G.TXT/", "/A/F.TXT/", "/A/X/", "/B/", "/B/H.TXT/"};
    const Ids underA = {"/A/", "/A/B/", "/A/B/G.TXT/", "/A/F.TXT/", "/A/X/"};
    const OrderCase cases[] = {
        {"no starting item", {}, {}, {}},
        {"every top folder", {"/B/", "/A/", "/A-B/"}, {}, all},
        {"given out of order, starts at the smallest",
         {"/B/", "/A/"},
         {},
         {"/A/", "/A/B/", "/A/B/G.TXT/", "/A/F.TXT/", "/A/X/", "/B/", "/B/H.TXT/"}},
        {"the same starting item twice", {"/A/", "/A/"}, {}, underA},
        {"a starting item below another", {"/A/B/", "/A/"}, {}, underA},
        {"a file as starting item", {"/B/H.TXT/"}, {}, {"/B/H.TXT/"}},
        {"a mount point stands for its target", {}, {"/B/"}, {"/B/", "/B/H.TXT/"}},
        {"a mount point whose target is gone", {"/A/X/"}, {"/GONE/"}, {"/A/X/"}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        WalkDao dao;
        build(dao, kTree);
        for (const std::string& id : c.roots)
            dao.roots.push_back(dao.cached(id));
        for (const std::string& id : c.mountTargets) {
            std::shared_ptr<qx::dao::IBusinessObject> target = dao.cached(id);
            // An id the DAO does not know, here /GONE/, gets a Folder made by hand: the mount
            // point then has a target, but one the DAO does not hold, and the walk must pass over
            // it.
            if (!target)
                target = std::make_shared<qx::filedao::Folder>(L"", dao, id, "/stub" + id);
            dao.roots.push_back(
                std::make_shared<qx::dao::MountPoint<IFileDao>>(L"", dao, "MP", "/mnt", target));
        }

        EXPECT_EQ(walk(dao.begin(), dao.end()), c.expected);
        // A walk with nothing to visit has to equal end from the start, without a first step.
        EXPECT_EQ(dao.begin() == dao.end(), c.expected.empty());
        if (!c.expected.empty()) {
            EXPECT_TRUE(dao.begin() == dao.begin()) << "two walks stand on the same item object";
        }
    }
}

// Adds a rule to what OrderCase has. With hasRule false the DAO's rule stays null; with useTargets
// false the iterator has to ignore a rule that is there.
struct TargetCase {
    const char* name;
    bool hasRule;
    bool useTargets;
    // Applied in this order: true includes the URI, false excludes it.
    std::vector<std::pair<std::wstring, bool>> targets;
    Ids roots;
    Ids expected;
    Ids neverRead; // ids that must not even be in the cache afterwards
};

TEST(FileDaoIteratorTest, VisitsOnlyWhatTheRuleIncludesAndPrunesExcludedSubtrees)
{
    const Ids tops = {"/A-B/", "/A/", "/B/"};
    const TargetCase cases[] = {
        {"one target above everything",
         true,
         true,
         {{L"/stub", true}},
         tops,
         {"/A-B/", "/A/", "/A/B/", "/A/B/G.TXT/", "/A/F.TXT/", "/A/X/", "/B/", "/B/H.TXT/"},
         {}},
        {"an excluded folder is not read",
         true,
         true,
         {{L"/stub/A", true}, {L"/stub/A/B", false}},
         {"/A/"},
         {"/A/", "/A/F.TXT/", "/A/X/"},
         {"/A/B/G.TXT/"}},
        {"an excluded file",
         true,
         true,
         {{L"/stub/A", true}, {L"/stub/A/F.TXT", false}},
         {"/A/"},
         {"/A/", "/A/B/", "/A/B/G.TXT/", "/A/X/"},
         {}},
        {"starting items outside the targets",
         true,
         true,
         {{L"/stub/B", true}},
         tops,
         {"/B/", "/B/H.TXT/"},
         {"/A/X/"}},
        {"an inclusion below an exclusion starts on its own",
         true,
         true,
         {{L"/stub/A", true}, {L"/stub/A/B", false}, {L"/stub/A/B/G.TXT", true}},
         {"/A/", "/A/B/G.TXT/"},
         {"/A/", "/A/B/G.TXT/", "/A/F.TXT/", "/A/X/"},
         {}},
        {"a DAO without a rule includes nothing", false, true, {}, tops, {}, {"/A/X/"}},
        {"the rule is ignored unless asked",
         true,
         false,
         {{L"/stub/B", true}},
         {"/A/"},
         {"/A/", "/A/B/", "/A/B/G.TXT/", "/A/F.TXT/", "/A/X/"},
         {}},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        WalkDao dao;
        build(dao, kTree);
        if (c.hasRule) {
            dao.rule = std::make_shared<SyncRule>(qx::options::FILE,
                                                  std::make_shared<qx::options::EmptyTargetfactory>(),
                                                  nullptr, qx::options::LOCAL);
            for (const auto& target : c.targets) {
                if (target.second)
                    dao.rule->getTargetCollection()->includeUri(target.first);
                else
                    dao.rule->getTargetCollection()->excludeUri(target.first);
            }
        }
        dao.useTargets = c.useTargets;
        // Preparing a root reads the folders above it. The case that starts at /A/B/G.TXT/ has
        // therefore read /A/B/ already, and its neverRead list is empty.
        for (const std::string& id : c.roots)
            dao.roots.push_back(dao.cached(id));

        EXPECT_EQ(walk(dao.begin(), dao.end()), c.expected);
        // Items enter the cache when their folder is read, so a missing /A/B/G.TXT/ shows that the
        // excluded /A/B/ was not even listed.
        for (const std::string& id : c.neverRead)
            EXPECT_FALSE(dao.getItem(id)) << id << " was read";
    }
}

struct InterruptCase {
    const char* name;
    int checksBeforeInterrupt;
    Ids expected;
};

TEST(FileDaoIteratorTest, OnceInterruptedAStepQueuesNoFurtherChild)
{
    // /A/ holds three folders, each holding one file.
    const std::vector<Entry> tree = {
        {"", "/A/", true},           {"/A/", "/A/1/", true},      {"/A/", "/A/2/", true},
        {"/A/", "/A/3/", true},      {"/A/1/", "/A/1/F/", false}, {"/A/2/", "/A/2/F/", false},
        {"/A/3/", "/A/3/F/", false},
    };
    // The flag is asked once before a child is queued, and what is queued already is still
    // visited. With 4, /A/ uses three answers for its three folders and /A/1/ the fourth for its
    // file; /A/2/ and /A/3/ are then visited but queue nothing.
    const InterruptCase cases[] = {
        {"never interrupted", -1, {"/A/", "/A/1/", "/A/1/F/", "/A/2/", "/A/2/F/", "/A/3/", "/A/3/F/"}},
        {"before the first child", 0, {"/A/"}},
        {"after two children of /A/", 2, {"/A/", "/A/1/", "/A/2/"}},
        {"after all of /A/ and the child of /A/1/", 4, {"/A/", "/A/1/", "/A/1/F/", "/A/2/", "/A/3/"}},
    };
    for (const InterruptCase& c : cases) {
        SCOPED_TRACE(c.name);
        WalkDao dao;
        build(dao, tree);
        dao.roots.push_back(dao.cached("/A/"));
        // Set after the listing above, so that the count begins with the walk. With 0 the starting
        // item is still visited, so begin does not depend on the flag.
        dao.checksBeforeInterrupt = c.checksBeforeInterrupt;
        EXPECT_EQ(walk(dao.begin(), dao.end()), c.expected);
    }
}

TEST(FileDaoIteratorTest, AnInterruptFromAnotherThreadEndsTheWalkBetweenEntries)
{
    // A chain /D0/, /D0/D1/, ...: after the interrupt the folder the walker
    // stands on queues nothing, so the walk ends right there.
    WalkDao dao;
    Ids chain;
    std::string parent;
    for (int i = 0; i < 30; ++i) {
        // Gives /D0/, then /D0/D1/ and so on, each the only child of the one before, so no sibling
        // is pending that could prolong the walk after the interrupt.
        const std::string id = (parent.empty() ? "/" : parent) + "D" + std::to_string(i) + "/";
        dao.addFolderEntry(parent, id, true);
        chain.push_back(id);
        parent = id;
    }
    // The walker pauses on the tenth folder, the one whose last part is D9.
    const std::size_t pauseAt = 10;
    // Read every folder before the walk, so the interrupt meets cached children.
    dao.cached(chain.back());
    dao.roots.push_back(dao.cached(chain.front()));

    // The mutex guards paused and resumed. The walker alone uses visited and ranOut until it has
    // been joined.
    boost::mutex mutex;
    boost::condition_variable changed;
    bool paused = false;
    bool resumed = false;
    bool ranOut = false;
    Ids visited;
    boost::thread walker([&] {
        DaoIterator it = dao.begin();
        const DaoIterator end = dao.end();
        for (int steps = 0; it != end && steps < 1000; ++it, ++steps) {
            visited.push_back((*it)->getId());
            if (visited.size() == pauseAt) {
                boost::unique_lock<boost::mutex> lock(mutex);
                paused = true;
                changed.notify_all();
                // Waits while standing on the tenth folder, before the step that would queue its
                // child. The time limit lets the thread go on even if nobody wakes it.
                changed.wait_for(lock, boost::chrono::seconds(30), [&] { return resumed; });
            }
        }
        ranOut = it == end;
    });

    bool sawPause = false;
    {
        boost::unique_lock<boost::mutex> lock(mutex);
        // The predicate covers a walker that paused before this wait began, and the limit keeps a
        // stuck walker from hanging the test.
        sawPause = changed.wait_for(lock, boost::chrono::seconds(30), [&] { return paused; });
    }
    // Comes before resumed is set, so the step after the pause meets the interrupt.
    dao.interrupt();
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        // Changed under the lock, or the walker could test the old value, miss the notification
        // and sleep until its limit.
        resumed = true;
    }
    changed.notify_all();
    const bool joined = walker.try_join_for(boost::chrono::seconds(30));
    if (!joined)
        walker.detach();
    // ASSERT returns from the test at once, so both come after the join; the walker's results may
    // be read only if it was joined.
    ASSERT_TRUE(sawPause);
    ASSERT_TRUE(joined);

    EXPECT_TRUE(ranOut);
    // The ten folders up to the pause and no more: the interrupted step adds nothing, and the walk
    // counts as ended.
    EXPECT_EQ(visited, Ids(chain.begin(), chain.begin() + pauseAt));
}

TEST(FileDaoIteratorTest, AFolderThatCannotBeReadLeavesTheIteratorOnIt)
{
    WalkDao dao;
    build(dao, kTree);
    dao.roots.push_back(dao.cached("/A/"));
    dao.cached("/A/B/"); // cached, its children not read yet
    // From here on listing this folder throws. Caching it beforehand works because that lists only
    // the folders above it.
    dao.failReading("/A/B/", true);

    DaoIterator it = dao.begin();
    ++it;
    ASSERT_EQ((*it)->getId(), "/A/B/");
    // The step has to read the children of /A/B/ before it can leave it, so it throws with the
    // position unchanged.
    EXPECT_THROW(++it, std::runtime_error);
    EXPECT_EQ((*it)->getId(), "/A/B/");

    // Nothing was lost: the folder is read again on the next step.
    dao.failReading("/A/B/", false);
    // /A/F.TXT/ and /A/X/ were queued when the walk left /A/, and they must still be pending after
    // the failed step.
    EXPECT_EQ(walk(it, dao.end()), (Ids{"/A/B/", "/A/B/G.TXT/", "/A/F.TXT/", "/A/X/"}));
}

TEST(FileDaoIteratorTest, ItemsGoneFromTheDaoAreSkippedAndPopbackSkipsASubtree)
{
    {
        SCOPED_TRACE("an item removed while pending");
        WalkDao dao;
        build(dao, kTree);
        dao.roots = {dao.cached("/A/"), dao.cached("/B/")};
        DaoIterator it = dao.begin();
        ++it;
        ASSERT_EQ((*it)->getId(), "/A/B/");
        // /A/X/ was queued when the walk left /A/. With its node gone from the repository the
        // iterator has to pass over it when its turn comes.
        dao.repository().removeNode("/A/X/");
        EXPECT_EQ(walk(it, dao.end()), (Ids{"/A/B/", "/A/B/G.TXT/", "/A/F.TXT/", "/B/", "/B/H.TXT/"}));
    }
    {
        SCOPED_TRACE("popback");
        WalkDao dao;
        build(dao, kTree);
        dao.roots = {dao.cached("/A/"), dao.cached("/B/")};
        const auto iterator = std::make_shared<AbstractFileDaoIterator>(dao, dao.roots, false);
        ASSERT_EQ((**iterator)->getId(), "/A/");
        // Drops /A/ without reading it, so nothing below it is queued and the walk goes on at /B/,
        // the next starting item.
        iterator->popback();
        EXPECT_EQ(walk(DaoIterator(iterator), dao.end()), (Ids{"/B/", "/B/H.TXT/"}));
        // After this no item is left, and dereferencing gives a null item.
        iterator->popback();
        EXPECT_FALSE(**iterator);
    }
}

} // namespace
