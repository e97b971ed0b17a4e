// The scan of drives and import folders for profile folders, over a real
// desktop store ("SessionProfile.db") in a temporary tree, as the sequence
// of events it sends.
#include "app/ProfileDao.h"
#include "app/ProfileInfo.h"
#include "app/actions/ScanDriveAction.h"
#include "coreres/CoreRes.h"
#include "desktop/profile/DesktopProfileCatalog.h"
#include "desktop/profile/DesktopProfileProxyDao.h"
#include "events/EventQueue.h"
#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/HostPropertiesFactory.h"
#include "platform/VolumesEnv.h"
#include "support/Sandbox.h"
#include "support/ScopedMetaTag.h"
#include "tools/DriveList.h"
#include "tools/Strings.h"
#include "volumes/FakeVolumes.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <sys/stat.h>

#include <algorithm>

using qx::app::actions::ScanDriveAction;
using qx::desktop::profile::DesktopProfileCatalog;
using qx::desktop::profile::DesktopProfileEntry;
using qx::desktop::profile::DesktopProfileProxyDao;
using qxtest::TempDir;
using qxtest::W;

namespace {

// The store the scan reports into. Its folder need not hold any profiles yet; the first one made
// or found becomes the default.
std::shared_ptr<DesktopProfileProxyDao> storeIn(const std::string& folder)
{
    return std::make_shared<DesktopProfileProxyDao>(W(folder), std::make_shared<qx::options::EmptyTargetfactory>(),
                                                    std::make_shared<qx::options::FilterFactory>(),
                                                    std::make_shared<qx::options::HostPropertiesFactory>(L"disk-1"));
}

// Profiles made in an installation folder of a drive, as another computer
// (or an earlier installation) left them.
void profilesOnDrive(const std::string& drive, const std::vector<std::wstring>& names)
{
    // The scan looks for profiles below this path of a drive, not in its root, so the test folders
    // have to use the same localized path.
    const std::string installation = drive + "/" + qx::coreres::CoreRes::getLocalizedPath(L"APP_DATA_PATH").string();
    // A plain folder store writes no catalogue, so the scan has to find these profiles by their
    // folders. The host disk differs from the "disk-1" of storeIn, as on another computer.
    qx::app::ProfileDao store(W(installation), std::make_shared<qx::options::EmptyTargetfactory>(),
                              std::make_shared<qx::options::FilterFactory>(),
                              std::make_shared<qx::options::HostPropertiesFactory>(L"disk-2"), "MORVANEONLINE");
    for (const std::wstring& name : names)
        store.create(name, nullptr);
}

// Runs the scan on this thread; the events as one text: each event's type,
// with the profile name of a name clash, and the profiles of the end one
// per line as "name available destination isDefault" (sorted: the store's
// order of profiles found together is the file system's).
std::string scan(const std::shared_ptr<DesktopProfileProxyDao>& store, const std::list<std::string>& paths,
                 bool import, const std::string& root)
{
    auto events = std::make_shared<qx::events::EventQueue>();
    std::list<std::wstring> wide;
    for (const std::string& p : paths)
        wide.push_back(W(p));
    // execute() runs on the calling thread, so the events are in the queue by the time it returns
    // and no waiting is needed.
    ScanDriveAction(wide, store, events, import).execute();
    std::string out;
    for (const auto& event : events->pop(100)) {
        // Reads the events in their saved XML form, the one thing all event types have in common
        // here, so no casts to single types are needed.
        TiXmlElement element("event");
        event->save(element);
        out += (out.empty() ? "" : ";") + std::string(element.Attribute("type"));
        if (const TiXmlElement* name = element.FirstChildElement("profileName"))
            out += std::string(" ") + (name->GetText() ? name->GetText() : "");
        if (const TiXmlElement* profiles = element.FirstChildElement("profiles")) {
            std::vector<std::string> lines;
            for (const TiXmlElement* e = profiles->FirstChildElement(); e; e = e->NextSiblingElement()) {
                // A missing attribute comes back as null, which must not reach std::string; "?"
                // makes it visible in the comparison instead.
                std::string destination = e->Attribute("destination") ? e->Attribute("destination") : "?";
                // Cuts off the temporary folder, whose name changes from run to run: with root
                // /tmp/x, /tmp/x/store becomes ~/store.
                if (destination.compare(0, root.size(), root) == 0)
                    destination = "~" + destination.substr(root.size());
                lines.push_back(std::string(e->Value()) + " " + (e->GetText() ? e->GetText() : "") + " " +
                                (e->Attribute("available") ? e->Attribute("available") : "?") + " " + destination +
                                " " + (e->Attribute("isDefault") ? e->Attribute("isDefault") : "?"));
            }
            std::sort(lines.begin(), lines.end());
            out += " [";
            // The separator depends on the last character so far: right after "[" there is none,
            // later lines get ", ".
            for (const std::string& line : lines)
                out += (out.back() == '[' ? "" : ", ") + line;
            out += "]";
        }
    }
    return out;
}

// Fixture without any injected volumes: the scan has just the paths handed to it, and the result
// does not depend on the drives of the machine.
class ScanDrive : public ::testing::Test {
  protected:
    ScanDrive()
    {
        m_volumes->setVolumes({});
        qx::tools::DriveList::refreshLogicalDrives();
    }
    ~ScanDrive() override { qx::tools::DriveList::refreshLogicalDrives(); }

