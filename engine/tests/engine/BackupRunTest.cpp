// unity-build: off
// ctest-label: integration
// Backup runs end to end: the computer's folder, the mirror with its
// revisions, a real worker, the events the host receives.
#include "app/BackupDaoFactory.h"
#include "diskfiledao/SQLFileDriver.h"
#include "diskfiledao/sqlite/database.h"
#include "diskfiledao/sqlite/query.h"
#include "engine/RunSupport.h"
#include "filedao/CatalogDecorator.h"
#include "filedao/File.h"
#include "filedao/FileOperator.h"
#include "filedao/Folder.h"
#include "options/SmallerThanSizeFilter.h"
#include "restore/RestoreSupport.h"
#include "support/BoundedThread.h"
#include "support/TestDrivers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <list>
#include <map>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qxtest;
typedef std::vector<std::string> Texts;

namespace {

const std::time_t kT0 = 1262606709;

void makeFile(const std::string& path, const std::string& bytes, std::time_t modified = kT0)
{
    boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
    writeFile(path, bytes);
    boost::filesystem::last_write_time(path, modified);
}

// A large file that costs little to make: sparse, with data at both ends.
void makeLargeFile(const std::string& path, off_t size)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ::ftruncate(fd, size));
    ASSERT_EQ(5, ::pwrite(fd, "begin", 5, 0));
    ASSERT_EQ(3, ::pwrite(fd, "end", 3, size - 3));
    ::close(fd);
    boost::filesystem::last_write_time(path, kT0);
}

// The events of the items under the profile's folder, the root cut off;
// the ancestors of the computer's folder are left out.
Texts under(const Texts& texts)
{
    Texts out;
    for (const std::string& t : texts) {
        const std::string::size_type space = t.find(' ');
        if (t.compare(0, 8, "sync_end") == 0 || t.compare(0, 9, "exception") == 0 ||
            (space != std::string::npos && t.compare(space + 1, 5, "/home") == 0))
            out.push_back(t);
    }
    return out;
}

// Every entry below the folder with its inode, size, modification and
// change times: a run that writes nothing leaves it equal.
std::map<std::string, std::string> stamps(const std::string& folder)
{
    std::map<std::string, std::string> out;
    for (boost::filesystem::recursive_directory_iterator it(folder), end; it != end; ++it) {
        struct stat st;
        ::lstat(it->path().c_str(), &st);
        out[it->path().string()] = std::to_string(st.st_ino) + "/" + std::to_string(st.st_size) + "/" +
                                   std::to_string(st.st_mtime) + "/" + std::to_string(st.st_ctim.tv_sec) + "." +
                                   std::to_string(st.st_ctim.tv_nsec);
    }
    return out;
}

int diffTrees(const std::string& a, const std::string& b)
{
    return std::system(("diff -r '" + a + "' '" + b + "' >/dev/null").c_str());
}

// A driver whose first digests do not match what was copied.
class WrongDigestDriver : public qx::filedao::FileDriverDecorator {
  public:
    using FileDriverDecorator::FileDriverDecorator;
    std::string getSHA256(const path& file, bool uncached) const override
    {
        if (failures > 0) {
            --failures;
            return std::string(64, '0');
        }
        return FileDriverDecorator::getSHA256(file, uncached);
    }
    mutable int failures = 0;
};

} // namespace

