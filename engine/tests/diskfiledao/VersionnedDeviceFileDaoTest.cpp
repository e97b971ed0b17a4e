// The revision-keeping backup DAO on a real profile layout: the mirror under
// P/FILES, the revisions under P/.FILES, made, pruned, moved and deleted.
#include "diskfiledao/DeviceTestTools.h"

#include "diskfiledao/DevicePaths.h"
#include "diskfiledao/RevisionNames.h"
#include "filedao/FileDaoTools.h"
#include "filedao/FileRevision.h"
#include "filedao/Folder.h"
#include "support/TestDrivers.h"
#include "support/TraceCapture.h"
#include "tools/TiXmlTools.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <fstream>
#include <sstream>

using namespace qxtest;
using qx::diskfiledao::VersionnedDeviceFileDao;
using qx::filedao::VirtualFile;
// Runs the backup DAO over a test profile. A typical test writes sources with fixed times, creates
// or updates their mirror copies, then compares the files on disk with what the DAO's items
// report. An update keeps the replaced copy as a revision, named after that copy's own time and
// stored in a separate tree, and drops the oldest beyond the limit. A parent folder has to be in
// the mirror before its files, so tests that fill a subfolder create it first. Expected names come
// from the same stamp function throughout, which keeps them independent of the time zone.
typedef boost::filesystem::path P;

namespace {

// This is 4 January 2010, 12:05:09 UTC. Source times are offsets from it, so the name of a
// revision can be worked out in advance.
const std::time_t kT0 = 1262606709; // early January 2010

// For a stamp of 20100104T120509, "a.txt" gives "a.txt.20100104T120509". With equal file names,
// sorting by name therefore sorts by time.
std::string revisionName(const std::string& name, std::time_t t)
{
    return name + "." + localStamp(t);
}

// The names and contents of a revisions folder: "name=bytes@same-time" ...
std::string revisionsListing(const std::string& folder)
{
    // Two files x and y holding 1 and 2 give "x=1;y=2". Times are not part of the result, so tests
    // check them separately. A name with a comma would be split in two.
    std::string out;
    std::stringstream all(names(folder));
    for (std::string name; std::getline(all, name, ',');) {
        const std::string file = folder + "/" + name;
        out += (out.empty() ? "" : ";") + name + "=" + readFile(file);
    }
    return out;
}

} // namespace

