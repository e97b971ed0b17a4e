// The profile store on real folders: names, the cache of names, creating,
// reading, updating and removing profiles, a full device and a writer killed
// in the middle of saving.

#include "app/ProfileDaoFactory.h"
#include "app/ProfileInfo.h"
#include "app/ProfileVersionMismatchException.h"
#include "options/IncludeExtensionFilter.h"
#include "options/Options.h"
#include "options/SyncRule.h"
#include "tools/FileException.h"
#include "tools/Strings.h"

#include "ProfileStoreSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using qx::app::Profile;
using qx::app::ProfileDao;
using qx::tools::narrow;
using namespace qxtest;

namespace {

// What an operation did, as text: its result or its error.
template <class F> std::string result(F step)
{
    // The first matching handler wins, so the order matters: std::invalid_argument derives from
    // std::logic_error and must come before it, and std::exception has to stay last or it would
    // hide the kinds above it.
    try {
        return step() ? "true" : "false";
    } catch (const qx::app::ProfileVersionMismatchException& e) {
        return std::string("mismatch|") + e.what();
    } catch (const qx::tools::FileException& e) {
        return std::to_string(e.getErrorCode()) + "|file error";
    } catch (const std::invalid_argument& e) {
        return std::string("invalid|") + e.what();
    } catch (const std::logic_error& e) {
        return std::string("logic|") + e.what();
    } catch (const std::exception& e) {
        return std::string("error|") + e.what();
    }
}

// Takes its own copy to sort, so that tests can compare names as one comma-separated text without
// relying on the order in which list() returns them. No names give an empty text.
std::string sorted(std::vector<std::wstring> names)
{
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : ",") + narrow(n);
    return out;
}

} // namespace

TEST(ProfileDao, NamesAreTrimmedAndCheckedBeforeTheDiskIsTouched)
{
    StoreFixture f;
    const std::wstring longest(255, L'n');
    // The limit counts encoded bytes, not characters: 127 letters of two bytes and one of one byte
    // make 255. One more accented letter gives 257 bytes and is refused, though that is only 129
    // characters.
    const std::wstring accented = std::wstring(127, L'\u00e9') + L"n"; // 255 bytes
    const struct {
        std::wstring name;
        const char* create;
    } cases[] = {
        {L"Work", "true"},
        {L" x ", "true"},
        {L"\u00a0x\u3000", "false"}, // trimmed to "x", which exists
        {L"", "invalid|Bad profile name"},
        {L" \t ", "invalid|Bad profile name"},
        {L".", "invalid|Bad profile name"},
        {L" .. ", "invalid|Bad profile name"},
        {L"a/b", "invalid|Bad profile name"},
        {L"../up", "invalid|Bad profile name"},
        {L"a:b", "invalid|Bad profile name"},
        {L"a|b", "invalid|Bad profile name"},
        {L"a\tb", "invalid|Bad profile name"},
        {L"a\u0085b", "invalid|Bad profile name"},
        {std::wstring(L"a\0b", 3), "invalid|Bad profile name"},
        {std::wstring(L"a\xd800", 2), "invalid|Bad profile name"},
        {longest, "true"},
        {longest + L"n", "invalid|Bad profile name"},
        {accented, "true"},
        {L"\u00e9" + accented, "invalid|Bad profile name"},
    };
    // The cases share one store and depend on their order: the third returns false only because
    // the second has already made "x".
    for (const auto& c : cases)
        EXPECT_EQ(result([&] { return f.store().create(c.name, nullptr); }), c.create) << narrow(c.name);

    EXPECT_EQ(sorted(f.store().list()), sorted({L"Work", L"x", longest, accented}));
    std::vector<std::string> names;
    for (const auto& n : {L"Work", L"x", longest.c_str(), accented.c_str()})
        names.push_back(narrow(n));
    // Sorted again after narrowing, so the order is that of the encoded bytes rather than of the
    // wide characters.
    std::sort(names.begin(), names.end());
    std::string expected;
    for (const auto& n : names)
        expected += (expected.empty() ? "" : ",") + n;
    EXPECT_EQ(listing(f.root()), expected) << "nothing else was made in the root";

    // Names that fail leave the root in no operation.
    for (const std::wstring bad : {L"..", L"../x", L"a/b", L""}) {
        // The comparison only turns the call into a yes or no for result(); what counts is that
        // the name is refused before any profile is looked up.
        EXPECT_EQ(result([&] { return f.store().read(bad).getVersion() == 1; }), "invalid|Bad profile name");
        EXPECT_EQ(result([&] { return f.store().remove(bad); }), "invalid|Bad profile name");
        EXPECT_EQ(result([&] { return !f.store().getProfilePath(bad).empty(); }), "invalid|Bad profile name");
        EXPECT_EQ(result([&] { return !f.store().getBackupPath(bad).empty(); }), "invalid|Bad profile name");
    }
    Profile outside = f.store().read(L"Work");
    // update takes its target from the name inside the profile, so a valid profile is read first
    // and then given a name that would lead out of the root.
    outside.getProfileInfo()->setName(L"../Work");
    EXPECT_EQ(result([&] { return f.store().update(outside); }), "invalid|Bad profile name");
    EXPECT_EQ(f.store().getProfilePath(L" Work "), W(f / "Work"));
    EXPECT_EQ(f.store().getBackupPath(L"Work"), W(f / "Work/FILES"));
    EXPECT_EQ(f.store().getXmlOptionPath(L"Work"), W(f / "Work/qxOptions.xml"));
}

