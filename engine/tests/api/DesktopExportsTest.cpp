// The desktop functions over a real catalogue "SessionProfile.db" in a
// temporary tree, with the volumes the engine sees injected: the listing
// with availability, destination and default mark (also after the disk came
// back under another mount path, and without any default), the choice of
// the default, scans of an import folder and of every drive, the moves and
// their refusals, a move killed in the middle of its copy, and the refusal
// outside the desktop mode.
// ctest-label: integration

#include "api/ApiFixture.h"

#include "api/Export.h"
#include "app/Application.h"
#include "app/ProfileDao.h"
#include "desktop/profile/DesktopProfileCatalog.h"
#include "desktop/profile/DesktopProfileEntry.h"
#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/HostPropertiesFactory.h"
#include "platform/VolumesEnv.h"
#include "support/ScopedMetaTag.h"
#include "tools/DriveList.h"
#include "tools/Strings.h"
#include "volumes/FakeVolumes.h"

#include <qxBackup.h>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace qxtest;

namespace {

// Only the mount path and the serial vary between test volumes; type and file system are fixed.
// The serial stands for the disk itself: a test that keeps "SER-A" and changes the path describes
// the same disk plugged in elsewhere.
qx::platform::VolumeDescription volume(const std::string& path, const std::string& serial)
{
    qx::platform::VolumeDescription v;
    v.mountPath = path;
    v.serial = serial;
    v.type = qx::platform::VolumeType::Removable;
    v.fileSystem = "ext4";
    return v;
}

// "name available destination isDefault" per listed profile, in order; the
// whole answer when it is not a profile list.
std::vector<std::string> rows(const wchar_t* answer)
{
    // For example, <name available="true" destination="/d" isDefault="false">Home</name> becomes
    // "Home true /d false". The rows keep document order, so comparing them also checks the order
    // of the listing.
    const std::string text = qx::tools::narrow(str(answer));
    TiXmlDocument document;
    document.Parse(text.c_str());
    const TiXmlElement* root = document.RootElement();
    // An error document or unparsable text becomes one odd row, so a failed comparison prints the
    // real answer instead of an empty list.
    if (root == nullptr || root->ValueStr() != "profiles")
        return {"not a list: " + text};
    std::vector<std::string> out;
    for (const TiXmlElement* p = root->FirstChildElement("name"); p; p = p->NextSiblingElement("name"))
        out.push_back(std::string(p->GetText() ? p->GetText() : "") + " " + p->Attribute("available") + " " +
                      p->Attribute("destination") + " " + p->Attribute("isDefault"));
    return out;
}

// "code criticity message|context|..." of an error document, "" for the
// empty text.
std::string error(const wchar_t* answer)
{
    TiXmlDocument document;
    document.Parse(qx::tools::narrow(str(answer)).c_str());
    const TiXmlElement* root = document.RootElement();
    // Anything that is not an error document comes back unchanged, so an unexpected success shows
    // up in the comparison as its own text.
    if (root == nullptr || root->ValueStr() != "error")
        return qx::tools::narrow(str(answer));
    // The message and each context are printed on lines of their own
    // (indented by four) once a context was added.
    std::string out = std::string(root->Attribute("code")) + " " + root->Attribute("criticity") + " ";
    const std::string text = root->GetText() ? root->GetText() : "";
    if (text.find('\n') == std::string::npos)
        return out + text;
    std::string parts;
    std::size_t start = 0;
    // The last line has no newline after it, so its end is clamped to the text size; start then
    // becomes size + 1 and the loop stops. With "a", a newline and "    b" (7 characters), the
    // lines are 0..1 and 2..7, start ends at 8, and the result is "a|b".
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        // Exactly four blanks go, not all leading ones. A context that itself begins with a blank
        // keeps it, which is why the expected texts read "| from MoveCurrentProfile" with a space
        // after the bar.
        if (line.compare(0, 4, "    ") == 0)
            line.erase(0, 4);
        // Blank lines are dropped, so a newline before the message or after the last context adds
        // no empty part.
        if (!line.empty())
            parts += (parts.empty() ? "" : "|") + line;
        start = end + 1;
    }
    return out + parts;
}