TEST(BackupRun, SlowCopiesATreeThenFindsNothingToDoThenKeepsARevision)
{
    TestProfile profile;
    const std::string h = profile.home;
    boost::filesystem::create_directories(h + "/e/f");
    makeFile(h + "/a.txt", "alpha");
    makeLargeFile(h + "/big.bin", off_t(1) << 30);
    makeFile(h + "/\xC3\x89t\xC3\xA9/r\xC3\xA9sum\xC3\xA9.txt", "r\xC3\xA9sum\xC3\xA9");
    makeFile(h + "/\xC3\xB1.txt", "enye");
    boost::filesystem::last_write_time(h + "/e/f", kT0);
    Runner runner(profile.root);

    ASSERT_TRUE(runner.run(profile.daos()));
    const std::string e = "/home/\xC3\x89t\xC3\xA9";
    Texts golden = {"NOP /home"}; // the mirror makes the rule's target folders
    for (const std::string& item : {std::string("/home/a.txt"), std::string("/home/big.bin"),
                                    std::string("/home/e"), std::string("/home/e/f"), e, e + "/r\xC3\xA9sum\xC3\xA9.txt",
                                    std::string("/home/\xC3\xB1.txt")}) {
        golden.push_back("BACKINGUP " + item);
        golden.push_back("BACKEDUP " + item);
    }
    golden.push_back("sync_end COMPLETE");
    EXPECT_EQ(golden, under(runner.recorder->texts()));
    EXPECT_EQ(0, diffTrees(h, profile.files + h));
    EXPECT_EQ(kT0, boost::filesystem::last_write_time(profile.files + h + "/big.bin"));
    EXPECT_EQ(kT0, boost::filesystem::last_write_time(profile.files + h + "/a.txt"));

    // Nothing changed: only "NOP", nothing written.
    const auto before = stamps(profile.p);
    ASSERT_TRUE(runner.run(profile.daos()));
    for (const std::string& t : runner.recorder->only("")) {
        if (t.compare(0, 4, "sync") == 0 || t.compare(0, 7, "presync") == 0)
            continue;
        EXPECT_EQ(0u, t.find("NOP ")) << t;
    }
    EXPECT_EQ(before, stamps(profile.p));

    // An edit: "UPDATED" for that file, with a revision of the old copy.
    makeFile(h + "/a.txt", "alpha, edited", kT0 + 60);
    profile.build();
    ASSERT_TRUE(runner.run(profile.daos()));
    const Texts items = under(runner.recorder->texts());
    EXPECT_NE(items.end(), std::find(items.begin(), items.end(), "UPDATING /home/a.txt"));
    EXPECT_NE(items.end(), std::find(items.begin(), items.end(), "UPDATED /home/a.txt"));
    EXPECT_EQ("alpha, edited", readFile(profile.mirrorOf("a.txt")));
    EXPECT_EQ("a.txt." + localStamp(kT0), names(profile.revisionsOf("a.txt")));
    EXPECT_EQ("alpha", readFile(profile.revisionsOf("a.txt") + "/a.txt." + localStamp(kT0)));
}

// An enciphered profile: the mirror behind its catalogue, as the application
// builds it with a master key. The run's transactions of 1000 become the
// catalogue's commits, and every file copied is one row.
TEST(BackupRun, SlowAnEncipheredProfileCommitsEveryThousandActions)
{
    TestProfile profile(std::string(), 3, aesCypher("0123456789abcdef"));
    const int kFiles = 2500;
    for (int i = 0; i < kFiles; ++i)
        makeFile(profile.home + "/d" + std::to_string(i / 500) + "/f" + std::to_string(i) + ".txt",
                 "content " + std::to_string(i));
    const auto vault = std::dynamic_pointer_cast<qx::filedao::CatalogDecorator>(
        qx::app::BackupDaoFactory::catalogueSnapshot(profile.snap, profile.cypher, profile.p));
    ASSERT_TRUE(vault);
    qx::app::DaoRegistry::getInstance().registerDao(vault);
    const auto catalogue = std::dynamic_pointer_cast<qx::diskfiledao::SQLFileDriver>(vault->getCatalogDriver());
    ASSERT_TRUE(catalogue);
    // The run's transactions, not the statements that commit on their own
    // (the mirror making the target folders' rows when it is first listed).
    std::atomic<int> commits(0);
    catalogue->getConnection()->set_authorize_handler(
        [&commits](int action, const char* what, const char*, const char*, const char*) {
            if (action == SQLITE_TRANSACTION && what && std::string(what) == "COMMIT")
                ++commits;
            return SQLITE_OK;
        });

    Runner runner(profile.root);
    ASSERT_TRUE(runner.run(qx::engine::DaoTriple(profile.host, vault, profile.dev)));
    catalogue->getConnection()->set_authorize_handler(qx::diskfiledao::sqlite::database::authorize_handler());
    const Texts items = under(runner.recorder->texts());
    EXPECT_EQ("sync_end COMPLETE", items.back());
    EXPECT_EQ(std::size_t(kFiles + 5), runner.recorder->only("BACKEDUP /home/d").size());
    EXPECT_TRUE(runner.recorder->only("ERROR").empty());
    EXPECT_EQ(3, commits.load());

    qx::diskfiledao::sqlite::database db(catalogue->getDatabasePath().string().c_str());
    qx::diskfiledao::sqlite::query rows(db, "SELECT count(*) FROM file;");
    const auto row = rows.begin();
    ASSERT_NE(rows.end(), row);
    EXPECT_EQ(kFiles, (*row).get<long long>(0));
    // Names are stored enciphered: no plain name of a file is in the catalogue.
    EXPECT_EQ(std::string::npos, readFile(catalogue->getDatabasePath().string()).find("f2499.txt"));
}

