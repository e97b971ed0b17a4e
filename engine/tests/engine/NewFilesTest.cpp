// unity-build: off
// ctest-label: integration
// The new files of a compact run, kept in a few bytes from the merge to
// their copies (NewFilesAction): what a run reports and copies is what it
// was with an action and a cached file each.
#include "actions/TransactionBeginAction.h"
#include "actions/TransactionEndAction.h"
#include "engine/NewFilesAction.h"
#include "engine/RunSupport.h"
#include "engine/UnchangedItemsAction.h"
#include "filedao/File.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using namespace qxtest;
typedef std::vector<std::string> Texts;

namespace {

// The time is set last, as writing the file changes it. A file rewritten during a run therefore
// keeps its old time, and its size and bytes are what differ.
void makeFile(const std::string& path, const std::string& bytes)
{
    boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
    writeFile(path, bytes);
    boost::filesystem::last_write_time(path, 1262606709);
}

// A first run's item events below the computer's folder (status, path, the
// size the event carries) and the mirror's files with their content.
struct Outcome {
    // In the order they came, so two outcomes are equal just when the order of the events is too.
    Texts events;
    // Path below the mirrored folder to the file's bytes, or "<folder>" for a folder.
    std::map<std::string, std::string> mirror;
    bool forgotAtTheMerge = false; // a new file had left the computer's cache before the copies
};

// Runs a first backup of nine files in a profile of its own, changing some of them after the merge
// has listed them. The same steps with and without `compact` give two outcomes that can be
// compared.
Outcome firstRun(bool compact)
{
    TestProfile profile;
    // f0 has 1 byte and f7 has 8, so the size in an event tells which listed state it came from.
    for (int i = 0; i < 8; ++i)
        makeFile(profile.home + "/d/f" + std::to_string(i),
                 std::string(static_cast<std::size_t>(i + 1), 'x'));
    makeFile(profile.home + "/e/g", "g");
    Runner runner(profile.root, compact);
    const auto run = runner.make(profile.daos());
    Outcome out;
    // Between the merge and the copies: grown, gone, replaced by a folder,
    // emptied; the others stay as listed.
    runner.engine->preSyncEndObservers.push_back(std::make_shared<ObserverOf>([&](const qx::events::IEvent&) {
        const std::string d = profile.home + "/d/";
        // Looked up before anything is changed, and for f0, which stays as it was: a null answer
        // means that the cache let it go, not that the file is gone.
        out.forgotAtTheMerge =
            !profile.host->getItem(profile.host->getIdFromFullPath(boost::filesystem::path(d + "f0")));
        makeFile(d + "f1", "grown a good deal");
        boost::filesystem::remove(d + "f3");
        // f5 has to be removed first, as a folder cannot be made where a file still has the name.
        boost::filesystem::remove(d + "f5");
        boost::filesystem::create_directory(d + "f5");
        makeFile(d + "f7", "");
    }));
    runner.recorder->clear();
    runner.queue->push(run);
    // The events and the mirror are read after the run's end, when both are complete.
    EXPECT_TRUE(runner.recorder->waitForEnd());
    while (const auto event = runner.events->pop())
        if (const auto item = std::dynamic_pointer_cast<qx::engine::AbstractSyncItemEvent>(event)) {
            const std::string uri = item->getUri();
            if (uri.compare(0, profile.home.size(), profile.home) != 0)
                continue;
            // The root is cut off because it belongs to this run's own profile; left in, it would
            // make the events of two runs differ. "-" stands for an event without a size.
            out.events.push_back(qx::engine::AbstractSyncItemEvent::getStatusStringEvent(item->getStatus()) +
                                 " " + uri.substr(profile.root.size()) + " " +
                                 (item->hasDataSize() ? std::to_string(item->getDataSize()) : "-"));
        }
    const std::string mirror = profile.files + profile.home;
    // The directory iterator gives no fixed order; the map sorts by path and so makes two mirrors
    // comparable.
    for (boost::filesystem::recursive_directory_iterator it(mirror), end; it != end; ++it)
        out.mirror[it->path().string().substr(mirror.size())] =
            boost::filesystem::is_regular_file(it->path()) ? readFile(it->path().string()) : "<folder>";
    return out;
}

// The entries of each transaction group of a run's actions, counted as the
// run counts them.
std::vector<std::size_t> groups(const qx::engine::SyncItemCollection& actions, std::size_t& kept)
{
    // A begin sets the count to zero and an end records it, so actions outside a group are left
    // out of the result. `kept` is a second result: how many new files sat in batches, over the
    // whole list.
    std::vector<std::size_t> out;
    std::size_t entries = 0;
    kept = 0;
    for (const auto& action : actions) {
        if (std::dynamic_pointer_cast<qx::actions::TransactionBeginAction>(action)) {
            entries = 0;
        } else if (std::dynamic_pointer_cast<qx::actions::TransactionEndAction>(action)) {
            out.push_back(entries);
        } else if (const auto fresh = std::dynamic_pointer_cast<qx::engine::NewFilesAction>(action)) {
            // A batch is one action but counts as all the files in it, so four files in a batch
            // weigh the same as four single actions.
            entries += fresh->size();
            kept += fresh->size();
        } else if (const auto unchanged =
                       std::dynamic_pointer_cast<qx::engine::UnchangedItemsAction>(action)) {
            entries += unchanged->size();
        } else {
            ++entries;
        }
    }
    return out;
}

// Makes an action that notes the name and size of its file, and whether
// the file is the one its DAO caches; the one of failOn throws.
class NotingFactory : public qx::engine::ISyncActionFactory {
  public:
    struct Noting : qx::actions::IAction {
        // Meant for entries whose host item is a File: with anything else the cast gives null,
        // which execute() would then use.
        Noting(NotingFactory& f, const qx::engine::ItemTriple& items, const qx::engine::DaoTriple& daos)
            : factory(f), file(std::dynamic_pointer_cast<qx::filedao::File>(items.host)), host(daos.host)
        {
        }
        void execute() override
        {
            const std::string name = file->getFullPath().filename().string();
            // Compares pointers, so an equal file that is another object than the cached one is
            // noted as "not cached". The note is made before the throw below, so the failing file
            // is in the list as well.
            factory.noted.push_back(name + ":" + std::to_string(file->getSize()) +
                                    (host->getItem(file->getId()) == file ? "" : " not cached"));
            if (name == factory.failOn)
                throw std::runtime_error("failed on purpose");
        }
        // A plain reference, so the factory has to outlive the actions it made.
        NotingFactory& factory;
        std::shared_ptr<qx::filedao::File> file;
        std::shared_ptr<qx::dao::IDao> host;
    };
    std::shared_ptr<qx::actions::IAction> createAction(const qx::engine::ItemTriple& items,
                                                       std::shared_ptr<qx::events::EventQueue>,
                                                       const qx::engine::DaoTriple& daos) const override
    {
        // createAction is const in the interface, yet the actions write their notes into the
        // factory. The cast holds as long as the factory object itself was not created const.
        return std::make_shared<Noting>(const_cast<NotingFactory&>(*this), items, daos);
    }
    Texts noted;
    std::string failOn;
};

} // namespace