TEST(VersionnedDeviceFileDao, KeepsTheNewestRevisionsWithTheReplacedCopiesBytesAndTimes)
{
    Profile f(3);
    f.source("a.txt", "v0", kT0);
    ASSERT_TRUE(f.create("a.txt"));
    EXPECT_EQ("v0", readFile(f.mirrorOf("a.txt")));
    // A first copy replaces nothing, so not even the revisions folder is made.
    EXPECT_FALSE(exists(f.revisionsOf("a.txt")));

    // The updates replace v0, v1, v2 and v3 in turn. With a limit of 3, the fourth revision pushes
    // out v0 and leaves v1 to v3, with v4 in the mirror. The day between sources gives each
    // replaced copy a stamp of its own.
    for (int i = 1; i <= 4; ++i) {
        f.source("a.txt", "v" + std::to_string(i), kT0 + i * 86400);
        f.update("a.txt");
    }
    EXPECT_EQ("v4", readFile(f.mirrorOf("a.txt")));
    EXPECT_EQ(kT0 + 4 * 86400, mtimeOf(f.mirrorOf("a.txt")));
    // The oldest of the four revisions went; each kept one holds the copy
    // it replaced, with that copy's time.
    const std::string folder = f.revisionsOf("a.txt");
    EXPECT_EQ(revisionName("a.txt", kT0 + 1 * 86400) + "=v1;" + revisionName("a.txt", kT0 + 2 * 86400) +
                  "=v2;" + revisionName("a.txt", kT0 + 3 * 86400) + "=v3",
              revisionsListing(folder));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(kT0 + i * 86400, mtimeOf(folder + "/" + revisionName("a.txt", kT0 + i * 86400)));

    // The item lists them newest first, and its description says so.
    const auto copy = f.copyOf("a.txt");
    ASSERT_TRUE(copy);
    ASSERT_EQ(3u, copy->getNumberOfRevision());
    std::string stamps;
    for (const auto& revision : copy->getRevisions()) {
        // The id of a revision is the id of its file followed by the stamp, so cutting off the
        // file's id leaves the stamp alone.
        stamps += revision->getId().substr(copy->getId().size()) + " ";
        // A revision shares the URI of its file; only its id and its full path tell it from the
        // current copy.
        EXPECT_EQ(copy->getUri(), revision->getUri());
        EXPECT_EQ(P(folder) / revision->getFullPath().filename(), revision->getFullPath());
    }
    EXPECT_EQ(localStamp(kT0 + 3 * 86400) + " " + localStamp(kT0 + 2 * 86400) + " " +
                  localStamp(kT0 + 86400) + " ",
              stamps);
    TiXmlElement element("item");
    f.snap->save(copy->getId(), element);
    const TiXmlElement* versions = element.FirstChildElement("versions");
    ASSERT_TRUE(versions);
    std::string ids;
    for (const TiXmlElement* id = versions->FirstChildElement("id"); id; id = id->NextSiblingElement("id"))
        ids += std::string(id->GetText()) + " ";
    // The saved ids carry the "SPFS:" prefix, which the ids held by the items do not, and keep the
    // order newest first.
    EXPECT_EQ("SPFS:" + copy->getId() + localStamp(kT0 + 3 * 86400) + " SPFS:" + copy->getId() +
                  localStamp(kT0 + 2 * 86400) + " SPFS:" + copy->getId() + localStamp(kT0 + 86400) + " ",
              ids);
    // A revision is read from its own file.
    EXPECT_EQ(copy->getRevisions().back()->getFullPath(), f.snap->getRealUri(copy->getRevisions().back()));

    // With none to keep, an update makes no revision and deletes none.
    f.snap->setNumberMaxOfRevisions(0);
    f.source("a.txt", "v5", kT0 + 5 * 86400);
    f.update("a.txt");
    EXPECT_EQ("v5", readFile(f.mirrorOf("a.txt")));
    EXPECT_EQ(revisionName("a.txt", kT0 + 1 * 86400) + "=v1;" + revisionName("a.txt", kT0 + 2 * 86400) +
                  "=v2;" + revisionName("a.txt", kT0 + 3 * 86400) + "=v3",
              revisionsListing(folder));
}

TEST(VersionnedDeviceFileDao, ACopyWithTheStampOfAnExistingRevisionReplacesIt)
{
    Profile f(5);
    f.source("a.txt", "first", kT0);
    ASSERT_TRUE(f.create("a.txt"));
    const std::string folder = f.revisionsOf("a.txt");
    boost::filesystem::create_directories(folder);
    // The mirror copy has the time kT0, so the next update needs exactly this name for its
    // revision and meets a file already there.
    writeFile(folder + "/" + revisionName("a.txt", kT0), "an older revision");

    f.source("a.txt", "second", kT0 + 60);
    f.update("a.txt");
    EXPECT_EQ("second", readFile(f.mirrorOf("a.txt")));
    EXPECT_EQ(revisionName("a.txt", kT0) + "=first", revisionsListing(folder));
    // The revision takes the time of the copy it holds, not the moment it was written.
    EXPECT_EQ(kT0, mtimeOf(folder + "/" + revisionName("a.txt", kT0)));
    EXPECT_EQ(1u, f.copyOf("a.txt")->getNumberOfRevision());

    // A folder of that name is no revision: the update is refused, nothing goes.
    makeFolders(folder + "/" + revisionName("a.txt", kT0 + 60) + "/kept");
    f.source("a.txt", "third", kT0 + 120);
    EXPECT_EQ("17|A folder holds the name of the revision", outcome([&] { f.update("a.txt"); }));
    // The revision has to be secured before the mirror is touched: a refusal afterwards would
    // already have cost the current copy.
    EXPECT_EQ("second", readFile(f.mirrorOf("a.txt")));
    EXPECT_TRUE(exists(folder + "/" + revisionName("a.txt", kT0 + 60) + "/kept"));
}