TEST(BackupRun, AFailedVerificationIsTriedAgain)
{
    struct Case {
        int retries;
        int failures;
        Texts events;
        Texts queued;
    } cases[] = {
        {3, 2, {"BACKINGUP", "ERROR_HASH", "ERROR_HASH", "BACKEDUP"}, {"BACKINGUP", "ERROR_HASH", "BACKEDUP"}},
        {0, 1, {"BACKINGUP", "ERROR_HASH", "ERROR_HASH_EXCEEDED"}, {"BACKINGUP", "ERROR_HASH", "ERROR_HASH_EXCEEDED"}},
        {2, 5, {"BACKINGUP", "ERROR_HASH", "ERROR_HASH", "ERROR_HASH_EXCEEDED"},
         {"BACKINGUP", "ERROR_HASH", "ERROR_HASH", "ERROR_HASH_EXCEEDED"}},
    };
    for (const Case& c : cases) {
        TestProfile profile;
        makeFile(profile.home + "/a.txt", "alpha");
        hookMirror<WrongDigestDriver>(profile)->failures = c.failures;
        Runner runner(profile.root);
        ASSERT_TRUE(runner.run(profile.daos(), true, c.retries));
        Texts events, queued;
        for (const std::string& t : runner.recorder->only(""))
            if (t.size() > 12 && t.compare(t.size() - 12, 12, " /home/a.txt") == 0)
                events.push_back(t.substr(0, t.size() - 12));
        for (const auto& event : runner.events->pop(1000)) {
            const std::string t = runner.recorder->describe(*event);
            if (t.size() > 12 && t.compare(t.size() - 12, 12, " /home/a.txt") == 0)
                queued.push_back(t.substr(0, t.size() - 12));
        }
        EXPECT_EQ(c.events, events) << c.retries;
        EXPECT_EQ(c.queued, queued) << c.retries;
        const bool copied = c.events.back() == "BACKEDUP";
        EXPECT_EQ(copied, exists(profile.mirrorOf("a.txt"))) << c.retries;
    }
}

// Among copies read back together, one whose source is rewritten while it is
// read is never reported good: it is copied again, or fails.
TEST(BackupRun, ASourceChangedDuringItsCopyAmongOthersIsNotTakenGood)
{
    struct Case {
        int retries;
        Texts changed;
        bool copied;
    } cases[] = {
        {3, {"BACKINGUP", "ERROR_HASH", "BACKEDUP"}, true},
        {1, {"BACKINGUP", "ERROR_HASH", "ERROR_HASH_EXCEEDED"}, false},
    };
    for (const Case& c : cases) {
        TestProfile profile;
        const std::vector<std::string> files = {"f0", "f1", "f2", "f3", "f4", "f5"};
        for (const std::string& f : files)
            makeFile(profile.home + "/" + f, std::string(300 << 10, f[1]));
        const std::string edited(300 << 10, 'x');
        const auto hooked = hookHost<OpenedDriver>(profile);
        bool rewritten = false;
        hooked->beforeRead = [&](int n) {
            if (n == 2 && hooked->opened == "f3" && !rewritten) {
                rewritten = true;
                writeFile(profile.home + "/f3", edited);
            }
        };
        Runner runner(profile.root);
        ASSERT_TRUE(runner.run(profile.daos(), true, c.retries));
        Texts golden = {"NOP /home"};
        for (const std::string& f : files)
            if (f == "f3") {
                for (const std::string& status : c.changed)
                    golden.push_back(status + " /home/f3");
            } else {
                golden.push_back("BACKINGUP /home/" + f);
                golden.push_back("BACKEDUP /home/" + f);
            }
        golden.push_back("sync_end COMPLETE");
        EXPECT_EQ(golden, under(runner.recorder->texts())) << c.retries;
        EXPECT_TRUE(rewritten);
        if (c.copied)
            EXPECT_TRUE(readFile(profile.mirrorOf("f3")) == edited) << c.retries;
        else
            EXPECT_FALSE(exists(profile.mirrorOf("f3"))) << c.retries;
        EXPECT_TRUE(readFile(profile.mirrorOf("f4")) == std::string(300 << 10, '4'));
    }
}

