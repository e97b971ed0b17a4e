// unity-build: off
// ctest-label: integration
// Restores as the application runs them: a tree backed up by the backup run,
// restored through the restore engine on a real worker, plain and
// enciphered; the events of one file; stops; excluded items.

#include "restore/RestoreSupport.h"
#include "support/ScopedMetaTag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace qxtest;
typedef std::vector<std::string> Texts;

const std::time_t kT0 = 1262304000; // 2010-01-01T00:00:00Z

// A small tree with what tends to break copies: an empty file, a binary
// file of several blocks, a name that is not ASCII, nested folders.
void fillTree(BackedUpProfile& f)
{
    std::string binary(300 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>((i * 7919) % 251);
    f.source("a.txt", "alpha", kT0 + 1);
    f.source("empty", "", kT0 + 2);
    f.source("blob.bin", binary, kT0 + 3);
    f.source("d/x.txt", "x", kT0 + 4);
    f.source("d/e/y.txt", "yy", kT0 + 5);
    f.source("d/\xc3\xa9t\xc3\xa9.txt", "summer", kT0 + 6);
    boost::filesystem::create_directories(f.home + "/empty folder");
}

class RoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P(RoundTrip, RestoresTheTreeAsBackedUp)
{
    qx::test::ScopedMetaTag line(L"BRANDING", L"MORVANE");
    BackedUpProfile f(GetParam());
    fillTree(f);
    // Modes of their own: each must come back as it was.
    ::chmod((f.home + "/blob.bin").c_str(), 0600);
    ::chmod((f.home + "/d/x.txt").c_str(), 0750);
    ::chmod((f.home + "/d/e/y.txt").c_str(), 0640);
    RestoreRunner runner(f.t.path());
    ASSERT_TRUE(runner.run(f.daos()));
    ASSERT_TRUE(runner.recorder->only("ERROR").empty());
    f.build(); // a new session reads the backup afresh

    const std::string destination = f.t / "restored";
    ASSERT_TRUE(runner.runToEnd(runner.restoreEngine(f.itemOf(""), destination, f.snapshot)));

    const Texts texts = runner.log->texts();
    EXPECT_EQ(texts.back(), "copy_end COMPLETE");
    EXPECT_TRUE(runner.log->only("exception").empty());
    EXPECT_TRUE(runner.log->only("NOT_COPIED").empty());
    EXPECT_TRUE(runner.log->only("FILE_NOT_FOUND").empty());
    EXPECT_EQ(runner.log->only("COPIED").size(), 10u); // 6 files, 4 folders
    EXPECT_TRUE(sameTree(f.home, destination + "/home"));
    for (const char* name : {"a.txt", "empty", "blob.bin", "d/x.txt", "d/e/y.txt", "d/\xc3\xa9t\xc3\xa9.txt"}) {
        EXPECT_EQ(mtimeOf(destination + "/home/" + name), mtimeOf(f.home + "/" + name)) << name;
        struct stat restored, source;
        ASSERT_EQ(::stat((destination + "/home/" + name).c_str(), &restored), 0) << name;
        ASSERT_EQ(::stat((f.home + "/" + name).c_str(), &source), 0) << name;
        EXPECT_EQ(source.st_mode & 07777, restored.st_mode & 07777) << name;
    }
    struct stat st;
    ASSERT_EQ(::stat((destination + "/home/a.txt").c_str(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
}

INSTANTIATE_TEST_SUITE_P(PlainAndEnciphered, RoundTrip, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Enciphered" : "Plain";
                         });

// Remembers what it made and the items it was given, and how many of each
// were still alive, at most, when it was asked for the next.
class HoldingCountFactory : public qx::restore::basicfs::ICopyActionFactory {
  public:
    std::shared_ptr<qx::actions::IAction> createAction(std::shared_ptr<qx::actions::ActionQueue> actions,
                                                       std::shared_ptr<qx::events::EventQueue> events, Item item,
                                                       std::shared_ptr<qx::dao::IDao> dao, const std::string& destination,
                                                       const boost::filesystem::path& sourceRoot) const override
    {
        mostActions = std::max(mostActions, alive(m_actions));
        mostItems = std::max(mostItems, alive(m_items));
        m_items.push_back(item);
        auto made = m_inner.createAction(actions, events, item, dao, destination, sourceRoot);
        m_actions.push_back(made);
        return made;
    }
    mutable std::size_t mostActions = 0;
    mutable std::size_t mostItems = 0;

  private:
    template <class T> static std::size_t alive(const std::vector<std::weak_ptr<T>>& made)
    {
        return static_cast<std::size_t>(
            std::count_if(made.begin(), made.end(), [](const std::weak_ptr<T>& one) { return !one.expired(); }));
    }
    qx::restore::basicfs::FileSystemCopyActionFactory m_inner;
    mutable std::vector<std::weak_ptr<qx::actions::IAction>> m_actions;
    mutable std::vector<std::weak_ptr<qx::dao::IBusinessObject>> m_items;
};

class ManyFiles : public ::testing::TestWithParam<bool> {};

// However many files, a restore holds a few dozen actions and items at once:
// the actions are made as the walk reaches them, and a restored file's item
// is let go. The whole tree still comes back, counted before "copy_begin".
TEST_P(ManyFiles, ARestoreHoldsABoundedNumberOfActionsAndItems)
{
    qx::test::ScopedMetaTag line(L"BRANDING", L"MORVANE");
    BackedUpProfile f(GetParam());
    const int kFolders = 3, kPerFolder = 150;
    for (int d = 0; d < kFolders; ++d)
        for (int i = 0; i < kPerFolder; ++i)
            f.source("d" + std::to_string(d) + "/f" + std::to_string(i), std::to_string(d * 1000 + i), kT0);
    f.source("top.txt", "top", kT0);
    RestoreRunner runner(f.t.path());
    ASSERT_TRUE(runner.run(f.daos()));
    f.build(); // nothing of the backup's walk cached
    const auto factory = std::make_shared<HoldingCountFactory>();
    const auto engine = std::make_shared<qx::restore::basicfs::BasicFsCopyEngine>(
        factory, runner.events, runner.queue, f.itemOf(""), f.t / "r", f.snapshot);
    ASSERT_TRUE(runner.runToEnd(engine));
    const Texts texts = runner.log->texts();
    EXPECT_EQ(texts.back(), "copy_end COMPLETE");
    const std::size_t items = 1 + kFolders * (1 + kPerFolder) + 1;
    EXPECT_EQ(engine->getCount(), items);
    const auto begin = std::find(texts.begin(), texts.end(), "copy_begin");
    ASSERT_NE(begin, texts.end());
    ASSERT_NE(begin, texts.begin());
    EXPECT_EQ(*(begin - 1), "copy_info " + std::to_string(items));
    EXPECT_EQ(runner.log->only("COPIED").size(), items);
    EXPECT_TRUE(sameTree(f.home, f.t / "r/home"));
    using qx::restore::basicfs::BasicFsCopyEngine;
    EXPECT_LE(factory->mostActions, BasicFsCopyEngine::kAhead);
    EXPECT_LE(factory->mostItems, BasicFsCopyEngine::kAhead + BasicFsCopyEngine::kBatch);
}

INSTANTIATE_TEST_SUITE_P(PlainAndEnciphered, ManyFiles, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Enciphered" : "Plain";
                         });

TEST(RestoreRun, OneFileGivesItsEventsInOrder)
{
    qx::test::ScopedMetaTag line(L"BRANDING", L"MORVANE");
    BackedUpProfile f;
    f.source("a.txt", "alpha", kT0);
    RestoreRunner runner(f.t.path());
    ASSERT_TRUE(runner.run(f.daos()));
    ASSERT_TRUE(runner.runToEnd(runner.restoreEngine(f.itemOf("a.txt"), f.t / "r", f.snapshot)));
    EXPECT_EQ(runner.log->texts(), (Texts{"copy_prepare", "copy_info 1", "copy_begin", "COPYING /r/a.txt",
                                          "COPIED /r/a.txt #5", "copy_end COMPLETE"}));
    EXPECT_EQ(readFile(f.t / "r/a.txt"), "alpha");
}

TEST(RestoreRun, AStopRestoresNothingMoreAndEndsInterrupted)
{
    struct Case {
        const char* what;
        const char* stopAt; // the event on which another thread stops it; "" before the run
        Texts expected;
    };
    const Case cases[] = {
        {"before the run", "", {"copy_prepare", "copy_begin", "copy_end INTERRUPTED"}},
        {"during the walk",
         "copy_info 2",
         {"copy_prepare", "copy_info 1", "copy_info 2", "exception 0", "copy_begin", "copy_end INTERRUPTED"}},
        // The walk is over and its copies wait in the queue.
        {"after the walk",
         "copy_begin",
         {"copy_prepare", "copy_info 1", "copy_info 2", "copy_info 3", "copy_info 4", "copy_info 5", "copy_info 6",
          "copy_info 7", "copy_info 8", "copy_info 9", "copy_info 10", "copy_begin", "copy_end INTERRUPTED"}},
    };
    for (const Case& c : cases) {
        BackedUpProfile f;
        fillTree(f);
        RestoreRunner runner(f.t.path());
        ASSERT_TRUE(runner.run(f.daos()));
        const auto engine = runner.restoreEngine(f.itemOf(""), f.t / "r", f.snapshot);
        const std::string stopAt = c.stopAt;
        if (stopAt.empty())
            engine->stop();
        // Told on the worker: the stop of another thread at that moment.
        runner.log->onEvent = [&](const std::string& text) {
            if (text == stopAt)
                engine->stop();
        };
        ASSERT_TRUE(runner.runToEnd(engine));
        EXPECT_EQ(runner.log->texts(), c.expected) << c.what;
        EXPECT_FALSE(exists(f.t / "r")) << c.what;
        runner.log->onEvent = nullptr;
    }
}

TEST(RestoreRun, ExcludedItemsAreLeftWithEverythingBelowThem)
{
    qx::test::ScopedMetaTag line(L"BRANDING", L"MORVANE");
    BackedUpProfile f;
    fillTree(f);
    RestoreRunner runner(f.t.path());
    ASSERT_TRUE(runner.run(f.daos()));
    const Item home = f.itemOf("");
    // The chosen item's own id is excluded too: it gets no action of its
    // own, but what lies below it is restored.
    const std::list<std::string> excluded{home->getId(), f.itemOf("d/e")->getId(), f.itemOf("a.txt")->getId()};
    const auto engine = std::make_shared<qx::restore::basicfs::BasicFsCopyEngine>(
        std::make_shared<qx::restore::basicfs::FileSystemCopyActionFactory>(), runner.events, runner.queue,
        std::list<Item>{home}, f.t / "r", f.snapshot, excluded);
    ASSERT_TRUE(runner.runToEnd(engine));
    EXPECT_EQ(runner.log->texts().back(), "copy_end COMPLETE");
    // home, blob.bin, d, d/x.txt, d/été.txt, empty, empty folder; not d/e,
    // d/e/y.txt, a.txt.
    EXPECT_EQ(runner.log->only("copy_info").back(), "copy_info 7");
    EXPECT_EQ(engine->getCount(), 7u);
    EXPECT_EQ(names(f.t / "r/home"), "blob.bin,d,empty,empty folder");
    EXPECT_EQ(names(f.t / "r/home/d"), "x.txt,\xc3\xa9t\xc3\xa9.txt");
    EXPECT_TRUE(runner.log->only("FOLDER_NOP").empty());
}

TEST(RestoreRun, ItemsOfAListKeepTheirOwnSourceRoots)
{
    qx::test::ScopedMetaTag line(L"BRANDING", L"MORVANE");
    BackedUpProfile f;
    fillTree(f);
    RestoreRunner runner(f.t.path());
    ASSERT_TRUE(runner.run(f.daos()));
    const auto engine = std::make_shared<qx::restore::basicfs::BasicFsCopyEngine>(
        std::make_shared<qx::restore::basicfs::FileSystemCopyActionFactory>(), runner.events, runner.queue,
        std::list<Item>{f.itemOf("a.txt"), nullptr, f.itemOf("d/e")}, f.t / "r", f.snapshot,
        std::list<std::string>());
    ASSERT_TRUE(runner.runToEnd(engine));
    EXPECT_EQ(names(f.t / "r"), "a.txt,e");
    EXPECT_EQ(readFile(f.t / "r/e/y.txt"), "yy");
    EXPECT_EQ(runner.log->texts().back(), "copy_end COMPLETE");
}

TEST(RestoreRun, AnExistingFolderIsLeftAndAnExistingFileReplaced)
{
    qx::test::ScopedMetaTag line(L"BRANDING", L"MORVANE");
    BackedUpProfile f;
    f.source("d/x.txt", "new", kT0);
    RestoreRunner runner(f.t.path());
    ASSERT_TRUE(runner.run(f.daos()));
    boost::filesystem::create_directories(f.t / "r/d");
    writeFile(f.t / "r/d/mine.txt", "mine");
    writeFile(f.t / "r/d/x.txt", "an older text, longer");
    ASSERT_TRUE(runner.runToEnd(runner.restoreEngine(f.itemOf("d"), f.t / "r", f.snapshot)));
    EXPECT_EQ(runner.log->only("FOLDER_NOP"), Texts{"FOLDER_NOP /r/d"});
    EXPECT_EQ(runner.log->only("COPIED"), Texts{"COPIED /r/d/x.txt #3"});
    EXPECT_TRUE(runner.log->only("FILE_OVERWRITE").empty());
    EXPECT_EQ(names(f.t / "r/d"), "mine.txt,x.txt");
    EXPECT_EQ(readFile(f.t / "r/d/x.txt"), "new");
}

} // namespace
