// The file DAO base on a real disk: ids, the item cache, the root's children
// for target sets, walks, retrieval, and folders that are hard to read.
#include "filedao/DiskTestDao.h"

#include "filedao/BadFolder.h"
#include "filedao/File.h"
#include "filedao/Folder.h"
#include "filedao/RefusedItem.h"
#include "platform/Env.h"
#include "platform/linux/LinuxFileSystem.h"
#include "support/Sandbox.h"
#include "tools/FileException.h"
#include "tools/TargetablePathManager.h"

#include <gtest/gtest.h>

#include <set>
#include <tinyxml.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace qxtest;
using qx::filedao::AbstractFileDao;
using qx::filedao::BadFolder;
using qx::filedao::File;
using qx::filedao::Folder;
using qx::filedao::RefusedItem;
typedef boost::filesystem::path P;
typedef std::shared_ptr<qx::dao::IBusinessObject> Item;

namespace {

// An operator whose drives are the test's, and that can run a step once,
// right after its next listing.
class TestOperator : public qx::filedao::FileOperator {
  public:
    explicit TestOperator(qx::diskfiledao::DiskFileDriver::TargetableRule rule =
                              [](const P&) { return true; })
        : FileOperator(std::make_shared<qx::diskfiledao::DiskFileDriver>(false, std::move(rule)))
    {
    }
    std::list<qx::tools::LogicalDrive> getLogicalDrives() const override { return drives; }
    std::list<path> listDirectory(const path& folder) const override
    {
        std::list<path> entries = FileOperator::listDirectory(folder);
        runAfterListing();
        return entries;
    }
    std::list<qx::drivers::ListedEntry> listEntries(const path& folder) const override
    {
        std::list<qx::drivers::ListedEntry> entries = FileOperator::listEntries(folder);
        runAfterListing();
        return entries;
    }
    // Every entry examined apart from its listing, by the file name.
    bool isDirectory(const path& file) const override
    {
        examined.insert(file.filename().string());
        return FileOperator::isDirectory(file);
    }
    bool isPathTargetable(const path& file) const override
    {
        examined.insert(file.filename().string());
        return FileOperator::isPathTargetable(file);
    }
    qx::drivers::FileAttributes getFileAttributes(const path& file) const override
    {
        attributesRead.insert(file.filename().string());
        return FileOperator::getFileAttributes(file);
    }
    mutable std::set<std::string> examined;
    // Every file whose attributes were read apart from its listing.
    mutable std::set<std::string> attributesRead;
    void runAfterListing() const
    {
        if (afterNextListing) {
            const std::function<void()> step = afterNextListing;
            afterNextListing = nullptr;
            step();
        }
    }
    std::list<qx::tools::LogicalDrive> drives;
    mutable std::function<void()> afterNextListing;
};

qx::tools::LogicalDrive drive(const std::string& path, const std::wstring& name)
{
    qx::tools::LogicalDrive d;
    d.path = qx::tools::widen(path);
    d.name = name;
    return d;
}

std::string names(const std::list<std::shared_ptr<qx::dao::IBusinessObject>>& items)
{
    std::string out;
    for (const auto& i : items)
        out += (out.empty() ? "" : ",") +
               qx::tools::narrow(std::dynamic_pointer_cast<qx::dao::AbstractBusinessObject>(i)->getName());
    return out;
}

// What describing the item gives: "ok" or the failure's code and message.
std::string describe(const AbstractFileDao& dao, const std::shared_ptr<qx::dao::IBusinessObject>& item)
{
    TiXmlElement element("item");
    return outcome([&] { dao.save(item->getId(), element); });
}

Item find(const AbstractFileDao& dao, const std::string& uri)
{
    for (qx::dao::DaoIterator it = dao.begin(); it != dao.end(); ++it)
        if ((*it)->getUri() == uri)
            return *it;
    return Item();
}

std::string walk(const AbstractFileDao& dao, const TempDir& t)
{
    std::list<std::shared_ptr<qx::dao::IBusinessObject>> visited;
    for (qx::dao::DaoIterator it = dao.begin(); it != dao.end(); ++it)
        visited.push_back(*it);
    return shortIds(visited, t);
}

} // namespace

