// ctest-label: integration
// The backup device misbehaving for real: full, read-only, unreadable, with
// links planted in it, a copy that fails its verification, a stop from
// another thread. The mirror copy and the revisions stay as they were.
#include "diskfiledao/DeviceTestTools.h"

#include "dao/Conveyor.h"
#include "dao/IOutputStream.h"
#include "diskfiledao/DiskFileDriver.h"
#include "diskfiledao/LinkFreeDriver.h"
#include "filedao/AbstractFileDaoDecorator.h"
#include "filedao/FileOperator.h"
#include "filedao/Folder.h"
#include "platform/Env.h"
#include "platform/linux/LinuxFileSystem.h"
#include "support/BoundedThread.h"
#include "support/TestDrivers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

using namespace qxtest;
using qx::dao::Conveyor;
using qx::diskfiledao::VersionnedDeviceFileDao;
typedef boost::filesystem::path P;

namespace {

const std::time_t kT0 = 1262606709;

// A file of the mirror with a revision: "a.txt" holds B (from kT0 + 60),
// its one revision A (from kT0).
void prepare(Profile& f, std::size_t size)
{
    f.source("a.txt", std::string(size, 'A'), kT0);
    ASSERT_TRUE(f.create("a.txt"));
    f.source("a.txt", std::string(size, 'B'), kT0 + 60);
    f.update("a.txt");
}

// What is left to see after a failed update.
std::string state(const Profile& f, std::size_t size)
{
    return std::string(readFile(f.mirrorOf("a.txt")) == std::string(size, 'B') ? "copy kept"
                                                                               : "copy changed") +
           ";" + names(f.revisionsOf("a.txt")) + ";" + names(f.files + f.home);
}

std::shared_ptr<VersionnedDeviceFileDao> freshSnapshot(const Profile& f, unsigned long keep = 3)
{
    return std::make_shared<VersionnedDeviceFileDao>(P(f.files), P(f.revisions), L"SPFS", f.rule, false,
                                                     nullptr, keep);
}

// The system's file calls with a mount table that changes when the test
// says (0: a system that cannot tell).
class WatchedTable : public qx::platform::LinuxFileSystem {
  public:
    std::uint64_t changes = 1;
    std::uint64_t mountTableChanges() override { return changes; }
};

} // namespace

