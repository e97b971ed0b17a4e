// unity-build: off
// Writing through the file DAO base on a real disk: the store changes first,
// the cache after it agreed; nothing is replaced, nothing half-made stays.
#include "filedao/DiskTestDao.h"

#include "dao/Conveyor.h"
#include "filedao/File.h"
#include "filedao/Folder.h"
#include "support/BoundedThread.h"
#include "support/Sandbox.h"
#include "support/TestDrivers.h"
#include "tools/TargetablePathManager.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace qxtest;
using qx::dao::Conveyor;
using qx::filedao::AbstractFileDao;
using qx::filedao::File;
using qx::filedao::Folder;
// Lets the sandbox's string paths be handed over where the DAO wants a boost path, as for the
// device roots below.
typedef boost::filesystem::path P;
typedef std::shared_ptr<qx::dao::IBusinessObject> Item;

namespace {

// The item of the DAO's walk whose URI is the path.
Item find(const AbstractFileDao& dao, const std::string& uri)
{
    for (qx::dao::DaoIterator it = dao.begin(); it != dao.end(); ++it)
        if ((*it)->getUri() == uri)
            return *it;
    // An empty pointer stands for no match. Several tests pass the result straight on, so a path
    // that was not written first reaches the DAO call as a null item.
    return Item();
}

// Pairs the operators of the two DAOs: content is read through the first and written through the
// second. The true asks for a verified copy, on which the digest check further down depends.
std::shared_ptr<Conveyor> conveyor(const AbstractFileDao& from, const AbstractFileDao& to)
{
    return std::make_shared<Conveyor>(from.getOperator(), to.getOperator(), true);
}

} // namespace

TEST(FileDaoWrite, CreatesTheCopyUnderTheSameIdsAndNeverReplacesAFile)
{
    TempDir t;
    makeFolders(t / "home/bob/sub");
    writeFile(t / "home/bob/a.txt", "content");
    writeFile(t / "home/bob/b.txt", "new");
    DiskTestDao host(L"HPFS", ruleOf({t / "home"}), true, diskOperator());
    DiskTestDao device(L"DPFS", nullptr, false, diskOperator(), P(t / "mirror"));
    // Both parts are absolute, so a copy lies under the device's root followed by the whole source
    // path: with the sandbox at /tmp/s, the file /tmp/s/home/bob/a.txt goes to
    // /tmp/s/mirror/tmp/s/home/bob/a.txt.
    const std::string mirror = t / "mirror" + t.path();

    // Nothing below the device's root is cached: the folders are cached on
    // the way (ids cut the root off), the file is created at its place.
    const Item a = find(host, t / "home/bob/a.txt");
    const Item made = device.createItem(a, conveyor(host, device));
    ASSERT_TRUE(made);
    EXPECT_EQ(a->getId(), made->getId());
    EXPECT_EQ(mirror + "/home/bob/a.txt", made->getUri());
    EXPECT_EQ("content", readFile(mirror + "/home/bob/a.txt"));
    // Shared pointers compare by address, so this asks for the very object that createItem
    // returned, not for an equal one.
    EXPECT_EQ(made, device.getItem(a->getId()));
    EXPECT_EQ(host.getParentId(a->getId()), device.getParentId(a->getId()));
    ASSERT_TRUE(device.getItem("/tmp/"));
    // The id /tmp/ shows nothing of the mirror folder, and its parent is the device's top item, so
    // the folders cached on the way hang together up to the root.
    EXPECT_EQ(device.getItem(""), device.getParent("/tmp/"));

    // A folder has no content to carry over, so a null conveyor is enough.
    const Item sub = device.createItem(find(host, t / "home/bob/sub"), nullptr);
    ASSERT_TRUE(std::dynamic_pointer_cast<Folder>(sub));
    EXPECT_TRUE(boost::filesystem::is_directory(mirror + "/home/bob/sub"));

    // A file already there is left as it is, and nothing is cached for it.
    writeFile(mirror + "/home/bob/b.txt", "only copy");
    const Item b = find(host, t / "home/bob/b.txt");
    // The text from outcome is a code and a message for an error with a code, "other" and a
    // message for the remaining errors, and "ok" when nothing is thrown.
    EXPECT_EQ("17|Failed to create file: it already exists",
              outcome([&] { device.createItem(b, conveyor(host, device)); }));
    EXPECT_EQ("only copy", readFile(mirror + "/home/bob/b.txt"));
    EXPECT_FALSE(device.getItem(b->getId()));
}