// A file system that ignores case from "/Volumes/Key" on, for ids.
class KeyIgnoresCase : public qx::platform::LinuxFileSystem {
  public:
    std::size_t namesIgnoreCaseFrom(const std::string& path) override
    {
        const std::string key = "/Volumes/Key/";
        return path.compare(0, key.size(), key) == 0 ? key.size() : std::string::npos;
    }
};

struct ScopedFileSystem {
    explicit ScopedFileSystem(std::shared_ptr<qx::platform::FileSystem> fs) : m_old(qx::platform::Env::fileSystem())
    {
        qx::platform::Env::set(std::move(fs));
    }
    ~ScopedFileSystem() { qx::platform::Env::set(m_old); }
    std::shared_ptr<qx::platform::FileSystem> m_old;
};

TEST(FileDaoIds, FollowThePathFoldingCaseOnlyWhereTheFileSystemIgnoresIt)
{
    ScopedFileSystem fs(std::make_shared<KeyIgnoresCase>());
    DiskTestDao dao(L"HPFS", nullptr, false, diskOperator());
    const struct {
        const char* path;
        const char* id;
    } cases[] = {
        {"/Users/bob/Report.txt", "/Users/bob/Report.txt/"},
        {"/Users/bob/report.txt", "/Users/bob/report.txt/"},
        {"/", "/"},
        {"", ""},
        {"/Volumes/Disk/", "/Volumes/Disk/"},
        {"/a//b/./c/../d", "/a/b/d/"},
        {"/tmp/été/Ünïcode-ß.txt", "/tmp/été/Ünïcode-ß.txt/"},
        // On the FAT key: names fold (a to z only), the path above does not.
        {"/Volumes/Key/Docs/Report.txt", "/Volumes/Key/DOCS/REPORT.TXT/"},
        {"/Volumes/Key/docs/report.TXT", "/Volumes/Key/DOCS/REPORT.TXT/"},
        {"/Volumes/Key/x/ŒUVRe", "/Volumes/Key/X/ŒUVRE/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.id, dao.getIdFromFullPath(P(c.path))) << c.path;
        EXPECT_EQ(c.id, dao.getIdFromUri(qx::tools::widen(c.path))) << c.path;
    }
    // Bytes that are not UTF-8 have no id: an error, never "???".
    EXPECT_EQ("5|The name is not valid UTF-8 text", outcome([&] { dao.getIdFromFullPath(P("/a/b\xff")); }));

    const struct {
        const char* id;
        const char* parent;
    } parents[] = {{"/A/b/", "/A/"}, {"/A/", "/"}, {"/", ""}, {"", ""}, {"/A/B\nC/D/", "/A/B\nC/"}};
    for (const auto& c : parents)
        EXPECT_EQ(c.parent, dao.computeParentId(c.id)) << c.id;
}

TEST(FileDaoIds, ADerivedRuleAppliesToUrisToo)
{
    TempDir t;
    DiskTestDao device(L"DPFS", nullptr, false, diskOperator(), P(t / "mirror"));
    EXPECT_EQ("/Users/bob/", device.getIdFromFullPath(P(t / "mirror/Users/bob")));
    EXPECT_EQ("/Users/bob/", device.getIdFromUri(qx::tools::widen(t / "mirror/Users/bob")));
    EXPECT_EQ("DPFS:", device.getFullId(""));
    EXPECT_EQ("other|Unknown id: /NOWHERE/", outcome([&] { device.getFullId("/NOWHERE/"); }));
}

TEST(FileDaoCache, BuildersFindReplaceAndChainFolders)
{
    TempDir t;
    auto op = std::make_shared<TestOperator>();
    op->drives = {drive("/Volumes", L"The Volumes")};
    DiskTestDao dao(L"HPFS", nullptr, false, op);
    const auto root = std::dynamic_pointer_cast<AbstractFileDao::LazyItem>(dao.getItem(""));

    const auto disk = dao.makeBoFromFolder(P("/Volumes/Disk/"), root);
    EXPECT_EQ(disk, dao.makeBoFromFolder(P("/Volumes/Disk"), root));
    EXPECT_EQ("Disk", qx::tools::narrow(std::dynamic_pointer_cast<Folder>(disk)->getName()));
    EXPECT_EQ("/", qx::tools::narrow(
                       std::dynamic_pointer_cast<Folder>(dao.makeBoFromFolder(P("/"), root))->getName()));

    // A file made under a folder's id takes its place.
    const auto inside = dao.makeBoFromFile(P("/Volumes/Disk/a"), disk);
    const auto file = dao.makeBoFromFile(P("/Volumes/Disk"), root);
    EXPECT_TRUE(std::dynamic_pointer_cast<File>(dao.getItem("/Volumes/Disk/")));
    EXPECT_EQ(file, dao.getItem("/Volumes/Disk/"));
    EXPECT_EQ("/Volumes/Disk/", dao.getParentId(inside->getId())); // the parent in the cache

    // Missing ancestors are cached (not created), topmost first; a top
    // folder that is a drive is named after it.
    const std::list<std::string> made = dao.createFolderHierarchy("/Volumes/B/C/", P("/Volumes/B/C"));
    EXPECT_EQ((std::list<std::string>{"/Volumes/", "/Volumes/B/", "/Volumes/B/C/"}), made);
    EXPECT_EQ("The Volumes", names({dao.getItem("/Volumes/")}));
    EXPECT_EQ("", dao.getParentId("/Volumes/"));
    EXPECT_EQ("/Volumes/B/", dao.getParentId("/Volumes/B/C/"));
    EXPECT_TRUE(dao.createFolderHierarchy("/Volumes/B/", P("/Volumes/B")).empty());
    EXPECT_TRUE(dao.createFolderHierarchy("", P("")).empty());
    EXPECT_FALSE(boost::filesystem::exists("/Volumes/B/C"));

    // A mount point stands for its target, whose folders it caches.
    const auto mount = dao.makeBoFromMountPoint("  myhome", L"Home", P(t.path()), root);
    EXPECT_EQ(dao.getIdFromFullPath(P(t.path())),
              std::dynamic_pointer_cast<AbstractFileDao::MountPointItem>(mount)->getTargetId());
    EXPECT_EQ(mount, dao.makeBoFromMountPoint("  myhome", L"Other", P("/"), root));
}

TEST(FileDaoRoot, ChildrenForTargetSets)
{
    TempDir t;
    for (const char* f : {"bob/Documents", "x/y", "z", "vol/inner"})
        makeFolders(t / f);
    writeFile(t / "a.txt", "a");
    makeFolders(t / "z/sub");
    writeFile(t / "z/sub/f.txt", "f");

    const struct {
        std::vector<std::string> targets;
        const char* children;
        const char* names;
    } cases[] = {
        // A target inside another is reached through it.
        {{t / "bob", t / "bob/Documents"}, "~/bob/", "bob"},
        // A single file, and the topmost folder made to reach it.
        {{t / "a.txt"}, "/tmp/,~/a.txt/", "tmp,a.txt"},
        // Two top folders in id order, and a file inside one of them.
        {{t / "z", t / "x/y", "-" + t / "z/sub", t / "z/sub/f.txt"},
         "~/x/y/,~/z/,~/z/sub/f.txt/",
         "y,z,f.txt"},
        // A drive root is named after its drive.
        {{t / "vol"}, "~/vol/", "My Volume"},
        // A target that does not exist: only the folders that lead to it.
        {{t / "missing/deep"}, "/tmp/", "tmp"},
    };
    for (const auto& c : cases) {
        auto op = std::make_shared<TestOperator>();
        op->drives = {drive(t / "vol", L"My Volume")};
        DiskTestDao dao(L"HPFS", ruleOf(c.targets), true, op);
        const auto children = dao.getChildren("");
        EXPECT_EQ(c.children, shortIds(children, t)) << c.targets.front();
        EXPECT_EQ(c.names, names(children)) << c.targets.front();
    }
}

TEST(FileDaoWalk, BeginStartsAtTheTargetsAndWalksInIdOrder)
{
    TempDir t;
    makeFolders(t / "tree/b");
    makeFolders(t / "tree/A-B");
    makeFolders(t / "skip/me");
    writeFile(t / "tree/b/2", "");
    writeFile(t / "tree/1", "");
    writeFile(t / "tree/A-B/x", "");
    writeFile(t / "other.txt", "");

    DiskTestDao dao(L"HPFS", ruleOf({t / "tree", t / "tree/", t / "other.txt", "-" + t / "tree/b"}), true,
                    diskOperator());
    EXPECT_EQ("~/other.txt/,~/tree/,~/tree/1/,~/tree/A-B/,~/tree/A-B/x/", walk(dao, t));

    DiskTestDao none(L"HPFS", ruleOf({}), true, diskOperator());
    EXPECT_TRUE(none.begin() == none.end());
}

TEST(FileDaoRetrieve, FindsTheItemOfAnotherDaoWithAndWithoutTheTargetFlag)
{
    TempDir t;
    makeFolders(t / "tree/sub");
    makeFolders(t / "outside");
    writeFile(t / "tree/sub/f", "f");
    writeFile(t / "outside/g", "g");

    DiskTestDao host(L"HPFS", ruleOf({t / "tree"}), true, diskOperator());
    std::shared_ptr<qx::dao::IBusinessObject> f;
    for (qx::dao::DaoIterator it = host.begin(); it != host.end(); ++it)
        if ((*it)->getUri() == t / "tree/sub/f")
            f = *it;
    ASSERT_TRUE(f);

    // With the flag: the path starts at the first included target.
    DiskTestDao other(L"OTHER", ruleOf({t / "tree"}), true, diskOperator());
    const auto found = other.retrieveItem(f);
    ASSERT_TRUE(found);
    EXPECT_EQ(f->getId(), found->getId());
    EXPECT_EQ(&other, &std::dynamic_pointer_cast<File>(found)->getDao());

    // An item of a wider DAO outside this one's targets is not here.
    DiskTestDao wide(L"WIDE", ruleOf({t.path()}), true, diskOperator());
    std::shared_ptr<qx::dao::IBusinessObject> g;
    for (qx::dao::DaoIterator it = wide.begin(); it != wide.end(); ++it)
        if ((*it)->getUri() == t / "outside/g")
            g = *it;
    ASSERT_TRUE(g);
    EXPECT_FALSE(other.retrieveItem(g));

    // Without the flag, between two DAOs that show the drive "/": from "/"
    // down, reading each folder on the way.
    DiskTestDao local(L"LOCAL", nullptr, false, diskOperator());
    local.driveRoot = true;
    Item localF = local.getItem("");
    for (const std::string& step :
         {std::string("/"), std::string("/tmp"), t.path(), t / "tree", t / "tree/sub", t / "tree/sub/f"}) {
        Item next;
        for (const Item& child : local.getChildren(localF->getId()))
            if (child->getId() == local.getIdFromFullPath(P(step)))
                next = child;
        ASSERT_TRUE(next) << step;
        localF = next;
    }
    DiskTestDao second(L"SECOND", nullptr, false, diskOperator());
    second.driveRoot = true;
    const auto again = second.retrieveItem(localF);
    ASSERT_TRUE(again);
    EXPECT_EQ(f->getId(), again->getId());
    EXPECT_EQ("/", second.getParentId(second.getIdFromFullPath(P("/tmp"))));
    EXPECT_EQ(second.getItem(""), second.retrieveItem(local.getItem("")));

    // An item that the other DAO keeps under the folders of its path.
    writeFile(t / "a.txt", "a");
    DiskTestDao single(L"SINGLE", ruleOf({t / "a.txt"}), true, diskOperator());
    const Item a = find(single, t / "a.txt");
    ASSERT_TRUE(a);
    EXPECT_EQ("/tmp/", single.getParentId(single.getParentId(a->getId())));
    DiskTestDao third(L"THIRD", nullptr, false, diskOperator());
    third.driveRoot = true;
    const Item secondA = third.retrieveItem(a);
    ASSERT_TRUE(secondA);
    EXPECT_EQ(a->getId(), secondA->getId());

    // A folder of the path that is missing from the store: nothing.
    boost::filesystem::remove_all(t / "tree/sub");
    DiskTestDao late(L"LATE", nullptr, false, diskOperator());
    late.driveRoot = true;
    EXPECT_FALSE(late.retrieveItem(localF));
}

namespace {

// One folder of hostile entries; every outcome in one text.
std::string readHostile(const TempDir& t, const std::string& folder,
                        qx::diskfiledao::DiskFileDriver::TargetableRule rule = nullptr,
                        const std::string& cacheFirst = "")
{
    auto op = std::make_shared<qx::filedao::FileOperator>(
        std::make_shared<qx::diskfiledao::DiskFileDriver>(false, rule));
    DiskTestDao dao(L"HPFS", ruleOf({t / folder}), true, op);
    dao.getChildren("");
    const auto parent = dao.getItem(dao.getIdFromFullPath(P(t / folder)));
    if (!cacheFirst.empty())
        dao.makeBoFromFile(P(t / (folder + "/" + cacheFirst)), parent);
    std::string out;
    for (const auto& child : dao.getChildren(parent->getId())) {
        const auto lazy = std::dynamic_pointer_cast<AbstractFileDao::LazyItem>(child);
        std::string kind = std::dynamic_pointer_cast<RefusedItem>(child) ? "refused"
                           : std::dynamic_pointer_cast<BadFolder>(child) ? "bad"
                           : std::dynamic_pointer_cast<Folder>(child)    ? "folder"
                                                                         : "file";
        std::string id = child->getId().substr(parent->getId().size());
        out +=
            id + " " + kind + " '" + qx::tools::narrow(lazy->getName()) + "' " + describe(dao, child) + "\n";
    }
    return out;
}

} // namespace

TEST(FileDaoRead, HostileEntriesGiveAnItemARefusedItemOrNothing)
{
    TempDir t;
    for (const char* folder : {"h1", "h2", "outside"})
        makeFolders(t / folder);
    // The same pair created in both orders.
    writeFile(t / "h1/a.txt", "lower");
    writeFile(t / "h1/A.txt", "upper");
    writeFile(t / "h2/A.txt", "upper");
    writeFile(t / "h2/a.txt", "lower");
    writeFile(t / "outside/inside", "x");
    const std::string h = t / "h1";
    writeFile(h + "/bad\xff.txt", "bytes");
    writeFile(h + "/target", "linked");
    makeFolders(h + "/locked/deep");
    ::chmod((h + "/locked").c_str(), 0);
    ::mkfifo((h + "/fifo").c_str(), 0644);
    ::symlink("loop", (h + "/loop").c_str());
    ::symlink((t / "outside").c_str(), (h + "/out").c_str());
    ::symlink("target", (h + "/flink").c_str());
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s/sock", h.c_str());
    ASSERT_EQ(0, ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)));

    QX_RUN_IN_CHILD(result, kDropRoot, [&] {
        return readHostile(t, "h1") + "--\n" + readHostile(t, "h2") + "--\n" +
               readHostile(t, "h1", nullptr, "a.txt");
    });
    ::close(sock);
    ::chmod((h + "/locked").c_str(), 0755);
    // Names that differ in case only are two items where the file system
    // keeps case (a RefusedItem only on FAT, where they cannot both exist).
    const std::string h1 = "A.txt/ file 'A.txt' ok\n"
                           "BAD\\XFF.TXT~notutf8~bad\\xFF.txt/ refused 'bad\\xFF.txt' 5|The name is not valid UTF-8 text\n"
                           "a.txt/ file 'a.txt' ok\n"
                           "locked/ bad 'locked' 13|Failed to access folder\n"
                           "target/ file 'target' ok\n";
    EXPECT_EQ(h1 + "--\n" + "A.txt/ file 'A.txt' ok\na.txt/ file 'a.txt' ok\n" + "--\n" + h1,
              result.text);
}