// The copy-free endings answer what the name and the trimmed path answer.
TEST(VersionnedDeviceFileDao, PathEndingsAnswerAsTheNameAndTheTrimmedPath)
{
    using qx::diskfiledao::RevisionNames;
    // The 13 paths cross 7 suffixes. They cover trailing slashes, a bare root, an empty path,
    // suffixes longer than the path and, with "/b.txt", a suffix that spans a separator. The
    // string version serves as the reference.
    const char* paths[] = {"/a/x.~qxBackupRevisions", "/a/X.~QXBACKUPREVISIONS//", "/a/x.~qxBackupRevisions/y",
                           "x.~qxbackuprevisions", ".~qxBackupRevisions", "/", "", "/a/b.txt", "/a/B.TXT/",
                           "/a.txt/b", "/a/.txt", "txt", "/a/b.tx"};
    const char* suffixes[] = {"", ".~qxBackupRevisions", ".txt", "b.txt", "/b.txt", "T", "/"};
    for (const char* text : paths)
        for (const char* suffix : suffixes) {
            const P p(text);
            EXPECT_EQ(RevisionNames::endsWithIgnoringCase(qx::filedao::daotools::trimmed(p).string(), suffix),
                      RevisionNames::pathEndsWithIgnoringCase(p, suffix))
                << text << " " << suffix;
            // The name and the path can answer differently: after a trailing slash, as in
            // "/a/B.TXT/", the last element that filename gives is not B.TXT.
            EXPECT_EQ(RevisionNames::endsWithIgnoringCase(p.filename().string(), suffix),
                      RevisionNames::nameEndsWithIgnoringCase(p, suffix))
                << text << " " << suffix;
        }
}

TEST(VersionnedDeviceFileDao, OnlyRevisionNamesCountAndTheWalkYieldsMirrorItemsOnly)
{
    Profile f(2);
    f.source("a.txt", "a", kT0);
    // A user's own file may look like a revision. In the mirror it has to stay an ordinary item,
    // with no revisions of its own.
    f.source("report.20100304T120509", "a plain file", kT0);
    boost::filesystem::create_directories(f.home + "/sub");
    f.source("sub/b.txt", "b", kT0);
    ASSERT_TRUE(f.create("a.txt"));
    ASSERT_TRUE(f.create("report.20100304T120509"));
    ASSERT_TRUE(f.snap->createItem(walkTo(*f.host, f.home + "/sub"), nullptr));
    ASSERT_TRUE(f.create("sub/b.txt"));

    const std::string folder = f.revisionsOf("a.txt");
    // Only one entry put here counts, the file "whatever.20100304T120509". A folder, a name
    // without a stamp, a date of seven digits and an unfinished copy are passed over.
    boost::filesystem::create_directories(folder + "/sub.20100101T000000");
    writeFile(folder + "/notes.txt", "not a revision");
    writeFile(folder + "/whatever.20100304T120509", "counts, whatever precedes the point");
    writeFile(folder + "/a.txt.2010030T120509", "a digit short");
    writeFile(folder + "/.a.txt.20100305T080000.0123456789abcdef.qxpart", "what a crash left");
    setMtime(folder + "/whatever.20100304T120509", kT0);
    // A folder of the mirror with the revisions folder's name is not walked.
    boost::filesystem::create_directories(f.files + f.home + "/x.~qxBackupRevisions");
    writeFile(f.files + f.home + "/x.~qxBackupRevisions/y", "y");

    // A new DAO has to learn everything from the disk, so the result cannot come from what f.snap
    // remembers.
    auto fresh = std::make_shared<VersionnedDeviceFileDao>(P(f.files), P(f.revisions), L"SPFS", f.rule, false,
                                                           nullptr, 2);
    std::string walked;
    const std::string prefix = qx::filedao::daotools::idOfComputerPath(f.home);
    for (qx::dao::DaoIterator it = fresh->begin(); it != fresh->end(); ++it) {
        const std::string id = (*it)->getId();
        // The walk also yields items from outside the home folder; those are skipped, and the
        // common prefix is cut from the rest. The home folder itself becomes an empty string plus
        // a space, hence the leading space in the expected text.
        if (id.compare(0, prefix.size(), prefix) == 0)
            walked += id.substr(prefix.size()) + " ";
        if (const auto file = std::dynamic_pointer_cast<VirtualFile>(*it))
            if (file->getName() == L"a.txt") {
                ASSERT_EQ(1u, file->getNumberOfRevision());
                // The id is built from the file's id and the stamp, so the odd "whatever" in the
                // name on disk does not show in it.
                EXPECT_EQ(file->getId() + "20100304T120509", file->getRevisions().front()->getId());
            }
    }
    EXPECT_EQ(" a.txt/ report.20100304T120509/ sub/ sub/b.txt/ ", walked);
    EXPECT_EQ(0u, std::dynamic_pointer_cast<VirtualFile>(walkTo(*fresh, f.mirrorOf("report.20100304T120509")))
                      ->getNumberOfRevision());
}