TEST(FileDaoWrite, AStoppedOrUnverifiedCopyLeavesNothing)
{
    TempDir t;
    makeFolders(t / "src");
    // The size is 4 << 20 = 4194304 bytes, so that the copy needs at least two writes. If one
    // write took it all, the hook below would not call stop and the copy would succeed.
    writeFile(t / "src/big", std::string(4 << 20, 'x'));
    DiskTestDao host(L"HPFS", ruleOf({t / "src"}), true, diskOperator());
    auto hooked = std::make_shared<HookedDriver>(std::make_shared<qx::diskfiledao::DiskFileDriver>());
    DiskTestDao device(L"DPFS", nullptr, false, std::make_shared<qx::filedao::FileOperator>(hooked),
                       P(t / "mirror"));
    const Item big = find(host, t / "src/big");
    const std::string copy = t / "mirror" + t.path() + "/src/big";

    // Stopped from another thread while the copy holds the DAO's lock: the
    // stop takes no lock, and the copy ends with the interrupted code.
    bool stopReturned = false;
    hooked->afterWrite = [&](int n) {
        if (n == 2) {
            // The hook runs while createItem is still at work. A stop that waited for the DAO's
            // lock would wait for a copy that is itself waiting for this join; the limit of twenty
            // seconds turns such a deadlock into a false stopReturned instead of a test that
            // hangs.
            qx::test::BoundedThread stopper([&] { device.stop(); });
            stopReturned = stopper.join(std::chrono::seconds(20));
        }
    };
    EXPECT_EQ("4|operation stopped", outcome([&] { device.createItem(big, conveyor(host, device)); }));
    EXPECT_TRUE(stopReturned);
    EXPECT_FALSE(exists(copy));
    EXPECT_FALSE(device.getItem(big->getId()));

    // A copy whose read-back digest does not match.
    auto failing = std::make_shared<HookedDriver>(std::make_shared<qx::diskfiledao::DiskFileDriver>());
    failing->failDigest = true;
    // A second device with a root and a cache of its own, so that nothing the stopped copy did can
    // influence this check.
    DiskTestDao other(L"DPFS", nullptr, false, std::make_shared<qx::filedao::FileOperator>(failing),
                      P(t / "mirror2"));
    EXPECT_EQ("other|stream failed: sha256 differs",
              outcome([&] { other.createItem(big, conveyor(host, other)); }));
    EXPECT_FALSE(exists(t / "mirror2" + t.path() + "/src/big"));
    EXPECT_FALSE(other.getItem(big->getId()));
}

TEST(FileDaoWrite, ALinkToAFileIsBackedUpByItsContentWhereTheRuleFollowsLinks)
{
    TempDir t;
    makeFolders(t / "h");
    writeFile(t / "h/target", "linked");
    ::symlink((t / "h/target").c_str(), (t / "h/flink").c_str());
    auto manager = qx::tools::TargetablePathManager::getInstance();
    // The predicate decides which paths may be followed. It holds the manager by value because the
    // operator goes on using it after this statement, and it widens the path because the manager
    // takes wide text.
    DiskTestDao host(L"HPFS", ruleOf({t / "h"}), true, diskOperator([manager](const P& p) {
                         return manager->cubeforgeIsPathTargetable(qx::tools::widenPath(p.string()));
                     }));
    DiskTestDao device(L"DPFS", nullptr, false, diskOperator(), P(t / "mirror"));
    ASSERT_TRUE(device.createItem(find(host, t / "h/flink"), conveyor(host, device)));
    const std::string copy = t / "mirror" + t.path() + "/h/flink";
    EXPECT_EQ("linked", readFile(copy));
    // Reading through a link would give the same text, so only this check shows that the device
    // got a regular file.
    EXPECT_FALSE(boost::filesystem::is_symlink(copy));
}

