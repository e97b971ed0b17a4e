// The application's backup device over real tmpfs volumes in a private mount
// namespace (volumes listed through an injected volume service), and the
// move of the open desktop profile. Each case runs in a child of its own:
// the application object is made and disposed there.
#include "actions/ActionQueue.h"
#include "app/Application.h"
#include "app/EventWaiter.h"
#include "app/Profile.h"
#include "desktop/profile/DesktopProfileProxyDao.h"
#include "engine/IEngine.h"
#include "events/BasicEvent.h"
#include "events/EventQueue.h"
#include "options/Options.h"
#include "options/SyncRule.h"
#include "options/TargetCollection.h"
#include "platform/VolumesEnv.h"
#include "support/Sandbox.h"
#include "support/ScopedMetaTag.h"
#include "tools/DriveList.h"
#include "tools/Strings.h"
#include "volumes/FakeVolumes.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <sys/mount.h>
#include <sys/stat.h>

using qx::app::Application;
using qxtest::TempDir;
using qxtest::W;

using qx::test::serialVolume;

namespace {

// The types of the held events, oldest first, without the connection check.
std::string held(Application& app)
{
    // Popping empties the queue, so each call gives just the events that came since the last one.
    // The tests rely on this to cut their log into steps.
    std::string seen;
    for (const auto& e : app.getEventQueue()->pop(1000)) {
        if (e->getType() != "internet_connection_status")
            seen += (seen.empty() ? "" : " ") + e->getType();
    }
    return seen;
}

// The fixture puts a fake volume list in place of the system's, while the mounts themselves are
// real tmpfs ones. A test therefore changes both: it moves the mount, then calls setVolumes with
// the matching list.
class DeviceFixture : public ::testing::Test {
  protected:
    void setVolumes(const std::vector<qx::platform::VolumeDescription>& volumes)
    {
        m_volumes->setVolumes(volumes);
        // The drive list is refreshed after the new volumes are set; the other way round it would
        // be rebuilt from the old ones.
        qx::tools::DriveList::refreshLogicalDrives();
    }
    // In the child: /media/u/KEYA, a tmpfs, with the data folder inside.
    void plugKey()
    {
        // A tmpfs over /media comes first, so the folders made below it stay out of the real file
        // system. KEYA is a mount of its own, which lets a test move it away with its contents.
        qxtest::mountTmpfs("/media", "size=1m");
        ::mkdir("/media/u", 0755);
        ::mkdir("/media/u/KEYA", 0755);
        qxtest::mountTmpfs("/media/u/KEYA", "size=16m");
        ::mkdir("/media/u/KEYA/data", 0755);
        setVolumes({serialVolume("/", "ROOT", qx::platform::VolumeType::Fixed),
                    serialVolume("/media/u/KEYA", "SER-A")});
    }
    // Starts on the data folder and opens a new profile "P"; "" or what went
    // wrong.
    std::string startWithProfile(Application& app, const std::string& data)
    {
        // Made before the start, so that an event pushed early by a worker is not missed. Waiting
        // does not take events out of the queue: held still finds them afterwards.
        const auto waiter = qxtest::EventWaiter::on(*app.getEventQueue());
        app.start(W(data), L"PID", L"1.0");
        if (!waiter->waitFor("engine_started"))
            return "not started";
        if (!app.createProfile(L"P", L"", L""))
            return "no profile";
        app.setCurrentProfile(L"P", L"");
        if (!waiter->waitFor("profile_loaded"))
            return "not loaded: " + held(app);
        // Throws away the start-up events, so the caller's first held shows only what the test
        // itself caused.
        held(app);
        return "";
    }

    qx::test::ScopedMetaTag m_iterations{L"PASSWORD_KEY_ITERATIONS", L"1000"};
    TempDir m_dir;
    std::shared_ptr<qx::test::FakeVolumes> m_volumes = std::make_shared<qx::test::FakeVolumes>();
    // Declared after m_volumes because it is built from it; members are destroyed in reverse
    // order, so the override ends before the fixture drops its own pointer.
    qx::platform::VolumesEnv::Scoped m_scoped{m_volumes};
};

} // namespace

