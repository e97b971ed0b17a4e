// The item computations of the backup live worker through createActions,
// run by a real worker on real DAOs after a first complete backup; the move
// action on its own; and the worker loop fed by a watcher that the test
// controls: the restart signal and a failing computation.
#include "live/BackupActionMove.h"
#include "live/DiskEventFolder.h"
#include "live/DiskEventModify.h"
#include "live/DiskEventNew.h"
#include "live/DiskEventNop.h"
#include "live/DiskEventRemove.h"
#include "live/DiskEventRename.h"
#include "live/FinishEvent.h"
#include "live/LiveBackupEngine.h"
#include "live/LiveBackupThread.h"
#include "live/LiveProxyAction.h"
#include "live/LiveWorkerSupport.h"

#include "actions/TransactionBeginAction.h"
#include "actions/TransactionFinalEndAction.h"
#include "backup/BackupAction01.h"
#include "backup/BackupAction10.h"
#include "backup/BackupAction11.h"
#include "filedao/File.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace qx::live;
using namespace qxtest;
namespace fs = boost::filesystem;

namespace {

typedef std::vector<std::string> Texts;

// Every text of the recorder that names an item; a backup item's URI (its
// place in the mirror) is shown as the computer's path.
Texts itemTexts(const Recorder& recorder, const std::string& mirrorPrefix)
{
    Texts out;
    for (std::string t : recorder.texts()) {
        const size_t at = t.find(mirrorPrefix);
        if (at != std::string::npos)
            t.erase(at, mirrorPrefix.size());
        if (t.find(" /") != std::string::npos)
            out.push_back(t);
    }
    return out;
}

// The kinds of the actions of a list, in order ("begin", "copy", "update",
// "report", "move", "end", "engine", "empty", "other").
std::string kinds(const LiveThread::Actions& actions)
{
    std::string out;
    for (const auto& a : actions) {
        const qx::actions::IAction* p = a.get();
        std::string k = "other";
        if (!p)
            k = "empty";
        else if (dynamic_cast<const qx::actions::TransactionBeginAction*>(p))
            k = "begin";
        else if (dynamic_cast<const qx::actions::TransactionFinalEndAction*>(p))
            k = "end";
        else if (dynamic_cast<const qx::backup::BackupAction10*>(p))
            k = "copy";
        else if (dynamic_cast<const qx::backup::BackupAction11*>(p))
            k = "update";
        else if (dynamic_cast<const qx::backup::BackupAction01*>(p))
            k = "report";
        else if (dynamic_cast<const LiveBackupEngine*>(p))
            k = "engine";
        else if (const auto* proxy = dynamic_cast<const LiveProxyAction*>(p))
            k = dynamic_cast<const BackupActionMove*>(proxy->getAction().get()) ? "move" : "proxy";
        out += (out.empty() ? "" : ",") + k;
    }
    return out;
}

// A profile backed up once by a complete run, its worker (not running) and
// the queue's real worker.
struct World {
    World()
    {
        writeFile(at("a.txt"), "a");
        writeFile(at("b.txt"), "b");
        writeFile(at("d.txt"), "dd");
        writeFile(at("e.txt"), "eee");
        writeFile(at("f.txt"), "f");
        fs::create_directories(at("sub"));
        writeFile(at("sub/s.txt"), "s");
        for (const char* name : {"a.txt", "b.txt", "e.txt", "f.txt", "sub/s.txt"})
            backdate(at(name));
        backdate(at("d.txt"), 7200);
        EXPECT_TRUE(runner.run(profile.daos()));
        // b.txt gets one revision.
        writeFile(at("b.txt"), "b, second edition");
        backdate(at("b.txt"), 1800);
        profile.rebuildHost();
        EXPECT_TRUE(runner.run(profile.daos()));
        runner.recorder->clear();
        worker = std::make_shared<LiveBackupThread>(profile.rule->getTargetCollection(), runner.events,
                                                    std::make_shared<qx::sync::SyncEventFactory>(), runner.queue,
                                                    qx::engine::FileDaoTriple(profile.host, profile.snap, profile.dev),
                                                    [] {}, true, 3);
    }

    std::string at(const std::string& name) const { return profile.home + "/" + name; }
    Texts texts() const { return itemTexts(*runner.recorder, "/P/FILES" + profile.root); }
    std::string id(const std::string& name) const { return profile.host->getIdFromUri(W(at(name))); }