// Gives a profile store over any folder without a running engine. The scan test uses it to plant
// profiles that the catalogue does not know yet.
std::shared_ptr<qx::app::ProfileDao> folderStore(const std::string& folder)
{
    return std::make_shared<qx::app::ProfileDao>(
        W(folder), std::make_shared<qx::options::EmptyTargetfactory>(),
        std::make_shared<qx::options::FilterFactory>(),
        std::make_shared<qx::options::HostPropertiesFactory>(L"disk-9"), "MORVANEONLINE");
}

// Fixture for the desktop mode: a temporary tree with two folders that play the drives, and
// injected volumes in place of the machine's own. The engine is not started here, since some tests
// must prepare files or fork first, or run without the desktop setup.
class Desktop : public ApiFixture {
  protected:
    Desktop()
    {
        for (const char* folder : {"volA", "volB"})
            ::mkdir((dir() / folder).c_str(), 0755);
        // Both folders exist but only volA is announced as a volume; a test that needs volB as a
        // drive must call setVolumes itself.
        setVolumes({volume("/", "ROOT"), volume(volA(), "SER-A")});
    }
    ~Desktop() override { qx::tools::DriveList::refreshLogicalDrives(); }

    // Tests call this to plug and unplug disks, also while the engine runs. The refresh has to
    // come after the change, so that the drive list is read again from the new volumes.
    void setVolumes(const std::vector<qx::platform::VolumeDescription>& volumes)
    {
        m_volumes->setVolumes(volumes);
        qx::tools::DriveList::refreshLogicalDrives();
    }

    // Setup comes before the start: without it the catalogue functions refuse, as the test outside
    // the desktop mode shows. A failed ASSERT in this and the other helpers leaves only the
    // helper; the test body goes on with the failure recorded.
    void startDesktop()
    {
        ASSERT_NE(str(qxBackupDesktop_Setup()).find(L"started=\"true\""), std::wstring::npos);
        ASSERT_EQ(str(qxBackup_Start(wdataPath().c_str(), L"", L"PID", L"1.0")),
                  L"Please wait 'engine_started' event");
        // The start answers before the engine is ready, so nothing that needs the store may be
        // called until this event has come.
        ASSERT_FALSE(waitForEvent(L"engine_started").empty()) << "no engine_started";
    }
    void create(const wchar_t* name)
    {
        ASSERT_EQ(str(qxBackup_CreateProfile(name, L"", nullptr)), L"SUCCESS") << name;
    }
    // The empty answer only says that the request was accepted; loading ends with the event. A
    // move acts on the current profile, so tests wait here first.
    void open(const wchar_t* name)
    {
        ASSERT_EQ(str(qxBackup_SetCurrentProfile(name, L"")), L"");
        ASSERT_FALSE(waitForEvent(L"profile_loaded").empty()) << "not loaded";
    }
    // The last event's document of a scan, after the events before it.
    std::string scanEnd(std::string* before = nullptr)
    {
        const std::vector<std::wstring> seen = waitForEvent(L"scan_device_end");
        // A timeout gives a readable text instead of a document, which then appears in the message
        // of the failing check.
        if (seen.empty())
            return "(no scan_device_end)";
        // The events before the last are appended to the string, not assigned, so a caller that
        // reuses it for another scan must clear it first.
        if (before != nullptr)
            for (std::size_t i = 0; i + 1 < seen.size(); ++i)
                *before += qx::tools::narrow(seen[i]);
        return qx::tools::narrow(seen.back());
    }

    std::string volA() const { return dir() / "volA"; }
    std::string volB() const { return dir() / "volB"; }
    // Where new profiles are created by default, and also where the catalogue is opened.
    // Destinations in listings end in "/My Backup", while the move and scan functions are given
    // the folder above it.
    std::string home() const { return dataPath() + "/My Backup"; }

