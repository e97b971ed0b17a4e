// The desktop profile store over real folders and a real catalogue, with the
// volumes it sees injected.
#include "app/ProfileDao.h"
#include "app/ProfileDaoFactory.h"
#include "app/ProfileInfo.h"
#include "desktop/DesktopTestSupport.h"
#include "desktop/profile/DesktopProfileCatalog.h"
#include "desktop/profile/DesktopProfileProxyDao.h"
#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/HostPropertiesFactory.h"
#include "platform/VolumesEnv.h"
#include "support/Sandbox.h"
#include "support/ScopedMetaTag.h"
#include "tools/DriveList.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"
#include "volumes/FakeVolumes.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using qx::desktop::profile::DesktopProfileCatalog;
using qx::desktop::profile::DesktopProfileProxyDao;
using qxtest::outcomeOf;
using qxtest::TempDir;
using qxtest::W;

using qx::test::serialVolume;

namespace {

// Fixture in which every test gets a temporary tree of its own with two injected volumes: "/" as
// ROOT and the plain folder volA posing as a drive with serial SER-A. The store under test keeps
// its catalogue in "app", so a profile moves to another volume when its folder goes below volA.
class DesktopStore : public ::testing::Test {
  protected:
    DesktopStore()
    {
        ::mkdir((m_dir / "volA").c_str(), 0755);
        // A path below volA also lies below "/"; the tests expect it to count as SER-A, so the
        // deeper mount path has to win.
        setVolumes({serialVolume("/", "ROOT"), serialVolume(m_dir / "volA", "SER-A")});
        m_store = makeStore(app());
    }
    ~DesktopStore() override { qx::tools::DriveList::refreshLogicalDrives(); }

    // Swaps the injected volumes and refreshes the drive list at once, so that store calls made
    // afterwards work with the new set. Changing the fake alone would leave the list as it was
    // last read.
    void setVolumes(const std::vector<qx::platform::VolumeDescription>& volumes)
    {
        m_volumes->setVolumes(volumes);
        qx::tools::DriveList::refreshLogicalDrives();
    }

    // Static, so that a test can open a second store on the same folder. The tests that run in a
    // child process use it to work with a store made there instead of m_store.
    static std::shared_ptr<DesktopProfileProxyDao> makeStore(const std::string& folder)
    {
        return std::make_shared<DesktopProfileProxyDao>(
            W(folder), std::make_shared<qx::options::EmptyTargetfactory>(),
            std::make_shared<qx::options::FilterFactory>(),
            std::make_shared<qx::options::HostPropertiesFactory>(L"disk-1"));
    }
    // A plain folder store without the desktop catalogue. Profiles made with it exist on disk
    // while m_store has no row for them, which is the starting point for the refreshDb tests.
    static std::shared_ptr<qx::app::ProfileDao> folderStore(const std::string& folder)
    {
        return std::make_shared<qx::app::ProfileDao>(
            W(folder), std::make_shared<qx::options::EmptyTargetfactory>(),
            std::make_shared<qx::options::FilterFactory>(),
            std::make_shared<qx::options::HostPropertiesFactory>(L"disk-1"), "MORVANEONLINE");
    }

    // Folder of the catalogue and the place where new profiles land. A destination means this
    // parent folder, not the profile's own: "Home" lives in app/Home and its destination is app.
    std::string app() const { return m_dir / "app"; }
    // Goes through read(), so the profile's folder must still be in place; a row alone is not
    // enough.
    std::wstring uidOf(const std::wstring& name) { return m_store->read(name).getProfileInfo()->getUID(); }

    // Members are built in the order of declaration, so the setting is in force before the
    // constructor body or a test makes a profile.
    qx::test::ScopedMetaTag m_iterations{L"PASSWORD_KEY_ITERATIONS", L"1000"};
    TempDir m_dir;
    std::shared_ptr<qx::test::FakeVolumes> m_volumes = std::make_shared<qx::test::FakeVolumes>();
    // Takes m_volumes and therefore has to be declared after it. The injection lasts until this
    // member is destroyed.
    qx::platform::VolumesEnv::Scoped m_scoped{m_volumes};
    // Assigned in the constructor body, once the volumes are set. Being the last member it is
    // released first, while the folder and the injected volumes are still there.
    std::shared_ptr<DesktopProfileProxyDao> m_store;
};

} // namespace

