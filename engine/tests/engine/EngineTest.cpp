// ctest-label: integration
// The run's events, its stop at every stage, its transactions and the
// composite, on list DAOs with a real worker.
#include "actions/ActionIs.h"
#include "actions/TransactionBeginAction.h"
#include "actions/TransactionEndAction.h"
#include "actions/TransactionFinalEndAction.h"
#include "drivers/DriverCapabilities.h"
#include "drivers/ITransaction.h"
#include "drivers/TransactionManager.h"
#include "engine/ListDao.h"
#include "engine/RunSupport.h"
#include "engine/SafeSyncAction.h"
#include "filedao/AbstractFileDriver.h"
#include "support/BoundedThread.h"

#include <boost/thread/exceptions.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace qxtest;
using qx::engine::DaoTriple;
using qx::engine::TransactedSyncEngine;
// Pushes a sync engine over lists of ids through complete runs and compares the recorded event
// texts with the exact expected sequence. ListRun wires the DAOs, the action factory and the
// engine to one Runner; its run() queues the engine and waits for the end to be recorded. Hooks on
// the DAO, the factory or the recorder have to be set before run(), and they place a stop or a
// failure at a chosen point. Transaction tests either read the prepared action list through
// layout(), with nothing executed, or register a JournalDriver with the shared TransactionManager
// before the run and read what it journalled.
typedef std::vector<std::string> Texts;
typedef std::vector<std::string> Ids;

namespace {

// Zero padding makes string order equal numeric order up to 99999, so the list is sorted as ids: 2
// gives "/00002/", which comes before "/00010/". The buffer of 16 holds even the longest int with
// its slashes.
Ids numbered(int count)
{
    Ids ids;
    for (int i = 0; i < count; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "/%05d/", i);
        ids.push_back(id);
    }
    return ids;
}

// One engine with its stores and its own Runner. Lists left out are empty, so by default every
// host id is an item the mirror lacks.
struct ListRun {
    // The size is the number of actions per transaction, and 0 means no transactions. The
    // parameters hide the members of the same name, hence this->host and this->snapshot where the
    // shared pointers are meant.
    explicit ListRun(const Ids& host, const Ids& snapshot = {}, std::uint32_t size = 1000)
        : host(std::make_shared<ListDao>(L"H", host)), snapshot(std::make_shared<ListDao>(L"S", snapshot)),
          device(std::make_shared<ListDao>(L"D", Ids{})), factory(std::make_shared<qx::sync::SyncEventFactory>()),
          actions(std::make_shared<ListActionFactory>(factory)),
          engine(std::make_shared<TransactedSyncEngine>(runner.events, runner.queue,
                                                        DaoTriple(this->host, this->snapshot, device), actions,
                                                        factory, size))
    {
    }

    // Stops the engine from another thread and waits for that stop.
    void stopFromAnotherThread()
    {
        // The join has a time limit, so a stop that blocks against the thread calling this fails
        // the expectation instead of hanging the test. Once it returns, the stop has taken effect
        // and the caller goes on from a known state.
        qx::test::BoundedThread stopper([this] { engine->stop(); });
        EXPECT_TRUE(stopper.join());
    }

    // Queues the engine itself as an action for the worker. The texts returned leave out the
    // "presync_info" events, which the recorder keeps apart in infos().
    Texts run()
    {
        runner.queue->push(engine);
        EXPECT_TRUE(runner.recorder->waitForEnd());
        return runner.recorder->texts();
    }

    // Members are initialized in this order: the engine takes the runner's queue and events as
    // well as the DAOs, factory and actions, so the runner has to stay first and the engine last.
    Runner runner;
    std::shared_ptr<ListDao> host, snapshot, device;
    std::shared_ptr<qx::sync::SyncEventFactory> factory;
    std::shared_ptr<ListActionFactory> actions;
    std::shared_ptr<TransactedSyncEngine> engine;
};

// What a run tells when it was stopped before any action could execute: all its stages are still
// announced, but no item is.
const Texts kNothing = {"presync_begin", "presync_end", "sync_begin", "sync_end INTERRUPTED"};