    std::string at(const std::string& name) const { return m_dir / name; }
    // Asked for at run time, because the path is localized and expected texts with a fixed one
    // would not hold everywhere.
    std::string dataPath() const { return qx::coreres::CoreRes::getLocalizedPath(L"APP_DATA_PATH").string(); }

    qx::test::ScopedMetaTag m_iterations{L"PASSWORD_KEY_ITERATIONS", L"1000"};
    TempDir m_dir;
    std::shared_ptr<qx::test::FakeVolumes> m_volumes = std::make_shared<qx::test::FakeVolumes>();
    // Declared after m_volumes, which it injects; the constructor body then refreshes the drive
    // list with the empty set in place.
    qx::platform::VolumesEnv::Scoped m_scoped{m_volumes};
};

} // namespace

// Runs a table of scans, each in a new tree. The table shows that a path without an installation
// is reported for an import and passed over silently for a drive scan, and that the end event
// comes last in all cases.
TEST_F(ScanDrive, EachKindOfScanSendsItsEvents)
{
    const std::string inst = dataPath();
    struct Case {
        const char* name;
        std::vector<std::wstring> catalogued; // made in the store first
        std::vector<std::wstring> onDrive;    // profiles on drive "key"
        // Puts a plain file among the profile folders, which the scan must ignore. It needs names
        // in onDrive, since making those creates the installation folder.
        bool fileBesideThem;
        std::list<std::string> scanned; // below the temporary folder; "/" kept as is
        // For an import, problems are sent as events of their own before the end event.
        bool import;
        std::string expected;
    } cases[] = {
        {"a drive with two profiles and a file", {L"Home"}, {L"Alpha", L"Beta"}, true, {"key"}, false,
         "scan_device_end [name Alpha true ~/key/" + inst + " false, name Beta true ~/key/" + inst +
             " false, name Home true ~/store true]"},
        {"an import of a folder without installation", {L"Home"}, {}, false, {"empty"}, true,
         "import_path_incorrect;scan_device_end [name Home true ~/store true]"},
        {"every drive, nothing found", {L"Home"}, {}, false, {"key", "missing", "undef"}, false,
         "scan_device_end [name Home true ~/store true]"},
        {"an import of a catalogued name", {L"Home"}, {L"Home", L"Other"}, false, {"key"}, true,
         "import_profile_name_exists Home;scan_device_end [name Home true ~/store true, name Other true ~/key/" +
             inst + " false]"},
        {"an empty store", {}, {}, false, {"key"}, false, "scan_device_end []"},
    };
    for (const Case& c : cases) {
        // A tree per case, so profiles catalogued in one case cannot clash with those of the next.
        TempDir t;
        ::mkdir((t / "key").c_str(), 0755);
        ::mkdir((t / "empty").c_str(), 0755);
        // Catalogued profiles are made before the scan, so "Home" holds the default mark and the
        // ones found on the drive come out as false.
        const auto store = storeIn(t / "store");
        for (const std::wstring& name : c.catalogued)
            store->create(name, nullptr);
        if (!c.onDrive.empty())
            profilesOnDrive(t / "key", c.onDrive);
        if (c.fileBesideThem)
            qxtest::writeFile(t / ("key/" + inst + "/notes.txt"), "not a profile");
        std::list<std::string> paths;
        // "undef" is passed on unchanged as a bare word; the other names become paths in this
        // case's tree. "missing" is never created and stands for a drive that is not there.
        for (const std::string& p : c.scanned)
            paths.push_back(p == "undef" ? p : t / p);
        EXPECT_EQ(c.expected, scan(store, paths, c.import, t.path())) << c.name;
    }
}