// The same visible name is written in two ways: as one character, U+00E9, and as a plain e
// followed by the combining accent U+0301. The bytes differ, so a plain comparison would take them
// for two profiles.
TEST(ProfileDao, AProfileNamedInAnotherNormalFormUpdatesTheFolderOnDisk)
{
    StoreFixture f;
    ASSERT_TRUE(f.store().create(L"Caf\u00e9", nullptr));
    Profile profile = f.store().read(L"Caf\u00e9");
    profile.getProfileInfo()->setName(L"Cafe\u0301");
    profile.getProfileInfo()->setLastBackupDate(L"20240101T000000");
    EXPECT_TRUE(f.store().update(profile));
    EXPECT_FALSE(f.store().create(L"Cafe\u0301", nullptr));
    // The folder keeps the bytes it was created with. A second entry here would mean that update
    // or create had used the spelling it was handed instead of the one on disk.
    EXPECT_EQ(listing(f.root()), "Caf\xc3\xa9");
    EXPECT_EQ(f.store().read(L"Caf\u00e9").getProfileInfo()->getLastBackupDate(), L"20240101T000000");
    EXPECT_TRUE(f.store().remove(L"Cafe\u0301"));
    EXPECT_EQ(listing(f.root()), "");
}

TEST(ProfileDao, TheCacheOfNamesIsRebuiltOnlyWhenDirty)
{
    StoreFixture f;
    ASSERT_TRUE(f.store().create(L"A", nullptr));
    EXPECT_EQ(sorted(f.store().list()), "A");

    // Made behind the store's back: not seen until the cache is dirty.
    ::mkdir((f / "B").c_str(), 0755);
    writeFile(f / "B/qxOptions.xml", readFile(f / "A/qxOptions.xml"));
    ::mkdir((f / "NoFile").c_str(), 0755);
    writeFile(f / "qxOptions.xml", readFile(f / "A/qxOptions.xml"));
    // A link to a good profile is not a profile of its own; following it would list the contents
    // of A a second time.
    ASSERT_EQ(::symlink("A", (f / "Link").c_str()), 0);
    ::mkdir((f / "Dir").c_str(), 0755);
    ::mkdir((f / "Dir/qxOptions.xml").c_str(), 0755);
    EXPECT_EQ(sorted(f.store().list()), "A");
    f.store().setDirty();
    // Of the five things added, only B counts. The others are a folder without a profile file, a
    // profile file lying in the root itself, a link, and a folder whose qxOptions.xml is a
    // directory.
    EXPECT_EQ(sorted(f.store().list()), "A,B");

    // A store whose list was never built knows nothing to remove.
    const auto second = f.makeStore(W(f.root()));
    // remove looks only at the cached names and does not build them, so a fresh store refuses even
    // a profile that is on disk, and must leave its file alone.
    EXPECT_EQ(result([&] { return second->remove(L"A"); }), "invalid|Profile doesn't exist");
    EXPECT_TRUE(exists(f / "A/qxOptions.xml"));
    // update builds it first.
    Profile b = second->read(L"B");
    // The file of B is a copy of A's and still carries the name A. Without this line the update
    // would be aimed at A.
    b.getProfileInfo()->setName(L"B");
    EXPECT_EQ(result([&] { return second->update(b); }), "true");
    // Works now, with the same call that failed above, because the update in between has built the
    // list of names.
    EXPECT_TRUE(second->remove(L"A"));
    EXPECT_FALSE(exists(f / "A"));
    EXPECT_EQ(sorted(second->list()), "B");
    // A successful remove also drops the name from the cache, so a second one fails without
    // setDirty.
    EXPECT_EQ(result([&] { return second->remove(L"A"); }), "invalid|Profile doesn't exist");
    Profile gone = b;
    gone.getProfileInfo()->setName(L"Gone");
    // An unknown name is a std::logic_error from update, but a std::invalid_argument from read and
    // remove. The texts are equal, so only the prefix tells them apart.
    EXPECT_EQ(result([&] { return second->update(gone); }), "logic|Profile doesn't exist");
    EXPECT_EQ(result([&] { return second->read(L"Gone").getVersion() == 1; }),
              "invalid|Profile doesn't exist");

    // The same root under another spelling keeps the cache; another root
    // is made and read afresh.
    ::mkdir((f / "C").c_str(), 0755);
    writeFile(f / "C/qxOptions.xml", readFile(f / "B/qxOptions.xml"));
    second->setPath(W(f.root() + "/./"));
    // C is already on disk but must not show: the new spelling means the same root, and the cache
    // is kept.
    EXPECT_EQ(sorted(second->list()), "B");
    second->setPath(W(f.dir() / "Other/Root"));
    EXPECT_TRUE(exists(f.dir() / "Other/Root"));
    EXPECT_EQ(sorted(second->list()), "");
    second->setPath(W(f.root()));
    // Coming back from another root counts as a change, so the folders are read again and C
    // appears.
    EXPECT_EQ(sorted(second->list()), "B,C");
}

