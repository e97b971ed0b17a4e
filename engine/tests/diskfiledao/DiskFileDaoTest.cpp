// The disk DAOs: the computer's, the device's mirror and its root listing,
// the local computer shown for choosing sources, and the empty DAO.
#include "diskfiledao/DeviceTestTools.h"

#include "dao/MountPoint.h"
#include "diskfiledao/DeviceFileDao.h"
#include "diskfiledao/LocalHostFileDao.h"
#include "diskfiledao/NullFileDao.h"
#include "diskfiledao/NullOutputDiskFileStream.h"
#include "filedao/FileDaoTools.h"
#include "filedao/Folder.h"
#include "filedao/RefusedItem.h"
#include "diskfiledao/VersionnedDeviceFileDao.h"
#include "platform/Env.h"
#include "platform/linux/LinuxFileSystem.h"
#include "support/ScratchFolder.h"
#include "support/TestDrivers.h"
#include "tools/FileSystemTools.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <unistd.h>

using namespace qxtest;
using qx::diskfiledao::DeviceFileDao;
using qx::diskfiledao::DiskFileDao;
using qx::diskfiledao::HostFileDao;
using qx::diskfiledao::LocalHostFileDao;
using qx::diskfiledao::NullFileDao;
using qx::filedao::daotools::idOfComputerPath;
typedef boost::filesystem::path P;

namespace {

// The ids under the prefix, without it, " " after each.
std::string idsBelow(const std::list<Item>& items, const std::string& prefix)
{
    // An id outside the prefix is kept whole behind a "!", so a stray item shows in the compared
    // string instead of being cut at the wrong place. With prefix "/a/", "/a/b/" gives "b/ " and
    // "/c/" gives "!/c/ ".
    std::string out;
    for (const Item& i : items)
        out += (i->getId().compare(0, prefix.size(), prefix) == 0 ? i->getId().substr(prefix.size())
                                                                  : "!" + i->getId()) +
               " ";
    return out;
}

std::string walk(const qx::dao::IDao& dao, const std::string& prefix)
{
    std::list<Item> items;
    for (qx::dao::DaoIterator it = dao.begin(); it != dao.end(); ++it)
        items.push_back(*it);
    return idsBelow(items, prefix);
}

} // namespace

TEST(DeviceFileDao, ListingTheRootMakesTheFoldersOfTheTargetsEvenWithoutAMirrorYet)
{
    TempDir t;
    makeFolders(t / "home/sub");
    makeFolders(t / "docs");
    writeFile(t / "docs/notes.txt", "n");
    writeFile(t / "docs/other.txt", "o");
    // One folder target and two files of the same folder: the files share docs as the folder to
    // make, which is what puts "each once" to the test.
    const auto rule = ruleIncluding({t / "home/sub", t / "docs/notes.txt", t / "docs/other.txt"});
    const std::string root = t / "V/FILES";
    makeFolders(t / "V"); // the profile folder, which the profile store makes
    DeviceFileDao device(P(root), L"DPFS", rule, false, nullptr);

    // The mirror folder does not exist: nothing from the device, the target
    // folders made (a file target's folder, not the file), each once.
    const std::list<std::string> top = device.readChildren("");
    // The three targets all lie below /tmp, where the scratch folder is expected, so the top level
    // holds a single id.
    EXPECT_EQ(std::list<std::string>{"/tmp/"}, top);
    EXPECT_TRUE(boost::filesystem::is_directory(root + t.path() + "/home/sub"));
    EXPECT_TRUE(boost::filesystem::is_directory(root + t.path() + "/docs"));
    EXPECT_FALSE(exists(root + t.path() + "/docs/notes.txt"));
    EXPECT_TRUE(device.getItem(idOfComputerPath(t / "docs")));

    // A second DAO lists what the device holds; a link there is no item.
    makeFolders(t / "outside");
    ::symlink((t / "outside").c_str(), (root + "/link").c_str());
    writeFile(t / "outside/f", "f");
    ::symlink((t / "outside/f").c_str(), (root + "/flink").c_str());
    writeFile(root + "/plain.txt", "p");
    // The root is given with a trailing slash this time; the ids expected below are the same as
    // for a root without one.
    DeviceFileDao again(P(root + "/"), L"DPFS", rule, false, nullptr);
    // Ids end in a slash for files as well as for folders, so plain.txt reads "/plain.txt/".
    // Neither link appears, the one to a folder nor the one to a file.
    EXPECT_EQ("/plain.txt/ /tmp/ ", idsBelow(again.getChildren(""), ""));
    // Below the root, the mirror's entries carry the ids of the computer's paths they stand for,
    // not ids made from where they lie on the device.
    EXPECT_EQ(idOfComputerPath(t.path()) + "docs/ " + idOfComputerPath(t.path()) + "home/ ",
              idsBelow(again.getChildren(idOfComputerPath(t.path())), ""));
}

