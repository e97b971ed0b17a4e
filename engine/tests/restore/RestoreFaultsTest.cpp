// Restores that fail for real: a full disk, a stored file whose reading or
// pouring fails midway, a link or a folder where the file goes. The user's
// file must be exactly as it was and no temporary may stay.

#include "dao/CypheredStreamFactory.h"
#include "diskfiledao/DiskFileDriver.h"
#include "diskfiledao/SQLFileDriver.h"
#include "diskfiledao/sqlite/command.h"
#include "diskfiledao/sqlite/database.h"
#include "filedao/FileOperator.h"
#include "restore/RestoreSupport.h"
#include "restore/RestoreTarget.h"
#include "restore/TargetFileWriter.h"
#include "restore/basicfs/CopyFileToUri.h"
#include "support/ScopedMetaTag.h"
#include "tools/FileException.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>

namespace {

using namespace qxtest;
typedef std::vector<std::string> Texts;

const std::time_t kT0 = 1262304000;

std::string bigContent()
{
    std::string bytes(1 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 31 % 253);
    return bytes;
}

TEST(RestoreFaults, AFullDiskLeavesTheUserFileAsItWas)
{
    qx::test::ScopedMetaTag line(L"BRANDING", L"MORVANE");
    BackedUpProfile f;
    f.source("a.txt", bigContent(), kT0);
    {
        RestoreRunner runner;
        ASSERT_TRUE(runner.run(f.daos()));
    }
    const std::string r = f.t / "r";
    boost::filesystem::create_directories(r);
    QX_RUN_IN_CHILD(result, kPrivateMounts, [&] {
        mountTmpfs(r, "size=64k");
        writeFile(r + "/a.txt", "OLD");
        f.build();
        const auto events = std::make_shared<qx::events::EventQueue>();
        const auto log = std::make_shared<EventTexts>(f.t.path());
        events->addObserver(log);
        const Item item = f.itemOf("a.txt");
        const auto action = qx::restore::basicfs::FileSystemCopyActionFactory().createAction(
            std::make_shared<qx::actions::ActionQueue>(), events, item, f.snapshot, r,
            boost::filesystem::path(item->getUri()).parent_path());
        const std::string out = outcome([&] { action->execute(); });
        std::string texts;
        for (const std::string& t : log->texts())
            texts += t + ";";
        return out.substr(0, out.find('|')) + ";" + texts + readFile(r + "/a.txt") + ";" + names(r);
    });
    EXPECT_EQ(result.text, "28;COPYING /r/a.txt;NOT_COPIED /r/a.txt #3;OLD;a.txt");
}

struct MidwayCase {
    const char* what;
    bool writingStream; // the driver pours the file, else it is read
    int code;           // of the failure at the second block; 0: not the engine's own error
    const char* word;
    int reported;       // the code of the restore's "exception"
};

TEST(RestoreFaults, AStoredFileFailingMidwayLeavesTheUserFileAsItWas)
{
    qx::test::ScopedMetaTag line(L"BRANDING", L"MORVANE");
    const MidwayCase cases[] = {
        {"reading stream, input/output error", false, 5, "FILE_NOT_FOUND", 5},
        {"reading stream, disk full", false, 28, "NOT_COPIED", 28},
        // An item that began still ends, and the host gets a code it knows.
        {"reading stream, another error", false, 0, "NOT_COPIED", 5},
        {"writing stream, input/output error", true, 5, "NOT_COPIED", 5},
        {"writing stream, disk full", true, 28, "NOT_COPIED_FULL", 28},
        {"writing stream, access denied", true, 13, "NOT_COPIED_WRITE_ERROR", 13},
        {"writing stream, another error", true, 0, "NOT_COPIED", 5},
    };
    for (const MidwayCase& c : cases) {
        BackedUpProfile f;
        f.source("a.txt", bigContent(), kT0);
        RestoreRunner runner(f.t.path());
        ASSERT_TRUE(runner.run(f.daos()));
        auto hooked = std::make_shared<HookedDriver>(std::make_shared<qx::diskfiledao::DiskFileDriver>());
        hooked->beforeRead = [&c](int n) {
            if (n == 2 && c.code == 0)
                throw std::logic_error("qx::somewhere::Reader::read -> an internal check");
            if (n == 2)
                throw qx::tools::FileException("stored file unreadable", L"", L"", c.code);
        };
        std::shared_ptr<qx::drivers::IFileDriver> driver;
        if (c.writingStream)
            driver = std::make_shared<CapabilitiesDriver>(hooked, true, false, true, false);
        else
            driver = std::make_shared<HookedDriver>(
                std::make_shared<CapabilitiesDriver>(std::make_shared<qx::diskfiledao::DiskFileDriver>(), false,
                                                     true, false, false));
        if (!c.writingStream)
            std::static_pointer_cast<HookedDriver>(driver)->beforeRead = hooked->beforeRead;
        f.mirror->setFileOperator(std::make_shared<qx::filedao::FileOperator>(driver));
        boost::filesystem::create_directories(f.t / "r");
        writeFile(f.t / "r/a.txt", "the user's own text");
        ASSERT_TRUE(runner.runToEnd(runner.restoreEngine(f.itemOf("a.txt"), f.t / "r", f.snapshot)));
        EXPECT_EQ(runner.log->texts(),
                  (Texts{"copy_prepare", "copy_info 1", "copy_begin", "COPYING /r/a.txt",
                         std::string(c.word) + " /r/a.txt #19", "exception " + std::to_string(c.reported),
                         "copy_end COMPLETE"}))
            << c.what;
        EXPECT_EQ(readFile(f.t / "r/a.txt"), "the user's own text") << c.what;
        EXPECT_EQ(names(f.t / "r"), "a.txt") << c.what;
    }
}

TEST(RestoreFaults, ALinkAtTheTargetIsReplacedNotWrittenThrough)
{
    qx::test::ScopedMetaTag line(L"BRANDING", L"MORVANE");
    BackedUpProfile f;
    f.source("a.txt", "restored", kT0);
    RestoreRunner runner(f.t.path());
    ASSERT_TRUE(runner.run(f.daos()));
    boost::filesystem::create_directories(f.t / "r");
    writeFile(f.t / "elsewhere", "not to be touched");
    ASSERT_EQ(::symlink((f.t / "elsewhere").c_str(), (f.t / "r/a.txt").c_str()), 0);
    ASSERT_TRUE(runner.runToEnd(runner.restoreEngine(f.itemOf("a.txt"), f.t / "r", f.snapshot)));
    EXPECT_EQ(runner.log->only("COPIED"), Texts{"COPIED /r/a.txt #8"});
    EXPECT_TRUE(boost::filesystem::is_regular_file(boost::filesystem::symlink_status(f.t / "r/a.txt")));
    EXPECT_EQ(readFile(f.t / "r/a.txt"), "restored");
    EXPECT_EQ(readFile(f.t / "elsewhere"), "not to be touched");
}

TEST(RestoreFaults, AFolderAtTheTargetIsLeftAndTheFileFails)
{
    qx::test::ScopedMetaTag line(L"BRANDING", L"MORVANE");
    BackedUpProfile f;
    f.source("a.txt", "restored", kT0);
    RestoreRunner runner(f.t.path());
    ASSERT_TRUE(runner.run(f.daos()));
    boost::filesystem::create_directories(f.t / "r/a.txt");
    writeFile(f.t / "r/a.txt/inside", "kept");
    ASSERT_TRUE(runner.runToEnd(runner.restoreEngine(f.itemOf("a.txt"), f.t / "r", f.snapshot)));
    EXPECT_EQ(runner.log->only("FILE_NOT_FOUND"), Texts{"FILE_NOT_FOUND /r/a.txt"});
    EXPECT_EQ(runner.log->only("exception").size(), 1u);
    EXPECT_EQ(runner.log->texts().back(), "copy_end COMPLETE");
    EXPECT_EQ(readFile(f.t / "r/a.txt/inside"), "kept");
    EXPECT_EQ(names(f.t / "r"), "a.txt");
}

TEST(RestoreFaults, AnItemWhosePathLeavesTheDestinationIsRefusedAndTheRestoreGoesOn)
{
    qx::test::ScopedMetaTag line(L"BRANDING", L"MORVANE");
    BackedUpProfile f;
    f.source("d/a.txt", "a", kT0);
    f.source("d/b.txt", "b", kT0);
    RestoreRunner runner(f.t.path());
    ASSERT_TRUE(runner.run(f.daos()));
    // An item of the store whose path climbs out of it, as a damaged or
    // forged store could hand out.
    const Item escaping = f.mirror->makeBoFromFile(
        boost::filesystem::path(f.files + f.home + "/d/../../../../../escape.txt"), f.itemOf("d"));
    ASSERT_TRUE(escaping);
    qx::restore::basicfs::CopyFileToUri refused(runner.events, escaping, f.snapshot, f.t / "r",
                                                boost::filesystem::path(f.files + f.home));
    runner.log->clear();
    EXPECT_THROW(refused.execute(), qx::restore::RestoreTarget::TargetRefused);
    EXPECT_EQ(runner.log->texts(), Texts{"NOT_COPIED "});
    EXPECT_FALSE(exists(f.t / "r"));
    EXPECT_FALSE(exists(f.t / "escape.txt"));
    ASSERT_TRUE(runner.runToEnd(runner.restoreEngine(f.itemOf("d"), f.t / "r", f.snapshot)));
    EXPECT_EQ(names(f.t / "r/d"), "a.txt,b.txt");
}

// A catalogue whose folder rows form a loop (a folder's row again below
// its own child, which SQLite's integrity check cannot see): the restore
// ends with the catalogue's error and writes nothing, instead of walking
// d/e/d/e/... until the stack is gone, and the next backup ends with it too.
TEST(RestoreFaults, FolderRowsThatFormALoopEndTheWalkWithAnError)
{
    qx::test::ScopedMetaTag line(L"BRANDING", L"MORVANE");
    BackedUpProfile f(true);
    f.source("a.txt", "a", kT0);
    f.source("d/x.txt", "x", kT0);
    f.source("d/e/y.txt", "y", kT0);
    RestoreRunner runner(f.t.path());
    ASSERT_TRUE(runner.run(f.daos()));
    const std::string database = f.p + "/database.db";
    long long d = 0, e = 0;
    {
        qx::diskfiledao::SQLFileDriver catalogue(database, f.p, aesCypher("0123456789abcdef"));
        d = catalogue.getFolderId(f.files + f.home + "/d");
        e = catalogue.getFolderId(f.files + f.home + "/d/e");
    }
    ASSERT_GT(d, 0);
    ASSERT_GT(e, 0);
    {
        qx::diskfiledao::sqlite::database db(database.c_str());
        qx::diskfiledao::sqlite::command loop(db, ("INSERT INTO folder (name, uri, parentId) SELECT name, uri, " +
                                                   std::to_string(e) + " FROM folder WHERE id=" + std::to_string(d) +
                                                   ";")
                                                      .c_str());
        ASSERT_EQ(loop.execute(), 0);
    }
    f.build();
    const std::string destination = f.t / "restored";
    ASSERT_TRUE(runner.runToEnd(runner.restoreEngine(f.itemOf(""), destination, f.snapshot)));
    EXPECT_EQ(runner.log->only("exception"), Texts{"exception 5"});
    EXPECT_EQ(runner.log->texts().back(), "copy_end INTERRUPTED");
    EXPECT_TRUE(runner.log->only("COPIED").empty());
    EXPECT_FALSE(boost::filesystem::exists(destination)) << "nothing is written";

    f.build();
    ASSERT_TRUE(runner.run(f.daos()));
    EXPECT_EQ(runner.recorder->only("exception"), Texts{"exception 5"});
    EXPECT_EQ(runner.recorder->texts().back(), "sync_end INTERRUPTED");
    EXPECT_TRUE(runner.recorder->only("BACKINGUP").empty());
}

} // namespace