// Pins down what create leaves on disk when no password manager is given: two folders, a file of
// version 1, one local file rule with one extension filter, and no encryption.
TEST(ProfileDao, ANewProfileHasItsFoldersAndTheDefaultRule)
{
    StoreFixture f;
    ASSERT_TRUE(f.store().create(L"Work", nullptr));
    EXPECT_EQ(listing(f / "Work"), ".FILES,FILES,qxOptions.xml");
    EXPECT_NE(readFile(f / "Work/qxOptions.xml").find("<profile version=\"1\">"), std::string::npos);
    const Profile profile = f.store().read(L"Work");
    const auto& rules = profile.getConfig()->getSyncRules();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules.front()->getType(), qx::options::FILE);
    EXPECT_EQ(rules.front()->getLocation(), qx::options::LOCAL);
    ASSERT_EQ(rules.front()->getFilters().size(), 1u);
    const auto filter =
        std::dynamic_pointer_cast<qx::options::IncludeExtensionFilter>(rules.front()->getFilters().front());
    ASSERT_TRUE(filter);
    // The number pins the default extension list; a change to that list has to be made here too.
    EXPECT_EQ(filter->getExtensions().size(), 60u);
    EXPECT_FALSE(profile.getProfileInfo()->getDoCrypt());

    // A folder that already has its backup folder gets only the file; a
    // profile file in place is never replaced.
    ::mkdir((f / "Kept").c_str(), 0755);
    ::mkdir((f / "Kept/FILES").c_str(), 0755);
    writeFile(f / "Kept/FILES/mine.txt", "mine");
    EXPECT_TRUE(f.store().create(L"Kept", nullptr));
    // Compare the listing of Work above: with FILES already there, create does not add .FILES
    // either.
    EXPECT_EQ(listing(f / "Kept"), "FILES,qxOptions.xml");
    const std::string before = readFile(f / "Kept/qxOptions.xml");
    // The leading blank is trimmed, so this names the existing profile. The answer is false, not
    // an error, and neither the profile file nor the user's own file may change.
    EXPECT_FALSE(f.store().create(L" Kept", nullptr));
    EXPECT_EQ(readFile(f / "Kept/qxOptions.xml"), before);
    EXPECT_EQ(readFile(f / "Kept/FILES/mine.txt"), "mine");

    // The factory's store is this one for the backup editions.
    const auto made = qx::app::ProfileDaoFactory::createProfileDao(
        W(f.root()), std::make_shared<qx::options::EmptyTargetfactory>(),
        std::make_shared<qx::options::FilterFactory>(),
        std::make_shared<qx::options::HostPropertiesFactory>(L"d"));
    EXPECT_EQ(sorted(made->list()), "Kept,Work");
    EXPECT_TRUE(made->isAvailable(L"Work"));
}