TEST(DeviceFileDao, ARootThatCannotBeListedIsAnErrorNeverAnEmptyBackup)
{
    TempDir t;
    makeFolders(t / "home");
    // A regular file in the place of the mirror's root makes the listing fail for a reason other
    // than absence. A missing root is the case of the test above, and gives no error.
    writeFile(t / "V", "not a folder");
    DeviceFileDao device(P(t / "V"), L"DPFS", ruleIncluding({t / "home"}), false, nullptr);
    EXPECT_EQ("other|Failed to iterate path", outcome([&] { device.getChildren(""); }));
    // Read again, not taken as empty, once it can be listed.
    ::unlink((t / "V").c_str());
    makeFolders(t / "V/x");
    // The same DAO is asked again after the failure, so a failed reading must not be remembered as
    // the content of the root. "/x/" comes from the device and "/tmp/" from the target folder.
    EXPECT_EQ("/tmp/ /x/ ", idsBelow(device.getChildren(""), ""));
}

TEST(DiskFileDaos, TheComputerWalksWhatTheRuleIncludesTheMirrorEverything)
{
    TempDir t;
    makeFolders(t / "h/in");
    makeFolders(t / "h/out");
    writeFile(t / "h/in/a", "a");
    writeFile(t / "h/out/b", "b");
    auto rule = ruleIncluding({t / "h"});
    // The exclusion is what tells the two walks apart: the computer leaves h/out out, while the
    // mirror still shows h/out because it is really there.
    rule->getTargetCollection()->excludeUri(qx::tools::widen(t / "h/out"));
    HostFileDao host(L"HPFS", rule, false, false);
    const std::string prefix = idOfComputerPath(t / "h");
    // Both walks start at the target h itself. Its id equals the prefix, so nothing is left of it
    // but the space after it, hence the leading blank. A folder comes before what it holds.
    EXPECT_EQ(" in/ in/a/ ", walk(host, prefix));
    EXPECT_FALSE(host.isCyphered());
    EXPECT_FALSE(host.getCypher());
    EXPECT_TRUE(host.isPathTargetable(P(t / "h/in")));

    const std::string root = t / "V";
    makeFolders(root + t.path() + "/h/out");
    writeFile(root + t.path() + "/h/out/b", "b");
    DeviceFileDao device(P(root), L"DPFS", rule, true, nullptr);
    EXPECT_EQ(" out/ out/b/ ", walk(device, prefix));
    EXPECT_FALSE(device.isCyphered()) << "the digest flag alone enciphers nothing";
    // The flag before the last argument is the same as for the DAO above; the cypher is the one
    // difference, and it alone turns isCyphered to true.
    DeviceFileDao enciphered(P(root), L"DPFS", rule, true, aesCypher("0123456789abcdef"));
    EXPECT_TRUE(enciphered.isCyphered());
    EXPECT_TRUE(enciphered.getCypher());
}