TEST_F(DeviceFixture, UnplugStopsTheRunAndReplugElsewhereKeepsTheSubPath)
{
    const std::string parked = m_dir / "parked";
    ::mkdir(parked.c_str(), 0755);
    // The child answers one text, either the word of the step that failed or the whole log, and
    // the parent compares it at the end.
    QX_RUN_IN_CHILD(result, qxtest::kPrivateMounts, [&]() -> std::string {
        plugKey();
        std::string log;
        {
            Application& app = Application::getInstance();
            const std::string failed = startWithProfile(app, "/media/u/KEYA/data");
            if (!failed.empty())
                return failed;
            const auto waiter = qxtest::EventWaiter::on(*app.getEventQueue());
            // The engine is kept but never queued: the run is only flagged as going on. The same
            // object is asked later whether a stop was requested.
            const auto engine = app.getSyncEngine();
            app.setBackupRunning(true);
            app.getEventQueue()->push(std::make_shared<qx::events::BasicEvent>("marker"));

            // Nothing changed: nothing.
            app.rescanPluggedDevices();
            app.systemMessageNewLogicalVolume();

            // Unplugged: the watcher reports, then the volume message, which
            // stops the run.
            if (::mount("/media/u/KEYA", parked.c_str(), nullptr, MS_MOVE, nullptr) != 0)
                return "move failed";
            // Waited for while the fake list still names KEYA and before any removal message is
            // sent, so this first event comes from the mount's move alone.
            if (!waiter->waitFor("unplugged_device"))
                return "no event from the watcher";
            setVolumes({serialVolume("/", "ROOT", qx::platform::VolumeType::Fixed)});
            app.systemMessageLogicalVolumeRemoved();
            // Sent twice on purpose: the pair adds a single unplugged_device to the watcher's one,
            // which makes the two expected.
            app.systemMessageLogicalVolumeRemoved();
            log += held(app) + (engine && engine->isStopRequested() ? " stopped" : " running") + "|";

            // Another volume, or a CD-ROM with the serial: nothing.
            setVolumes({serialVolume("/", "ROOT", qx::platform::VolumeType::Fixed),
                        serialVolume("/media/u/OTHER", "SER-X"),
                        serialVolume("/media/u/CD", "SER-A", qx::platform::VolumeType::Cdrom)});
            // SER-X has the wrong serial and the CD-ROM has the right serial but the wrong type.
            // Both ways of looking must pass over them, which leaves the step empty between its
            // two bars.
            app.systemMessageNewLogicalVolume();
            app.rescanPluggedDevices();
            log += held(app) + "|";

            // The same volume at another mount path: once, with the sub-path.
            ::mkdir("/media/u/KEYB", 0755);
            if (::mount(parked.c_str(), "/media/u/KEYB", nullptr, MS_MOVE, nullptr) != 0)
                return "move back failed";
            setVolumes({serialVolume("/", "ROOT", qx::platform::VolumeType::Fixed),
                        serialVolume("/media/u/KEYB", "SER-A")});
            // The rescan finds the volume and the message after it must add nothing, so one
            // replugged_device is expected. The data path goes from /media/u/KEYA/data to
            // /media/u/KEYB/data.
            app.rescanPluggedDevices();
            app.systemMessageNewLogicalVolume();
            log += held(app) + " " + qx::tools::narrow(app.getDataPath()) + "|";
            app.systemMessageForceBackup();
            log += held(app);
        }
        // Runs after the inner block, once the waiter and the engine pointer held there are
        // released.
        Application::dispose();
        return log;
    });
    // The bars part the steps: unplugged, strangers plugged, replugged, backup forced. The marker
    // was pushed before the unplugging, yet both unplugged_device events are expected ahead of it.
    EXPECT_EQ(
        "unplugged_device unplugged_device marker stopped||replugged_device /media/u/KEYB/data|sys_event",
        result.text);
}