TEST(VersionnedDeviceFileDao, PathsOfTheMirrorAndTheRevisionsGoByWholeComponentsWithCaseCounting)
{
    Profile f;
    const VersionnedDeviceFileDao& dao = *f.snap;
    const std::string V = f.files;
    // Outside the mirror, the revision path is the path unchanged and the unmade path is empty.
    // The third case shares the text of the mirror root but goes on with "2", and the fourth
    // differs from it only in case; a plain prefix test or one ignoring case would wrongly take
    // them in.
    const struct {
        std::string path, revision, unmade, id;
    } cases[] = {
        {V + "/Users/bob/a.txt", f.revisions + "/Users/bob/a.txt", "/Users/bob/a.txt", "/Users/bob/a.txt/"},
        {V, f.revisions, "/", "/"},
        {V + "2/Users/x", V + "2/Users/x", "", qx::filedao::daotools::idOfComputerPath(V + "2/Users/x")},
        {f.p + "/files/Users/x", f.p + "/files/Users/x", "",
         qx::filedao::daotools::idOfComputerPath(f.p + "/files/Users/x")},
        {"/X/y", "/X/y", "", "/X/y/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.revision, dao.makeRevisionPath(P(c.path)).string()) << c.path;
        EXPECT_EQ(c.unmade, dao.unMakeDaoPath(P(c.path)).string()) << c.path;
        EXPECT_EQ(c.id, dao.getIdFromFullPath(P(c.path))) << c.path;
    }
    EXPECT_EQ(V + "/Users/bob/a.txt", dao.makeDaoPath(P("/Users/bob/a.txt")).string());
    // A file and its mirror copy have the same id, which is what lets the two sides be matched.
    EXPECT_EQ(f.host->getIdFromFullPath(P("/Users/bob/a.txt")),
              dao.getIdFromFullPath(P(V + "/Users/bob/a.txt")));
    EXPECT_EQ(f.revisions + "/Users/bob/a.txt.~qxBackupRevisions",
              dao.revisionsFolderOf(P(V + "/Users/bob/a.txt")).string());
}

TEST(VersionnedDeviceFileDao, AMoveTakesTheRevisionsAlongUnderTheNewNameWithTheirStamps)
{
    Profile f(5);
    f.source("a.txt", "v0", kT0);
    ASSERT_TRUE(f.create("a.txt"));
    for (int i = 1; i <= 2; ++i) {
        f.source("a.txt", "v" + std::to_string(i), kT0 + i * 3600);
        f.update("a.txt");
    }
    // This name has no stamp, so the move must neither take it along nor delete it.
    writeFile(f.revisionsOf("a.txt") + "/notes.txt", "stays with the old folder");
    boost::filesystem::create_directories(f.home + "/sub");
    boost::filesystem::rename(f.home + "/a.txt", f.home + "/sub/b.txt");
    f.snap->getChildren("");
    // The target folder has to exist in the mirror before a file can be moved into it.
    ASSERT_TRUE(f.snap->createItem(f.hostItem("sub"), nullptr));

    const Item b = f.hostItem("sub/b.txt");
    const auto parent =
        std::dynamic_pointer_cast<qx::filedao::Folder>(walkTo(*f.snap, f.files + f.home + "/sub"));
    const auto moved =
        f.snap->moveItem(parent, f.copyOf("a.txt"), std::dynamic_pointer_cast<qx::filedao::File>(b));
    ASSERT_TRUE(moved);
    EXPECT_EQ(b->getId(), moved->getId());
    EXPECT_EQ("v2", readFile(f.mirrorOf("sub/b.txt")));
    EXPECT_FALSE(exists(f.mirrorOf("a.txt")));
    // Only the part before the stamp changes: the revision of a.txt at kT0 becomes the one of
    // b.txt at kT0, with its bytes.
    EXPECT_EQ(revisionName("b.txt", kT0) + "=v0;" + revisionName("b.txt", kT0 + 3600) + "=v1",
              revisionsListing(f.revisionsOf("sub/b.txt")));
    // The old folder held something else: it stays, with that only.
    EXPECT_EQ("notes.txt", names(f.revisionsOf("a.txt")));
    const auto item = std::dynamic_pointer_cast<VirtualFile>(moved);
    ASSERT_EQ(2u, item->getNumberOfRevision());
    EXPECT_EQ(moved->getId() + localStamp(kT0 + 3600), item->getRevisions().front()->getId());

    // Moved back: the folder it leaves empty goes.
    boost::filesystem::rename(f.home + "/sub/b.txt", f.home + "/a.txt");
    const auto back = f.snap->moveItem(
        std::dynamic_pointer_cast<qx::filedao::Folder>(walkTo(*f.snap, f.files + f.home)),
        f.copyOf("sub/b.txt"), std::dynamic_pointer_cast<qx::filedao::File>(f.hostItem("a.txt")));
    ASSERT_TRUE(back);
    EXPECT_FALSE(exists(f.revisionsOf("sub/b.txt")));
    // Only the emptied revisions folder of b.txt goes; its parent "sub" stays in the revisions
    // tree.
    EXPECT_EQ("a.txt.~qxBackupRevisions,sub", names(f.revisions + f.home));
    // The old folder still held notes.txt, so the returning revisions have to join it rather than
    // replace it.
    EXPECT_EQ(revisionName("a.txt", kT0) + "=v0;" + revisionName("a.txt", kT0 + 3600) +
                  "=v1;notes.txt=stays with "
                  "the old folder",
              revisionsListing(f.revisionsOf("a.txt")));
}

TEST(VersionnedDeviceFileDao, ADeleteTakesTheRevisionsAlong)
{
    Profile f(5);
    f.source("a.txt", "v0", kT0);
    ASSERT_TRUE(f.create("a.txt"));
    f.source("a.txt", "v1", kT0 + 60);
    f.update("a.txt");
    const auto copy = f.copyOf("a.txt");
    ASSERT_EQ(1u, copy->getNumberOfRevision());
    // The id is taken before the delete, so that the lookup below can show that the revision went
    // with its file.
    const std::string revisionId = copy->getRevisions().front()->getId();
    f.snap->deleteItem(Item(copy));
    EXPECT_FALSE(exists(f.mirrorOf("a.txt")));
    EXPECT_FALSE(exists(f.revisionsOf("a.txt")));
    EXPECT_FALSE(f.snap->getItem(copy->getId()));
    EXPECT_FALSE(f.snap->getItem(revisionId));
}

TEST(VersionnedDeviceFileDao, CreatingNeedsTheParentFolderInTheMirrorAndNeverReplacesAFile)
{
    Profile f;
    boost::filesystem::create_directories(f.home + "/new");
    f.source("new/a.txt", "a", kT0);
    f.source("b.txt", "b", kT0);
    f.snap->getChildren("");
    // The folder /home/new is not in the mirror yet.
    const Item a = f.hostItem("new/a.txt");
    EXPECT_EQ("5|Parent Folder doesn't exist", outcome([&] { f.snap->createItem(a, f.conveyor()); }));
    // The refusal leaves no half-made parent behind in the mirror.
    EXPECT_FALSE(exists(f.files + f.home + "/new"));

    // The file is written straight to disk, not through the DAO, and creation must still find it
    // and refuse.
    writeFile(f.mirrorOf("b.txt"), "the only copy");
    const Item b = f.hostItem("b.txt");
    EXPECT_EQ("17|Failed to create file: it already exists",
              outcome([&] { f.snap->createItem(b, f.conveyor()); }));
    EXPECT_EQ("the only copy", readFile(f.mirrorOf("b.txt")));
}

// What a copy cut off left (a new file's or an update's) is never an item
// and goes when its folder is listed (every run walks them all); names of
// other shapes are the user's files and stay.
TEST(VersionnedDeviceFileDao, LeftoversOfACopyAreNotListedAndGoWhenTheirFolderIsListed)
{
    Profile f(3);
    f.source("a.txt", "v0", kT0);
    f.source("b.txt", "b", kT0);
    ASSERT_TRUE(f.create("a.txt"));
    ASSERT_TRUE(f.create("b.txt"));
    const std::string mirror = f.files + f.home;
    const std::string leftover = ".a.txt.0123456789abcdef.qxpart";
    // The first name has the full shape of a leftover, a dot, a name, 16 lowercase hex digits and
    // the ending, so it goes as well, whatever its content says. The other three lack the digits,
    // or have them in capitals, and stay.
    const std::string others[] = {".b.txt.fedcba9876543210.qxpart", ".a.txt.qxpart", "a.txt.qxpart",
                                  ".a.txt.FEDCBA9876543210.qxpart"};
    writeFile(mirror + "/" + leftover, "half");
    for (const std::string& name : others)
        writeFile(mirror + "/" + name, "the user's");
    boost::filesystem::create_directories(f.revisionsOf("a.txt"));
    writeFile(f.revisionsOf("a.txt") + "/.a.txt.20100101T000000.0123456789abcdef.qxpart", "half a revision");

    auto dao = std::make_shared<VersionnedDeviceFileDao>(P(f.files), P(f.revisions), L"SPFS", f.rule, false,
                                                         nullptr, 3);
    f.snap = dao;
    std::string listed;
    dao->getChildren("");
    for (const Item& child : dao->getChildren(dao->getIdFromFullPath(P(mirror))))
        listed += P(child->getUri()).filename().string() + " ";
    // The order fits a sort by id, where a slash follows each name: "a.txt.qxpart/" comes before
    // "a.txt/" because a point sorts before a slash. The listing of bare names below has those two
    // the other way round.
    EXPECT_EQ(".a.txt.FEDCBA9876543210.qxpart .a.txt.qxpart a.txt.qxpart a.txt b.txt ", listed);
    const std::string theUsers = ".a.txt.FEDCBA9876543210.qxpart,.a.txt.qxpart,a.txt,a.txt.qxpart,b.txt";
    EXPECT_EQ(theUsers, names(mirror));

    f.source("a.txt", "v1", kT0 + 60);
    f.update("a.txt");
    EXPECT_EQ(theUsers, names(mirror));
    // The half-written revision is gone too, and only the copy replaced just now is left.
    EXPECT_EQ(revisionName("a.txt", kT0), names(f.revisionsOf("a.txt")));
}

TEST(VersionnedDeviceFileDao, WithACypherTheTraceHoldsNoName)
{
    // The capture is declared outside the block, so what the profile writes while it is being
    // destroyed is recorded as well.
    qx::test::TraceCapture trace;
    {
        Profile f(1, aesCypher("0123456789abcdef"));
        boost::filesystem::create_directories(f.home + "/confidential");
        f.source("confidential/hushhush.txt", "v0", kT0);
        f.snap->getChildren("");
        ASSERT_TRUE(f.snap->createItem(walkTo(*f.host, f.home + "/confidential"), nullptr));
        ASSERT_TRUE(f.create("confidential/hushhush.txt"));
        // With a limit of 1, three updates also make the DAO prune, so the trace covers dropped
        // revisions besides new ones.
        for (int i = 1; i <= 3; ++i) {
            f.source("confidential/hushhush.txt", "v" + std::to_string(i), kT0 + i * 60);
            f.update("confidential/hushhush.txt");
        }
        EXPECT_NE("v3", readFile(f.mirrorOf("confidential/hushhush.txt"))) << "stored enciphered";
        const auto copy = f.copyOf("confidential/hushhush.txt");
        ASSERT_TRUE(copy);
        EXPECT_EQ(1u, copy->getNumberOfRevision());
        TiXmlElement element("item");
        f.snap->save(copy->getId(), element);
        f.snap->deleteItem(Item(copy));
    }
    std::string all;
    for (const std::string& cell : trace.cells())
        all += cell + "\n";
    // An empty trace would pass the search for names below without proving anything, so this and
    // the next check make sure there was something to hide.
    EXPECT_NE(std::string::npos, all.find("addRevision")) << "the trace was on";
    EXPECT_NE(std::string::npos, all.find("<redacted>"));
    // The search minds case, so each name is tried in small letters and in capitals.
    for (const char* name : {"hushhush", "HUSHHUSH", "confidential", "CONFIDENTIAL", "qxfs-", "QXFS-"})
        EXPECT_EQ(std::string::npos, all.find(name)) << name << " in\n" << all;
}