TEST(DiskFileDaos, ANonTargetablePathIsLeftOutWhetherAFolderOrAFile)
{
    // The data folder and a profile's folder are what the application leaves
    // out; a file given so is left out too, and so is another name of it.
    TempDir t;
    makeFolders(t / "h/data/inner");
    writeFile(t / "h/data/inner/x", "x");
    writeFile(t / "h/a", "a");
    writeFile(t / "h/odd", "odd");
    // A hard link gives one file two names, and neither is the original. Leaving h/same out
    // therefore takes a comparison of the files themselves; comparing path texts would let it
    // through.
    ASSERT_EQ(0, ::link((t / "h/odd").c_str(), (t / "h/same").c_str()));
    writeFile(t / "h/z", "z");
    auto rule = ruleIncluding({t / "h"});
    HostFileDao host(L"HPFS", rule, false, false);
    host.setNonTargetablePaths({P(t / "h/data"), P(t / "h/odd"), P(t / "h/not-yet")});
    const std::string prefix = idOfComputerPath(t / "h");
    EXPECT_EQ(" a/ z/ ", walk(host, prefix));
    // A path that was not there when the walk began is still compared.
    writeFile(t / "h/not-yet", "late");
    HostFileDao again(L"HPFS", rule, false, false);
    again.setNonTargetablePaths({P(t / "h/data"), P(t / "h/odd"), P(t / "h/not-yet")});
    EXPECT_EQ(" a/ z/ ", walk(again, prefix));
}

namespace {

// Names fold (for ids) below one folder, as on a FAT key mounted there.
class FoldsBelow : public qx::platform::LinuxFileSystem {
  public:
    // The slash added at the end keeps the match to what lies inside the folder: with ".../fat/"
    // neither the folder's own name nor a neighbour such as ".../fatter" folds.
    explicit FoldsBelow(const std::string& folder) : m_folder(folder + "/") {}
    std::size_t namesIgnoreCaseFrom(const std::string& path) override
    {
        // The answer is an index into the path: from there on letter case does not count. For
        // "/m/fat/a.txt" and the folder "/m/fat" it is 7, the position of "a.txt"; npos means that
        // no part of the path folds.
        return path.compare(0, m_folder.size(), m_folder) == 0 ? m_folder.size() : std::string::npos;
    }

  private:
    std::string m_folder;
};

// Swaps the process-wide file system for one scope. The old one is taken in the initializer,
// before the body replaces it, and the destructor puts it back even when an ASSERT leaves the test
// early, so later tests do not inherit the folding.
struct ScopedFileSystem {
    explicit ScopedFileSystem(std::shared_ptr<qx::platform::FileSystem> fs) : m_old(qx::platform::Env::fileSystem())
    {
        qx::platform::Env::set(std::move(fs));
    }
    ~ScopedFileSystem() { qx::platform::Env::set(m_old); }
    std::shared_ptr<qx::platform::FileSystem> m_old;
};

} // namespace

// Folder readings join most ids from the folder's id and the name: each
// entry still has the id its path gives, where names fold and where not, on
// the computer and in the mirror (names of capitals and digits first, so the
// rule is asked until a name proves the joining right).
TEST(DiskFileDaos, EveryEntryReadHasTheIdOfItsPath)
{
    TempDir t;
    const std::string mirror = t / "V";
    // "ZZ" and "zz" become one id where names fold. "x\xff" is not valid UTF-8 and so yields no
    // ordinary file item. That leaves eight usable names where case counts and seven where it does
    // not.
    const std::vector<std::string> names = {"123", "ZZ", "zz", "report.txt", "Report2.TXT", "\xc3\xa9t\xc3\xa9", "b",
                                            "B.doc", "x\xff"};
    for (const std::string& folder :
         {t / "h/plain", t / "h/fat", mirror + t.path() + "/h/plain", mirror + t.path() + "/h/fat"}) {
        makeFolders(folder);
        for (const std::string& name : names)
            writeFile(folder + "/" + name, "x");
    }
    makeFolders(t / "R");
    // Set before the DAOs are built, so that they work under the folding rule from the start, and
    // declared before them, so that they are destroyed before the old file system returns.
    ScopedFileSystem folds(std::make_shared<FoldsBelow>(t / "h/fat"));
    const auto rule = ruleIncluding({t / "h"});
    const HostFileDao host(L"HPFS", rule, false, false);
    const DeviceFileDao device(P(mirror), L"DPFS", rule, false, nullptr);
    // The third DAO reads the same mirror as the second, with t/R as a further folder that stays
    // empty here, so the same ids and the same count are expected of it.
    const qx::diskfiledao::VersionnedDeviceFileDao versions(P(mirror), P(t / "R"), L"SPFS", rule, false, nullptr, 3);
    for (const qx::filedao::AbstractFileDao* dao :
         std::vector<const qx::filedao::AbstractFileDao*>{&host, &device, &versions}) {
        int files = 0;
        for (qx::dao::DaoIterator it = dao->begin(); it != dao->end(); ++it) {
            const Item item = *it;
            // Refused items, and items without a path, have nothing that getIdFromFullPath could
            // be compared with, so they are passed over and not counted.
            if (std::dynamic_pointer_cast<qx::filedao::RefusedItem>(item) || item->getUri().empty())
                continue;
            EXPECT_EQ(dao->getIdFromFullPath(P(item->getUri())), item->getId()) << item->getUri();
            files += std::dynamic_pointer_cast<qx::filedao::File>(item) ? 1 : 0;
        }
        // All but one of "ZZ" and "zz" where names fold, and the name that is not UTF-8.
        EXPECT_EQ(2 * 8 - 1, files) << qx::tools::narrow(dao->getRootId().getId());
    }
    // Folding turns the name into capitals and stops at the folder's border: "fat" keeps its small
    // letters, since its own name lies before the index where case stops counting.
    EXPECT_EQ(idOfComputerPath(t / "h/fat") + "REPORT.TXT/", host.getIdFromFullPath(P(t / "h/fat/report.txt")));
}

