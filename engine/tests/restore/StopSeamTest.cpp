// ctest-label: integration
// A stop at each point of a restore's and of a deletion's walk, through
// seams in the walk (the factory while it makes an action, the count after
// an action was queued, the visit of an item): once the stop is asked,
// nothing more is copied or deleted.

#include "restore/RestoreSupport.h"
#include "support/ScopedMetaTag.h"

#include <gtest/gtest.h>

namespace {

using namespace qxtest;
using qx::restore::basicfs::BasicFsCopyEngine;
using qx::restore::basicfs::BasicFsDeleteEngine;
// Stops a restore or a deletion at a chosen point of its walk and checks that nothing is copied or
// deleted. A Seam counts the passages through one point and calls its stop at the chosen one. The
// factories and engines here report to the seam and hand the work on to the real ones. They hold
// the seam by reference, so it is declared before the engine and must outlive it, and its stop is
// set once the engine exists.
typedef std::vector<std::string> Texts;

const std::time_t kT0 = 1262304000; // 2010-01-01T00:00:00Z

// The values index kPointNames and are part of the destination folder's name, so both lists must
// keep the same order.
enum Point { kMaking, kQueued, kVisiting };
const char* const kPointNames[] = {"while an action is made", "after an action was queued",
                                   "when an item is visited"};

// Calls the stop at the n-th passage through one point of the walk.
struct Seam {
    // n counts from 1, since the counter is raised before it is compared.
    Seam(Point p, int n) : point(p), at(n) {}
    Point point;
    int at;
    int passages = 0;
    std::function<void()> stop;
    // Passages through other points are not counted, because the first condition ends the test.
    // Counting goes on after the n-th passage, though stop is called only there: with at = 2, a
    // walk that continues leaves passages at 3, which the tests notice.
    void pass(Point p)
    {
        if (p == point && ++passages == at && stop)
            stop();
    }
};

class SeamCopyFactory : public qx::restore::basicfs::ICopyActionFactory {
  public:
    explicit SeamCopyFactory(Seam& seam) : m_seam(seam) {}
    std::shared_ptr<qx::actions::IAction> createAction(std::shared_ptr<qx::actions::ActionQueue> actions,
                                                       std::shared_ptr<qx::events::EventQueue> events, Item item,
                                                       std::shared_ptr<qx::dao::IDao> dao, const std::string& destination,
                                                       const boost::filesystem::path& sourceRoot) const override
    {
        // The real action is made first, so the stop falls between its making and its return to
        // the engine, when the walk has not yet received it.
        auto made = m_inner.createAction(actions, events, item, dao, destination, sourceRoot);
        m_seam.pass(kMaking);
        return made;
    }

  private:
    qx::restore::basicfs::FileSystemCopyActionFactory m_inner;
    // Being a reference, it lets the const createAction raise the seam's counter.
    Seam& m_seam;
};

class SeamCopyEngine : public BasicFsCopyEngine {
  public:
    // One seam serves both factory and engine, so their passages share a counter. The base is
    // built before m_seam, which is why the factory gets the parameter and not the member.
    SeamCopyEngine(Seam& seam, std::shared_ptr<qx::events::EventQueue> events,
                   std::shared_ptr<qx::actions::ActionQueue> actions, Item item, const std::string& destination,
                   std::shared_ptr<qx::dao::IDao> dao)
        : BasicFsCopyEngine(std::make_shared<SeamCopyFactory>(seam), std::move(events), std::move(actions),
                            std::move(item), destination, std::move(dao)),
          m_seam(seam)
    {
    }
    // The seam comes before the base's count, so the stop finds an action queued but not yet
    // counted.
    void count() override
    {
        m_seam.pass(kQueued);
        BasicFsCopyEngine::count();
    }
    // The stop is asked before the base handles the item, so the base itself must notice it and
    // return.
    void createCopyAction(const Item& item, const std::string& destination,
                          const boost::filesystem::path& sourceRoot) override
    {
        m_seam.pass(kVisiting);
        BasicFsCopyEngine::createCopyAction(item, destination, sourceRoot);
    }

  private:
    Seam& m_seam;
};

class SeamDeleteFactory : public qx::restore::basicfs::IDeleteActionFactory {
  public:
    explicit SeamDeleteFactory(Seam& seam) : m_seam(seam) {}
    std::shared_ptr<qx::actions::IAction> createAction(std::shared_ptr<qx::events::EventQueue> events, Item item,
                                                       const std::list<std::shared_ptr<qx::dao::IDao>>& daos) const override
    {
        // As for copies, the action exists but has not been returned when the stop is asked.
        auto made = m_inner.createAction(events, item, daos);
        m_seam.pass(kMaking);
        return made;
    }

  private:
    qx::restore::basicfs::FileSystemDeleteActionFactory m_inner;
    Seam& m_seam;
};

class SeamDeleteEngine : public BasicFsDeleteEngine {
  public:
    SeamDeleteEngine(Seam& seam, std::shared_ptr<qx::events::EventQueue> events,
                     std::shared_ptr<qx::actions::ActionQueue> actions, Item item,
                     const std::list<std::shared_ptr<qx::dao::IDao>>& daos)
        : BasicFsDeleteEngine(std::make_shared<SeamDeleteFactory>(seam), std::move(events), std::move(actions),
                              std::move(item), daos),
          m_seam(seam)
    {
    }
    // Stops before the base raises its count, at the same place as in the copy engine.
    void count() override
    {
        m_seam.pass(kQueued);
        BasicFsDeleteEngine::count();
    }
    // The stop precedes the base's work on the item, which tests the check at the start of a
    // visit.
    void createDeleteAction(const Item& item) override
    {
        m_seam.pass(kVisiting);
        BasicFsDeleteEngine::createDeleteAction(item);
    }

