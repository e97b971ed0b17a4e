// A file restored with its revisions (the "CUBEFORGE" line), and the
// deletion of backed-up items from the snapshot and the device.

#include "filedao/VirtualFile.h"
#include "restore/RestoreSupport.h"
#include "restore/basicfs/CopyFileAndRevisionsToUri.h"
#include "support/ScopedMetaTag.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {

using namespace qxtest;
// Makes real backups in a temporary folder, then restores or deletes items through the engines,
// and checks both the recorded event texts and the files on disk. BackedUpProfile holds the
// folders and DAOs, and RestoreRunner runs the engines and records their events. The restore tests
// back up under one branding, read the item and its revision times, and only then switch to the
// branding whose restore is tested. After a source or revision file is changed by hand, build()
// must make new DAOs before the next step.
typedef std::vector<std::string> Texts;

// The expected folder names follow from these times: kFirst must appear as 2010-03-04_12h05m09s
// and kSecond as 2010-03-05_08h00m00s.
const std::time_t kFirst = 1267704309;  // 2010-03-04T12:05:09Z
const std::time_t kSecond = 1267776000; // 2010-03-05T08:00:00Z
// One day after kSecond, 2010-03-06T08:00:00Z. It dates the current file, so no revision folder
// bears it.
const std::time_t kThird = kSecond + 86400;