TEST(BackupRun, AFilterValueThatCannotBeReadIsAnErrorForEveryNewFile)
{
    TestProfile profile;
    const auto filter = std::make_shared<qx::options::SmallerThanSizeFilter>();
    filter->setValue(L"abc");
    profile.rule->addFilter(filter);
    makeFile(profile.home + "/a.txt", "alpha");
    makeFile(profile.home + "/b.txt", "beta");
    Runner runner(profile.root);
    ASSERT_TRUE(runner.run(profile.daos()));
    EXPECT_EQ((Texts{"NOP /home", "ERROR /home/a.txt", "ERROR /home/b.txt",
                     "sync_end COMPLETE"}),
              under(runner.recorder->texts()));
    EXPECT_FALSE(exists(profile.mirrorOf("a.txt")));
}

// A new file the rule's filters refuse is told "FILTERED" and not copied;
// without filters every new file is copied.
TEST(BackupRun, FiltersDecideWhichNewFilesAreCopied)
{
    const struct {
        const wchar_t* maxSize; // none: no filter
        const char* big;        // the event of the file of 100 bytes
    } cases[] = {{nullptr, "BACKEDUP"}, {L"50", "FILTERED"}, {L"101", "BACKEDUP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxSize ? "filtered" : "no filter");
        TestProfile profile;
        if (c.maxSize) {
            const auto filter = std::make_shared<qx::options::SmallerThanSizeFilter>();
            filter->setValue(c.maxSize);
            profile.rule->addFilter(filter);
        }
        makeFile(profile.home + "/big.txt", std::string(100, 'b'));
        makeFile(profile.home + "/small.txt", "s");
        Runner runner(profile.root);
        ASSERT_TRUE(runner.run(profile.daos()));
        const Texts texts = under(runner.recorder->texts());
        EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), std::string(c.big) + " /home/big.txt"));
        EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), std::string("BACKEDUP /home/small.txt")));
        EXPECT_EQ(std::string(c.big) == "BACKEDUP", exists(profile.mirrorOf("big.txt")));
        EXPECT_TRUE(exists(profile.mirrorOf("small.txt")));
    }
}

// The host polls while the worker holds the computer DAO's lock in the
// middle of a copy: the events it fetches must not wait for that lock.
TEST(BackupRun, PollingDuringACopyDoesNotWaitForIt)
{
    TestProfile profile;
    makeFile(profile.home + "/a.txt", std::string(3 << 20, 'a'));
    const auto hooked = hookHost<HookedDriver>(profile);
    qx::test::Gate held, release;
    hooked->beforeRead = [&](int n) {
        if (n == 2) {
            held.open();
            release.wait(std::chrono::seconds(60));
        }
    };
    Runner runner(profile.root);
    runner.queue->push(runner.make(profile.daos()));
    ASSERT_TRUE(held.wait());
    std::string fetched;
    qx::test::BoundedThread poller([&] {
        for (const auto& event : runner.events->pop(1000))
            fetched += qx::test::xmlOf(*event);
    });
    const bool returned = poller.join(std::chrono::seconds(20));
    release.open();
    EXPECT_TRUE(returned);
    EXPECT_NE(std::string::npos, fetched.find("<status>BACKINGUP</status>"));
    EXPECT_TRUE(runner.recorder->waitForEnd());
}

// A stop during a large copy ends it within a block; the DAOs then serve
// browsing and the next run as usual.
TEST(BackupRun, SlowStopEndsALargeCopyWithinABlockAndTheDaosWorkOn)
{
    TestProfile profile;
    makeLargeFile(profile.home + "/big.bin", off_t(256) << 20);
    makeFile(profile.home + "/z.txt", "zed");
    const auto hooked = hookHost<HookedDriver>(profile);
    Runner runner(profile.root);
    const auto run = runner.make(profile.daos());
    std::atomic<int> readsAfterStop(-1);
    hooked->beforeRead = [&](int n) {
        if (readsAfterStop >= 0)
            ++readsAfterStop;
        if (n == 3) {
            qx::test::BoundedThread stopper([&] { run->stop(); });
            EXPECT_TRUE(stopper.join());
            readsAfterStop = 0;
        }
    };
    runner.queue->push(run);
    ASSERT_TRUE(runner.recorder->waitForEnd());
    EXPECT_EQ((Texts{"NOP /home", "BACKINGUP /home/big.bin", "INTERRUPTED /home/big.bin",
                     "sync_end INTERRUPTED"}),
              under(runner.recorder->texts()));
    EXPECT_LE(readsAfterStop.load(), 1);
    EXPECT_EQ("", names(profile.files + profile.home));

    // Browsing the mirror sees its folder complete, and the next run on the
    // same DAOs copies everything.
    hooked->beforeRead = nullptr;
    const auto folder = walkItem(*profile.snap, profile.files + profile.home);
    ASSERT_TRUE(folder);
    EXPECT_TRUE(profile.snap->getChildren(folder->getId()).empty());
    ASSERT_TRUE(runner.run(profile.daos()));
    const Texts second = under(runner.recorder->texts());
    EXPECT_NE(second.end(), std::find(second.begin(), second.end(), "BACKEDUP /home/big.bin"));
    EXPECT_NE(second.end(), std::find(second.begin(), second.end(), "BACKEDUP /home/z.txt"));
    EXPECT_EQ("sync_end COMPLETE", second.back());

    // A stop of the finished run touches no DAO, nor does a stop of a run
    // that never started: a third run copies a new file.
    run->stop();
    runner.make(profile.daos())->stop();
    makeFile(profile.home + "/y.txt", "why");
    profile.rebuildHost();
    ASSERT_TRUE(runner.run(profile.daos()));
    const Texts third = under(runner.recorder->texts());
    EXPECT_NE(third.end(), std::find(third.begin(), third.end(), "BACKEDUP /home/y.txt"));
}