TEST(NewFiles, FilesChangedOrGoneBetweenTheMergeAndTheirCopiesEndAsWithAnActionEach)
{
    const Outcome kept = firstRun(true);
    const Outcome whole = firstRun(false);
    // Shows that the two runs really took different ways; without it, equal outcomes could come
    // from `compact` having no effect.
    EXPECT_TRUE(kept.forgotAtTheMerge);
    EXPECT_FALSE(whole.forgotAtTheMerge);
    EXPECT_EQ(whole.events, kept.events);
    EXPECT_EQ(whole.mirror, kept.mirror);
    // The sizes the events carry are those the merge read.
    for (const char* expected : {"BACKEDUP /home/d/f1 2", "BACKEDUP /home/d/f7 8", "BACKEDUP /home/d/f0 1"})
        EXPECT_NE(kept.events.end(), std::find(kept.events.begin(), kept.events.end(), expected)) << expected;
    // The bytes are those found at the copy, 17 of them, although the event above carries the 2
    // bytes seen by the merge.
    EXPECT_EQ("grown a good deal", kept.mirror.at("/d/f1"));
    EXPECT_EQ(0u, kept.mirror.count("/d/f3"));
    EXPECT_EQ("xxxxxxx", kept.mirror.at("/d/f6"));
}

TEST(NewFiles, TransactionsGroupTheNewFilesAsTheyGroupAnActionEach)
{
    // Stops after doPreSync and counts the actions that wait in the engine.
    const auto layout = [](bool compact, std::size_t& kept) {
        TestProfile profile;
        for (int i = 0; i < 7; ++i)
            makeFile(profile.home + "/f" + std::to_string(i), "f");
        makeFile(profile.home + "/sub/g", "g");
        Runner runner(profile.root, compact);
        runner.make(profile.daos(), true, 3, 3);
        runner.engine->doPreSync();
        return groups(runner.engine->getActions(), kept);
    };
    std::size_t kept = 0, none = 0;
    const std::vector<std::size_t> compact = layout(true, kept);
    EXPECT_EQ(layout(false, none), compact);
    // Seven files in the home folder and one in "sub", all held in batches; the plain run below
    // has none there.
    EXPECT_EQ(8u, kept);
    EXPECT_EQ(0u, none);
    ASSERT_FALSE(compact.empty());
    // The last group may be smaller and is not checked. Adding 1 to `i` avoids taking 1 from an
    // unsigned size.
    for (std::size_t i = 0; i + 1 < compact.size(); ++i)
        EXPECT_EQ(3u, compact[i]) << i;
}