// The engine's list as letters: B begin, E end, F final end, a action, runs
// of actions counted ("a1000").
std::string layout(const qx::engine::SyncItemCollection& actions)
{
    std::string out;
    int run = 0;
    // Writes the plain actions counted so far as one word and starts the count again. With a count
    // of 0 it writes nothing, so neighbouring markers such as "E B" stay adjacent.
    const auto flush = [&] {
        if (run)
            out += (out.empty() ? "" : " ") + std::string("a") + std::to_string(run);
        run = 0;
    };
    for (const auto& action : actions) {
        const char* letter = nullptr;
        if (qx::actions::ActionIs<qx::actions::TransactionBeginAction>()(action))
            letter = "B";
        else if (qx::actions::ActionIs<qx::actions::TransactionEndAction>()(action))
            letter = "E";
        else if (qx::actions::ActionIs<qx::actions::TransactionFinalEndAction>()(action))
            letter = "F";
        // An action that is none of the three markers belongs to the current group and only adds
        // to the count.
        if (!letter) {
            ++run;
            continue;
        }
        flush();
        out += (out.empty() ? "" : " ") + std::string(letter);
    }
    // A list without transactions has no final marker to trigger the writing, so "a3" comes from
    // this last call.
    flush();
    return out;
}

} // namespace

TEST(Engine, EmptyStoresGiveOnlyTheRunsEvents)
{
    ListRun r({});
    EXPECT_EQ((Texts{"presync_begin", "presync_end", "sync_begin", "sync_end COMPLETE"}), r.run());
}

TEST(Engine, ReportsEveryItemBetweenBeginAndEndAndCountsEveryTriple)
{
    ListRun r({"a", "b", "c"}, {"d"});
    // The action for "b" tells no event, so "b" is missing from the texts below but still counts
    // among the four triples: the second series of "presync_info" reaches 4.
    r.actions->none = {"b"};
    EXPECT_EQ((Texts{"presync_begin", "presync_end", "sync_begin", "BACKEDUP a", "BACKEDUP c", "BACKEDUP d",
                     "sync_end COMPLETE"}),
              r.run());
    // The merge counts its passes (1 + 5), then the triples from 1 again.
    EXPECT_EQ((Texts{"presync_info 1", "presync_info 2", "presync_info 3", "presync_info 4", "presync_info 5",
                     "presync_info 6", "presync_info 1", "presync_info 2", "presync_info 3", "presync_info 4"}),
              r.runner.recorder->infos());
}

// Failures of a wrapped action: the item's event, then the run goes on, or
// (full disk, read-only disk) the remaining actions are cancelled and the
// run ends "INTERRUPTED" with an "exception" event.
TEST(Engine, AWrappedActionsFailureIsReportedAndAFailingDiskEndsTheRun)
{
    struct Case {
        int code;
        Texts items;
    } cases[] = {
        {2, {"ERROR b", "BACKEDUP c", "sync_end COMPLETE"}},
        {4, {"INTERRUPTED b", "BACKEDUP c", "sync_end COMPLETE"}},
        {28, {"ERROR_DISK_FULL b", "exception 28", "sync_end INTERRUPTED"}},
        {30, {"ERROR b", "exception 30", "sync_end INTERRUPTED"}},
    };
    for (const Case& c : cases) {
        ListRun r({"a", "b", "c"});
        r.actions->failures = {{"b", c.code}};
        // Only "b" fails, so each case starts alike with "a" done; the table holds what follows.
        // With code 2 "c" is still backed up, with code 28 it never appears.
        Texts expected = {"presync_begin", "presync_end", "sync_begin", "BACKEDUP a"};
        expected.insert(expected.end(), c.items.begin(), c.items.end());
        EXPECT_EQ(expected, r.run()) << c.code;
    }
}