TEST_F(DesktopStore, TheFactoryMakesTheDesktopStoreOnlyForTheDesktopAlias)
{
    const auto make = [&](const char* folder) {
        return qx::app::ProfileDaoFactory::createProfileDao(
            W(m_dir / folder), std::make_shared<qx::options::EmptyTargetfactory>(),
            std::make_shared<qx::options::FilterFactory>(),
            std::make_shared<qx::options::HostPropertiesFactory>(L"disk-1"));
    };
    {
        // Lives in its own block so that the first alias is gone before the second one is set
        // below.
        qx::test::ScopedMetaTag alias(L"APPALIAS", L"DESKTOP");
        EXPECT_NE(nullptr, std::dynamic_pointer_cast<DesktopProfileProxyDao>(make("d")));
        // The database is there as soon as the store is made, before any profile is created.
        EXPECT_TRUE(qxtest::exists(m_dir / "d/SessionProfile.db"));
    }
    qx::test::ScopedMetaTag alias(L"APPALIAS", L"");
    EXPECT_NE(nullptr, std::dynamic_pointer_cast<qx::app::ProfileDao>(make("f")));
}

TEST_F(DesktopStore, FirstProfileIsDefaultAndRemovingItPassesTheMark)
{
    EXPECT_TRUE(m_store->create(L"Work", nullptr));
    EXPECT_TRUE(m_store->create(L"Home", nullptr));
    // Nobody called setDefaultProfile: the first profile of an empty catalogue gets the mark, and
    // the second one leaves it alone.
    EXPECT_EQ(L"Work", m_store->getDefaultProfile());
    EXPECT_EQ(W(app()), m_store->getProfileDestination(L"Home"));
    EXPECT_EQ(W(app() + "/Home/FILES"), m_store->getBackupPath(L"Home"));
    EXPECT_EQ(L"Home", m_store->read(L"Home").getProfileName());

    // A name in the catalogue is taken even when its folder is gone.
    qx::tools::FileSystemTools::remove(W(app() + "/Home"));
    EXPECT_FALSE(m_store->create(L"Home", nullptr));
    // Two different failures: "Home" still has a row but no folder, while "Nobody" has no row at
    // all.
    EXPECT_EQ("invalid_argument|Profile doesn't exist", outcomeOf([&] { m_store->read(L"Home"); }));
    EXPECT_EQ("invalid_argument|UID not found", outcomeOf([&] { m_store->read(L"Nobody"); }));

    m_store->setDefaultProfile(L"Work");
    EXPECT_EQ(L"Work", m_store->getDefaultProfile());
    EXPECT_TRUE(m_store->remove(L"Work"));
    EXPECT_FALSE(qxtest::exists(app() + "/Work"));
    // The mark passes to the remaining row, even though the folder of "Home" was deleted above.
    EXPECT_EQ(L"Home", m_store->getDefaultProfile());
    EXPECT_EQ(std::vector<std::wstring>{L"Home"}, m_store->list());
    // The call throws because the folder is missing, yet the row goes away all the same, as the
    // empty list below shows. Otherwise a profile deleted by hand could not be cleared from the
    // catalogue.
    EXPECT_EQ("invalid_argument|Profile doesn't exist", outcomeOf([&] { m_store->remove(L"Home"); }));
    EXPECT_TRUE(m_store->list().empty());
    // With no rows left there is nothing to pass the mark to, and asking for the default throws
    // instead of giving an empty name.
    EXPECT_EQ("logic_error|No default profile set", outcomeOf([&] { m_store->getDefaultProfile(); }));
}