// A catalogue where no entry is the default: all are listed, none as the
// default, and the end event still comes.
TEST_F(ScanDrive, ACatalogueWithoutDefaultListsEveryEntryAsNotDefault)
{
    // Creating "One" marks it as default by itself, so the mark has to be taken away again below.
    const auto store = storeIn(at("store"));
    store->create(L"One", nullptr);
    store->create(L"Two", nullptr);
    {
        // Goes to the catalogue directly, as setDefaultProfile() moves the mark but leaves no way
        // to have none. The block closes this second catalogue before the store is used again.
        DesktopProfileCatalog catalogue(W(at("store")));
        for (const auto& entry : catalogue.list()) {
            // Changes a copy and writes it back with update(); the entry from the list stays as it
            // was read.
            DesktopProfileEntry cleared = *entry;
            cleared.setDefaultProfile(false);
            ASSERT_TRUE(catalogue.update(cleared));
        }
    }
    // Confirms the state the scan has to cope with: asking for the default throws here, and the
    // end event must come regardless.
    EXPECT_THROW(store->getDefaultProfile(), std::logic_error);
    EXPECT_EQ("scan_device_end [name One true ~/store false, name Two true ~/store false]",
              scan(store, {at("nothing")}, false, m_dir.path()));
}

// An installation folder that cannot be listed (a child without root's
// rights) is skipped like a drive without one; the others are scanned.
TEST_F(ScanDrive, AnInstallationFolderThatCannotBeListedIsSkipped)
{
    // The child without root's rights has to create its folders in here. The chmod is needed on
    // top of mkdir because the umask takes bits away from the mode given there.
    const std::string base = at("base");
    ::mkdir(base.c_str(), 0777);
    ::chmod(base.c_str(), 0777);
    // Root can list a folder whatever its mode, so the locked case can be produced only after
    // dropping those rights.
    QX_RUN_IN_CHILD(r, qxtest::kDropRoot, [&] {
        ::mkdir((base + "/locked").c_str(), 0755);
        ::mkdir((base + "/open").c_str(), 0755);
        // Made before the folder is locked, since nothing could be created in it afterwards.
        profilesOnDrive(base + "/locked", {L"Hidden"});
        profilesOnDrive(base + "/open", {L"Seen"});
        ::chmod((base + "/locked/" + dataPath()).c_str(), 0);
        const auto store = storeIn(base + "/store");
        // The locked drive comes first, which shows that the scan goes on after it. The mode is
        // put back right afterwards so that the tree can be removed.
        const std::string out = scan(store, {base + "/locked", base + "/open"}, false, base);
        ::chmod((base + "/locked/" + dataPath()).c_str(), 0755);
        return out;
    });
    // "Hidden" is missing and no event tells of it. "Seen" is the default because the store was
    // empty when it was found.
    EXPECT_EQ("scan_device_end [name Seen true ~/open/" + dataPath() + " true]", r.text);
}