namespace {

// The numbered stored file of the only file of an enciphered backup.
std::string storedFileOf(const BackedUpProfile& f)
{
    return f.files + "/00000000/" + listing(f.files + "/00000000");
}

} // namespace

// Damage to an enciphered backup's stored content (a flipped byte, a cut
// content, an appended chunk) fails the item "NOT_COPIED", then its
// exception tells a digest (94) from a decipherment (92) failure; the
// user's file stays.
TEST(RestoreFaults, DamagedEncipheredContentFailsTheItemAndLeavesTheUserFile)
{
    qx::test::ScopedMetaTag line(L"BRANDING", L"MORVANE");
    struct Case {
        const char* what;
        std::function<std::string(std::string)> damage;
        const char* exception;
    };
    const Case cases[] = {
        {"a flipped byte", [](std::string s) { s[s.size() - 20] ^= 0x01; return s; }, "exception 94"},
        {"a cut content", [](std::string s) { return s.substr(0, s.size() - 16); }, "exception 92"},
        {"an appended chunk", [](std::string s) { return s + s.substr(s.size() - 16); }, "exception 92"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BackedUpProfile f(true);
        f.source("a.txt", bigContent(), kT0);
        RestoreRunner runner(f.t.path());
        ASSERT_TRUE(runner.run(f.daos()));
        const std::string stored = storedFileOf(f);
        ASSERT_TRUE(exists(stored)) << stored;
        writeFile(stored, c.damage(readFile(stored)));
        f.build();
        boost::filesystem::create_directories(f.t / "r");
        writeFile(f.t / "r/a.txt", "the user's own text");
        ASSERT_TRUE(runner.runToEnd(runner.restoreEngine(f.itemOf("a.txt"), f.t / "r", f.snapshot)));
        EXPECT_TRUE(runner.log->only("COPIED").empty());
        EXPECT_EQ(runner.log->only("NOT_COPIED").size(), 1u);
        EXPECT_TRUE(runner.log->only("FILE_NOT_FOUND").empty());
        EXPECT_EQ(runner.log->only("exception"), Texts{c.exception});
        EXPECT_EQ(readFile(f.t / "r/a.txt"), "the user's own text");
        EXPECT_EQ(names(f.t / "r"), "a.txt");
    }
}

// A large enciphered content with a byte changed in a middle chunk, its
// digest made on the second thread or on the restoring one: the item fails
// (94), nothing is written, and no temporary stays.
TEST(RestoreFaults, ALargeContentDamagedInTheMiddleFailsWhetherDigestedAsideOrNot)
{
    qx::test::ScopedMetaTag line(L"BRANDING", L"MORVANE");
    using Pipelining = qx::dao::CypheredStreamFactory::Pipelining;
    for (const Pipelining pipelining : {Pipelining::kAlways, Pipelining::kNever}) {
        SCOPED_TRACE(pipelining == Pipelining::kAlways ? "aside" : "on the restoring thread");
        struct Choice {
            explicit Choice(Pipelining p) { qx::dao::CypheredStreamFactory::setPipelining(p); }
            ~Choice() { qx::dao::CypheredStreamFactory::setPipelining(Pipelining::kWhenAProcessorIsFree); }
        } choice(pipelining);
        BackedUpProfile f(true);
        std::string content = bigContent();
        content += content + content;
        f.source("a.txt", content, kT0);
        RestoreRunner runner(f.t.path());
        ASSERT_TRUE(runner.run(f.daos()));
        const std::string stored = storedFileOf(f);
        std::string bytes = readFile(stored);
        bytes[bytes.size() / 2] ^= 0x01;
        writeFile(stored, bytes);
        f.build();
        ASSERT_TRUE(runner.runToEnd(runner.restoreEngine(f.itemOf("a.txt"), f.t / "r", f.snapshot)));
        EXPECT_TRUE(runner.log->only("COPIED").empty());
        EXPECT_EQ(runner.log->only("NOT_COPIED").size(), 1u);
        EXPECT_EQ(runner.log->only("exception"), Texts{"exception 94"});
        EXPECT_EQ(names(f.t / "r"), "");
    }
}

// A link below the destination where a restored folder goes: nothing is
// written through it, and the items below it fail.
TEST(RestoreFaults, ALinkInPlaceOfARestoredFolderIsNotWrittenThrough)
{
    qx::test::ScopedMetaTag line(L"BRANDING", L"MORVANE");
    BackedUpProfile f;
    f.source("d/x.txt", "restored", kT0);
    f.source("d/e/y.txt", "deeper", kT0);
    RestoreRunner runner(f.t.path());
    ASSERT_TRUE(runner.run(f.daos()));
    boost::filesystem::create_directories(f.t / "r/home");
    boost::filesystem::create_directories(f.t / "elsewhere");
    ASSERT_EQ(::symlink((f.t / "elsewhere").c_str(), (f.t / "r/home/d").c_str()), 0);
    ASSERT_TRUE(runner.runToEnd(runner.restoreEngine(f.itemOf(""), f.t / "r", f.snapshot)));
    EXPECT_EQ(listing(f.t / "elsewhere"), "");
    EXPECT_TRUE(boost::filesystem::is_symlink(boost::filesystem::symlink_status(f.t / "r/home/d")));
    EXPECT_TRUE(runner.log->only("COPIED /r/home/d").empty());
    EXPECT_EQ(runner.log->texts().back(), "copy_end COMPLETE");
}

// The restore keeps the folder it writes into open while its files follow
// each other. What happens to that folder between two of its files decides
// where the second goes: removed, it is reached (and made) again; moved away
// and replaced by a link, the link is never followed (the file goes into the
// folder held, which still lies below the destination).
TEST(RestoreFaults, AFolderChangedBetweenTwoOfItsFilesNeverLeadsAWriteThroughALink)
{
    const struct {
        const char* what;
        bool replacedByALink;
        const char* second; // where the second file lies, below the destination
    } cases[] = {
        {"removed", false, "d/b"},
        {"moved away, a link in its place", true, "moved/b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        const std::string root = t / "r";
        boost::filesystem::create_directories(t / "elsewhere");
        qx::restore::TargetFolders folders;
        const auto restore = [&](const std::string& name, const std::string& bytes) {
            qx::restore::TargetFileWriter writer(root, root + "/d/" + name, 0644, &folders);
            writer.write(bytes.data(), bytes.size());
            writer.commit();
        };
        restore("a", "first");
        if (c.replacedByALink) {
            ASSERT_EQ(0, ::rename((root + "/d").c_str(), (root + "/moved").c_str()));
            ASSERT_EQ(0, ::symlink((t / "elsewhere").c_str(), (root + "/d").c_str()));
        } else {
            boost::filesystem::remove_all(root + "/d");
        }
        restore("b", "second");
        EXPECT_EQ("second", readFile(root + "/" + c.second));
        EXPECT_EQ("", listing(t / "elsewhere"));
        EXPECT_EQ(c.replacedByALink, boost::filesystem::is_symlink(boost::filesystem::symlink_status(root + "/d")));
        // Another restore reaches the folder afresh, and refuses the link.
        qx::restore::TargetFolders fresh;
        const std::string made = outcome([&] {
            qx::restore::TargetFileWriter writer(root, root + "/d/c", 0644, &fresh);
            writer.commit();
        });
        EXPECT_EQ(c.replacedByALink, made != "ok") << made;
        EXPECT_EQ("", listing(t / "elsewhere"));
    }
}