    // Queues the actions and waits until they ran.
    void runActions(const LiveThread::Actions& actions)
    {
        for (const auto& a : actions)
            if (a)
                runner.queue->push(a);
        ASSERT_TRUE(drain(*runner.queue));
    }

    ProductLine line;
    TestProfile profile;
    // Its runs leave the caches whole: the changes work on what they cached.
    Runner runner{profile.root, false};
    std::shared_ptr<LiveBackupThread> worker;
};

struct ItemCase {
    const char* name;
    std::function<void(World&)> change;               // on the computer, before the event
    std::function<std::shared_ptr<IDiskEvent>(World&)> event;
    std::string kinds;                                 // of the computed list
    Texts texts;                                       // item events of the run
    std::function<void(World&)> check;                 // the mirror and the caches after the run
};

// Cases are named by their name, not by their bytes.
void PrintTo(const ItemCase& c, std::ostream* os)
{
    *os << c.name;
}

class LiveItemChanges : public ::testing::TestWithParam<ItemCase> {};

std::string nameOf(const ::testing::TestParamInfo<ItemCase>& info)
{
    return info.param.name;
}

const ItemCase kItemCases[] = {
    {"New", [](World& w) { writeFile(w.at("n.txt"), "new"); },
     [](World& w) { return std::make_shared<DiskEventNew>(w.at("n.txt")); }, "begin,copy,end",
     {"BACKINGUP /home/n.txt", "BACKEDUP /home/n.txt"},
     [](World& w) { EXPECT_EQ("new", readFile(w.profile.mirrorOf("n.txt"))); }},
    {"ModifyOfUnknownIsNew", [](World& w) { writeFile(w.at("u.txt"), "unknown"); },
     [](World& w) { return std::make_shared<DiskEventModify>(w.at("u.txt")); }, "begin,copy,end",
     {"BACKINGUP /home/u.txt", "BACKEDUP /home/u.txt"},
     [](World& w) { EXPECT_EQ("unknown", readFile(w.profile.mirrorOf("u.txt"))); }},
    {"ModifyOfKnown", [](World& w) { writeFile(w.at("a.txt"), "a, longer now"); },
     [](World& w) { return std::make_shared<DiskEventModify>(w.at("a.txt")); }, "begin,update,end",
     {"UPDATING /home/a.txt", "UPDATED /home/a.txt"},
     [](World& w) {
         EXPECT_EQ("a, longer now", readFile(w.profile.mirrorOf("a.txt")));
         EXPECT_FALSE(listing(w.profile.revisionsOf("a.txt")).empty()); // the old copy kept as a revision
     }},
    {"RemovalKeepsTheCopy", [](World& w) { fs::remove(w.at("b.txt")); },
     [](World& w) { return std::make_shared<DiskEventRemove>(w.at("b.txt")); }, "begin,report,end",
     {"NOP /home/b.txt"},
     [](World& w) {
         EXPECT_EQ("b, second edition", readFile(w.profile.mirrorOf("b.txt")));
         EXPECT_FALSE(listing(w.profile.revisionsOf("b.txt")).empty());
     }},
    {"RenameOfABackedUpFileMovesItsCopy", [](World& w) { fs::rename(w.at("b.txt"), w.at("sub/b2.txt")); },
     [](World& w) { return std::make_shared<DiskEventRename>(w.at("b.txt"), w.at("sub/b2.txt")); },
     "begin,move,end", {"MOVING /home/b.txt", "MOVED /home/sub/b2.txt"},
     [](World& w) {
         EXPECT_FALSE(exists(w.profile.mirrorOf("b.txt")));
         EXPECT_EQ("b, second edition", readFile(w.profile.mirrorOf("sub/b2.txt")));
         EXPECT_FALSE(exists(w.profile.revisionsOf("b.txt")));
         EXPECT_EQ(1u, fs::is_directory(w.profile.revisionsOf("sub/b2.txt")) ? 1u : 0u);
         EXPECT_FALSE(listing(w.profile.revisionsOf("sub/b2.txt")).empty()); // the revisions came along
         EXPECT_TRUE(w.profile.host->getItem(w.id("sub/b2.txt")));
         EXPECT_FALSE(w.profile.host->getItem(w.id("b.txt")));
     }},
    {"RenameOfAFileNeverBackedUp",
     [](World& w) {
         writeFile(w.at("c.txt"), "c");
         const auto parent = w.profile.host->getItem(w.profile.host->getIdFromUri(W(w.profile.home)));
         ASSERT_TRUE(w.profile.host->makeBoFromFile(w.at("c.txt"), parent));
         fs::rename(w.at("c.txt"), w.at("c2.txt"));
     },
     [](World& w) { return std::make_shared<DiskEventRename>(w.at("c.txt"), w.at("c2.txt")); }, "", {},
     [](World& w) {
         EXPECT_TRUE(w.profile.host->getItem(w.id("c2.txt"))); // moved in the cache
         EXPECT_FALSE(w.profile.host->getItem(w.id("c.txt")));
         EXPECT_FALSE(exists(w.profile.mirrorOf("c2.txt")));
     }},
    {"RenameOntoABackedUpPathKeepsTheOldCopy", [](World& w) { fs::rename(w.at("d.txt"), w.at("e.txt")); },
     [](World& w) { return std::make_shared<DiskEventRename>(w.at("d.txt"), w.at("e.txt")); },
     "begin,update,end", {"UPDATING /home/e.txt", "UPDATED /home/e.txt"},
     [](World& w) {
         EXPECT_EQ("dd", readFile(w.profile.mirrorOf("d.txt")));
         EXPECT_EQ("dd", readFile(w.profile.mirrorOf("e.txt")));
         const std::string revisions = w.profile.revisionsOf("e.txt");
         ASSERT_FALSE(listing(revisions).empty());
         EXPECT_EQ("eee", readFile(revisions + "/" + fs::directory_iterator(revisions)->path().filename().string()));
     }},
    {"RenameToTheSameEntry", [](World& w) { fs::create_hard_link(w.at("f.txt"), w.at("f-link.txt")); },
     [](World& w) { return std::make_shared<DiskEventRename>(w.at("f.txt"), w.at("f-link.txt")); }, "", {},
     [](World& w) {
         EXPECT_TRUE(w.profile.host->getItem(w.id("f.txt")));
         EXPECT_FALSE(exists(w.profile.mirrorOf("f-link.txt")));
     }},
    {"NewPathNotTargetable", [](World& w) { fs::create_symlink(w.at("a.txt"), w.at("link.txt")); },
     [](World& w) { return std::make_shared<DiskEventNew>(w.at("link.txt")); }, "", {},
     [](World& w) { EXPECT_FALSE(exists(w.profile.mirrorOf("link.txt"))); }},
    {"NewPathGoneAgain", [](World&) {}, [](World& w) { return std::make_shared<DiskEventNew>(w.at("gone.txt")); },
     "", {}, [](World&) {}},
    {"FinishAndNopGiveNothing", [](World&) {}, [](World&) { return std::make_shared<FinishEvent>(); }, "", {},
     [](World& w) { EXPECT_TRUE(w.worker->createActions(std::make_shared<DiskEventNop>(w.at("a.txt"))).empty()); }},
    {"FolderGivesARunOfTheFolder", [](World& w) { writeFile(w.at("sub/t.txt"), "t"); },
     [](World& w) { return std::make_shared<DiskEventFolder>(w.at("sub"), false); }, "begin,engine,end",
     {"NOP /home/sub", "NOP /home/sub/s.txt", "BACKINGUP /home/sub/t.txt", "BACKEDUP /home/sub/t.txt"},
     [](World& w) { EXPECT_EQ("t", readFile(w.profile.mirrorOf("sub/t.txt"))); }},
};

} // namespace