TEST(FileDaoRead, ALinkToAFileIsItsContentWhereTheRuleTakesWhatLinksPointTo)
{
    TempDir t;
    makeFolders(t / "h");
    makeFolders(t / "elsewhere");
    writeFile(t / "h/target", "linked");
    ::symlink((t / "h/target").c_str(), (t / "h/flink").c_str());
    ::symlink((t / "elsewhere").c_str(), (t / "h/dlink").c_str());
    ::symlink("loop", (t / "h/loop").c_str());
    // The rule of the line that follows links.
    auto manager = qx::tools::TargetablePathManager::getInstance();
    const auto followLinks = [manager](const P& p) {
        return manager->cubeforgeIsPathTargetable(qx::tools::widenPath(p.string()));
    };
    EXPECT_EQ("flink/ file 'flink' ok\ntarget/ file 'target' ok\n", readHostile(t, "h", followLinks));
}

TEST(FileDaoRead, AFolderThatCannotBeListedIsUnreadableUntilItCanBe)
{
    TempDir t;
    makeFolders(t / "top/locked");
    writeFile(t / "top/locked/f", "f");
    ::chown((t / "top/locked").c_str(), 65534, 65534);

    QX_RUN_IN_CHILD(result, kDropRoot, [&] {
        std::string out;
        DiskTestDao dao(L"HPFS", ruleOf({t / "top"}), true, diskOperator());
        dao.getChildren("");
        const std::string id = dao.getIdFromFullPath(P(t / "top/locked"));
        dao.getChildren(dao.getIdFromFullPath(P(t / "top")));
        ::chmod((t / "top/locked").c_str(), 0);
        out += "children: " + shortIds(dao.getChildren(id), t) + "\n";
        out += "bad: " + std::to_string(bool(std::dynamic_pointer_cast<BadFolder>(dao.getItem(id)))) + "\n";
        out += "describe: " + describe(dao, dao.getItem(id)) + "\n";
        // Nothing is created beneath it.
        out += "below: " +
               outcome([&] { dao.createFile(t / "top/f", t / "top/locked/g", dao.getItem(id), nullptr); }) +
               "\n";
        ::chmod((t / "top/locked").c_str(), 0755);
        out += "again: " + shortIds(dao.getChildren(id), t) + "\n";
        out += "bad: " + std::to_string(bool(std::dynamic_pointer_cast<BadFolder>(dao.getItem(id)))) + "\n";
        out += "describe: " + describe(dao, dao.getItem(id)) + "\n";
        // A folder that went away is simply empty.
        const std::string goneId = dao.getIdFromFullPath(P(t / "top/locked/gone"));
        dao.makeBoFromFolder(P(t / "top/locked/gone"), dao.getItem(id));
        out += "gone: '" + shortIds(dao.getChildren(goneId), t) + "' " + describe(dao, dao.getItem(goneId)) +
               "\n";
        return out;
    });
    EXPECT_EQ("children: \n"
              "bad: 1\n"
              "describe: 13|Failed to access folder\n"
              "below: 13|Failed to access folder\n"
              "again: ~/top/locked/f/\n"
              "bad: 0\n"
              "describe: ok\n"
              "gone: '' ok\n",
              result.text);
}