TEST(NewFiles, AnEntryLeftByAnExceptionHandsTheRestBackToTheFrontOfTheQueue)
{
    TestProfile profile;
    // Each file holds its own name, so its size is the length of the name and "ccc:3" can be read
    // off.
    for (const char* name : {"a", "bb", "ccc", "dddd"})
        makeFile(profile.home + "/" + name, name);
    const auto queue = std::make_shared<qx::actions::ActionQueue>();
    const auto factory = std::make_shared<NotingFactory>();
    factory->failOn = "bb";
    const auto batch = std::make_shared<qx::engine::NewFilesAction>(
        std::make_shared<qx::events::EventQueue>(), std::make_shared<qx::sync::SyncEventFactory>(), queue,
        factory, profile.daos(), std::weak_ptr<qx::engine::BasicSyncEngine>());
    for (const char* name : {"a", "bb", "ccc", "dddd"}) {
        const auto item = walkItem(*profile.host, profile.home + "/" + name);
        ASSERT_TRUE(item) << name;
        ASSERT_TRUE(batch->add(qx::engine::ItemTriple(item, nullptr, nullptr))) << name;
        // Dropped from the cache after being added, so a note without "not cached" later shows
        // that execute() put the file back there before its action ran.
        profile.host->forgetFile(item->getId());
        EXPECT_FALSE(profile.host->getItem(item->getId())) << name;
    }
    // Not a file alone in its entry: not kept.
    EXPECT_FALSE(batch->add(qx::engine::ItemTriple(walkItem(*profile.host, profile.home), nullptr, nullptr)));
    // The folder refused above has not changed the count.
    EXPECT_EQ(4u, batch->size());
    // Queued ahead of the failure as a marker: it tells whether the rest comes back before or
    // behind what was already waiting.
    queue->push(std::make_shared<qx::engine::UnchangedItemsAction>(
        std::make_shared<qx::events::EventQueue>(), std::make_shared<qx::sync::SyncEventFactory>(),
        profile.host, std::weak_ptr<qx::engine::BasicSyncEngine>()));

    EXPECT_THROW(batch->execute(), std::runtime_error);
    // "a" was done and "bb" threw after its note; "ccc" and "dddd" were not begun.
    EXPECT_EQ((Texts{"a:1", "bb:2"}), factory->noted);
    ASSERT_TRUE(queue->canBePopped());
    const auto rest = std::dynamic_pointer_cast<qx::engine::NewFilesAction>(queue->pop());
    ASSERT_TRUE(rest);
    // 4 - 2 = 2: the entry that failed is not handed back, so running the rest does not meet "bb"
    // again.
    EXPECT_EQ(2u, rest->size());
    rest->execute();
    EXPECT_EQ((Texts{"a:1", "bb:2", "ccc:3", "dddd:4"}), factory->noted);
    // The action queued before stays after.
    ASSERT_TRUE(queue->canBePopped());
    EXPECT_TRUE(std::dynamic_pointer_cast<qx::engine::UnchangedItemsAction>(queue->pop()));
}