TEST(Engine, AMirrorOnlyEntrysErrorNamesTheMirrorsItem)
{
    ListRun r({}, {"m"});
    r.actions->failures = {{"m", 5}};
    // Shared with the observer by value, so the string lives as long as the event queue holds the
    // observer.
    const auto seen = std::make_shared<std::string>();
    r.runner.events->addObserver(std::make_shared<QueueObserverOf>([seen](const qx::events::IEvent& e) {
        if (e.getType() == "sync_item")
            *seen = qx::test::xmlOf(e);
    }));
    EXPECT_EQ((Texts{"presync_begin", "presync_end", "sync_begin", "ERROR m", "sync_end COMPLETE"}), r.run());
    // There is no host item to name here, so the event has to take its id from the snapshot DAO,
    // recognisable by the "S" it was made with.
    EXPECT_NE(std::string::npos, seen->find("<id>S:m</id>"));
}

TEST(Engine, AStandardExceptionOfAnActionIsAnErrorAndAnExceptionEvent)
{
    ListRun r({"a", "b"});
    // An exception without a file error code is told as "exception 0". Unlike codes 28 and 30 it
    // does not end the run, so "b" is still backed up.
    r.actions->before = [](const std::string& id) {
        if (id == "a")
            throw std::runtime_error("broken");
    };
    EXPECT_EQ((Texts{"presync_begin", "presync_end", "sync_begin", "ERROR a", "exception 0", "BACKEDUP b",
                     "sync_end COMPLETE"}),
              r.run());
}

// An interruption of the worker thread during an action is the item's
// "INTERRUPTED" (not an error) and goes on, so that the worker ends.
TEST(Engine, AThreadInterruptionIsTheItemsInterruptionAndGoesOn)
{
    ListRun r({"a"});
    r.actions->before = [](const std::string&) { throw boost::thread_interrupted(); };
    const auto item = *r.host->begin();
    const auto action = r.actions->createAction(qx::engine::ItemTriple(item, nullptr, nullptr), r.runner.events,
                                                DaoTriple(r.host, r.snapshot, r.device));
    // Executed directly on the test's thread, without the queue, so that the rethrown interruption
    // can be caught here. The event has to be told before the exception leaves execute().
    qx::engine::SafeSyncAction safe(r.runner.events, r.factory, r.runner.queue, action);
    EXPECT_THROW(safe.execute(), boost::thread_interrupted);
    EXPECT_EQ((Texts{"INTERRUPTED a"}), r.runner.recorder->texts());
}

// A stop from another thread at each stage of a run.
TEST(Engine, AStopBeforeTheRunIsKept)
{
    ListRun r({"a", "b"});
    // The engine is not queued yet, so the request has to survive until execute() starts; clearing
    // the flag at the start of a run would break this.
    r.engine->stop();
    EXPECT_EQ(kNothing, r.run());
}

TEST(Engine, AStopDuringTheMergeEndsItWithoutAnAction)
{
    ListRun r({"a", "b", "c"});
    // Positions count from 0, so the stop comes at the second item, with the merge half done.
    r.host->onItem = [&](std::size_t at) {
        if (at == 1)
            r.stopFromAnotherThread();
    };
    EXPECT_EQ(kNothing, r.run());
}

TEST(Engine, AStopWhileTheActionsAreMadeQueuesNone)
{
    ListRun r({"a", "b", "c"});
    // The action for "a" exists by now. It has to be dropped with the rest, or "BACKEDUP a" would
    // appear in the texts.
    r.actions->onCreate = [&](const std::string& id) {
        if (id == "b")
            r.stopFromAnotherThread();
    };
    EXPECT_EQ(kNothing, r.run());
}

TEST(Engine, AStopOnceTheActionsAreMadeQueuesNone)
{
    // Without transactions, so that nothing but the queueing looks at the
    // stop. "presync_info 3" comes twice: the merge's last pass, then the
    // last action made; the stop lands between making and queueing.
    ListRun r({"a", "b", "c"}, {}, 0);
    int seen = 0;
    r.runner.recorder->onEvent = [&](const std::string& text) {
        if (text == "presync_info 3" && ++seen == 2)
            r.stopFromAnotherThread();
    };
    EXPECT_EQ(kNothing, r.run());
    // Confirms that the text came exactly twice, which the choice of the second one as the moment
    // of the stop depends on.
    EXPECT_EQ(2, seen);
}