// The process's time zone for one test, five and a half hours east of UTC.
class ScopedTimeZone {
  public:
    // The zone is in POSIX form, where the offset is what must be added to local time to reach
    // UTC, so a zone east of UTC has a minus sign. The change holds for the whole process until
    // the destructor runs.
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) {
            m_had = true;
            // Copied into a string at once, because the setenv below may change or free the text
            // that getenv pointed to.
            m_old = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Puts back the earlier value, or removes the variable if there was none. The final tzset
    // makes the C library read the zone again, otherwise later tests could keep the test's zone.
    ~ScopedTimeZone()
    {
        if (m_had)
            ::setenv("TZ", m_old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

  private:
    // Tells a variable that was not set from one that was set to an empty text, which m_old alone
    // could not do.
    bool m_had = false;
    std::string m_old;
};

TEST(RestoreRevisions, FolderNamesShowTheRevisionsUtcTime)
{
    using qx::restore::basicfs::CopyFileAndRevisionsToUri;
    // The digits are regrouped without any shift: 20100304 gives 2010-03-04 and 120509 gives
    // 12h05m09s.
    EXPECT_EQ(CopyFileAndRevisionsToUri::folderNameOf("20100304T120509"), "2010-03-04_12h05m09s");
    EXPECT_EQ(CopyFileAndRevisionsToUri::folderNameOf("19991231T235959"), "1999-12-31_23h59m59s");
    // The last text has the right shape but month 13, so the values are checked as well as the
    // form.
    for (const char* bad : {"", "not-a-date-time", "20101304T120509"})
        EXPECT_THROW(CopyFileAndRevisionsToUri::folderNameOf(bad), std::invalid_argument) << bad;
}

// The file item with its revisions and their times read. The file DAOs of
// this platform make ids only on the usual product lines, so a test reads
// the backup there and switches to "CUBEFORGE" for the restore itself.
Item loaded(const Item& item)
{
    // An item of another kind, or a null one, fails the cast and is returned unchanged.
    if (const auto file = std::dynamic_pointer_cast<qx::filedao::VirtualFile>(item)) {
        file->getLastModificationTime_UTC();
        // The times are asked for and dropped: the calls matter only for what the item has read
        // before the branding changes. begin() to end() goes over the file's revisions.
        for (auto it = file->begin(); it != file->end(); ++it)
            (*it)->getLastModificationTime_UTC();
    }
    return item;
}

TEST(RestoreRevisions, RevisionsComeNewestFirstInUtcFoldersThenTheFile)
{
    // A zone away from UTC makes a local time visible in the folder names: 12:05:09Z would show as
    // 17h35m09s.
    ScopedTimeZone zone("XYZ-5:30");
    qx::test::ScopedMetaTag line(L"BRANDING", L"MORVANE");
    BackedUpProfile f;
    RestoreRunner runner(f.t.path());
    // The three versions are 2, 3 and 4 bytes long, so the size after "#" in an event tells which
    // version was copied.
    f.source("a.txt", "v1", kFirst);
    ASSERT_TRUE(runner.run(f.daos()));
    // Each run on new DAOs, as a new session, so the computer is read anew.
    f.source("a.txt", "v2-", kSecond);
    f.build();
    ASSERT_TRUE(runner.run(f.daos()));
    f.source("a.txt", "v3--", kThird);
    f.build();
    ASSERT_TRUE(runner.run(f.daos()));
    // New DAOs once more, so the item is looked up by DAOs that took part in no backup run.
    f.build();
    const Item item = loaded(f.itemOf("a.txt"));

    // Must come after loaded(), which needs the earlier branding.
    qx::test::ScopedMetaTag cubeforge(L"BRANDING", L"CUBEFORGE");
    ASSERT_TRUE(runner.runToEnd(runner.restoreEngine(item, f.t / "r", f.snapshot)));
    // "CUBEFORGE": the path below the backup's root less its first component.
    const std::string below = f.home.substr(f.home.find('/', 1));
    // For a home of /tmp/q/home, the search from index 1 finds the second slash, so below is
    // /q/home and the file goes to /r/q/home/a.txt.
    const std::string file = "/r" + below + "/a.txt";
    const std::string revisions = file + "-revisions/";
    // The whole sequence is compared, so order counts: the newer revision, the older one, then the
    // file itself. A revision gives only COPIED, the file COPYING first. copy_info stays at 1, as
    // the file and its revisions count as one item.
    EXPECT_EQ(runner.log->texts(),
              (Texts{"copy_prepare", "copy_info 1", "copy_begin",
                     "COPIED " + revisions + "2010-03-05_08h00m00s/a.txt #3",
                     "COPIED " + revisions + "2010-03-04_12h05m09s/a.txt #2", "COPYING " + file,
                     "COPIED " + file + " #4", "copy_end COMPLETE"}));
    EXPECT_EQ(readFile(f.t.path() + revisions + "2010-03-05_08h00m00s/a.txt"), "v2-");
    EXPECT_EQ(mtimeOf(f.t.path() + revisions + "2010-03-05_08h00m00s/a.txt"), kSecond);
    EXPECT_EQ(readFile(f.t.path() + revisions + "2010-03-04_12h05m09s/a.txt"), "v1");
    EXPECT_EQ(mtimeOf(f.t.path() + revisions + "2010-03-04_12h05m09s/a.txt"), kFirst);
    EXPECT_EQ(readFile(f.t.path() + file), "v3--");
    EXPECT_EQ(mtimeOf(f.t.path() + file), kThird);
}

TEST(RestoreRevisions, TwoRevisionsOfOneSecondShareAFolderAndTheLaterCopyWins)
{
    qx::test::ScopedMetaTag line(L"BRANDING", L"MORVANE");
    BackedUpProfile f;
    RestoreRunner runner(f.t.path());
    f.source("a.txt", "now", kThird);
    ASSERT_TRUE(runner.run(f.daos()));
    // Two revisions kept under different stamps whose files carry the same
    // second.
    const std::string folder = f.revisions + f.home + "/a.txt.~qxBackupRevisions";
    boost::filesystem::create_directories(folder);
    writeFile(folder + "/a.txt.20100101T000000", "first");
    writeFile(folder + "/a.txt.20100102T000000", "second");
    // The stamps in the names are a day apart, but the folder is named after the file's
    // modification time, so both revisions go to 2010-03-04_12h05m09s.
    setMtime(folder + "/a.txt.20100101T000000", kFirst);
    setMtime(folder + "/a.txt.20100102T000000", kFirst);
    f.build();
    const auto item = std::dynamic_pointer_cast<qx::filedao::VirtualFile>(f.itemOf("a.txt"));
    ASSERT_TRUE(item);
    // Makes sure that both files written by hand are seen as revisions, without which the test
    // would show nothing about a shared folder.
    ASSERT_EQ(item->getNumberOfRevision(), 2u);
    // The expected text is read through the item instead of being written here, so the test does
    // not settle by itself which of two equal times counts as the last.
    const std::string later = readFile(item->getLastRevisions()->getFullPath().string());
    loaded(item);

    qx::test::ScopedMetaTag cubeforge(L"BRANDING", L"CUBEFORGE");
    ASSERT_TRUE(runner.runToEnd(runner.restoreEngine(item, f.t / "r", f.snapshot)));
    const std::string below = f.home.substr(f.home.find('/', 1));
    const std::string revision = "/r" + below + "/a.txt-revisions/2010-03-04_12h05m09s";
    // Two copies are reported, yet the folder ends with a single a.txt: the second copy replaced
    // the first.
    EXPECT_EQ(runner.log->only("COPIED " + revision).size(), 2u);
    EXPECT_EQ(names(f.t.path() + revision), "a.txt");
    EXPECT_EQ(readFile(f.t.path() + revision + "/a.txt"), later);
}

TEST(RestoreRevisions, AFileWithoutRevisionsIsRestoredAlone)
{
    qx::test::ScopedMetaTag line(L"BRANDING", L"MORVANE");
    BackedUpProfile f;
    RestoreRunner runner(f.t.path());
    f.source("a.txt", "only", kFirst);
    ASSERT_TRUE(runner.run(f.daos()));
    const Item item = loaded(f.itemOf("a.txt"));
    qx::test::ScopedMetaTag cubeforge(L"BRANDING", L"CUBEFORGE");
    // Under an empty destination the file goes back to the path it was backed up from, here inside
    // the test's own home folder.
    ASSERT_TRUE(runner.runToEnd(runner.restoreEngine(item, "", f.snapshot)));
    // An empty destination: the original place.
    EXPECT_EQ(runner.log->only("CO"), (Texts{"COPYING /home/a.txt", "COPIED /home/a.txt #4"}));
    EXPECT_EQ(readFile(f.home + "/a.txt"), "only");
}

TEST(Deletion, AFolderOfTwoFilesGoesChildrenFirstFromEveryDao)
{
    BackedUpProfile f;
    RestoreRunner runner(f.t.path());
    f.source("d/x.txt", "x1", kFirst);
    f.source("d/y.txt", "y", kFirst);
    ASSERT_TRUE(runner.run(f.daos()));
    // The second version makes the next run keep a revision of x.txt, while y.txt has none, so
    // both kinds of file are deleted.
    f.source("d/x.txt", "x2-", kSecond);
    f.build();
    ASSERT_TRUE(runner.run(f.daos()));
    const std::string revisionsOfX = f.revisions + f.home + "/d/x.txt.~qxBackupRevisions";
    // Without this check, the later one that the revisions are gone could pass because they had
    // never existed.
    ASSERT_TRUE(exists(revisionsOfX));

    // The order of this list is the order of the events for each item: the snapshot first, then
    // the device.
    const auto engine = std::make_shared<qx::restore::basicfs::BasicFsDeleteEngine>(
        std::make_shared<qx::restore::basicfs::FileSystemDeleteActionFactory>(), runner.events, runner.queue,
        f.itemOf("d"), std::list<std::shared_ptr<qx::dao::IDao>>{f.snapshot, f.dev});
    ASSERT_TRUE(runner.runToEnd(engine));
    const std::string mirror = "/P/FILES" + f.home + "/d";
    // Three items in two DAOs give six results. The device is empty, so its answer is
    // FILE_NOT_FOUND with an empty URI, which leaves the trailing space. The folder d comes after
    // its two files.
    EXPECT_EQ(runner.log->texts(),
              (Texts{"delete_info 1", "delete_info 2", "delete_info 3", "delete_begin", "DELETED " + mirror + "/x.txt",
                     "FILE_NOT_FOUND ", "DELETED " + mirror + "/y.txt", "FILE_NOT_FOUND ", "DELETED " + mirror,
                     "FILE_NOT_FOUND ", "delete_end"}));
    EXPECT_EQ(engine->getCount(), 3u);
    EXPECT_FALSE(exists(f.files + f.home + "/d"));
    EXPECT_FALSE(exists(revisionsOfX));
    EXPECT_EQ(readFile(f.home + "/d/x.txt"), "x2-"); // the computer's files stay
}

TEST(Deletion, AStopDuringTheWalkStillEndsTheDeletion)
{
    BackedUpProfile f;
    RestoreRunner runner(f.t.path());
    f.source("d/x.txt", "x", kFirst);
    f.source("d/y.txt", "y", kFirst);
    ASSERT_TRUE(runner.run(f.daos()));
    const auto engine = std::make_shared<qx::restore::basicfs::BasicFsDeleteEngine>(
        std::make_shared<qx::restore::basicfs::FileSystemDeleteActionFactory>(), runner.events, runner.queue,
        f.itemOf("d"), std::list<std::shared_ptr<qx::dao::IDao>>{f.snapshot, f.dev});
    // Set before the engine is queued, since the hook is called on the thread that pushes the
    // event. The stop is thus asked inside the walk, right after the first item is counted.
    runner.log->onEvent = [&](const std::string& text) {
        if (text == "delete_info 1")
            engine->stop();
    };
    ASSERT_TRUE(runner.runToEnd(engine));
    // No second delete_info and no DELETED follow the stop, but the end event still comes.
    // runToEnd depends on it: without an end it would wait out its limit and answer false.
    EXPECT_EQ(runner.log->texts(), (Texts{"delete_info 1", "exception 0", "delete_begin", "delete_end"}));
    EXPECT_TRUE(exists(f.files + f.home + "/d/x.txt"));
}

} // namespace