// A no-change run finds exactly what changed among many unchanged files: a
// file of a new size with its old time, one of a new time with its old
// size and bytes, and one replaced by a folder of its name. Every other
// file is told "NOP" once, in order.
TEST(BackupRun, ANoChangeRunFindsExactlyTheFilesChangedInSizeInTimeOrKind)
{
    TestProfile profile;
    const int kFiles = 700; // several reports' worth of unchanged files
    std::vector<std::string> all;
    for (int i = 0; i < kFiles; ++i) {
        all.push_back("f" + std::to_string(10000 + i));
        makeFile(profile.home + "/" + all.back(), "file " + std::to_string(i));
    }
    Runner runner(profile.root);
    ASSERT_TRUE(runner.run(profile.daos()));

    const std::string size = all[100], time = all[350], kind = all[600];
    makeFile(profile.home + "/" + size, "file 100, longer", kT0);
    makeFile(profile.home + "/" + time, "file 350", kT0 + 60);
    boost::filesystem::remove(profile.home + "/" + kind);
    boost::filesystem::create_directory(profile.home + "/" + kind);
    profile.build();
    while (runner.events->pop()) {
    }
    ASSERT_TRUE(runner.run(profile.daos()));

    Texts expected;
    for (const std::string& name : all) {
        const std::string item = "/home/" + name;
        if (name == size || name == time) {
            expected.push_back("UPDATING " + item);
            expected.push_back("UPDATED " + item);
        } else if (name == kind) {
            expected.push_back("BACKINGUP " + item);
            expected.push_back("BACKEDUP " + item);
        } else {
            expected.push_back("NOP " + item);
        }
    }
    expected.push_back("sync_end COMPLETE");
    Texts items = under(runner.recorder->texts());
    ASSERT_FALSE(items.empty());
    EXPECT_EQ("NOP /home", items.front());
    items.erase(items.begin());
    EXPECT_EQ(expected, items);
    // Each unchanged file's report carries its size, as the host counts it.
    int sized = 0;
    while (const auto event = runner.events->pop())
        if (const auto item = std::dynamic_pointer_cast<qx::engine::AbstractSyncItemEvent>(event))
            if (item->getStatus() == qx::engine::AbstractSyncItemEvent::NOP &&
                item->getUri() != profile.home) {
                EXPECT_TRUE(item->hasDataSize()) << item->getUri();
                EXPECT_EQ(boost::filesystem::file_size(item->getUri()), item->getDataSize()) << item->getUri();
                ++sized;
            }
    EXPECT_EQ(kFiles - 3, sized);
    EXPECT_EQ("file 100, longer", readFile(profile.mirrorOf(size)));
    EXPECT_TRUE(boost::filesystem::is_directory(profile.mirrorOf(kind)));
}

namespace {

// A change made to one file before a no-change run, what the run tells of
// that file and what the mirror holds of it afterwards.
struct NoChangeCase {
    const char* name;
    std::function<void(const std::string& path, const std::string& bytes)> change;
    Texts events;         // what the run tells of the item (and what it holds)
    std::string mirrored; // the mirror's copy after the run ("<folder>": a folder)
};

// A tree of several folders, each with several reports' worth of unchanged
// files, backed up once; then each case changes a file of its own, spread
// over the folders.
struct NoChangeTree {
    static const int kFolders = 3, kPerFolder = 300;
    std::vector<std::string> all; // relative paths, in the walk's order
    std::map<std::string, std::string> bytes;
    std::map<std::string, const NoChangeCase*> changed;