TEST_P(LiveItemChanges, ComputeThenRun)
{
    const ItemCase& c = GetParam();
    World w;
    c.change(w);
    const LiveThread::Actions actions = w.worker->createActions(c.event(w));
    EXPECT_EQ(c.kinds, kinds(actions));
    w.runActions(actions);
    if (kinds(actions).find("engine") != std::string::npos) {
        ASSERT_TRUE(w.runner.recorder->waitForEnd()); // the folder's run queues its items behind itself
    }
    EXPECT_EQ(c.texts, w.texts());
    c.check(w);
}

INSTANTIATE_TEST_SUITE_P(Table, LiveItemChanges, ::testing::ValuesIn(kItemCases), nameOf);

// A rename whose new parent the computer DAO does not know is the removal
// of the old path: the copy stays and is reported.
TEST(LiveItemChangesMore, RenameOutOfTheKnownTreeIsARemoval)
{
    World w;
    fs::create_directories(w.profile.root + "/elsewhere");
    fs::rename(w.at("a.txt"), w.profile.root + "/elsewhere/a.txt");
    const auto actions =
        w.worker->createActions(std::make_shared<DiskEventRename>(w.at("a.txt"), w.profile.root + "/elsewhere/a.txt"));
    EXPECT_EQ("begin,report,end", kinds(actions));
    w.runActions(actions);
    EXPECT_EQ((Texts{"NOP /home/a.txt"}), w.texts());
    EXPECT_EQ("a", readFile(w.profile.mirrorOf("a.txt")));
}