    qx::test::ScopedMetaTag m_alias{L"APPALIAS", L""};
    std::shared_ptr<qx::test::FakeVolumes> m_volumes = std::make_shared<qx::test::FakeVolumes>();
    // Must stay declared after m_volumes, from which it is built. Both share one object, so later
    // setVolumes calls reach what was injected here, and both exist before the constructor body
    // calls setVolumes.
    qx::platform::VolumesEnv::Scoped m_scoped{m_volumes};
};

} // namespace

TEST_F(Desktop, ListsTheCatalogueAndMovesTheOneDefaultMark)
{
    startDesktop();
    // With no profile the answer is the bare element, without the XML declaration that a filled
    // listing begins with.
    EXPECT_EQ(str(qxBackupDesktop_ListProfiles()), L"<profiles/>");
    create(L"Work");
    create(L"Home");
    const std::wstring listing = str(qxBackupDesktop_ListProfiles());
    // rfind with position 0 can match only at the very start, so this is a "begins with" check.
    EXPECT_EQ(listing.rfind(L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>", 0), 0u)
        << listing;
    // The first profile created gets the default mark by itself and the second does not take it.
    // The order is that of creation, not of the alphabet: Work comes before Home.
    EXPECT_EQ(rows(listing.c_str()),
              (std::vector<std::string>{"Work true " + home() + " true", "Home true " + home() + " false"}));

    EXPECT_EQ(str(qxBackupDesktop_SetDefaultProfile(L"Home")), L"");
    EXPECT_EQ(rows(qxBackupDesktop_ListProfiles()),
              (std::vector<std::string>{"Work true " + home() + " false", "Home true " + home() + " true"}));

    // An empty name: the designed error, with its context, left pending.
    EXPECT_EQ(error(qxBackupDesktop_SetDefaultProfile(L"")),
              "1 FATAL Profile doesn't exist in DB| from Desktop_SetDefaultProfile");
    EXPECT_EQ(error(qxBackup_GetLastError(nullptr)),
              "1 FATAL Profile doesn't exist in DB| from Desktop_SetDefaultProfile");
    // A pending error makes the next catalogue call refuse with that same error, so each expected
    // failure has to be cleared before the test goes on.
    qxBackup_ClearLastError();

    // Unknown and invalid names change nothing.
    for (const wchar_t* name :
         {L"Nobody", L"../Work", L"Work/x", L"..", static_cast<const wchar_t*>(nullptr)}) {
        // Unlike the empty name above, these get the plain message without a context, and so does
        // the null name.
        EXPECT_EQ(error(qxBackupDesktop_SetDefaultProfile(name)), "1 FATAL Profile doesn't exist in DB")
            << str(name);
        qxBackup_ClearLastError();
    }
    EXPECT_EQ(rows(qxBackupDesktop_ListProfiles()),
              (std::vector<std::string>{"Work true " + home() + " false", "Home true " + home() + " true"}));
    // Counted in the catalogue itself rather than in the API's answer, to prove that the stored
    // data holds exactly one mark.
    int marks = 0;
    qx::desktop::profile::DesktopProfileCatalog catalog(W(home()));
    for (const auto& entry : catalog.list())
        marks += entry->isDefaultProfile() ? 1 : 0;
    EXPECT_EQ(marks, 1);
}

// The program must be able to list the profiles to choose a default.
TEST_F(Desktop, ACatalogueWithoutDefaultListsEveryProfileAsNotDefault)
{
    startDesktop();
    create(L"Work");
    create(L"Home");
    {
        // The marks are taken away directly in the stored catalogue while the engine runs. The
        // following listing therefore also shows that the engine reads the catalogue's present
        // state.
        qx::desktop::profile::DesktopProfileCatalog catalog(W(home()));
        for (const auto& entry : catalog.list()) {
            entry->setDefaultProfile(false);
            ASSERT_TRUE(catalog.update(*entry));
        }
    }
    EXPECT_EQ(rows(qxBackupDesktop_ListProfiles()),
              (std::vector<std::string>{"Work true " + home() + " false", "Home true " + home() + " false"}));
    // A missing default must not leave an error pending either, or the choice of a new default on
    // the next line would be refused.
    EXPECT_EQ(str(qxBackup_GetLastError(nullptr)), L"");
    EXPECT_EQ(str(qxBackupDesktop_SetDefaultProfile(L"Work")), L"");
    EXPECT_EQ(rows(qxBackupDesktop_ListProfiles()),
              (std::vector<std::string>{"Work true " + home() + " true", "Home true " + home() + " false"}));
}

// The disk is a tmpfs in a private mount namespace, moved from one mount
// path to another; the injected volumes say where it is.
TEST_F(Desktop, AMovedProfileIsFoundAgainWhenItsDiskComesBackUnderAnotherPath)
{
    const std::string parked = dir() / "parked";
    ::mkdir(parked.c_str(), 0755);
    // The work runs in a child with its own mount namespace, so its mounts do not reach the rest
    // of the system. The child reports through one returned text: each early return names the step
    // that failed and then differs from the expected log.
    QX_RUN_IN_CHILD(result, kPrivateMounts, [&]() -> std::string {
        std::string log;
        const auto note = [&](const wchar_t* answer) {
            for (const std::string& row : rows(answer))
                log += row + "; ";
        };
        // The outer tmpfs hides the real /media, so the mount points are made in memory only. The
        // inner one at KEYA is the disk; moving that mount keeps its contents, as a real disk
        // would.
        mountTmpfs("/media", "size=1m");
        ::mkdir("/media/u", 0755);
        ::mkdir("/media/u/KEYA", 0755);
        mountTmpfs("/media/u/KEYA", "size=8m");
        setVolumes({volume("/", "ROOT"), volume("/media/u/KEYA", "SER-A")});
        qxBackupDesktop_Setup();
        qxBackup_Start(wdataPath().c_str(), L"", L"PID", L"1.0");
        if (waitForEvent(L"engine_started").empty())
            return "no engine_started";
        qxBackup_CreateProfile(L"Trip", L"", nullptr);
        qxBackup_SetCurrentProfile(L"Trip", L"");
        if (waitForEvent(L"profile_loaded").empty())
            return "not loaded";
        // Success is an empty answer, hence "move []" in the expected log.
        log += "move [" + qx::tools::narrow(str(qxBackupDesktop_MoveCurrentProfile(L"/media/u/KEYA"))) + "] ";
        log += exists("/media/u/KEYA/My Backup/Trip/qxOptions.xml") ? "copied " : "not copied ";
        log += exists(home() + "/Trip") ? "old kept " : "old gone ";
        // The move also switches the application's data path to the new disk, here /media/u/KEYA
        // without "My Backup".
        log += qx::tools::narrow(qx::app::Application::getInstance().getDataPath()) + ": ";
        note(qxBackupDesktop_ListProfiles());

        // Unplugged: listed, not available, the destination kept.
        if (::mount("/media/u/KEYA", parked.c_str(), nullptr, MS_MOVE, nullptr) != 0)
            return "cannot unplug";
        // No volume carries SER-A now. The profile turns unavailable, but keeps its last
        // destination and its default mark.
        setVolumes({volume("/", "ROOT")});
        note(qxBackupDesktop_ListProfiles());

        // The same disk under another mount path: available there, and the
        // catalogue keeps the new destination.
        ::mkdir("/media/u/KEYB", 0755);
        if (::mount(parked.c_str(), "/media/u/KEYB", nullptr, MS_MOVE, nullptr) != 0)
            return "cannot plug again";
        // The path is new but the serial is the same, and that is how the profile is found: its
        // destination goes from /media/u/KEYA/My Backup to /media/u/KEYB/My Backup.
        setVolumes({volume("/", "ROOT"), volume("/media/u/KEYB", "SER-A")});
        note(qxBackupDesktop_ListProfiles());
        // The catalogue is still the one in the original home, although the profile now lives on
        // the disk. Reading it directly shows that the new path was stored, not just worked out
        // for the answer.
        qx::desktop::profile::DesktopProfileCatalog catalog(W(home()));
        log += "kept " + qx::tools::narrow(catalog.readByName(L"Trip")->getBackupPath());
        return log;
    });
    EXPECT_EQ(result.text, "move [] copied old gone /media/u/KEYA: Trip true /media/u/KEYA/My Backup true; "
                           "Trip false /media/u/KEYA/My Backup true; "
                           "Trip true /media/u/KEYB/My Backup true; kept /media/u/KEYB/My Backup");
}

TEST_F(Desktop, ScansAnImportFolderAndEveryDriveInTheirOrder)
{
    const std::string import = dir() / "import";
    // Planted below "My Backup", because a scan is given the folder that contains "My Backup" and
    // looks for the profiles inside.
    folderStore(import + "/My Backup")->create(L"Found", nullptr);
    // The same name on two drives: the first drive's is taken.
    ::mkdir((dir() / "volB").c_str(), 0755);
    folderStore(volA() + "/My Backup")->create(L"Same", nullptr);
    folderStore(volB() + "/My Backup")->create(L"Same", nullptr);
    // The order matters: volA stands before volB, so its "Same" is imported and the one on volB is
    // reported as a duplicate.
    setVolumes({volume("/", "ROOT"), volume(volA(), "SER-A"), volume(volB(), "SER-B")});
    startDesktop();

    // The empty answer only means that the scan was accepted; what it found arrives with the
    // events, up to scan_device_end.
    EXPECT_EQ(str(qxBackupDesktop_ScanDevices(W(import).c_str())), L"");
    std::string before;
    std::string end = scanEnd(&before);
    EXPECT_EQ(before.find("import_path_incorrect"), std::string::npos) << before;
    // The catalogue was empty, so the first imported profile gets the default mark, just as the
    // first created one does.
    EXPECT_NE(end.find("<name available=\"true\" destination=\"" + import +
                       "/My Backup\" isDefault=\"true\">Found</name>"),
              std::string::npos)
        << end;

    // A folder without an installation: said, and the end still comes.
    before.clear();
    // The "My Backup" folder itself is the wrong level: it holds a profile but no "My Backup" of
    // its own.
    EXPECT_EQ(str(qxBackupDesktop_ScanDevices(W(dir() / "volB/My Backup").c_str())), L"");
    end = scanEnd(&before);
    EXPECT_NE(before.find("import_path_incorrect"), std::string::npos) << before;

    // Every drive of the refreshed list.
    before.clear();
    // An empty path asks for a scan of the drives instead of one folder.
    EXPECT_EQ(str(qxBackupDesktop_ScanDevices(L"")), L"");
    end = scanEnd(&before);
    EXPECT_NE(before.find("import_profile_name_exists"), std::string::npos) << before;
    // Found keeps its place and the mark from the first scan. Same comes after it, from volA and
    // not as default, since a default exists already.
    EXPECT_EQ(rows(qxBackupDesktop_ListProfiles()),
              (std::vector<std::string>{"Found true " + import + "/My Backup true",
                                        "Same true " + volA() + "/My Backup false"}));
    EXPECT_NE(end.find(">Same</name>"), std::string::npos) << end;
}

TEST_F(Desktop, MoveRefusalsAreErrorDocumentsAndLeaveTheProfileInPlace)
{
    startDesktop();
    // No profile is open yet, which is refused with a message and context of its own, different
    // from the refusals of a bad destination below.
    EXPECT_EQ(error(qxBackupDesktop_MoveCurrentProfile(W(volA()).c_str())),
              "1 FATAL Can't move empty profile name| from MoveCurrentProfile");
    qxBackup_ClearLastError();

    create(L"Stay");
    open(L"Stay");
    // This file is the witness: it is read again after each refusal to show that the profile's
    // content was not touched.
    writeFile(home() + "/Stay/FILES/kept.txt", "kept");
    writeFile(dir() / "a-file", "not a folder");
    ::mkdir((volA() + "/My Backup").c_str(), 0755);
    ::mkdir((volA() + "/My Backup/Stay").c_str(), 0755);
    const std::string readOnly = dir() / "readonly";
    ::mkdir(readOnly.c_str(), 0555);
    // Root is not held back by permission bits, so the move into the read-only folder would not be
    // refused for it; that case is added only for other users.
    const bool root = ::geteuid() == 0;
    struct Case {
        std::string destination;
        const char* why;
    };
    std::vector<Case> cases = {
        {home() + "/Stay/FILES", "inside the profile's own folder"},
        {volA(), "a profile of that name is there already"},
        {dir() / "a-file", "a file, not a folder"},
    };
    if (!root)
        cases.push_back({readOnly, "a folder the user may not write"});
    // The refusals share one message, so the reason in each case is what tells a failing check
    // apart. After each one the file, the listing and the default mark must be as before.
    for (const Case& c : cases) {
        EXPECT_EQ(error(qxBackupDesktop_MoveCurrentProfile(W(c.destination).c_str())),
                  "1 FATAL Can't access backup destination")
            << c.why;
        qxBackup_ClearLastError();
        EXPECT_EQ(readFile(home() + "/Stay/FILES/kept.txt"), "kept") << c.why;
        EXPECT_EQ(rows(qxBackupDesktop_ListProfiles()),
                  (std::vector<std::string>{"Stay true " + home() + " true"}))
            << c.why;
    }
    EXPECT_EQ(error(qxBackupDesktop_MoveCurrentProfile(nullptr)), "1 FATAL Can't access backup destination");
    qxBackup_ClearLastError();
    // The data path must not have moved either, or later work would go to a refused destination.
    EXPECT_EQ(qx::app::Application::getInstance().getDataPath(), wdataPath());

    // The same folder again changes nothing and is no error.
    EXPECT_EQ(str(qxBackupDesktop_MoveCurrentProfile(wdataPath().c_str())), L"");
    EXPECT_EQ(readFile(home() + "/Stay/FILES/kept.txt"), "kept");
}

// The copy is held inside the kernel: the test holds a write lease on one
// file of the profile, so the mover's open of it waits until the test lets
// go; the mover is killed while it waits.
TEST_F(Desktop, AMoveKilledInTheMiddleOfItsCopyLeavesTheOldProfileWholeAndListed)
{
    // The profile is made by a first engine, in a process of its own, so
    // that this process has no thread when the mover is forked.
    QX_RUN_IN_CHILD(made, 0, [&]() -> std::string {
        qxBackupDesktop_Setup();
        qxBackup_Start(wdataPath().c_str(), L"", L"PID", L"1.0");
        if (waitForEvent(L"engine_started").empty())
            return "no engine_started";
        return qx::tools::narrow(str(qxBackup_CreateProfile(L"Moving", L"", nullptr)));
    });
    ASSERT_EQ(made.text, "SUCCESS");
    const std::string folder = home() + "/Moving";
    writeFile(folder + "/FILES/a.txt", "alpha");
    writeFile(folder + "/FILES/held.bin", std::string(4096, 'h'));
    writeFile(folder + "/FILES/z.txt", "zulu");
    // Kept to compare after the kill, so that a change to the options made on the way to the copy
    // would be noticed.
    const std::string options = readFile(folder + "/qxOptions.xml");

    struct sigaction ignore {
    }, previous{};
    // The kernel announces a lease break with SIGIO, whose default action ends the process. It
    // must be ignored before the lease is taken, or the mover's open would kill the test itself.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGIO, &ignore, &previous);
    const int held = ::open((folder + "/FILES/held.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // A write lease is granted only while nobody else has the file open, so it is taken before the
    // mover exists. Some file systems offer no leases, and the test is then skipped with the
    // signal action restored.
    if (::fcntl(held, F_SETLEASE, F_WRLCK) != 0) {
        ::close(held);
        ::sigaction(SIGIO, &previous, nullptr);
        GTEST_SKIP() << "no write lease on this file system";
    }

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t mover = ::fork();
    ASSERT_GE(mover, 0);
    // The child closes its copy of the leased descriptor. The lease belongs to the open file that
    // both processes share, so it stays in force through the parent's descriptor. The child leaves
    // with _exit, so that it does not run the test program's own exit work.
    if (mover == 0) {
        ::close(ready[0]);
        ::close(held);
        qxBackupDesktop_Setup();
        qxBackup_Start(wdataPath().c_str(), L"", L"PID", L"1.0");
        if (waitForEvent(L"engine_started").empty())
            ::_exit(2);
        qxBackup_SetCurrentProfile(L"Moving", L"");
        if (waitForEvent(L"profile_loaded").empty())
            ::_exit(3);
        // Sent right before the move, so the parent starts to watch the lease only once the engine
        // is up and the profile loaded.
        if (::write(ready[1], "r", 1) != 1)
            ::_exit(4);
        qxBackupDesktop_MoveCurrentProfile(W(volA()).c_str());
        ::_exit(0);
    }
    ::close(ready[1]);
    // Waits at most 60 seconds. The parent's own write end is closed just above, so a mover that
    // exits early also ends the wait instead of using up the whole time.
    pollfd p{ready[0], POLLIN, 0};
    const bool moving = ::poll(&p, 1, 60000) == 1;
    // The mover's open of the held file breaks the lease: it waits there.
    bool inTheCopy = false;
    // While a break is pending, F_GETLEASE reports the type the lease must fall to, no longer
    // F_WRLCK. Up to 3000 rounds of 10 ms give the mover about 30 seconds to get there.
    for (int i = 0; moving && i < 3000 && !inTheCopy; ++i) {
        inTheCopy = ::fcntl(held, F_GETLEASE) != F_WRLCK;
        if (!inTheCopy)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(mover, SIGKILL);
    // The mover is killed and reaped before the lease is given up. Released first, the lease would
    // let its open succeed and the copy go on.
    int status = 0;
    ::waitpid(mover, &status, 0);
    ::close(ready[0]);
    ::fcntl(held, F_SETLEASE, F_UNLCK);
    ::close(held);
    ::sigaction(SIGIO, &previous, nullptr);
    // The checks wait until the child, the descriptors and the signal action are dealt with, so a
    // failure here leaves nothing behind.
    ASSERT_TRUE(moving) << "the mover never got going";
    ASSERT_TRUE(inTheCopy) << "the mover never opened the held file";
    // Proves that the mover died by the signal and had not already ended by itself, with the move
    // finished or refused.
    ASSERT_TRUE(WIFSIGNALED(status));

    // What was copied lies under a temporary name beside the destination;
    // the old profile is whole and still the catalogue's.
    EXPECT_NE(listing(volA() + "/My Backup").find(".Moving.moving-"), std::string::npos)
        << listing(volA() + "/My Backup");
    // The final name must not exist, so a partial copy cannot be taken for a profile.
    EXPECT_FALSE(exists(volA() + "/My Backup/Moving"));
    EXPECT_EQ(readFile(folder + "/FILES/a.txt"), "alpha");
    EXPECT_EQ(readFile(folder + "/FILES/held.bin"), std::string(4096, 'h'));
    EXPECT_EQ(readFile(folder + "/FILES/z.txt"), "zulu");
    EXPECT_EQ(readFile(folder + "/qxOptions.xml"), options);

    // A fresh engine over the same tree stands for the next program start: the profile is listed
    // at its old place, still the default, and can be opened.
    startDesktop();
    EXPECT_EQ(rows(qxBackupDesktop_ListProfiles()),
              (std::vector<std::string>{"Moving true " + home() + " true"}));
    open(L"Moving");
}

// The engine is started here without the desktop setup. Listing and choosing the default refuse
// for lack of a desktop store, while scan and move answer with the destination error instead.
TEST_F(Desktop, OutsideTheDesktopModeTheCatalogueFunctionsRefuse)
{
    // Before any start, the engine has no store at all.
    EXPECT_EQ(error(qxBackupDesktop_ListProfiles()), "1 FATAL Dao is not desktop dao");
    qxBackup_ClearLastError();

    startEngine();
    ASSERT_EQ(str(qxBackup_CreateProfile(L"Plain", L"", nullptr)), L"SUCCESS");
    EXPECT_EQ(error(qxBackupDesktop_ListProfiles()), "1 FATAL Dao is not desktop dao");
    qxBackup_ClearLastError();
    EXPECT_EQ(error(qxBackupDesktop_SetDefaultProfile(L"Plain")), "1 FATAL Dao is not desktop dao");
    qxBackup_ClearLastError();
    EXPECT_EQ(error(qxBackupDesktop_ScanDevices(W(volA()).c_str())),
              "1 FATAL Can't access backup destination");
    qxBackup_ClearLastError();
    // A profile is opened first, so that the refusal of the move comes from the mode and not from
    // the lack of a current profile.
    ASSERT_EQ(str(qxBackup_SetCurrentProfile(L"Plain", L"")), L"");
    ASSERT_FALSE(waitForEvent(L"profile_loaded").empty());
    EXPECT_EQ(error(qxBackupDesktop_MoveCurrentProfile(W(volA()).c_str())),
              "1 FATAL Can't access backup destination");
    qxBackup_ClearLastError();
    EXPECT_TRUE(exists(dataPath() + "/My Backup/Plain/qxOptions.xml"));
}

TEST_F(Desktop, EveryCatalogueFunctionRefusesWhileAnErrorIsPending)
{
    startDesktop();
    create(L"Open");
    open(L"Open");
    const std::string scanFolder = dir() / "import";
    // The calls are wrapped in functions so that each runs inside the loop, after the error has
    // been planted. The context is the text that the function adds to that error.
    const struct {
        std::function<const wchar_t*()> call;
        const char* context;
    } cases[] = {
        {[] { return qxBackupDesktop_ListProfiles(); }, " from ListProfiles"},
        {[] { return qxBackupDesktop_SetDefaultProfile(L"Open"); }, " from Desktop_SetDefaultProfile"},
        {[&] { return qxBackupDesktop_MoveCurrentProfile(W(volA()).c_str()); }, " from MoveCurrentProfile"},
        {[&] { return qxBackupDesktop_ScanDevices(W(scanFolder).c_str()); }, " from Desktop_ScanDevices"},
    };
    for (const auto& c : cases) {
        // An error from elsewhere is planted. Each function must hand it back with its own context
        // added, for example "0 ERROR earlier failure| from ListProfiles", and do no work of its
        // own.
        qx::api::setLastError(L"0", L"ERROR", L"earlier failure");
        EXPECT_EQ(error(c.call()), std::string("0 ERROR earlier failure|") + c.context);
        // The context is added to the pending error itself, not just to the answer. Clearing it
        // afterwards keeps the contexts of one case out of the next.
        EXPECT_EQ(error(qxBackup_GetLastError(nullptr)), std::string("0 ERROR earlier failure|") + c.context);
        qxBackup_ClearLastError();
    }
    // The refused move has left no trace: nothing on volA, and the data path is the old one.
    EXPECT_FALSE(exists(volA() + "/My Backup/Open"));
    EXPECT_EQ(qx::app::Application::getInstance().getDataPath(), wdataPath());
}