TEST(Engine, AStopWhileTheActionsRunRemovesTheRestAndCommits)
{
    ListRun r({"a", "b", "c"});
    // The stop comes from inside the action of "b", which is allowed to finish and is reported;
    // only "c", still queued, is taken away.
    r.actions->before = [&](const std::string& id) {
        if (id == "b")
            r.stopFromAnotherThread();
    };
    EXPECT_EQ((Texts{"presync_begin", "presync_end", "sync_begin", "BACKEDUP a", "BACKEDUP b",
                     "sync_end INTERRUPTED"}),
              r.run());
    // The final end has to survive the stop: if it were removed with the other actions, the
    // transaction begun for this group would stay open in the shared manager.
    EXPECT_EQ(0u, qx::drivers::TransactionManager::getInstance()->getOpenTransactionCount());
}

TEST(Engine, AStopAfterTheEndChangesNothing)
{
    ListRun r({"a"});
    const Texts before = r.run();
    // A late stop only sets the flag. It must not add a second "sync_end" or any other event.
    r.engine->stop();
    EXPECT_EQ(before, r.runner.recorder->texts());
    EXPECT_TRUE(r.engine->isStopRequested());
}

TEST(Engine, AListenerAddedWhileTheEndWaitsIsTold)
{
    ListRun r({"a"});
    // Counted on the thread that tells the listener and read on the test's thread, hence atomic;
    // shared because the engine keeps the listener.
    const auto told = std::make_shared<std::atomic<int>>(0);
    r.actions->before = [&](const std::string&) {
        // The end emitter is queued now; add from another thread.
        qx::test::BoundedThread adder([&] {
            r.engine->addSyncEndListener(std::make_shared<ObserverOf>([told](const qx::events::IEvent& e) {
                if (e.getType() == "sync_end")
                    ++*told;
            }));
        });
        EXPECT_TRUE(adder.join());
    };
    r.run();
    // The end event reaches the queue before later listeners are told, so
    // the run can be seen over while the worker is still telling them.
    for (int i = 0; i < 10000 && told->load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(1, told->load());
}

TEST(Engine, TransactionsGroupTheActions)
{
    // Every group but the last closes with E and the last with F, so 2500 actions by 1000 give
    // groups of 1000, 1000 and 500. A full last group opens no empty one after it (1000 by 1000),
    // and no actions at all still leave the F.
    struct Case {
        int actions;
        std::uint32_t size;
        std::string layout;
    } cases[] = {
        {0, 1000, "F"},
        {1, 1000, "B a1 F"},
        {1000, 1000, "B a1000 F"},
        {2500, 1000, "B a1000 E B a1000 E B a500 F"},
        {3, 0, "a3"},
        {3, 1, "B a1 E B a1 E B a1 F"},
    };
    for (const Case& c : cases) {
        ListRun r(numbered(c.actions), {}, c.size);
        // Only the preparation is called, without the worker, so the list can be read before
        // anything consumes it.
        r.engine->doPreSync();
        EXPECT_EQ(c.layout, layout(r.engine->getActions())) << c.actions << "/" << c.size;
    }
}

namespace {

// A driver whose transactions journal their steps and fail to commit when told.
class JournalTransaction : public qx::drivers::ITransaction {
  public:
    JournalTransaction(std::shared_ptr<std::vector<std::string>> journal, bool failCommit)
        : m_journal(std::move(journal)), m_failCommit(failCommit)
    {
    }
    void begin() override { m_journal->push_back("begin"); }
    void rollback() override { m_journal->push_back("rollback"); }
    void commit() override
    {
        // Journalled before the throw, so a failed commit shows in the journal like a successful
        // one.
        m_journal->push_back("commit");
        if (m_failCommit)
            throw qx::tools::FileException("catalogue cannot commit", L"", L"", 5);
    }

  private:
    std::shared_ptr<std::vector<std::string>> m_journal;
    bool m_failCommit;
};

// Fails the commits from the given one on (1: every commit).
struct CommitSeam {
    int failFrom = 0;
    int commits = 0;
    // Counts only when failFrom is set, and counts calls, one per transaction made. With failFrom
    // 2 the first call gives 1 >= 2, false, and the second 2 >= 2, true, as do all later ones.
    bool failsNext() { return failFrom > 0 && ++commits >= failFrom; }
};

// A driver without files: its file operations give fixed answers or do nothing, and only its
// transactions matter to the tests.
class JournalDriver : public qx::filedao::AbstractFileDriver {
  public:
    std::shared_ptr<qx::drivers::DriverCapabilities> getCapabilities() const override
    {
        return std::make_shared<qx::drivers::DriverCapabilities>(false, false, false, true);
    }
    std::shared_ptr<qx::drivers::ITransaction> makeTransaction() const override
    {
        // Whether a commit will fail is settled when the transaction is made. With failCommit set
        // the seam is not asked and its count stands still. The method is const, so the count has
        // to sit behind the shared pointer.
        return std::make_shared<JournalTransaction>(journal, failCommit || seam->failsNext());
    }
    bool find(const path&) const override { return false; }
    void stop() override {}
    qx::drivers::FileAttributes getFileAttributes(const path&) const override { return {}; }
    qx::drivers::FileAttributes setFileAttributes(const path&, const qx::drivers::FileAttributes& a) override
    {
        return a;
    }
    std::list<qx::tools::FileSystemTools::LogicalDrive> getLogicalDrives() const override { return {}; }
    bool isDirectory(const path&) const override { return false; }
    std::list<path> listDirectory(const path&) const override { return {}; }
    bool isEmpty(const path&) const override { return true; }
    bool isPathEquivalent(const path& a, const path& b) const override { return a == b; }
    bool isPathTargetable(const path&) const override { return true; }
    void preCopyAttributes(const qx::drivers::FileAttributes&, const path&, const path&) override {}
    void postCopyAttributes(const qx::drivers::FileAttributes&, const path&, const path&) override {}
    bool removeFile(const path&) override { return false; }
    bool removeFolder(const path&) override { return false; }
    void createEmptyFile(const path&) override {}
    void createFolder(const path&) override {}
    bool moveFile(const path&, const path&) override { return false; }
    bool moveFolder(const path&, const path&) override { return false; }

    std::shared_ptr<std::vector<std::string>> journal = std::make_shared<std::vector<std::string>>();
    bool failCommit = false;
    std::shared_ptr<CommitSeam> seam = std::make_shared<CommitSeam>();
};

// Keeps the driver registered for one test. Declare it before the ListRun, so that it is destroyed
// after the run's objects.
struct RegisteredDriver {
    RegisteredDriver() { qx::drivers::TransactionManager::getInstance()->registerDriver(driver); }
    ~RegisteredDriver()
    {
        // The manager is shared by the whole process: a transaction left open by a failed test is
        // rolled back while the driver is still registered, so that it does not reach the next
        // test.
        qx::drivers::TransactionManager::getInstance()->rollback();
        qx::drivers::TransactionManager::getInstance()->unregisterDriver(driver);
    }
    std::shared_ptr<JournalDriver> driver = std::make_shared<JournalDriver>();
};

} // namespace

TEST(Engine, EachGroupIsCommittedBeforeTheEnd)
{
    RegisteredDriver registered;
    ListRun r(numbered(5), {}, 2);
    r.run();
    // Five actions by two make groups of 2, 2 and 1, so three transactions, each committed before
    // the next begins and none rolled back.
    EXPECT_EQ((Texts{"begin", "commit", "begin", "commit", "begin", "commit"}), *registered.driver->journal);
}

TEST(Engine, AFailedCommitEndsTheRunInterrupted)
{
    RegisteredDriver registered;
    // The action itself succeeds; the failing commit alone turns the item into an error and ends
    // the run with the code of the exception thrown there.
    registered.driver->failCommit = true;
    ListRun r({"a"});
    EXPECT_EQ((Texts{"presync_begin", "presync_end", "sync_begin", "ERROR a", "exception 5",
                     "sync_end INTERRUPTED"}),
              r.run());
}

// The items of a batch whose commit fails were never recorded: none of them
// is reported "BACKEDUP"; the batches committed before keep theirs.
TEST(Engine, NoItemOfABatchWhoseCommitFailsIsReportedBackedUp)
{
    RegisteredDriver registered;
    // The first transaction, with items 1 and 2, commits; the second fails.
    registered.driver->seam->failFrom = 2;
    ListRun r(numbered(5), {}, 2);
    const Texts texts = r.run();
    Texts items;
    // Keeps the item results only. The prefix "ERROR" also matches longer names such as
    // "ERROR_DISK_FULL".
    for (const std::string& t : texts)
        if (t.compare(0, 8, "BACKEDUP") == 0 || t.compare(0, 5, "ERROR") == 0)
            items.push_back(t);
    // The second batch (items 3 and 4) failed; the run ends there.
    ASSERT_GE(items.size(), 4u) << ::testing::PrintToString(texts);
    EXPECT_EQ(items[0].substr(0, 8), "BACKEDUP");
    EXPECT_EQ(items[1].substr(0, 8), "BACKEDUP");
    EXPECT_EQ(items[2].substr(0, 5), "ERROR");
    EXPECT_EQ(items[3].substr(0, 5), "ERROR");
    // Runs to the end of the list rather than to the fourth entry, so a fifth item reported as
    // backed up after the failure is caught as well.
    for (std::size_t i = 2; i < items.size(); ++i)
        EXPECT_NE(items[i].substr(0, 8), "BACKEDUP") << items[i];
    EXPECT_EQ(texts.back(), "sync_end INTERRUPTED");
}

TEST(Engine, ACompositeRunsItsEnginesInOrderAndReportsAStop)
{
    ListRun first({"a"}), second({"b"});
    qx::engine::CompositeSyncEngine composite;
    composite.add(first.engine);
    composite.add(second.engine);
    EXPECT_FALSE(composite.isStopRequested());
    // Sets the flag of one engine only, to show that one is enough for the composite. It is
    // cleared again so that the checks after stop() prove that the composite reached both.
    first.engine->setStopRequested(true);
    EXPECT_TRUE(composite.isStopRequested());
    first.engine->setStopRequested(false);
    composite.stop();
    EXPECT_TRUE(first.engine->isStopRequested());
    EXPECT_TRUE(second.engine->isStopRequested());

    // An exception from the first leaves execute; the second does not run.
    struct Failing : qx::engine::IEngine {
        void execute() override { throw std::runtime_error("first fails"); }
        void stop() override {}
        bool isStopRequested() const override { return false; }
    };
    ListRun third({"c"});
    qx::engine::CompositeSyncEngine failing;
    failing.add(std::make_shared<Failing>());
    failing.add(third.engine);
    EXPECT_THROW(failing.execute(), std::runtime_error);
    // An engine that had started would have made an action for "c", so the empty list shows that
    // it was never executed.
    EXPECT_TRUE(third.engine->getActions().empty());
}

TEST(Engine, AStopRemovesOnlyTheActionsOfItsOwnKind)
{
    const auto events = std::make_shared<qx::events::EventQueue>();
    const auto queue = std::make_shared<qx::actions::ActionQueue>();
    const auto factory = std::make_shared<qx::sync::SyncEventFactory>();
    const auto host = std::make_shared<ListDao>(L"H", Ids{});
    // One empty DAO serves for all three sides, since the engine is never executed here and only
    // its stop() is tested.
    const auto engine = std::make_shared<TransactedSyncEngine>(events, queue, DaoTriple(host, host, host),
                                                               std::make_shared<ListActionFactory>(factory), factory, 1);
    const auto other = qx::test::action([] {});
    // The queue has no worker, so its content changes only through stop() and the pops below. Of
    // the four actions the stop takes the wrapped one and the begin; the foreign action and the
    // final end stay, in their order.
    queue->push(std::make_shared<qx::engine::SafeSyncAction>(events, factory, queue, qx::test::action([] {})));
    queue->push(other);
    queue->push(std::make_shared<qx::actions::TransactionBeginAction>());
    queue->push(std::make_shared<qx::actions::TransactionFinalEndAction>());
    engine->stop();
    EXPECT_EQ(other, queue->pop());
    EXPECT_TRUE(qx::actions::ActionIs<qx::actions::TransactionFinalEndAction>()(queue->pop()));
    EXPECT_FALSE(queue->canBePopped());
}