// The listing examines each entry; the walk examines a file no more (only a
// folder again, to learn that it can be listed); what the rule refuses is
// no item.
TEST(FileDaoRead, AWalkDoesNotExamineListedFilesAgain)
{
    TempDir t;
    makeFolders(t / "d/sub");
    for (const char* n : {"d/1", "d/2", "d/sub/3"})
        writeFile(t / n, n);
    auto op = std::make_shared<TestOperator>([](const P& p) { return p.filename() != "2"; });
    DiskTestDao dao(L"HPFS", ruleOf({t / "d"}), true, op);
    EXPECT_EQ("~/d/,~/d/1/,~/d/sub/,~/d/sub/3/", walk(dao, t));
    for (const char* file : {"1", "2", "3"})
        EXPECT_EQ(0u, op->examined.count(file)) << file;
    EXPECT_EQ(1u, op->examined.count("sub"));
}

// A walked file answers its size and times from its listing; once made
// dirty it reads them from the store again.
TEST(FileDaoRead, AWalkedFileTakesItsAttributesFromTheListing)
{
    TempDir t;
    makeFolders(t / "d");
    writeFile(t / "d/f", "seven b");
    const struct timespec times[2] = {{1300000000, 0}, {1000000000, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, (t / "d/f").c_str(), times, 0));
    auto op = std::make_shared<TestOperator>();
    DiskTestDao dao(L"HPFS", ruleOf({t / "d"}), true, op);
    const auto file = std::dynamic_pointer_cast<qx::filedao::File>(find(dao, (t / "d/f")));
    ASSERT_TRUE(file);
    EXPECT_EQ(7u, file->getSize());
    EXPECT_EQ("20010909T014640", file->getLastModificationTime_UTC());
    EXPECT_EQ("20110313T070640", file->getLastAccessTime_UTC());
    EXPECT_EQ(0u, op->attributesRead.count("f"));

    writeFile(t / "d/f", "now eleven!");
    EXPECT_EQ(7u, file->getSize()); // as listed, until made dirty
    file->forceDirty();
    EXPECT_EQ(11u, file->getSize());
    EXPECT_EQ(1u, op->attributesRead.count("f"));
}