    void make(const std::string& home)
    {
        for (int d = 0; d < kFolders; ++d) {
            all.push_back("d" + std::to_string(d));
            for (int i = 0; i < kPerFolder; ++i) {
                const std::string name = "d" + std::to_string(d) + "/f" + std::to_string(10000 + i);
                all.push_back(name);
                bytes[name] = "file " + std::to_string(d * kPerFolder + i);
                makeFile(home + "/" + name, bytes[name]);
            }
            boost::filesystem::last_write_time(home + "/d" + std::to_string(d), kT0);
        }
    }

    void change(const std::string& home, const std::vector<NoChangeCase>& cases)
    {
        for (std::size_t c = 0; c < cases.size(); ++c) {
            const std::string name =
                "d" + std::to_string(c % kFolders) + "/f" + std::to_string(10000 + 37 * (c + 1) % kPerFolder);
            ASSERT_TRUE(bytes.count(name)) << name;
            changed[name] = &cases[c];
            cases[c].change(home + "/" + name, bytes[name]);
        }
        for (int d = 0; d < kFolders; ++d)
            boost::filesystem::last_write_time(home + "/d" + std::to_string(d), kT0);
    }

    // The whole second run's events, as under() keeps them.
    Texts expected() const
    {
        Texts out = {"NOP /home"};
        for (const std::string& name : all) {
            const std::string item = "/home/" + name;
            const auto it = changed.find(name);
            if (it == changed.end()) {
                out.push_back("NOP " + item);
                continue;
            }
            for (const std::string& event : it->second->events)
                out.push_back(event.find(' ') == std::string::npos
                                  ? event + " " + item
                                  : event.substr(0, event.find(' ')) + " " + item + event.substr(event.find(' ') + 1));
        }
        out.push_back("sync_end COMPLETE");
        return out;
    }

    // Each changed file's copy below `mirror` (the computer's home there).
    void checkMirrored(const std::string& mirror) const
    {
        for (const auto& entry : changed) {
            SCOPED_TRACE(entry.second->name);
            const std::string copy = mirror + "/" + entry.first;
            const std::string& was = bytes.at(entry.first);
            const std::string& wanted = entry.second->mirrored;
            if (wanted == "<folder>") {
                EXPECT_TRUE(boost::filesystem::is_directory(copy));
                EXPECT_EQ("inner", readFile(copy + "/inner.txt"));
            } else if (wanted == "+!") {
                EXPECT_EQ(was + "!", readFile(copy));
            } else if (wanted == "+self") {
                EXPECT_EQ(was + was, readFile(copy));
                EXPECT_EQ(kT0 + 3600, boost::filesystem::last_write_time(copy));
            } else if (wanted == "z") {
                EXPECT_EQ(std::string(was.size(), 'z'), readFile(copy));
            } else {
                EXPECT_EQ(was, readFile(copy)); // the 2-second rule kept the old copy, or the same bytes copied
            }
        }
    }
};

// The changes of a file's size, of its time and of its bytes that every
// profile decides alike: a file whose time moved more than two seconds is
// a new version even with the same bytes; within two seconds and the same
// size it is the same version whatever its bytes.
std::vector<NoChangeCase> sizeAndTimeCases()
{
    return {
        {"size one byte more, same time",
         [](const std::string& p, const std::string& b) { makeFile(p, b + "!", kT0); },
         {"UPDATING", "UPDATED"}, "+!"},
        {"same size and bytes, 3 s later",
         [](const std::string& p, const std::string& b) { makeFile(p, b, kT0 + 3); },
         {"UPDATING", "UPDATED"}, ""},
        {"same size, 2 s later, other bytes",
         [](const std::string& p, const std::string& b) { makeFile(p, std::string(b.size(), 'z'), kT0 + 2); },
         {"NOP"}, ""},
        {"same size, 2 s earlier, other bytes",
         [](const std::string& p, const std::string& b) { makeFile(p, std::string(b.size(), 'y'), kT0 - 2); },
         {"NOP"}, ""},
    };
}

} // namespace