// The profile file holds the enciphered master key and the password
// check: other users of the computer may neither list nor read it.
TEST(ProfileDao, ProfilesAreClosedToOtherUsers)
{
    // Under this mask new folders would normally get 0755 and new files 0644. The tighter modes
    // expected below must therefore come from the store itself and not from the environment of the
    // test run.
    const mode_t umask = ::umask(022);
    StoreFixture f;
    // Keeps only the permission bits, special ones included, and gives -1 for a missing path,
    // which can match no expected mode. lstat looks at a link itself, not at its target.
    const auto modeOf = [](const std::string& path) {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    };
    ASSERT_TRUE(f.store().create(L"Safe", creatingManager(L"secret")));
    EXPECT_EQ(modeOf(f / "Safe"), 0700);
    EXPECT_EQ(modeOf(f / "Safe/qxOptions.xml"), 0600);

    // A profile left open by an older version is closed at its next save.
    ASSERT_TRUE(f.store().create(L"Older", nullptr));
    ::chmod((f / "Older").c_str(), 0755);
    ::chmod((f / "Older/qxOptions.xml").c_str(), 0644);
    // Nothing in the profile is altered; saving it is enough to tighten both the folder and the
    // file.
    EXPECT_TRUE(f.store().update(f.store().read(L"Older")));
    EXPECT_EQ(modeOf(f / "Older"), 0700);
    EXPECT_EQ(modeOf(f / "Older/qxOptions.xml"), 0600);
    ::umask(umask);
}

// Separates three kinds of refusal: a file that can't be understood, a file that is sound but of
// another version, and no file at all.
TEST(ProfileDao, ReadingRefusesWhatIsNotAProfileOfThisVersion)
{
    StoreFixture f;
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    // A missing version is accepted, 2 is a mismatch that names the number found, and "x" makes
    // the file bad. The same goes for a number field that holds letters and for a profile without
    // its profileinfo element.
    const struct {
        const char* text;
        const char* outcome;
    } cases[] = {
        {"<profile><profileinfo><login name=\" Other \"/></profileinfo></profile>", "true"},
        {"not xml at all", "error|Bad profile xml file"},
        {"<options/>", "error|Bad profile xml file"},
        {"<profile><options/></profile>", "error|Bad profile xml file"},
        {"<profile version=\"2\"><profileinfo/></profile>",
         "mismatch|Profile file version mismatch. File version= 2"},
        {"<profile version=\"x\"><profileinfo/></profile>", "error|Bad profile xml file"},
        {"<profile><profileinfo><stats fileCount=\"abc\"/></profileinfo></profile>",
         "error|Bad profile xml file"},
        {"", "error|Bad profile xml file"},
    };
    ::mkdir((f / "P").c_str(), 0755);
    for (const auto& c : cases) {
        writeFile(f / "P/qxOptions.xml", c.text);
        // The name comes from the file and is trimmed, so the folder P yields "Other". For the bad
        // texts the comparison is never reached.
        EXPECT_EQ(result([&] { return f.store().read(L"P").getProfileName() == L"Other"; }), c.outcome)
            << c.text;
    }
    writeFile(f / "P/qxOptions.xml", "<profile><profileinfo>" + deep + "</profileinfo></profile>");
    EXPECT_EQ(result([&] { return f.store().read(L"P").getVersion() == 1; }), "error|Bad profile xml file");
    ::unlink((f / "P/qxOptions.xml").c_str());
    // The folder P is still there; without its file it doesn't count as a profile.
    EXPECT_EQ(result([&] { return f.store().read(L"P").getVersion() == 1; }),
              "invalid|Profile doesn't exist");
}

// A caller that hands back a profile without its keys must not wipe them, since the encrypted
// backups could then no longer be opened. update has to take the key fields from the stored file
// and the remaining ones from the caller.
TEST(ProfileDao, UpdateKeepsTheStoredKeysOfAProfileWithoutPasswordManager)
{
    StoreFixture f;
    ASSERT_TRUE(f.store().create(L"Safe", creatingManager(L"secret")));
    const Profile stored = f.store().read(L"Safe");
    // A copy, not a reference, so the later changes can't reach the values to compare with.
    const auto keys = *stored.getProfileInfo();
    ASSERT_TRUE(keys.getDoCrypt());
    ASSERT_EQ(keys.getControl().size(), 32u);
    ASSERT_TRUE(keys.getKeyDerivation().isPbkdf2());

    // The GUI program sends "encryption" back without the key derivation
    // (and here without the keys at all).
    Profile fromGui = f.store().read(L"Safe");
    fromGui.getProfileInfo()->setControl("");
    fromGui.getProfileInfo()->setControlTest("");
    fromGui.getProfileInfo()->setKeyDerivation(qx::app::KeyDerivation());
    // An ordinary field changed along with the keys. Finding 7 in the file later proves that the
    // update was really written and not just skipped.
    fromGui.getProfileInfo()->setFileCount(7);
    ASSERT_TRUE(f.store().update(fromGui));
    const auto after = *f.store().read(L"Safe").getProfileInfo();
    EXPECT_EQ(after.getFileCount(), 7u);
    EXPECT_EQ(after.getControl(), keys.getControl());
    EXPECT_EQ(after.getControlTest(), keys.getControlTest());
    EXPECT_EQ(after.getKeyDerivation(), keys.getKeyDerivation());
}