  private:
    Seam& m_seam;
};

// home/d/{x,y}.txt and home/z.txt: five items below the chosen home.
void fill(BackedUpProfile& f)
{
    // source() also makes the folder d. With home itself the walk meets home, d, x.txt, y.txt and
    // z.txt, which is why the loops stop at passages 1 to 5.
    f.source("d/x.txt", "x", kT0);
    f.source("d/y.txt", "y", kT0);
    f.source("z.txt", "z", kT0);
}

TEST(StopSeams, AStopAnywhereInARestoresWalkCopiesNothingAfterIt)
{
    qx::test::ScopedMetaTag line(L"BRANDING", L"MORVANE");
    BackedUpProfile f;
    fill(f);
    RestoreRunner runner(f.t.path());
    ASSERT_TRUE(runner.run(f.daos()));
    // Three points with five passages give fifteen restores. They share one backup, because a
    // restore to another folder leaves it as it was.
    for (const Point point : {kMaking, kQueued, kVisiting})
        for (int at = 1; at <= 5; ++at) {
            SCOPED_TRACE(std::string(kPointNames[point]) + " #" + std::to_string(at));
            // Each round has its own folder, such as r13 for kQueued at passage 3, so a copy left
            // by one round cannot be taken for another's.
            const std::string destination = f.t / ("r" + std::to_string(point) + std::to_string(at));
            Seam seam(point, at);
            const auto engine =
                std::make_shared<SeamCopyEngine>(seam, runner.events, runner.queue, f.itemOf(""), destination, f.snapshot);
            // Can be set only now, as it calls the engine, which itself needed the seam to be
            // built.
            seam.stop = [&] { engine->stop(); };
            ASSERT_TRUE(runner.runToEnd(engine));
            if (point != kVisiting) { // a visit after the stop does nothing but return
                // Equality checks both sides: more passages mean that the walk went on, fewer that
                // the stop was never asked.
                EXPECT_EQ(seam.passages, at) << "the walk went on after the stop";
            }
            // Actions queued before the stop must do nothing either. With a stop at the third
            // kQueued passage, three are already in the queue, yet not even the destination folder
            // may appear.
            EXPECT_FALSE(exists(destination));
            EXPECT_TRUE(runner.log->only("COPY").empty());
            EXPECT_EQ(runner.log->texts().back(), "copy_end INTERRUPTED");
        }
}

TEST(StopSeams, AStopAnywhereInADeletionsWalkDeletesNothingAfterIt)
{
    for (const Point point : {kMaking, kQueued, kVisiting})
        for (int at = 1; at <= 5; ++at) {
            SCOPED_TRACE(std::string(kPointNames[point]) + " #" + std::to_string(at));
            // A new profile for each round, unlike the restore test, since a deletion that went
            // wrong would spoil the backup for the rounds after it.
            BackedUpProfile f;
            fill(f);
            RestoreRunner runner(f.t.path());
            ASSERT_TRUE(runner.run(f.daos()));
            // Taken after the backup run and before the deletion, for both the home folder and d,
            // so a file missing at either level shows in the comparison.
            const std::string before = listing(f.files + f.home) + "|" + listing(f.files + f.home + "/d");
            Seam seam(point, at);
            const auto engine = std::make_shared<SeamDeleteEngine>(
                seam, runner.events, runner.queue, f.itemOf(""), std::list<std::shared_ptr<qx::dao::IDao>>{f.snapshot, f.dev});
            seam.stop = [&] { engine->stop(); };
            ASSERT_TRUE(runner.runToEnd(engine));
            if (point != kVisiting) {
                EXPECT_EQ(seam.passages, at) << "the walk went on after the stop";
            }
            EXPECT_EQ(listing(f.files + f.home) + "|" + listing(f.files + f.home + "/d"), before);
            EXPECT_TRUE(runner.log->only("DELETED").empty());
            EXPECT_EQ(runner.log->texts().back(), "delete_end");
        }
}

// A walk that fails (here: a factory that throws on the third item) has not
// restored everything chosen: its end says so, after the copies it queued.
TEST(StopSeams, ARestoreWhoseWalkFailsDoesNotEndComplete)
{
    qx::test::ScopedMetaTag line(L"BRANDING", L"MORVANE");
    BackedUpProfile f;
    fill(f);
    RestoreRunner runner(f.t.path());
    ASSERT_TRUE(runner.run(f.daos()));
    // The first two actions are made and returned as usual, and the failure comes with the third.
    Seam seam(kMaking, 3);
    const auto engine =
        std::make_shared<SeamCopyEngine>(seam, runner.events, runner.queue, f.itemOf(""), f.t / "r", f.snapshot);
    // Here the hook throws instead of stopping. The exception leaves createAction after the real
    // action was made and passes into the engine's walk.
    seam.stop = [] { throw std::runtime_error("the walk failed"); };
    // The engine must catch the failure and still send its end event, or this wait would fail.
    ASSERT_TRUE(runner.runToEnd(engine));
    const Texts texts = runner.log->texts();
    // The failure is reported once, and the end says INTERRUPTED, so a user of the events cannot
    // take a partial restore for a full one.
    EXPECT_EQ(runner.log->only("exception").size(), 1u);
    EXPECT_EQ(texts.back(), "copy_end INTERRUPTED");
}

} // namespace