// What a no-change run decides for each kind of change among many unchanged
// files in several folders, with the whole run's events in their order.
// The computer side computes no digest, so a file whose time moved more
// than two seconds is a new version even with the same bytes; within two
// seconds and the same size it is the same version whatever its bytes.
TEST(BackupRun, ANoChangeRunDecidesEachKindOfChangeAndLeavesTheRestInOrder)
{
    std::vector<NoChangeCase> cases = sizeAndTimeCases();
    cases.insert(cases.end(), {
        {"replaced by a folder of its name",
         [](const std::string& p, const std::string&) {
             boost::filesystem::remove(p);
             makeFile(p + "/inner.txt", "inner");
         },
         {"BACKINGUP", "BACKEDUP", "BACKINGUP /inner.txt", "BACKEDUP /inner.txt"}, "<folder>"},
        {"deleted, made again with another size and time",
         [](const std::string& p, const std::string& b) {
             boost::filesystem::remove(p);
             makeFile(p, b + b, kT0 + 3600);
         },
         {"UPDATING", "UPDATED"}, "+self"},
    });

    TestProfile profile;
    NoChangeTree tree;
    tree.make(profile.home);
    Runner runner(profile.root);
    ASSERT_TRUE(runner.run(profile.daos()));

    tree.change(profile.home, cases);
    profile.build();
    while (runner.events->pop()) {
    }
    ASSERT_TRUE(runner.run(profile.daos()));

    EXPECT_EQ(tree.expected(), under(runner.recorder->texts()));
    tree.checkMirrored(profile.mirrorOf(""));
}

// The same decisions over an enciphered profile (the mirror behind its
// catalogue, a new session for the second run), what it holds read back by
// restoring the whole tree.
TEST(BackupRun, AnEncipheredNoChangeRunDecidesEachKindOfChangeAndLeavesTheRestInOrder)
{
    std::vector<NoChangeCase> cases = sizeAndTimeCases();
    cases.insert(cases.end(), {
        {"same size, 3 s later, other bytes",
         [](const std::string& p, const std::string& b) { makeFile(p, std::string(b.size(), 'z'), kT0 + 3); },
         {"UPDATING", "UPDATED"}, "z"},
        {"same size, 1 hour earlier, other bytes",
         [](const std::string& p, const std::string& b) { makeFile(p, std::string(b.size(), 'z'), kT0 - 3600); },
         {"UPDATING", "UPDATED"}, "z"},
        {"same size, 1 s later, other bytes",
         [](const std::string& p, const std::string& b) { makeFile(p, std::string(b.size(), 'x'), kT0 + 1); },
         {"NOP"}, ""},
    });

    BackedUpProfile profile(true);
    NoChangeTree tree;
    tree.make(profile.home);
    Runner runner(profile.t.path());
    ASSERT_TRUE(runner.run(profile.daos()));
    ASSERT_EQ("sync_end COMPLETE", runner.recorder->texts().back());

    tree.change(profile.home, cases);
    profile.build();
    while (runner.events->pop()) {
    }
    ASSERT_TRUE(runner.run(profile.daos()));
    EXPECT_EQ(tree.expected(), under(runner.recorder->texts()));

    profile.build();
    const std::string restored = profile.t / "restored";
    RestoreRunner restorer;
    ASSERT_TRUE(restorer.runToEnd(restorer.restoreEngine(profile.itemOf(""), restored, profile.snapshot)));
    ASSERT_EQ("copy_end COMPLETE", restorer.log->texts().back());
    tree.checkMirrored(restored + "/home");
}