TEST(LocalHostFileDao, ShowsTheUserFoldersAsMountPointsThenTheDrives)
{
    TempDir t;
    makeFolders(t / "Bureau");
    makeFolders(t / ".config");
    // Just the desktop and the music folder are set, one through $HOME and one as an absolute
    // path. The other folders have to fall back to their usual English names below the home.
    writeFile(t / ".config/user-dirs.dirs",
              "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_MUSIC_DIR=\"" + t / "Tunes" + "\"\n");
    qx::test::ScopedEnv home("HOME", t.path().c_str());
    // Unsetting the variable sends the lookup to .config below HOME, where the file was just
    // written. A value from the machine running the test would otherwise lead to somebody's real
    // folders.
    qx::test::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    LocalHostFileDao dao(L"LHOSTPFS");
    EXPECT_FALSE(dao.getSyncRule());

    const std::list<std::string> ids = dao.readChildren("");
    const std::vector<qx::tools::LogicalDrive> drives = qx::tools::FileSystemTools::getDriveNodes();
    // An ASSERT, because the loops below advance the iterator by these counts without comparing it
    // with the end of the list.
    ASSERT_EQ(6 + drives.size(), ids.size());
    std::string shown;
    auto id = ids.begin();
    for (int i = 0; i < 6; ++i, ++id) {
        const auto mount =
            std::dynamic_pointer_cast<qx::dao::MountPoint<qx::filedao::IFileDao>>(dao.getItem(*id));
        ASSERT_TRUE(mount) << *id;
        shown += *id + "=" + qx::tools::narrow(mount->getName()) + "@" + mount->getFullPath().string() + "\n";
    }
    // The blanks in front are part of the ids: two for myhome, one for each of the others. Of the
    // folders below the home only Bureau was made, so a mount point is shown whether or not its
    // folder exists. The name of myhome is the last element of its path.
    EXPECT_EQ("  myhome=" + P(t.path()).filename().string() + "@" + t.path() + "\n Desktop=Bureau@" +
                  t / "Bureau" + "\n mydocuments=Documents@" + t / "Documents" + "\n mypictures=Pictures@" +
                  t / "Pictures" + "\n mymusic=Tunes@" + t / "Tunes" + "\n mymovies=Movies@" + t / "Movies" +
                  "\n",
              shown);
    // The iterator goes on from where the first loop left it, after the six mount points, so this
    // also checks that the drives come last and in the order of getDriveNodes.
    for (const qx::tools::LogicalDrive& drive : drives) {
        const auto folder = std::dynamic_pointer_cast<qx::filedao::Folder>(dao.getItem(*id++));
        ASSERT_TRUE(folder);
        EXPECT_EQ(drive.name, folder->getName());
        EXPECT_EQ(qx::tools::narrowPath(drive.path), folder->getFullPath().string());
    }
    // A walk starts from those items (the mount points stand for their targets).
    const Item first = *dao.begin();
    ASSERT_TRUE(first);
    EXPECT_TRUE(dao.begin() != dao.end());
}