TEST_F(DesktopStore, SetDefaultMovesTheOneMark)
{
    m_store->create(L"A", nullptr);
    m_store->create(L"B", nullptr);
    m_store->setDefaultProfile(L"B");
    EXPECT_EQ(L"B", m_store->getDefaultProfile());
    // A second catalogue over the same folder reads the rows themselves. getDefaultProfile() gives
    // one name and would not show that two rows carry the mark.
    DesktopProfileCatalog catalog(W(app()));
    int marks = 0;
    for (const auto& e : catalog.list())
        marks += e->isDefaultProfile() ? 1 : 0;
    EXPECT_EQ(1, marks);
    // An unknown name has to fail before the old mark is cleared, or the catalogue would be left
    // without a default.
    EXPECT_EQ("invalid_argument|UID not found", outcomeOf([&] { m_store->setDefaultProfile(L"C"); }));
    EXPECT_EQ(L"B", m_store->getDefaultProfile());
}

// A real volume moved between mount paths in a private mount namespace.
TEST_F(DesktopStore, AvailabilityFollowsTheVolumeToItsNewMountOnlyForTheSameUid)
{
    // Where the mounted volume waits while it counts as unplugged. Moving the mount keeps its
    // files; unmounting a tmpfs would lose them.
    const std::string parked = m_dir / "parked";
    ::mkdir(parked.c_str(), 0755);
    // The mounts are made in a child with a mount namespace of its own and stay invisible outside.
    // The child hands back one text, so its steps are written to a log and compared as a whole in
    // the parent.
    QX_RUN_IN_CHILD(result, qxtest::kPrivateMounts, [&]() -> std::string {
        std::string log;
        const auto note = [&](const std::string& what, bool value) { log += what + (value ? "=1 " : "=0 "); };
        // Covers /media with an empty file system, so that the folders below can be made whatever
        // the machine has there.
        qxtest::mountTmpfs("/media", "size=1m");
        ::mkdir("/media/u", 0755);
        ::mkdir("/media/u/KEYA", 0755);
        // The key is a mount of its own inside /media, which lets MS_MOVE take it away without
        // touching the rest.
        qxtest::mountTmpfs("/media/u/KEYA", "size=8m");
        setVolumes({serialVolume("/", "ROOT"), serialVolume("/media/u/KEYA", "SER-A")});
        const auto store = makeStore(app());
        store->create(L"P", nullptr);
        // The destination has two levels below the mount point, so a later search must join the
        // path within the volume to a new mount path.
        store->moveProfileToDestination(L"P", L"/media/u/KEYA/sub/My Backup");
        note("plugged", store->isAvailable(L"P"));

        // Unplugged: not available, the row stays and is still listed.
        if (::mount("/media/u/KEYA", parked.c_str(), nullptr, MS_MOVE, nullptr) != 0)
            return "move failed";
        // The injected list does not follow the real mounts, so each change of mounts is paired
        // with a matching setVolumes().
        setVolumes({serialVolume("/", "ROOT")});
        note("unplugged", store->isAvailable(L"P"));
        // An unavailable profile still reports its last known destination, so the user can be told
        // where it was.
        log += qx::tools::narrow(store->getProfileDestination(L"P")) + " ";
        note("listed", store->list() == std::vector<std::wstring>{L"P"});

        // Another volume with the serial holding a "P" of another uid.
        ::mkdir("/media/u/OTHER", 0755);
        qxtest::mountTmpfs("/media/u/OTHER", "size=8m");
        // Serial, path within the volume and profile name all match the missing one. The uid is
        // the one thing left to tell them apart.
        folderStore("/media/u/OTHER/sub/My Backup")->create(L"P", nullptr);
        setVolumes({serialVolume("/", "ROOT"), serialVolume("/media/u/OTHER", "SER-A")});
        note("other uid", store->isAvailable(L"P"));
        // A failed match must not rewrite the row: the destination is still the KEYA path.
        log += qx::tools::narrow(store->getProfileDestination(L"P")) + " ";

        // The same volume mounted elsewhere: found, and the row follows.
        ::mkdir("/media/u/KEYB", 0755);
        if (::mount(parked.c_str(), "/media/u/KEYB", nullptr, MS_MOVE, nullptr) != 0)
            return "move back failed";
        // Two volumes now share the serial and the wrong one comes first, so the search has to go
        // on past a candidate whose uid differs.
        setVolumes({serialVolume("/", "ROOT"), serialVolume("/media/u/OTHER", "SER-A"),
                    serialVolume("/media/u/KEYB", "SER-A")});
        // isAvailable() does more than answer: on a match the destination changes from
        // /media/u/KEYA/sub/My Backup to /media/u/KEYB/sub/My Backup, which the next two calls
        // rely on.
        note("replugged", store->isAvailable(L"P"));
        log += qx::tools::narrow(store->getProfileDestination(L"P")) + " ";
        log += qx::tools::narrow(store->read(L"P").getProfileName());
        return log;
    });
    EXPECT_EQ("plugged=1 unplugged=0 /media/u/KEYA/sub/My Backup listed=1 other uid=0 "
              "/media/u/KEYA/sub/My Backup replugged=1 /media/u/KEYB/sub/My Backup P",
              result.text);
}