TEST(FileDaoRead, AListingCutShortIsReadAgain)
{
    TempDir t;
    makeFolders(t / "d");
    for (const char* n : {"1", "2", "3"})
        writeFile(t / "d" + "/" + n, n);
    auto op = std::make_shared<TestOperator>();
    DiskTestDao dao(L"HPFS", ruleOf({t / "d"}), true, op);
    dao.getChildren("");
    const std::string id = dao.getIdFromFullPath(P(t / "d"));

    // Interrupted between entries: what was read, and read again next time.
    op->afterNextListing = [&] { dao.interrupt(); };
    EXPECT_EQ("", shortIds(dao.getChildren(id), t));
    EXPECT_EQ("~/d/1/,~/d/2/,~/d/3/", shortIds(dao.getChildren(id), t));
    EXPECT_FALSE(dao.isInterrupted());

    // A stopped driver lists nothing; that is not the folder's content.
    makeFolders(t / "e");
    writeFile(t / "e/x", "x");
    DiskTestDao stopped(L"HPFS", ruleOf({t / "e"}), true, diskOperator());
    stopped.getChildren("");
    const std::string eid = stopped.getIdFromFullPath(P(t / "e"));
    stopped.stop();
    EXPECT_EQ("", shortIds(stopped.getChildren(eid), t));
    stopped.setFileOperator(diskOperator());
    EXPECT_EQ("~/e/x/", shortIds(stopped.getChildren(eid), t));
}