// A new folder is reported with its parent: both small runs merge before
// either copies, and the file is copied once, without an error.
TEST(LiveItemChangesMore, OverlappingFolderEventsCopyOnce)
{
    World w;
    fs::create_directories(w.at("new/inner"));
    writeFile(w.at("new/inner/n.txt"), "n");
    LiveThread::Actions actions = w.worker->createActions(std::make_shared<DiskEventFolder>(w.profile.home, false));
    for (const auto& a : w.worker->createActions(std::make_shared<DiskEventFolder>(w.at("new/inner"), false)))
        actions.push_back(a);
    w.runActions(actions);
    ASSERT_TRUE(w.runner.recorder->waitForEnd(2));
    ASSERT_TRUE(drain(*w.runner.queue));
    const Texts texts = w.texts();
    EXPECT_EQ(1, std::count(texts.begin(), texts.end(), "BACKEDUP /home/new/inner/n.txt"));
    EXPECT_EQ(1, std::count(texts.begin(), texts.end(), "NOP /home/new/inner/n.txt"));
    for (const std::string& t : texts)
        EXPECT_NE(0u, t.find("ERROR")) << t;
    EXPECT_EQ("n", readFile(w.profile.mirrorOf("new/inner/n.txt")));
}

// An item whose parent stays missing after the whole tree was read again is
// the restart signal.
TEST(LiveItemChangesMore, MissingParentIsTheRestartSignal)
{
    World w;
    // A file reached through a linked folder: targetable itself, but the
    // DAO never lists the link.
    fs::create_directories(w.profile.root + "/linked");
    writeFile(w.profile.root + "/linked/x.txt", "x");
    fs::create_directory_symlink(w.profile.root + "/linked", w.at("link"));
    for (const std::shared_ptr<IDiskEvent>& event :
         std::vector<std::shared_ptr<IDiskEvent>>{std::make_shared<DiskEventNew>(w.at("link/x.txt")),
                                                  std::make_shared<DiskEventRemove>(w.at("nowhere/x.txt")),
                                                  std::make_shared<DiskEventRename>(w.at("nowhere.txt"), w.at("x.txt"))})
        EXPECT_THROW(w.worker->createActions(event), LiveThread::RestartException) << event->toString();
}