TEST_F(DesktopStore, RefreshDbTakesInWhatItCanAndThrowsTheRest)
{
    // On a key: a new profile, a known one moved there, a name clash, a
    // folder whose file names another profile, a folder without a file and
    // a known uid under another name.
    m_store->create(L"Known", nullptr);
    // Created after "Known", which therefore holds the default mark; that is checked again at the
    // end.
    m_store->create(L"Clash", nullptr);
    const std::string key = m_dir / "volA/My Backup";
    const auto other = folderStore(key);
    other->create(L"Fresh", nullptr);
    other->create(L"Clash", nullptr);
    other->create(L"Renamed", nullptr);
    // Moves the folder behind the store's back: the row of "Known" still says app until refreshDb
    // finds the same uid on the key.
    ASSERT_EQ(0, ::rename((app() + "/Known").c_str(), (key + "/Known").c_str()));
    // The file inside "Copy" still names "Fresh", so folder name and profile name disagree.
    ASSERT_EQ(0, ::system(("cp -a '" + key + "/Fresh' '" + key + "/Copy'").c_str()));
    ::mkdir((key + "/Empty").c_str(), 0755);
    // "Renamed" carries the uid of "Clash" of the catalogue.
    std::string text = qxtest::readFile(key + "/Renamed/qxOptions.xml");
    const std::string uidRenamed = qx::tools::narrow(other->read(L"Renamed").getProfileInfo()->getUID());
    // Replaces the first occurrence of the uid in the file. The folder then claims to be the
    // catalogued "Clash" under the name "Renamed".
    text.replace(text.find(uidRenamed), uidRenamed.size(), qx::tools::narrow(uidOf(L"Clash")));
    qxtest::writeFile(key + "/Renamed/qxOptions.xml", text);

    DesktopProfileProxyDao::ErrorMap errors;
    try {
        // One bad folder does not stop the others: the good ones are taken in and the failures are
        // thrown together at the end, keyed by path. "Known/" has a trailing slash on purpose; its
        // destination must still come out as the key folder.
        m_store->refreshDb({W(key + "/Fresh"), W(key + "/Known/"), W(key + "/Clash"), W(key + "/Copy"),
                            W(key + "/Empty"), W(key + "/Renamed")});
        // Reached only if nothing was thrown. It records the failure and lets the checks below
        // show what the catalogue holds.
        ADD_FAILURE() << "no error map";
    } catch (const DesktopProfileProxyDao::ErrorMap& e) {
        errors = e;
    }
    std::map<std::wstring, std::string> messages;
    for (const auto& e : errors)
        messages[e.first] = e.second.what();
    // "Clash" has a new uid but a name already in use, so the row is refused. "Copy" and "Empty"
    // fail on reading. "Renamed" has a known uid whose row bears another name.
    const std::map<std::wstring, std::string> expected = {{W(key + "/Clash"), "sql_constraint_error"},
                                                          {W(key + "/Copy"), "read error"},
                                                          {W(key + "/Empty"), "read error"},
                                                          {W(key + "/Renamed"), "update error"}};
    EXPECT_EQ(expected, messages);
    EXPECT_EQ(W(key), m_store->getProfileDestination(L"Fresh"));
    EXPECT_EQ(W(key), m_store->getProfileDestination(L"Known"));
    // The disk serial has to change along with the destination, since it is what finds the profile
    // again on another mount path.
    EXPECT_EQ(L"SER-A", DesktopProfileCatalog(W(app())).readByName(L"Known")->getDiskSerial());
    // Neither the "Clash" on the key nor the borrowed uid in "Renamed" may redirect the existing
    // row.
    EXPECT_EQ(W(app()), m_store->getProfileDestination(L"Clash"));
    EXPECT_EQ(L"Known", m_store->getDefaultProfile());
    // "Known", "Clash" and "Fresh"; the four failures added no row.
    EXPECT_EQ(3u, m_store->list().size());

    // Everything known already: nothing to report.
    EXPECT_TRUE(m_store->refreshDb({W(key + "/Fresh"), W(key + "/Known")}));
}