// The whole scenario in a child with small tmpfs volumes: no inode left for
// the folders of a new profile, then no block left for a profile file.
TEST(ProfileDao, AFullDeviceRemovesOnlyWhatTheFailedCallMadeAndKeepsTheOldFile)
{
    TempDir t;
    ::mkdir((t / "inodes").c_str(), 0755);
    ::mkdir((t / "blocks").c_str(), 0755);
    // Mounts and a full disk must not touch the test process, so all of it happens in the child.
    // The child only collects text, and the parent compares that text in one go at the end.
    QX_RUN_IN_CHILD(r, kPrivateMounts, [&] {
        qx::test::ScopedMetaTag iterations(L"PASSWORD_KEY_ITERATIONS", L"1000");
        std::string out;
        const auto makeStore = [](const std::string& root) {
            return std::make_shared<ProfileDao>(W(root), std::make_shared<qx::options::EmptyTargetfactory>(),
                                                std::make_shared<qx::options::FilterFactory>(),
                                                std::make_shared<qx::options::HostPropertiesFactory>(L"d"),
                                                "MORVANEONLINE");
        };

        // Few inodes but ample space, so that making folders fails for want of inodes and not of
        // blocks.
        mountTmpfs(t / "inodes", "size=4m,nr_inodes=40");
        auto store = makeStore(t / "inodes/root");
        store->create(L"Old", nullptr);
        ::mkdir((t / "inodes/root/Keep").c_str(), 0755);
        writeFile(t / "inodes/root/Keep/notes.txt", "my notes");
        std::vector<std::string> fillers;
        // With 40 inodes on the volume, mkdir fails well before 100 folders, and the loop ends
        // with none left.
        for (int i = 0; i < 100; ++i) {
            const std::string filler = t / ("inodes/f" + std::to_string(i));
            if (::mkdir(filler.c_str(), 0755) != 0)
                break;
            fillers.push_back(filler);
        }
        // Keep was there before the call and holds a user's file. When create fails it must leave
        // both, with no new folder beside the notes.
        out +=
            result([&] { return store->create(L"Keep", nullptr); }) + ";" + listing(t / "inodes/root/Keep");
        ::rmdir(fillers.back().c_str()); // one inode: the profile folder, not its backup folder
        // This time create gets as far as making the folder New and then fails, so it has to take
        // that folder away again. The fillers lie outside root and don't show in the listing.
        out +=
            ";" + result([&] { return store->create(L"New", nullptr); }) + ";" + listing(t / "inodes/root");
        // Neither failed name may have entered the names: Keep is a folder on disk but still no
        // profile.
        out += ";" + sorted(store->list()) + "\n";

        mountTmpfs(t / "blocks", "size=64k");
        store = makeStore(t / "blocks/root");
        store->create(L"Old", creatingManager(L"pw"));
        const std::string before = readFile(t / "blocks/root/Old/qxOptions.xml");
        {
            const std::string chunk(4096, 'x');
            FILE* fill = std::fopen((t / "blocks/fill").c_str(), "wb");
            // Flushes after each chunk, because stdio would otherwise buffer the data and report
            // the full device later than the write that hit it.
            while (fill && std::fwrite(chunk.data(), 1, chunk.size(), fill) == chunk.size() &&
                   std::fflush(fill) == 0)
                ;
            if (fill)
                std::fclose(fill);
        }
        Profile old = store->read(L"Old");
        old.getProfileInfo()->setLastBackupDate(L"20240101T000000");
        out += result([&] { return store->update(old); }) + ";";
        // Compares the whole text with the copy taken before the disk was filled. A save that
        // emptied the old file before writing the new one would show up here as CHANGED.
        out += std::string(readFile(t / "blocks/root/Old/qxOptions.xml") == before ? "old file whole"
                                                                                   : "CHANGED");
        // Also shows that the failed save left no half-written extra file in the profile folder.
        out += ";" + listing(t / "blocks/root/Old");
        out +=
            ";" + result([&] { return store->create(L"New", nullptr); }) + ";" + listing(t / "blocks/root");
        return out;
    });
    // On Linux 28 is ENOSPC, no space left on device. The first line holds the inode volume: Keep
    // refused, its notes intact, New refused, the root unchanged, the names. The second holds the
    // block volume, where update reports the error code but create reports only that saving
    // failed.
    EXPECT_EQ("28|file error;notes.txt;28|file error;Keep,Old;Old\n"
              "28|file error;old file whole;.FILES,FILES,qxOptions.xml;error|Failed to save profile;Old",
              r.text);
}