// The move action alone: the direction from the backup to the computer moves
// nothing; a missing parent folder in the backup and a refused move report
// "ERROR", never "MOVED".
TEST(BackupActionMove, RefusesWhatItCannotMoveSafely)
{
    World w;
    typedef qx::engine::ItemTriple Items;
    const qx::engine::FileDaoTriple daos(w.profile.host, w.profile.snap, w.profile.dev);
    auto move = [&](const Items& oldItems, const Items& newItems) {
        w.runner.recorder->clear();
        auto action = std::make_shared<BackupActionMove>(w.runner.events, w.runner.factory, oldItems, newItems, daos,
                                                         L"old", L"new");
        w.runActions({action});
        return w.texts();
    };
    const auto backupOf = [&](const std::string& name) { return w.profile.snap->getItem(w.id(name)); };
    const auto hostOf = [&](const std::string& name) { return w.profile.host->getItem(w.id(name)); };

    // Reversed: no computer item at the new place, a backup item there.
    EXPECT_EQ(Texts{}, move(Items(hostOf("a.txt"), backupOf("a.txt"), nullptr), Items(nullptr, backupOf("d.txt"), nullptr)));
    EXPECT_EQ("a", readFile(w.at("a.txt")));
    EXPECT_EQ("dd", readFile(w.at("d.txt")));

    // The backup has no folder for the new parent.
    fs::create_directories(w.at("fresh"));
    writeFile(w.at("fresh/a.txt"), "a");
    const auto freshParent =
        w.profile.host->makeBoFromFolder(w.at("fresh"), w.profile.host->getItem(w.profile.host->getIdFromUri(W(w.profile.home))));
    ASSERT_TRUE(freshParent);
    const auto freshFile = w.profile.host->makeBoFromFile(w.at("fresh/a.txt"), freshParent);
    EXPECT_EQ((Texts{"ERROR /home/fresh/a.txt"}),
              move(Items(nullptr, backupOf("a.txt"), nullptr), Items(freshFile, nullptr, nullptr)));
    EXPECT_EQ("a", readFile(w.profile.mirrorOf("a.txt")));

    // The place is taken in the backup: refused, nothing replaced.
    EXPECT_EQ((Texts{"MOVING /home/d.txt", "ERROR /home/e.txt"}),
              move(Items(nullptr, backupOf("d.txt"), nullptr), Items(hostOf("e.txt"), nullptr, nullptr)));
    EXPECT_EQ("dd", readFile(w.profile.mirrorOf("d.txt")));
    EXPECT_EQ("eee", readFile(w.profile.mirrorOf("e.txt")));

    // Without an old backup item: nothing.
    EXPECT_EQ(Texts{}, move(Items(hostOf("a.txt"), nullptr, nullptr), Items(hostOf("e.txt"), nullptr, nullptr)));
}

// The worker loop over a watcher that the test controls.
namespace {

// A backup worker whose computation of new items fails for one name.
class FailingWorker : public LiveBackupThread {
  public:
    using LiveBackupThread::LiveBackupThread;
    ~FailingWorker() override { stop(); }
    Actions computeDiskEventNew(std::shared_ptr<DiskEventNew> event) const override
    {
        if (event->getPath().filename() == "boom.txt")
            throw std::runtime_error("the computation failed");
        return LiveBackupThread::computeDiskEventNew(event);
    }
};

} // namespace

TEST(LiveWorkerLoop, AFailingComputationIsReportedAndTheWorkerGoesOn)
{
    World w;
    auto hands = std::make_shared<HandWatcherFactory>();
    FailingWorker worker(w.profile.rule->getTargetCollection(), w.runner.events,
                         std::make_shared<qx::sync::SyncEventFactory>(), w.runner.queue,
                         qx::engine::FileDaoTriple(w.profile.host, w.profile.snap, w.profile.dev), [] {}, true, 3);
    worker.setMonitoring({hands, fastTicks()});
    worker.run();
    ASSERT_TRUE(hands->last());
    writeFile(w.at("ok.txt"), "ok");
    hands->last()->report(std::make_shared<DiskEventNew>(w.at("boom.txt")));
    hands->last()->report(std::make_shared<DiskEventNew>(w.at("ok.txt")));
    ASSERT_TRUE(qx::test::waitUntil([&] { return exists(w.profile.mirrorOf("ok.txt")); }, std::chrono::seconds(60)));
    worker.stop();
    EXPECT_FALSE(worker.isRunning());
    EXPECT_EQ(1u, w.runner.recorder->only("exception").size());
}

TEST(LiveWorkerLoop, RunAndStopTwiceDoNothingMore)
{
    World w;
    auto hands = std::make_shared<HandWatcherFactory>();
    const int before = threadCount();
    w.worker->setMonitoring({hands, fastTicks()});
    w.worker->stop(); // never ran
    w.worker->run();
    w.worker->run();
    EXPECT_EQ(1u, hands->made());
    EXPECT_TRUE(w.worker->isRunning());
    // A folder event is three actions; its run backs up the new file.
    writeFile(w.at("sub/w.txt"), "w");
    hands->last()->report(std::make_shared<DiskEventFolder>(w.at("sub"), false));
    ASSERT_TRUE(qx::test::waitUntil([&] { return exists(w.profile.mirrorOf("sub/w.txt")); }, std::chrono::seconds(60)));
    w.worker->stop();
    w.worker->stop();
    EXPECT_FALSE(w.worker->isRunning());
    EXPECT_TRUE(threadsBackTo(before)) << threadCount() << " threads, " << before << " before";
}