TEST_F(DesktopStore, RefreshDbIntoAnEmptyCatalogueMakesTheFirstFoundTheDefault)
{
    const std::string key = m_dir / "volA/My Backup";
    folderStore(key)->create(L"Found", nullptr);
    // With no failures the call returns true instead of throwing.
    EXPECT_TRUE(m_store->refreshDb({W(key + "/Found")}));
    EXPECT_EQ(L"Found", m_store->getDefaultProfile());
    EXPECT_EQ(L"SER-A", DesktopProfileCatalog(W(app())).readByName(L"Found")->getDiskSerial());
}

TEST_F(DesktopStore, MoveCopiesEverythingThenUpdatesTheRowThenRemovesTheOldFolder)
{
    m_store->create(L"P", nullptr);
    const std::string old = app() + "/P";
    ::mkdir((old + "/FILES/.svn").c_str(), 0755);
    // Hidden folders and files such as these are easily filtered out by a copy. The old folder is
    // deleted afterwards, so whatever was skipped would be lost.
    qxtest::writeFile(old + "/FILES/.svn/entries", "kept");
    qxtest::writeFile(old + "/FILES/.DS_Store", "kept too");
    // The link is relative and points inside the profile, so it stays valid when the whole folder
    // moves.
    ASSERT_EQ(0, ::symlink("../qxOptions.xml", (old + "/FILES/link").c_str()));
    const std::string target = m_dir / "volA/My Backup";

    m_store->moveProfileToDestination(L"P", W(target));
    EXPECT_FALSE(qxtest::exists(old));
    EXPECT_EQ("kept", qxtest::readFile(target + "/P/FILES/.svn/entries"));
    EXPECT_EQ("kept too", qxtest::readFile(target + "/P/FILES/.DS_Store"));
    struct stat st;
    // lstat looks at the link itself; stat would follow it and report the options file, hiding a
    // link that was turned into a copy.
    ASSERT_EQ(0, ::lstat((target + "/P/FILES/link").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // Nothing but the profile is left in the destination, so no temporary name of the copy
    // remains.
    EXPECT_EQ("P", qxtest::listing(target));
    EXPECT_EQ(W(target), m_store->getProfileDestination(L"P"));
    EXPECT_EQ(L"SER-A", DesktopProfileCatalog(W(app())).readByName(L"P")->getDiskSerial());
    EXPECT_EQ(L"P", m_store->read(L"P").getProfileName());

    // To where it already is: nothing happens.
    m_store->moveProfileToDestination(L"P", W(target));
    EXPECT_EQ("kept", qxtest::readFile(target + "/P/FILES/.svn/entries"));
}

TEST_F(DesktopStore, MoveIsRefusedIntoItselfAndOntoAnExistingName)
{
    m_store->create(L"P", nullptr);
    const std::string elsewhere = m_dir / "volA/My Backup";
    ::system(("mkdir -p '" + elsewhere + "/P' && echo mine > '" + elsewhere + "/P/note'").c_str());
    // The first two destinations lie in or at the profile's own folder, where the copy would end
    // up inside the source that is removed afterwards. The third already has a "P" that must be
    // neither merged nor overwritten.
    const std::pair<std::string, std::string> refused[] = {
        {app() + "/P/FILES", "inside"}, {app() + "/P", "inside"}, {elsewhere, "already holds"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.first);
        const std::string got = outcomeOf([&] { m_store->moveProfileToDestination(L"P", W(r.first)); });
        EXPECT_NE(std::string::npos, got.find(r.second)) << got;
        // After each refusal both row and folder are as before, so the next case starts from the
        // same state.
        EXPECT_EQ(W(app()), m_store->getProfileDestination(L"P"));
        EXPECT_TRUE(qxtest::exists(app() + "/P/qxOptions.xml"));
    }
    EXPECT_EQ("mine\n", qxtest::readFile(elsewhere + "/P/note"));
    EXPECT_EQ("P", qxtest::listing(elsewhere));
    EXPECT_EQ("invalid_argument|UID not found",
              outcomeOf([&] { m_store->moveProfileToDestination(L"Q", W(elsewhere)); }));
}

TEST_F(DesktopStore, MoveThatFillsTheDestinationLeavesProfileAndRowAndNoPartialCopy)
{
    m_store->create(L"P", nullptr);
    // 512 KiB cannot fit on the 256 KiB volume mounted below, so the copy breaks off partway.
    qxtest::writeFile(app() + "/P/FILES/big", std::string(512 * 1024, 'x'));
    const std::string small = m_dir / "small";
    ::mkdir(small.c_str(), 0755);
    QX_RUN_IN_CHILD(result, qxtest::kPrivateMounts, [&]() -> std::string {
        qxtest::mountTmpfs(small, "size=256k");
        const auto store = makeStore(app());
        const std::string got = outcomeOf([&] { store->moveProfileToDestination(L"P", W(small)); });
        // Keeps just the kind of the exception, the part before "|"; the message is not compared.
        return got.substr(0, got.find('|')) + " listing=" + qxtest::listing(small) +
               " row=" + qx::tools::narrow(store->getProfileDestination(L"P")) +
               " big=" + std::to_string(qxtest::readFile(app() + "/P/FILES/big").size());
    });
    // An empty listing means the partial copy was cleaned up. The row still says app, and the file
    // has its full 512 * 1024 = 524288 bytes.
    EXPECT_EQ("runtime_error listing= row=" + app() + " big=524288", result.text);
}

TEST_F(DesktopStore, CallsBesideRefreshOnAWorkerAreSerialised)
{
    m_store->create(L"Home", nullptr);
    const std::string key = m_dir / "volA/My Backup";
    folderStore(key)->create(L"Found", nullptr);
    std::atomic<bool> done{false};
    // The worker makes no checks of its own. An exception leaving refreshDb here would end the
    // whole test program.
    std::thread worker([&] {
        for (int i = 0; i < 30; ++i)
            m_store->refreshDb({W(key + "/Found")});
        done = true;
    });
    int rounds = 0;
    // Goes on while the worker runs, and for 30 rounds at least, so that reads and refreshes
    // overlap on the same store object.
    while (!done || rounds < 30) {
        EXPECT_TRUE(m_store->isAvailable(L"Home"));
        EXPECT_EQ(L"Home", m_store->read(L"Home").getProfileName());
        EXPECT_EQ(L"Home", m_store->getDefaultProfile());
        m_store->list();
        ++rounds;
    }
    worker.join();
    // Read after the join, when the refreshes are complete.
    EXPECT_EQ(W(key), m_store->getProfileDestination(L"Found"));
}