TEST(ProfileDao, AWriterKilledWhileSavingLeavesAProfileFileThatParses)
{
    StoreFixture f;
    ASSERT_TRUE(f.store().create(L"Loop", creatingManager(L"pw")));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit on each path, so it neither runs the destructors of the
    // fixture it shares with the parent nor goes on with the remaining tests.
    if (pid == 0) {
        ::close(ready[0]);
        Profile profile = f.store().read(L"Loop");
        for (unsigned i = 1; i < 1000000; ++i) {
            profile.getProfileInfo()->setFileCount(i);
            // The length runs from 1 to 499 and then drops to 0, so the file keeps changing size.
            // A short text written in place over a longer one would leave a tail that doesn't
            // parse.
            profile.getProfileInfo()->setLastBackupDate(std::wstring(i % 500, L'd'));
            f.store().update(profile);
            // Sent only after the twentieth update has returned, which is why the parent may
            // expect a count of at least 20 whatever the moment of the kill.
            if (i == 20 && ::write(ready[1], "r", 1) != 1)
                ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    const bool started = ::poll(&p, 1, 60000) == 1;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(ready[0]);
    // Checked only after the child has been killed and reaped, so a failure here doesn't leave a
    // process writing into the folder.
    ASSERT_TRUE(started) << "the writer never got going";
    // A new store starts with no cached names, so the survivor is judged by what is on disk.
    const auto store = f.makeStore(W(f.root()));
    const Profile survivor = store->read(L"Loop");
    // The kill may fall between two saves or inside one; either the old or the new file is
    // acceptable, but it must be complete and still hold its 32-byte control value.
    EXPECT_GE(survivor.getProfileInfo()->getFileCount(), 20u);
    EXPECT_EQ(survivor.getProfileInfo()->getControl().size(), 32u);
}

// A profile is found by the login name in its file. When the user renames a
// profile's folder and then makes a new profile of the old name, the renamed
// profile still carries that name: saving it must not replace the new
// profile's file, the only copy of its enciphered master key.
TEST(ProfileDao, UpdateNeverWritesOverTheFileOfAnotherProfile)
{
    StoreFixture f;
    ASSERT_TRUE(f.store().create(L"Work", creatingManager(L"first")));
    ASSERT_EQ(::rename((f / "Work").c_str(), (f / "Old").c_str()), 0);
    // The rename went past the store, whose names still hold Work. Without this, the create below
    // could take the name for one in use.
    f.store().setDirty();
    ASSERT_TRUE(f.store().create(L"Work", creatingManager(L"second")));
    const std::string newFile = readFile(f / "Work/qxOptions.xml");

    Profile renamed = f.store().read(L"Old");
    // The folder is now Old, but the name comes from the file and is still Work, the name of the
    // other profile's folder.
    ASSERT_EQ(renamed.getProfileName(), L"Work");
    renamed.getProfileInfo()->setFileCount(3);
    // Refused with false rather than an exception. The two profiles share a name but were made
    // with different passwords, so a caller must look at the result to know that nothing was
    // saved.
    EXPECT_FALSE(f.store().update(renamed));
    EXPECT_EQ(readFile(f / "Work/qxOptions.xml"), newFile);

    // The profile's own file is still updated.
    Profile own = f.store().read(L"Work");
    // The counterpart with the same name: this profile was read from the folder it names, so the
    // guard must let it through.
    own.getProfileInfo()->setFileCount(4);
    EXPECT_TRUE(f.store().update(own));
    EXPECT_EQ(f.store().read(L"Work").getProfileInfo()->getFileCount(), 4u);
}