TEST(NullFileDao, HoldsNothingAndChangesNothing)
{
    TempDir t;
    makeFolders(t / "h");
    writeFile(t / "h/a", "a");
    const auto rule = ruleIncluding({t / "h"});
    HostFileDao host(L"HPFS", rule, false, false);
    // The items come from a real DAO over the same folder, because the empty one has none to give.
    // The calls below thus get valid arguments naming files that exist, and a call that did act
    // would leave a trace on the disk.
    const Item a = walkTo(host, t / "h/a");
    const Item h = walkTo(host, t / "h");
    ASSERT_TRUE(a && h);
    NullFileDao dao(P(t / "h"), L"DPFS", rule);
    // The conveyor copies from the real operator to the one of the empty DAO, so the copying calls
    // below have a complete route and refuse for no lack of arguments.
    const auto conveyor = std::make_shared<qx::dao::Conveyor>(host.getOperator(), dao.getOperator(), true);

    int steps = 0;
    for (qx::dao::DaoIterator it = dao.begin(); it != dao.end(); ++it)
        ++steps;
    EXPECT_EQ(0, steps);
    EXPECT_TRUE(dao.newIterator({}) == dao.end());
    EXPECT_FALSE(dao.getSyncRule());
    EXPECT_FALSE(dao.getItem(""));
    EXPECT_TRUE(dao.readChildren("").empty());
    EXPECT_TRUE(dao.getChildren("").empty());
    EXPECT_EQ("", dao.getParentId(a->getId()));
    EXPECT_FALSE(dao.getParent(a->getId()));
    EXPECT_FALSE(dao.createItem(a, conveyor));
    EXPECT_FALSE(dao.createItem(std::dynamic_pointer_cast<qx::filedao::File>(a), conveyor));
    EXPECT_FALSE(dao.copyItem(a, h, conveyor));
    EXPECT_FALSE(dao.moveItem(h, a, a));
    EXPECT_FALSE(dao.moveItem(h, a));
    EXPECT_FALSE(dao.renameItem(a, L"b"));
    EXPECT_FALSE(dao.retrieveItem(a));
    dao.deleteItem(a);
    dao.updateItem(a, a, conveyor);
    dao.createFolder(P(t / "h/new"));
    dao.createEmptyFile(P(t / "h/new.txt"));
    EXPECT_FALSE(dao.removeFile(P(t / "h/a")));
    EXPECT_FALSE(dao.removeFolder(P(t / "h")));
    EXPECT_FALSE(dao.moveFile(P(t / "h/a"), P(t / "h/b")));
    EXPECT_FALSE(dao.moveFolder(P(t / "h"), P(t / "g")));
    EXPECT_FALSE(dao.isPathTargetable(P(t / "h")));
    EXPECT_EQ(0u, dao.getFileSize(P(t / "h/a")));
    EXPECT_EQ(0, dao.getFileLastWriteTime(P(t / "h/a")));
    EXPECT_TRUE(dao.getLogicalDrives().empty());
    TiXmlElement element("item");
    dao.save(a->getId(), element);
    // save had an id that exists in the host's tree to work with, and still adds nothing to the
    // element.
    EXPECT_FALSE(element.FirstChild());
    // The check for all the calls above together: no "new" or "new.txt" was made, "a" was neither
    // moved nor deleted, and its content is unchanged.
    EXPECT_EQ("a", listing(t / "h"));
    EXPECT_EQ("a", readFile(t / "h/a"));

    const auto stream = dao.newOutputStream(a);
    ASSERT_TRUE(stream);
    const std::string block(4096, 'x');
    // The stream reports the full count, as if the block had been stored, so a caller that
    // compares written with requested bytes sees a success. It keeps no digest either.
    EXPECT_EQ(4096, stream->write(block.data(), 4096));
    stream->stop();
    EXPECT_EQ("", stream->getLastStreamSHA256());
    EXPECT_EQ("", stream->getLastStreamMD5());
    // A folder has no content to write, so it gets no stream, in contrast to the file item above.
    EXPECT_FALSE(dao.newOutputStream(h));
}
