/*
 * Checks how the items of a file DAO compare by age, load their attributes and name themselves, on
 * a stub whose answers the tests set. An item asks its DAO for attributes by id when they are
 * first needed, and the stub counts these loads, which tells a remembered answer from a fresh one.
 * Ages are compared on time texts, so the conversion of those texts is held against boost's. The
 * remaining tests cover normalised paths, ids and URIs, and when two sets of driver attributes are
 * equal.
 */
#include "dao/MountPoint.h"
#include "dao/Root.h"
#include "drivers/FileAttributes.h"
#include "filedao/BadFolder.h"
#include "filedao/File.h"
#include "filedao/FileDaoTools.h"
#include "filedao/FileRevision.h"
#include "filedao/Folder.h"
#include "filedao/VirtualFile.h"
#include "support/StubFileDao.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using qx::filedao::BadFolder;
using qx::filedao::File;
using qx::filedao::Folder;
using qx::filedao::IFileDao;
using qx::test::StubFileDao;

namespace {

// Describes two files and what the first must answer about the second. The two answers are
// independent: a pair may be of the same age and one of them still the older.
struct AgeCase {
    const char* name;
    std::string mineUtc;
    std::string mineMd5;
    std::string otherUtc;
    std::string otherMd5;
    bool sameAge;
    bool older;
    // The default equals the size given to the other file, so only the rows that name a size
    // compare files of different sizes.
    unsigned long long mineSize = 1;
};

// Files are of the same age when their sizes agree and their times are at most two seconds apart,
// or further apart with equal digests that are not empty. Being older goes by the times alone:
// 20:45:10 against 20:45:12 is both the same age and older. If either time cannot be read, both
// answers are false, even with equal digests.
TEST(FileAgeTest, TwoSecondsApartIsTheSameAgeBeyondThatOnlyEqualDigestsAre)
{
    const std::string md5a = "900150983cd24fb0d6963f7d28e17f72";
    const std::string md5b = "d41d8cd98f00b204e9800998ecf8427e";
    const AgeCase cases[] = {
        {"same time", "20080101T204512", "", "20080101T204512", "", true, false},
        {"2 s earlier, other digests", "20080101T204510", md5a, "20080101T204512", md5b, true, true},
        {"2 s later, no digests", "20080101T204514", "", "20080101T204512", "", true, false},
        {"2 s across midnight", "20080101T235959", "", "20080102T000001", "", true, true},
        {"2 s across a leap day", "20080229T235959", "", "20080301T000001", "", true, true},
        {"3 s across a new year", "20081231T235959", "", "20090101T000002", "", false, true},
        {"a day that does not exist", "20070229T000000", "", "20070301T000000", "", false, false},
        {"1.5 s apart in fractions", "20080101T204512,500000", "", "20080101T204514", "", true, true},
        {"3 s earlier, equal digests", "20080101T204509", md5a, "20080101T204512", md5a, true, true},
        {"3 s later, equal digests", "20080101T204515", md5a, "20080101T204512", md5a, true, false},
        {"3 s apart, other digests", "20080101T204509", md5a, "20080101T204512", md5b, false, true},
        {"3 s apart, both empty", "20080101T204509", "", "20080101T204512", "", false, true},
        {"3 s apart, only mine empty", "20080101T204509", "", "20080101T204512", md5a, false, true},
        {"3 s apart, only other empty", "20080101T204515", md5a, "20080101T204512", "", false, false},
        {"a year apart, equal digests", "20070101T204512", md5a, "20080101T204512", md5a, true, true},
        {"mine is not a date", "not-a-date-time", md5a, "20080101T204512", md5a, false, false},
        {"other is garbage", "20080101T204512", md5a, "garbage", md5a, false, false},
        {"both empty times", "", "", "", "", false, false},
        // An edit within the tolerance that changed the size is a change.
        {"same time, other size", "20080101T204512", "", "20080101T204512", "", false, false, 2},
        {"1 s later, other size", "20080101T204513", "", "20080101T204512", "", false, false, 2},
        {"3 s apart, equal digests, other size", "20080101T204509", md5a, "20080101T204512", md5a, false, true, 2},
    };
    for (const AgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new stub for each row, so no attributes remain from the row before.
        StubFileDao dao;
        // The values are the size, the UTC time, the local time and the digest. The local time
        // stays empty, so the comparison has to rest on the UTC one.
        dao.setAttributes("/MINE/", {c.mineSize, c.mineUtc, "", c.mineMd5});
        dao.setAttributes("/OTHER/", {1, c.otherUtc, "", c.otherMd5});
        const auto mine = std::make_shared<File>(L"mine", dao, "/MINE/", "/mine");
        const auto other = std::make_shared<File>(L"other", dao, "/OTHER/", "/other");
        EXPECT_EQ(mine->isSameAge(other), c.sameAge);
        EXPECT_EQ(mine->isOlder(other), c.older);
    }
}

// Walks write and compare the times of every file without boost's streams:
// the texts and the seconds must be boost's own.
TEST(FileAgeTest, TimeTextsAreBoostsOwn)
{
    using boost::posix_time::from_time_t;
    // The list takes in the epoch and the day before it, both ends of the leap day 2000-02-29, the
    // first second beyond a signed 32-bit count (2147483648), the start of 2100, which is no leap
    // year, and the last second of 9999.
    for (const long long t : {0LL, 1LL, -86400LL, 951782399LL, 951868800LL, 1262606709LL, 2147483648LL, 4102444800LL,
                              253402300799LL}) {
        SCOPED_TRACE(t);
        const boost::posix_time::ptime time = from_time_t(static_cast<std::time_t>(t));
        const std::string text = qx::filedao::daotools::isoText(time);
        EXPECT_EQ(boost::posix_time::to_iso_string(time), text);
        // Starts at -1, a value missing from the list, so a conversion that reported success
        // without writing a result would be noticed.
        long long seconds = -1;
        ASSERT_TRUE(qx::filedao::daotools::secondsOfIsoText(text, seconds));
        EXPECT_EQ(t, seconds);
    }
    // A fraction of 250 microseconds appears in boost's text as ",000250". Such times and the
    // special values must also come out exactly as boost writes them.
    const boost::posix_time::ptime fraction = from_time_t(1262606709) + boost::posix_time::microseconds(250);
    for (const boost::posix_time::ptime& special :
         {fraction, boost::posix_time::ptime(boost::posix_time::not_a_date_time),
          boost::posix_time::ptime(boost::posix_time::pos_infin)})
        EXPECT_EQ(boost::posix_time::to_iso_string(special), qx::filedao::daotools::isoText(special));
    long long seconds = 0;
    // The refused texts are a fraction, a special value, a wrong or misplaced separator, month 13,
    // April 31, hour 24, and a day before 1400, where boost's calendar begins. Refusal here does
    // not make a time incomparable: the age table has a row with a fraction that still compares.
    for (const char* other : {"20100104T120509,000250", "not-a-date-time", "20100104 120509", "2010010T1205090",
                              "20101304T120509", "20100431T120509", "20100104T240000", "13991231T235959"})
        EXPECT_FALSE(qx::filedao::daotools::secondsOfIsoText(other, seconds)) << other;
}

// Ids are made from normalised paths: texts already normal come back as
// they are, every other one loses its empty, "." and "name/.." elements.
TEST(FileIdTest, NormalisedPathsKeepOnlyTheirNamedElements)
{
    // Only elements that are exactly "." or ".." count, so "/.a/..b/b.." stays as it is. In
    // "a/../../b" the first ".." cancels a and the second has nothing left to cancel, which gives
    // "../b"; in an absolute path it ends at the root instead.
    const struct {
        const char* text;
        const char* normal;
    } cases[] = {
        {"", ""},
        {"/", "/"},
        {"/a/b.txt", "/a/b.txt"},
        {"a/b", "a/b"},
        {"/.a/..b/b..", "/.a/..b/b.."},
        {"/a/", "/a"},
        {"//", "/"},
        {"/a//b", "/a/b"},
        {"/a/./b", "/a/b"},
        {"/a/.", "/a"},
        {"./a", "a"},
        {"/a/../b", "/b"},
        {"/..", "/"},
        {"../a", "../a"},
        {"a/../../b", "../b"},
        {"/a/b/..", "/a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.normal, qx::filedao::daotools::normalise(c.text)) << c.text;
}

TEST(FileAgeTest, FilesFoldersAndOtherItemsDoNotCompareAcrossKinds)
{
    StubFileDao dao;
    // The one id /A/ is known both as a folder and with file attributes, so items of different
    // kinds can share it below.
    dao.addFolderEntry("", "/A/", true);
    dao.setAttributes("/A/", {1, "20080101T204512", "", ""});
    const auto file = std::make_shared<File>(L"a", dao, "/A/", "/a");
    const auto revision = std::make_shared<qx::filedao::FileRevision>(
        L"a", dao, "/A/", "/revs/a", std::shared_ptr<qx::filedao::VirtualFile>());
    const auto folder = std::make_shared<Folder>(L"a", dao, "/A/", "/a");
    const auto sameIdFolder = std::make_shared<Folder>(L"a", dao, "/A/", "/elsewhere/a");
    const auto bad = std::make_shared<BadFolder>(L"a", dao, "/A/", "/a");
    const auto otherFolder = std::make_shared<Folder>(L"b", dao, "/B/", "/b");
    const auto root = std::make_shared<qx::dao::Root<IFileDao>>(L"", dao, "");

    // Both items have the same id and path, so it is their kind alone that makes the answer false.
    EXPECT_FALSE(file->isSameAge(folder));
    EXPECT_FALSE(file->isOlder(folder));
    EXPECT_FALSE(folder->isSameAge(file));
    EXPECT_FALSE(folder->isOlder(file));
    EXPECT_TRUE(file->isSameAge(revision)) << "a revision is a file";
    // Folders are matched by id: this one has another path and still counts as the same age, while
    // the folder with the id /B/ does not.
    EXPECT_TRUE(folder->isSameAge(sameIdFolder));
    EXPECT_TRUE(folder->isSameAge(bad));
    EXPECT_TRUE(bad->isSameAge(folder));
    EXPECT_FALSE(folder->isSameAge(otherFolder));
    EXPECT_FALSE(folder->isOlder(otherFolder));
    // A root is neither file nor folder, so it is not of the same age even as itself.
    EXPECT_FALSE(root->isSameAge(root));
    EXPECT_FALSE(root->isOlder(file));
}

TEST(LazyItemTest, AttributesLoadOnceUntilForcedDirty)
{
    StubFileDao dao;
    dao.setAttributes("/F/", {42, "20080101T204512", "20080101T214512", "abc"});
    dao.addFolderEntry("/D/", "/D/X/", false);

    const auto file = std::make_shared<File>(L"f", dao, "/F/", "/f");
    const auto folder = std::make_shared<Folder>(L"d", dao, "/D/", "/d");

    // Getters that never load.
    EXPECT_EQ(file->getFullPath(), "/f");
    EXPECT_EQ(file->getUri(), "/f");
    EXPECT_EQ(file->getName(), L"f");
    EXPECT_EQ(folder->getFullPath(), "/d");
    // Path, URI and name are given on construction, so reading them costs no load and leaves the
    // item dirty.
    EXPECT_EQ(dao.loads, 0);
    EXPECT_TRUE(file->isDirty());

    EXPECT_EQ(file->getSize(), 42u);
    EXPECT_EQ(dao.loads, 1);
    EXPECT_FALSE(file->isDirty());
    EXPECT_EQ(file->getSize(), 42u);
    EXPECT_EQ(file->getLastModificationTime_UTC(), "20080101T204512");
    EXPECT_EQ(file->getLastModificationTime(), "20080101T214512");
    EXPECT_EQ(file->getLastAccessTime_UTC(), "");
    EXPECT_EQ(file->getCreationTime_UTC(), "");
    EXPECT_EQ(file->getMd5(), "abc");
    // One load filled all the attributes, including those that came back empty; an empty value is
    // not a reason to ask again.
    EXPECT_EQ(dao.loads, 1);

    file->setSize(7);
    EXPECT_FALSE(file->isDirty()) << "setters leave the flag alone";
    EXPECT_EQ(file->getSize(), 7u);
    file->forceDirty();
    // The forced reload overwrites the 7 that was set by hand, so a change made through a setter
    // lasts only until the next load.
    EXPECT_EQ(file->getSize(), 42u);
    EXPECT_EQ(dao.loads, 2);

    EXPECT_TRUE(folder->hasContainers());
    EXPECT_TRUE(folder->hasContainers());
    // The counter belongs to the DAO and covers the folder as well: two questions to it cost one
    // load, from 2 to 3.
    EXPECT_EQ(dao.loads, 3);
}

TEST(LazyItemTest, AFailedLoadPropagatesAndLeavesTheItemDirty)
{
    StubFileDao dao;
    const auto file = std::make_shared<File>(L"f", dao, "/MISSING/", "/f");
    EXPECT_THROW(file->getSize(), std::runtime_error);
    // Staying dirty is what lets the next getter try again. An item marked as loaded here would
    // keep its unset size.
    EXPECT_TRUE(file->isDirty());
    dao.setAttributes("/MISSING/", {5, "", "", ""});
    EXPECT_EQ(file->getSize(), 5u);
    // The failed attempt is counted too, so one failure and one success make 2.
    EXPECT_EQ(dao.loads, 2);
}

TEST(ItemIdentityTest, FullIdsAndUris)
{
    StubFileDao dpfs(L"DPFS");
    const auto target = std::make_shared<Folder>(L"x", dpfs, "/X/", "/Volumes/key/./x/../x/");
    // The full id is the DAO's id, a colon and the item's id, so equal ids in two DAOs remain
    // apart.
    EXPECT_EQ(target->getFullId(), "DPFS:/X/");
    EXPECT_EQ(target->getDaoId().getId(), L"DPFS");
    EXPECT_EQ(&target->getDao(), &dpfs);

    const struct {
        const char* path;
        const char* uri;
    } folders[] = {
        {"/Volumes/key/./x/../x/", "/Volumes/key/x"},
        {"/a/b/..", "/a"},
        {"/a//b/./", "/a/b"},
        {"/", "/"},
        {"/../a", "/a"},
        {"a/../../b", "../b"},
        {"/\xc3\xa9t\xc3\xa9/x", "/\xc3\xa9t\xc3\xa9/x"},
    };
    // The URI of a folder is its normalised path. The file further down keeps "/a/./y" as given,
    // so URIs of the two kinds must not be assumed to have one form.
    for (const auto& c : folders)
        EXPECT_EQ(Folder(L"", dpfs, "/", c.path).getUri(), c.uri) << c.path;

    const auto virtualFile =
        std::make_shared<qx::filedao::VirtualFile>(L"a.txt", dpfs, "/A.TXT/", "/m/a.txt");
    const qx::filedao::FileRevision revision(L"a.txt", dpfs, "/A.TXT/20100304T120509",
                                             "/revs/a.txt.~qxBackupRevisions/20100304T120509", virtualFile);
    // A revision answers with the URI of the file it belongs to, while its full path is the place
    // where its own content lies.
    EXPECT_EQ(revision.getUri(), "/m/a.txt");
    EXPECT_EQ(revision.getFullPath(), "/revs/a.txt.~qxBackupRevisions/20100304T120509");
    EXPECT_EQ(File(L"", dpfs, "/Y/", "/a/./y").getUri(), "/a/./y") << "a file's URI is its path unchanged";

    const qx::dao::Root<IFileDao> root(L"", dpfs, "");
    EXPECT_EQ(root.getUri(), "");
    EXPECT_EQ(root.getFullId(), "DPFS:");

    // The mount point takes URI and target id from the folder it leads to, but its full path is
    // its own. The URI is normalised, as it is that of a folder.
    const qx::dao::MountPoint<IFileDao> mount(L"key", dpfs, "/KEY/", "/Volumes/key", target);
    EXPECT_EQ(mount.getUri(), "/Volumes/key/x");
    EXPECT_EQ(mount.getTargetId(), "/X/");
    EXPECT_EQ(mount.getFullPath(), "/Volumes/key");
}

TEST(ItemIdentityTest, GetItemAsCastsOrAnswersEmpty)
{
    StubFileDao dao;
    dao.addRoot();
    dao.addFolderEntry("", "/D/", true);
    dao.addFolderEntry("", "/F/", false);
    // Loads the entries below the root first, so that the lookups by id that follow can find them.
    dao.getChildren("");
    EXPECT_TRUE(dao.getItemAs<Folder>("/D/"));
    // An item of another type gives an empty pointer, just as an unknown id does, so a caller
    // cannot tell the two apart from this answer.
    EXPECT_FALSE(dao.getItemAs<File>("/D/"));
    EXPECT_TRUE(dao.getItemAs<File>("/F/"));
    EXPECT_TRUE((dao.getItemAs<qx::dao::AbstractLazyBusinessObject<IFileDao>>("/F/")));
    EXPECT_FALSE(dao.getItemAs<File>("/UNKNOWN/"));
    EXPECT_FALSE(dao.getItem("/UNKNOWN/"));
}

TEST(FileAttributesTest, EqualWhenSizeAndWriteTimeAre)
{
    qx::drivers::FileAttributes fresh;
    EXPECT_EQ(fresh.lastWriteTime, 0);
    EXPECT_EQ(fresh.lastAccessTime, 0);
    EXPECT_EQ(fresh.creationTime, 0);
    EXPECT_EQ(fresh.size, 0u);
    EXPECT_TRUE(fresh.name.empty() && fresh.externUri.empty() && fresh.catalogID.empty() &&
                fresh.md5.empty());

    qx::drivers::FileAttributes a;
    a.size = 10;
    a.lastWriteTime = 1000;
    a.md5 = "900150983cd24fb0d6963f7d28e17f72";
    const struct {
        const char* name;
        // A plain function pointer is enough, as none of the lambdas below captures anything.
        void (*change)(qx::drivers::FileAttributes&);
        bool equal;
    } cases[] = {
        {"md5", [](qx::drivers::FileAttributes& b) { b.md5 = "d41d8cd98f00b204e9800998ecf8427e"; }, true},
        {"access and creation times",
         [](qx::drivers::FileAttributes& b) {
             b.lastAccessTime = 5;
             b.creationTime = 6;
         },
         true},
        {"name, uri, catalogue id",
         [](qx::drivers::FileAttributes& b) {
             b.name = L"n";
             b.externUri = "/e";
             b.catalogID = "7";
         },
         true},
        {"size", [](qx::drivers::FileAttributes& b) { b.size = 11; }, false},
        {"write time", [](qx::drivers::FileAttributes& b) { b.lastWriteTime = 1001; }, false},
    };
    for (const auto& c : cases) {
        // Each row starts from a fresh copy of a, so the difference found is the one made by its
        // own change.
        qx::drivers::FileAttributes b = a;
        c.change(b);
        EXPECT_EQ(a == b, c.equal) << c.name;
        // The two operators are separate functions, so each is tested and must give the opposite
        // of the other.
        EXPECT_EQ(a != b, !c.equal) << c.name;
    }
}

} // namespace

// A DAO that computes digests (the vault's) hands them with the other
// attributes: asking a new item for its digest loads it like a size.
TEST(LazyItemTest, TheDigestOfANewItemIsLoaded)
{
    StubFileDao dao;
    dao.setAttributes("/F/", {42, "20080101T204512", "20080101T214512", "abc"});
    const auto file = std::make_shared<File>(L"f", dao, "/F/", "/f");
    EXPECT_EQ(file->getMd5(), "abc");
    EXPECT_EQ(dao.loads, 1);
    EXPECT_EQ(file->getSize(), 42u);
    // The load made for the digest brought the size along, so the count stays at 1.
    EXPECT_EQ(dao.loads, 1);
}