TEST(FileDaoWrite, MovesAndRenamesChangeTheCacheOnlyWhenTheStoreAgreed)
{
    TempDir t;
    makeFolders(t / "w/x");
    makeFolders(t / "w/y");
    writeFile(t / "w/x/a.txt", "a");
    writeFile(t / "w/x/b.txt", "b");
    // This file takes the name c.txt in y, so that the later attempt to move the renamed file
    // there meets a name in use.
    writeFile(t / "w/y/c.txt", "in y");
    DiskTestDao dao(L"HPFS", ruleOf({t / "w"}), true, diskOperator());
    const Item a = find(dao, t / "w/x/a.txt");
    const Item b = find(dao, t / "w/x/b.txt");
    const Item y = find(dao, t / "w/y");

    const Item c = dao.renameItem(a, L"c.txt");
    ASSERT_TRUE(c);
    EXPECT_EQ("~/w/x/c.txt/", shortId(c, t));
    // The id follows from the path, so a rename makes a new item and the old id must no longer be
    // found.
    EXPECT_FALSE(dao.getItem(a->getId()));
    EXPECT_EQ("a", readFile(t / "w/x/c.txt"));

    // Onto a file that exists: refused before anything changes.
    EXPECT_FALSE(dao.renameItem(c, L"b.txt"));
    EXPECT_EQ(c, dao.getItem(c->getId()));
    EXPECT_EQ("a", readFile(t / "w/x/c.txt"));
    EXPECT_EQ("b", readFile(t / "w/x/b.txt"));
    // moveItem takes the new parent first and the item second, while copyItem takes them the other
    // way round. The name is taken in y, and the answer is an empty item, not an exception.
    EXPECT_FALSE(dao.moveItem(y, c));
    EXPECT_EQ("in y", readFile(t / "w/y/c.txt"));

    // Only the letter case: names keep their case here, so a new id.
    const Item upper = dao.renameItem(b, L"B.txt");
    ASSERT_TRUE(upper);
    EXPECT_NE(b->getId(), upper->getId());
    EXPECT_FALSE(dao.getItem(b->getId()));
    // The listing is sorted with capitals before small letters, so the renamed file comes first,
    // ahead of c.txt.
    EXPECT_EQ("B.txt", listing(t / "w/x").substr(0, 5));
    EXPECT_EQ(t / "w/x/B.txt", upper->getUri());

    const Item moved = dao.moveItem(y, upper);
    ASSERT_TRUE(moved);
    EXPECT_EQ("~/w/y/B.txt/", shortId(moved, t));
    EXPECT_EQ("B.txt,c.txt", listing(t / "w/y"));

    // Calls with unfit arguments throw, whereas a taken name gave an empty item above. The null
    // conveyors show that the arguments are checked before a conveyor is needed, and the rows can
    // share c and y because a refused call changes neither.
    const struct {
        std::function<void()> call;
        std::string outcome;
    } refusals[] = {
        {[&] { dao.renameItem(find(dao, t / "w"), L"v"); },
         "other|AbstractFileDao::renameItem 'parentFolder' is not a folder or doesn't exist"},
        {[&] { dao.renameItem(c, L"../escape"); },
         "other|AbstractFileDao::renameItem the new name is not a file name"},
        {[&] { dao.moveItem(c, y); }, "other|AbstractFileDao::moveItem 'newParentFolder' is not a folder"},
        {[&] { dao.copyItem(c, c, nullptr); },
         "other|AbstractFileDao::copyItem 'destParentBo' is not a folder"},
        {[&] { dao.copyItem(find(dao, t / "w"), y, nullptr); },
         "other|AbstractFileDao::copyItem a folder cannot be copied into itself"},
        {[&] { dao.updateItem(c, y, nullptr); },
         "other|Same name but not same type <=> from is a file & to is a folder."},
        {[&] { dao.updateItem(y, c, nullptr); },
         "other|Same name but not same type <=> from is a folder & to is a file."},
        // The place of an item of the same DAO is its own place.
        {[&] { dao.moveItem(y, c, c); },
         "other|AbstractFileDao::moveItem: no place in this DAO for " + c->getId()},
    };
    for (const auto& r : refusals)
        EXPECT_EQ(r.outcome, outcome(r.call));
    // A folder onto a folder passes the type check, and again no conveyor is needed.
    EXPECT_EQ("ok", outcome([&] { dao.updateItem(y, y, nullptr); }));
}