// Before each write a run glances at the device: after a change of the
// mount table (an unplug, an unmount) the glance looks at the folders at
// once; a profile folder removed with no change of the table is found within
// 64 glances; where the table cannot be watched, every glance looks. The
// thorough check finds it at once in every case.
TEST(DeviceFaults, AGlanceFindsADeviceGoneAtOnceAfterAMountChangeAndWithinAFewGlancesWithout)
{
    const struct {
        const char* what;
        std::uint64_t changes; // the table's count from the start
        bool changed;          // moved on when the device goes
        int foundBy;           // glances after the removal
    } cases[] = {
        {"table changed", 1, true, 1},
        {"table unchanged", 1, false, 64},
        {"table untold", 0, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Profile f;
        const auto table = std::make_shared<WatchedTable>();
        table->changes = c.changes;
        qx::platform::Env::Scoped<qx::platform::FileSystem> scoped(table);
        f.snap->rememberDevice();
        EXPECT_FALSE(f.snap->isDeviceGoneAtAGlance()); // the first after remember looks
        boost::filesystem::remove_all(f.p);
        if (c.changed)
            ++table->changes;
        EXPECT_TRUE(f.snap->isDeviceGone());
        int glances = 1;
        while (!f.snap->isDeviceGoneAtAGlance() && glances < 1000)
            ++glances;
        EXPECT_EQ(c.foundBy, glances);
    }
}

TEST(DeviceFaults, AnUpdateOntoAFullDeviceLeavesTheCopyAndTheRevisions)
{
    Profile f(3);
    makeFolders(f.p);
    QX_RUN_IN_CHILD(r, kPrivateMounts, [&] {
        mountTmpfs(f.p, "size=1m");
        prepare(f, 200 << 10);
        f.source("a.txt", std::string(700 << 10, 'C'), kT0 + 120);
        const std::string out = outcome([&] { f.update("a.txt"); });
        return out + ";" + state(f, 200 << 10);
    });
    EXPECT_EQ("28|Failed to write to destination;copy kept;a.txt." + localStamp(kT0) + ";a.txt", r.text);
}

TEST(DeviceFaults, AnUpdateThatFailsItsVerificationLeavesTheCopyAndTheRevisions)
{
    Profile f(3);
    prepare(f, 1000);
    f.source("a.txt", "new content", kT0 + 120);
    const std::string mirror = f.files + f.home;
    const int oldPause = Conveyor::ostrikMSSleep_;
    Conveyor::ostrikMSSleep_ = 1;
    // Before the read-back, the new content beside the copy changes.
    Conveyor::setPause([&](unsigned int) {
        std::stringstream all(names(mirror));
        for (std::string name; std::getline(all, name, ',');)
            if (name.compare(0, 7, ".a.txt.") == 0)
                writeFile(mirror + "/" + name, "changed on the device");
    });
    const std::string out = outcome([&] { f.update("a.txt"); });
    Conveyor::setPause(Conveyor::Pause());
    Conveyor::ostrikMSSleep_ = oldPause;
    EXPECT_EQ("other|stream failed: sha256 differs", out);
    EXPECT_EQ("copy kept;a.txt." + localStamp(kT0) + ";a.txt", state(f, 1000));
}

TEST(DeviceFaults, AnUpdateStoppedFromAnotherThreadLeavesTheCopyAndTheRevisions)
{
    Profile f(3);
    prepare(f, 1000);
    f.source("a.txt", std::string(2 << 20, 'C'), kT0 + 120);
    // The computer's side read through a driver that stops the backup DAO
    // from another thread at its second read.
    auto hooked = std::make_shared<HookedDriver>(std::make_shared<qx::diskfiledao::DiskFileDriver>());
    bool stopReturned = false;
    hooked->beforeRead = [&](int n) {
        if (n == 2) {
            qx::test::BoundedThread stopper([&] { f.snap->stop(); });
            stopReturned = stopper.join(std::chrono::seconds(20));
        }
    };
    const auto source = std::make_shared<qx::filedao::FileOperator>(hooked);
    const Item from = f.hostItem("a.txt");
    const auto copy = f.copyOf("a.txt");
    const std::string out = outcome([&] {
        f.snap->updateItem(from, copy, std::make_shared<Conveyor>(source, f.snap->getOperator(), true));
    });
    EXPECT_TRUE(stopReturned);
    EXPECT_EQ("4|operation stopped", out);
    EXPECT_EQ("copy kept;a.txt." + localStamp(kT0) + ";a.txt", state(f, 1000));
}

TEST(DeviceFaults, ARevisionThatCannotBeDeletedStaysAndThePruningTriesAgain)
{
    Profile f(2);
    prepare(f, 10);
    f.source("a.txt", "C", kT0 + 120);
    f.update("a.txt");
    const std::string folder = f.revisionsOf("a.txt");
    const std::string oldest = folder + "/a.txt." + localStamp(kT0);
    // What is mounted over the oldest revision shows the same time.
    writeFile(f.t / "pin", "pin");
    setMtime(f.t / "pin", kT0);
    QX_RUN_IN_CHILD(r, kPrivateMounts, [&] {
        // A file mounted over the oldest revision: it cannot be unlinked.
        if (::mount((f.t / "pin").c_str(), oldest.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return std::string("no bind mount");
        f.source("a.txt", "D", kT0 + 180);
        std::string out = outcome([&] { f.update("a.txt"); });
        out += ";" + readFile(f.mirrorOf("a.txt")) + ";" + names(folder);
        if (::umount(oldest.c_str()) != 0)
            return out + ";still mounted";
        f.source("a.txt", "E", kT0 + 240);
        out += ";" + outcome([&] { f.update("a.txt"); });
        return out + ";" + names(folder);
    });
    const auto name = [](std::time_t t) { return "a.txt." + localStamp(t); };
    // The new revision stays beside the one that could not go; the next
    // pruning takes both oldest.
    EXPECT_EQ("ok;D;" + name(kT0) + "," + name(kT0 + 60) + "," + name(kT0 + 120) + ";ok;" + name(kT0 + 120) +
                  "," + name(kT0 + 180),
              r.text);
}

TEST(DeviceFaults, ARevisionThatCannotMoveStaysInItsFolder)
{
    Profile f(5);
    prepare(f, 10);
    makeFolders(f.home + "/sub");
    boost::filesystem::rename(f.home + "/a.txt", f.home + "/sub/b.txt");
    f.snap->getChildren("");
    ASSERT_TRUE(f.snap->createItem(f.hostItem("sub"), nullptr));
    for (boost::filesystem::recursive_directory_iterator it(f.p), end; it != end; ++it)
        ::chown(it->path().c_str(), 65534, 65534);
    ::chown(f.p.c_str(), 65534, 65534);
    // Its revisions folder is not the unprivileged user's: nothing leaves it.
    ::chown(f.revisionsOf("a.txt").c_str(), 0, 0);

    QX_RUN_IN_CHILD(r, kDropRoot, [&] {
        f.snap = freshSnapshot(f, 5);
        const auto parent =
            std::dynamic_pointer_cast<qx::filedao::Folder>(walkTo(*f.snap, f.files + f.home + "/sub"));
        const auto copy = f.copyOf("a.txt");
        const auto b = std::dynamic_pointer_cast<qx::filedao::File>(f.hostItem("sub/b.txt"));
        std::string out = outcome([&] { f.snap->moveItem(parent, copy, b); });
        return out + ";" + names(f.files + f.home + "/sub") + ";" + names(f.revisionsOf("a.txt")) + ";" +
               names(f.revisionsOf("sub/b.txt"));
    });
    EXPECT_EQ("5|Failed to move a revision of the file;b.txt;a.txt." + localStamp(kT0) + ";", r.text);
    EXPECT_EQ(std::string(10, 'A'), readFile(f.revisionsOf("a.txt") + "/a.txt." + localStamp(kT0)));
}

TEST(DeviceFaults, LinksPlantedInTheDeviceAreNoItemsAndNothingIsWrittenThroughThem)
{
    Profile f(3);
    makeFolders(f.home + "/docs");
    f.source("docs/secret.txt", "secret", kT0);
    f.source("a.txt", "a", kT0);
    f.source("b.txt", "b0", kT0);
    ASSERT_TRUE(f.create("b.txt"));
    makeFolders(f.t / "outside");
    makeFolders(f.t / "outside2");
    writeFile(f.t / "outside/a.txt", "outside file");
    const std::string mirror = f.files + f.home;
    ::symlink((f.t / "outside").c_str(), (mirror + "/docs").c_str());
    ::symlink((f.t / "outside/a.txt").c_str(), (mirror + "/a.txt").c_str());
    // The revisions side of the mirrored folder leads outside too.
    makeFolders(f.revisions + f.t.path());
    ::symlink((f.t / "outside2").c_str(), (f.revisions + f.home).c_str());

    f.snap = freshSnapshot(f);
    f.snap->getChildren("");
    std::string listed;
    for (const Item& child : f.snap->getChildren(f.snap->getIdFromFullPath(P(mirror))))
        listed += child->getId().substr(child->getId().size() - 6) + " ";
    EXPECT_EQ("b.txt/ ", listed);

    const Item docs = walkTo(*f.host, f.home + "/docs");
    EXPECT_EQ("5|A symbolic link lies on the way on the backup device",
              outcome([&] { f.snap->createItem(docs, nullptr); }));
    EXPECT_EQ("5|Parent Folder doesn't exist",
              outcome([&] { f.snap->createItem(f.hostItem("docs/secret.txt"), f.conveyor()); }));
    EXPECT_EQ("17|Failed to create file: it already exists",
              outcome([&] { f.snap->createItem(f.hostItem("a.txt"), f.conveyor()); }));
    f.source("b.txt", "b1", kT0 + 60);
    EXPECT_EQ("5|A symbolic link lies on the way on the backup device", outcome([&] { f.update("b.txt"); }));
    EXPECT_EQ("b0", readFile(f.mirrorOf("b.txt")));
    EXPECT_EQ("a.txt", names(f.t / "outside"));
    EXPECT_EQ("outside file", readFile(f.t / "outside/a.txt"));
    EXPECT_EQ("", names(f.t / "outside2"));
}

// Writes into one folder examine its way down once a second: the entry
// itself is examined every time, and a folder turned into a link is refused
// once that second has passed.
TEST(DeviceFaults, AFolderFoundFreeOfLinksIsExaminedAgainAfterASecond)
{
    TempDir t;
    makeFolders(t / "root/d");
    makeFolders(t / "outside");
    qx::diskfiledao::LinkFreeDriver d(std::make_shared<qx::diskfiledao::DiskFileDriver>(), {P(t / "root")});
    d.createEmptyFile(t / "root/d/a");
    ::symlink((t / "outside/b").c_str(), (t / "root/d/b").c_str());
    EXPECT_EQ("5|A symbolic link lies on the way on the backup device",
              outcome([&] { d.createEmptyFile(t / "root/d/b"); }));

    ASSERT_EQ(0, ::rename((t / "root/d").c_str(), (t / "root/e").c_str()));
    ASSERT_EQ(0, ::symlink((t / "outside").c_str(), (t / "root/d").c_str()));
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ("5|A symbolic link lies on the way on the backup device",
              outcome([&] { d.createEmptyFile(t / "root/d/c"); }));
    EXPECT_EQ("", names(t / "outside"));
}

// The file a copy has just made is not examined again by its next steps;
// one removed or moved away is, so a link put in its place is refused.
TEST(DeviceFaults, AFileRemovedOrMovedAwayIsExaminedAgain)
{
    TempDir t;
    makeFolders(t / "root/d");
    makeFolders(t / "outside");
    qx::diskfiledao::LinkFreeDriver d(std::make_shared<qx::diskfiledao::DiskFileDriver>(), {P(t / "root")});
    struct Case {
        const char* what;
        std::function<void(const std::string&)> takeAway;
    };
    const Case cases[] = {
        {"removed", [&](const std::string& f) { d.removeFile(f); }},
        {"moved away", [&](const std::string& f) { d.moveFile(f, t / "root/d/elsewhere"); }},
    };
    for (const Case& c : cases) {
        const std::string f = t / "root/d/f";
        d.createEmptyFile(f);
        c.takeAway(f);
        ASSERT_EQ(0, ::symlink((t / "outside/f").c_str(), f.c_str())) << c.what;
        EXPECT_EQ("5|A symbolic link lies on the way on the backup device",
                  outcome([&] { d.newOutputStream(f, 1, false)->write("x", 1); }))
            << c.what;
        ::unlink(f.c_str());
        ::unlink((t / "root/d/elsewhere").c_str());
    }
    EXPECT_EQ("", names(t / "outside"));
}

// A run asks whether its mirror's device is gone through whatever decorates
// the mirror's DAO; a DAO that holds no device (the computer's) has none.
TEST(DeviceFaults, TheDeviceDaoIsFoundBelowItsDecorators)
{
    using qx::diskfiledao::DeviceFileDao;
    using qx::filedao::AbstractFileDaoDecorator;
    Profile f;
    const auto once = std::make_shared<AbstractFileDaoDecorator>(f.snap);
    const auto twice = std::make_shared<AbstractFileDaoDecorator>(once);
    EXPECT_EQ(f.snap, DeviceFileDao::under(f.snap));
    EXPECT_EQ(f.snap, DeviceFileDao::under(once));
    EXPECT_EQ(f.snap, DeviceFileDao::under(twice));
    EXPECT_EQ(nullptr, DeviceFileDao::under(f.host));
    EXPECT_EQ(nullptr, DeviceFileDao::under(std::make_shared<AbstractFileDaoDecorator>(f.host)));
    EXPECT_EQ(nullptr, DeviceFileDao::under(nullptr));
    // What it answers shares the DAO's ownership (never a pointer that
    // could outlive it).
    const std::shared_ptr<DeviceFileDao> found = DeviceFileDao::under(twice);
    EXPECT_EQ(f.snap.use_count(), found.use_count());
    EXPECT_FALSE(found.owner_before(f.snap) || f.snap.owner_before(found));
}

TEST(DeviceFaults, BelowAnUnreadableMirrorFolderWritesFailAndCopiesStay)
{
    Profile f(3);
    makeFolders(f.home + "/locked");
    f.source("locked/a.txt", "a0", kT0);
    f.source("locked/new.txt", "new", kT0);
    f.snap->getChildren("");
    ASSERT_TRUE(f.snap->createItem(walkTo(*f.host, f.home + "/locked"), nullptr));
    ASSERT_TRUE(f.create("locked/a.txt"));
    for (boost::filesystem::recursive_directory_iterator it(f.p), end; it != end; ++it)
        ::chown(it->path().c_str(), 65534, 65534);
    ::chown(f.p.c_str(), 65534, 65534);
    const std::string locked = f.files + f.home + "/locked";
    f.source("locked/a.txt", "a1", kT0 + 60);

    QX_RUN_IN_CHILD(r, kDropRoot, [&] {
        f.snap = freshSnapshot(f);
        const auto copy = f.copyOf("locked/a.txt");
        copy->getSize();
        ::chmod(locked.c_str(), 0);
        std::string out = outcome([&] { f.snap->createItem(f.hostItem("locked/new.txt"), f.conveyor()); });
        out += ";" + outcome([&] { f.snap->updateItem(f.hostItem("locked/a.txt"), copy, f.conveyor()); });
        return out;
    });
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ("5|Failed to create empty file.;13|Failed to copy file", r.text);
    EXPECT_EQ("a.txt", names(locked));
    EXPECT_EQ("a0", readFile(locked + "/a.txt"));
    EXPECT_FALSE(exists(f.revisionsOf("locked/a.txt") + "/a.txt." + localStamp(kT0)));
}

TEST(DeviceFaults, AfterAReadOnlyRemountTheBackupStillLists)
{
    Profile f(3);
    makeFolders(f.p);
    makeFolders(f.t / "other");
    f.source("a.txt", "a", kT0);
    QX_RUN_IN_CHILD(r, kPrivateMounts, [&] {
        mountTmpfs(f.p, "size=1m");
        if (!f.create("a.txt"))
            return std::string("not created");
        remountReadOnly(f.p);
        // A target whose folder the mirror lacks cannot be made now.
        f.rule->getTargetCollection()->includeUri(qx::tools::widen(f.t / "other"));
        f.snap = freshSnapshot(f);
        std::string out;
        for (qx::dao::DaoIterator it = f.snap->begin(); it != f.snap->end(); ++it)
            out += (*it)->getUri().substr(f.files.size()) + " ";
        return out + ";" + std::to_string(exists(f.files + f.t.path() + "/other"));
    });
    EXPECT_EQ(f.home + " " + f.home + "/a.txt ;0", r.text);
}