TEST_F(DeviceFixture, MovingTheOpenDesktopProfile)
{
    QX_RUN_IN_CHILD(result, qxtest::kPrivateMounts, [&]() -> std::string {
        // Set before the application is first asked for; the cast of the profile store below
        // checks that the desktop one was chosen.
        qx::test::ScopedMetaTag alias(L"APPALIAS", L"DESKTOP");
        plugKey();
        ::mkdir("/media/u/SMALL", 0755);
        // 128 KiB cannot hold the 300 KiB source file backed up below, so the move to this volume
        // has to fail.
        qxtest::mountTmpfs("/media/u/SMALL", "size=128k");
        ::mkdir("/media/u/KEYA/dest", 0755);
        const std::string source = m_dir / "source";
        ::mkdir(source.c_str(), 0755);
        qxtest::writeFile(source + "/a.txt", std::string(300 * 1024, 'a'));
        std::string log;
        {
            Application& app = Application::getInstance();
            const std::string failed = startWithProfile(app, "/media/u/KEYA/data");
            if (!failed.empty())
                return failed;
            const auto store =
                std::dynamic_pointer_cast<qx::desktop::profile::DesktopProfileProxyDao>(app.getProfileDao());
            if (!store)
                return "not the desktop store";
            Application::DaoMap daos = app.getDaos();
            qx::app::Profile profile = app.getProfile();
            // Back up the source folder.
            TiXmlElement element("profile");
            profile.save(element);
            // Loading the copy from the saved XML gives it options of its own; editing those of a
            // plain copy would change the current profile's too.
            qx::app::Profile copy(profile);
            copy.load(element, false);
            auto rule = copy.getConfig()->getSyncRule(qx::options::FILE, qx::options::LOCAL);
            rule->getFilters().clear();
            rule->getTargetCollection()->clear();
            rule->getTargetCollection()->includeUri(W(source));
            app.updateCurrentProfile(copy);
            const auto waiter = qxtest::EventWaiter::on(*app.getEventQueue());
            app.getActionQueue()->push(app.getSyncEngine());
            // A first backup must be complete before the move, so that the profile has stored
            // contents to carry over.
            if (!waiter->waitFor("sync_end"))
                return "no first sync_end";

            // Too small: refused, the profile stays where it was, no copy.
            const std::string before = qx::tools::narrow(store->getProfileDestination(L"P"));
            try {
                app.moveCurrentDesktopProfile(L"/media/u/SMALL");
                log += "moved onto the small volume ";
            } catch (const std::runtime_error&) {
                log += "refused ";
            }
            log +=
                std::string(qx::tools::narrow(store->getProfileDestination(L"P")) == before ? "same row "
                                                                                            : "row changed ");
            // Empty brackets mean that the refused move left nothing behind on the small volume.
            log += "[" + qxtest::listing("/media/u/SMALL/My Backup") + "] ";
            log += std::string(app.getSyncEngine() ? "engine " : "no engine ");

            app.moveCurrentDesktopProfile(L"/media/u/KEYA/dest");
            log += qx::tools::narrow(store->getProfileDestination(L"P")) + " ";
            log += std::string(qxtest::exists(before + "/P") ? "old kept " : "old gone ");
            qxtest::writeFile(source + "/b.txt", "after the move");
            app.getActionQueue()->push(app.getSyncEngine());
            // The waiter has counted since before the first backup, so the second sync_end is
            // asked for; the default would be met by the earlier one.
            if (!waiter->waitFor("sync_end", 2))
                return log + "no sync_end";
            // Contents are stored under FILES followed by the full source path. The size, 300 *
            // 1024 = 307200, stands in the log instead of the bytes.
            log += std::to_string(
                qxtest::readFile("/media/u/KEYA/dest/My Backup/P/FILES" + source + "/a.txt").size());
            log += " " + qxtest::readFile("/media/u/KEYA/dest/My Backup/P/FILES" + source + "/b.txt");
        }
        Application::dispose();
        return log;
    });
    EXPECT_EQ("refused same row [] engine /media/u/KEYA/dest/My Backup old gone 307200 after the move",
              result.text);
}