TEST(FileDaoWrite, CopiesAndDeletesFoldersWithTheirContent)
{
    TempDir t;
    makeFolders(t / "w/src");
    makeFolders(t / "w/dst");
    writeFile(t / "w/src/1", "one");
    writeFile(t / "w/src/2", "two");
    DiskTestDao dao(L"HPFS", ruleOf({t / "w"}), true, diskOperator());
    const Item src = find(dao, t / "w/src");
    const Item dst = find(dao, t / "w/dst");

    // One DAO is source and destination at once, so its operator stands at both ends of the
    // conveyor.
    const Item copy = dao.copyItem(src, dst, conveyor(dao, dao));
    ASSERT_TRUE(copy);
    EXPECT_EQ("~/w/dst/src/1/,~/w/dst/src/2/", shortIds(dao.getChildren(copy->getId()), t));
    EXPECT_EQ("two", readFile(t / "w/dst/src/2"));

    dao.deleteItem(copy);
    EXPECT_FALSE(exists(t / "w/dst/src"));
    EXPECT_FALSE(dao.getItem(copy->getId()));
    // No item of the copied file was kept, so its id is worked out from the path. Deleting a
    // folder has to take its descendants out of the cache too.
    EXPECT_FALSE(dao.getItem(dao.getIdFromFullPath(P(t / "w/dst/src/1"))));

    // The store finds nothing to delete: the cache keeps the item.
    boost::filesystem::remove_all(t / "w/src");
    // The folder went away without the DAO's knowledge. The call returns without throwing, and the
    // item stays because the store did not confirm a removal.
    dao.deleteItem(src);
    EXPECT_EQ(src, dao.getItem(src->getId()));
}

TEST(FileDaoWrite, RefusedItemsAreNeverWritten)
{
    TempDir t;
    makeFolders(t / "h");
    makeFolders(t / "dst");
    writeFile(t / "h/a.txt", "lower");
    writeFile(t / "h/A.txt", "upper");
    // The byte 0xff cannot occur in UTF-8. The walk still lists the file but writes the byte as
    // the four characters \xFF, so the URI looked up below is not the name on disk.
    writeFile(t / "h/bad\xff", "bytes");
    DiskTestDao host(L"HPFS", ruleOf({t / "h", t / "dst"}), true, diskOperator());
    DiskTestDao device(L"DPFS", nullptr, false, diskOperator(), P(t / "mirror"));
    // Names that differ in case only are two items here (no clash).
    ASSERT_TRUE(find(host, t / "h/a.txt"));
    ASSERT_TRUE(find(host, t / "h/A.txt"));
    const Item badName = find(host, t / "h/bad\\xFF");
    ASSERT_TRUE(badName);
    const Item dst = find(host, t / "dst");
    const std::string nameError = "5|The name is not valid UTF-8 text";
    // The same item is refused as the source of a create, copy, move, delete and update, with one
    // and the same error.
    const struct {
        std::function<void()> call;
        std::string outcome;
    } cases[] = {
        {[&] { device.createItem(badName, conveyor(host, device)); }, nameError},
        {[&] { host.copyItem(badName, dst, conveyor(host, host)); }, nameError},
        {[&] { host.moveItem(dst, badName); }, nameError},
        {[&] { host.deleteItem(badName); }, nameError},
        {[&] { host.updateItem(badName, dst, nullptr); }, nameError},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.outcome, outcome(c.call));
    EXPECT_EQ("A.txt,a.txt,bad\xff", listing(t / "h"));
    EXPECT_EQ("", listing(t / "dst"));
    // Not even the device's root was made, so the name is checked before the folders on the way
    // are created.
    EXPECT_FALSE(exists(t / "mirror"));
}