// A run lets the caches drop the files it found unchanged (a large tree is
// not held file by file once it is decided); the folders stay, and are read
// again when next asked for, so browsing, an id looked up without browsing
// and a later run on the same DAOs still meet every file.
TEST(BackupRun, FilesFoundUnchangedLeaveTheCachesYetAreBrowsedFoundAndBackedUpAgain)
{
    TestProfile profile;
    makeFile(profile.home + "/d/a.txt", "aaa");
    makeFile(profile.home + "/d/b.txt", "bbbb");
    makeFile(profile.home + "/d/e/c.txt", "cc");
    makeFile(profile.home + "/top.txt", "t");
    const auto idOf = [&](const std::string& relative) {
        return profile.host->getIdFromFullPath(boost::filesystem::path(profile.home + "/" + relative));
    };
    Runner runner(profile.root);
    ASSERT_TRUE(runner.run(profile.daos()));
    // Copied and committed: let go as well.
    EXPECT_FALSE(profile.host->getItem(idOf("d/a.txt")));
    EXPECT_FALSE(profile.snap->getItem(idOf("d/a.txt")));
    ASSERT_TRUE(runner.run(profile.daos()));
    EXPECT_EQ((Texts{"NOP /home", "NOP /home/d", "NOP /home/d/a.txt", "NOP /home/d/b.txt", "NOP /home/d/e",
                     "NOP /home/d/e/c.txt", "NOP /home/top.txt", "sync_end COMPLETE"}),
              under(runner.recorder->texts()));

    for (const char* file : {"d/a.txt", "d/b.txt", "d/e/c.txt", "top.txt"}) {
        EXPECT_FALSE(profile.host->getItem(idOf(file))) << file;
        EXPECT_FALSE(profile.snap->getItem(idOf(file))) << file;
    }
    EXPECT_TRUE(profile.snap->getItem(idOf("d")));

    std::set<std::string> names;
    for (const auto& child : profile.snap->getChildren(idOf("d")))
        names.insert(boost::filesystem::path(child->getUri()).filename().string());
    EXPECT_EQ((std::set<std::string>{"a.txt", "b.txt", "e"}), names);
    const auto found = std::dynamic_pointer_cast<qx::filedao::File>(profile.snap->findItem(idOf("d/e/c.txt")));
    ASSERT_TRUE(found);
    EXPECT_EQ(2u, found->getSize());

    makeFile(profile.home + "/d/b.txt", "bbbb, longer", kT0 + 60);
    ASSERT_TRUE(runner.run(profile.daos()));
    EXPECT_EQ((Texts{"NOP /home", "NOP /home/d", "NOP /home/d/a.txt", "UPDATING /home/d/b.txt",
                     "UPDATED /home/d/b.txt", "NOP /home/d/e", "NOP /home/d/e/c.txt", "NOP /home/top.txt",
                     "sync_end COMPLETE"}),
              under(runner.recorder->texts()));
    EXPECT_EQ("bbbb, longer", readFile(profile.mirrorOf("d/b.txt")));
}

namespace {

// A mirror driver that counts, per folder, the folders it is asked to make
// and the listings it is asked for.
class FolderCountingDriver : public qx::filedao::FileDriverDecorator {
  public:
    using FileDriverDecorator::FileDriverDecorator;
    void createFolder(const path& folder) override
    {
        ++made[folder.string()];
        FileDriverDecorator::createFolder(folder);
    }
    std::list<path> listDirectory(const path& folder) const override
    {
        ++listed[folder.string()];
        return FileDriverDecorator::listDirectory(folder);
    }
    std::map<std::string, int> made;
    mutable std::map<std::string, int> listed;
};

} // namespace

// A first backup makes each new folder once, verified or not, and never
// lists a folder of the device to do so: making one twice cost a listing
// of its parent, so a folder of many subfolders cost their square.
TEST(BackupRun, AFirstBackupMakesEachFolderOnceWithoutListingTheDevice)
{
    for (const bool verify : {true, false}) {
        TestProfile profile;
        const std::vector<std::string> folders = {"a", "a/b", "a/c", "a/c/d", "e", "f", "g"};
        for (const std::string& folder : folders)
            boost::filesystem::create_directories(profile.home + "/" + folder);
        makeFile(profile.home + "/a/b/x.txt", "x");
        makeFile(profile.home + "/a/c/d/y.txt", "yy");
        makeFile(profile.home + "/e/z.txt", "zzz");
        const auto counting = hookMirror<FolderCountingDriver>(profile);
        Runner runner(profile.root);

        ASSERT_TRUE(runner.run(profile.daos(), verify)) << verify;
        const auto below = [](const std::map<std::string, int>& counts, const std::string& folder) {
            std::map<std::string, int> out;
            for (const auto& entry : counts)
                if (entry.first.compare(0, folder.size(), folder) == 0)
                    out.insert(entry);
            return out;
        };
        std::map<std::string, int> expected;
        for (const std::string& folder : folders)
            expected[profile.mirrorOf(folder)] = 1;
        EXPECT_EQ(expected, below(counting->made, profile.mirrorOf(""))) << verify;
        // The walk of the mirror lists its root; nothing of the copies.
        EXPECT_EQ((std::map<std::string, int>{}), below(counting->listed, profile.files + profile.home)) << verify;
        EXPECT_EQ(0, diffTrees(profile.home, profile.files + profile.home)) << verify;
        EXPECT_EQ(folders.size() + 3, runner.recorder->only("BACKINGUP").size()) << verify;
        EXPECT_EQ(folders.size() + 3, runner.recorder->only("BACKEDUP").size()) << verify;
    }
}
