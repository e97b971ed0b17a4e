// The engine's application object on a data path in a temporary folder, with
// the volumes injected: start and its events, stop, start again, disposal;
// capabilities per product line; profiles on real files: creation, opening
// with and without password, damaged and newer files, updates, log-off,
// deletion; a load on the worker while this thread changes the profile.

#include "app/Application.h"
#include "app/EventsObserver.h"

#include "actions/ActionQueue.h"
#include "actions/IAction.h"
#include "app/DaoRegistry.h"
#include "app/IProfileDao.h"
#include "app/PasswordManager.h"
#include "app/ProfileInfo.h"
#include "coreres/CoreRes.h"
#include "dao/IDao.h"
#include "engine/IEngine.h"
#include "events/BasicEvent.h"
#include "filedao/CatalogDecorator.h"
#include "events/EventQueue.h"
#include "events/IEvent.h"
#include "options/Engine.h"
#include "options/Options.h"
#include "options/SyncRule.h"
#include "options/TargetCollection.h"
#include "platform/VolumesEnv.h"
#include "support/BoundedThread.h"
#include "support/Sandbox.h"
#include "support/ScopedMetaTag.h"
#include "tools/DriveList.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <tinyxml.h>

#include <boost/algorithm/string/replace.hpp>
#include <boost/filesystem.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

using qx::app::Application;
using qx::app::Profile;
using namespace qxtest;

namespace {

std::string printed(const qx::events::IEvent& event)
{
    TiXmlElement element("event");
    event.save(element);
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    element.Accept(&printer);
    return printer.Str();
}

// A watch that hears nothing until it is stopped.
class QuietWatch : public qx::platform::VolumeWatch {
  public:
    void run(const std::function<void(const qx::platform::VolumeChange&)>&) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stopped; });
    }
    void stop() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopped = false;
};

// One removable volume mounted on the data folder.
class OneVolume : public qx::platform::Volumes {
  public:
    explicit OneVolume(const std::string& mountPath)
    {
        m_volume.mountPath = mountPath;
        m_volume.label = "BACKUP";
        m_volume.serial = "SER-1";
        m_volume.type = qx::platform::VolumeType::Removable;
        m_volume.fileSystem = "vfat";
    }
    std::vector<qx::platform::VolumeDescription> mountedVolumes() override { return {m_volume}; }
    int space(const std::string&, std::uint64_t& capacity, std::uint64_t& available) override
    {
        capacity = 8ull << 30;
        available = 2ull << 30;
        return 0;
    }
    int isReadOnly(const std::string&, bool& readOnly) override
    {
        readOnly = false;
        return 0;
    }
    std::unique_ptr<qx::platform::VolumeWatch> watch() override { return std::make_unique<QuietWatch>(); }

  private:
    qx::platform::VolumeDescription m_volume;
};

class ScopedHome {
  public:
    explicit ScopedHome(const std::string& home)
    {
        const char* old = std::getenv("HOME");
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        ::setenv("HOME", home.c_str(), 1);
    }
    ~ScopedHome()
    {
        if (m_had)
            ::setenv("HOME", m_old.c_str(), 1);
        else
            ::unsetenv("HOME");
    }

  private:
    bool m_had = false;
    std::string m_old;
};

// A data folder with its volume, and the application started on it.
class AppFixture : public ::testing::Test {
  protected:
    AppFixture()
        : m_home(m_dir / "home"), m_data(m_dir / "data"), m_volumes(std::make_shared<OneVolume>(m_data))
    {
        ::mkdir(m_home.c_str(), 0700);
        ::mkdir(m_data.c_str(), 0755);
        qx::tools::DriveList::refreshLogicalDrives();
    }
    ~AppFixture() override
    {
        Application::dispose();
        qx::platform::VolumesEnv::set(nullptr);
        qx::tools::DriveList::refreshLogicalDrives();
    }

    Application& app() { return Application::getInstance(); }
    std::string appPath() const { return m_data + "/My Backup"; }
    std::string profileFile(const std::string& name) const { return appPath() + "/" + name + "/qxOptions.xml"; }

    // Starts and waits for "engine_started"; answers the types seen.
    std::string start()
    {
        app().start(W(m_data), L"PID", L"1.0");
        return waitFor("engine_started");
    }

    // The types of the events pushed until one of the type (included), in
    // order, one blank between them; the connection check's report is left
    // out (it comes from another worker at any time). Bounded.
    std::string waitFor(const std::string& type)
    {
        std::string seen;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            const auto event = app().getEventQueue()->pop();
            if (!event) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (event->getType() == "internet_connection_status")
                continue;
            m_last[event->getType()] = printed(*event);
            seen += (seen.empty() ? "" : " ") + event->getType();
            if (event->getType() == type)
                return seen;
        }
        return seen + " (no " + type + ")";
    }

    // Runs on the main worker behind what is queued, and waits for it.
    void drainMain()
    {
        std::promise<void> ran;
        struct Mark : qx::actions::IAction {
            std::promise<void>* ran;
            void execute() override { ran->set_value(); }
        };
        auto mark = std::make_shared<Mark>();
        mark->ran = &ran;
        app().getActionQueue()->push(mark);
        ASSERT_EQ(ran.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    }

    // Holds the main worker until the future is ready (bounded).
    void holdMain(std::shared_future<void> open)
    {
        struct Wait : qx::actions::IAction {
            std::shared_future<void> open;
            void execute() override { open.wait_for(std::chrono::seconds(60)); }
        };
        auto wait = std::make_shared<Wait>();
        wait->open = std::move(open);
        app().getActionQueue()->push(wait);
    }

    // The events pushed so far, as their types.
    std::string pending()
    {
        std::string seen;
        for (const auto& event : app().getEventQueue()->pop(1000)) {
            if (event->getType() == "internet_connection_status")
                continue;
            m_last[event->getType()] = printed(*event);
            seen += (seen.empty() ? "" : " ") + event->getType();
        }
        return seen;
    }

    // The current profile with its options read again from its XML, as the
    // exported update builds it, changed by `change`.
    Profile edited(const std::function<void(qx::options::Options&)>& change)
    {
        const Profile current = app().getProfile();
        TiXmlElement element("profile");
        current.save(element);
        Profile copy(current);
        copy.load(element, false); // new record and options, not shared
        change(*copy.getConfig());
        return copy;
    }

    // The current profile backing up `folder` alone (every file of it).
    void backUpOnly(const std::string& folder)
    {
        app().updateCurrentProfile(edited([&](qx::options::Options& o) {
            const auto rule = o.getSyncRule(qx::options::FILE, qx::options::LOCAL);
            rule->getFilters().clear();
            rule->getTargetCollection()->clear();
            rule->getTargetCollection()->includeUri(W(folder));
        }));
    }

    // Runs the manual backup's engine as built now; answers the word of its
    // "sync_end".
    std::string runBackup()
    {
        const auto engine = app().getSyncEngine();
        if (!engine)
            return "no engine";
        app().getActionQueue()->push(engine);
        const std::string seen = waitFor("sync_end");
        if (seen.find("sync_end") == std::string::npos)
            return seen;
        const std::string& end = m_last["sync_end"];
        for (const char* word : {"COMPLETE", "INTERRUPTED"})
            if (end.find(word) != std::string::npos)
                return word;
        return end;
    }

    qx::test::ScopedMetaTag m_iterations{L"PASSWORD_KEY_ITERATIONS", L"1000"};
    TempDir m_dir;
    std::string m_home;
    ScopedHome m_scopedHome{m_home};
    std::string m_data;
    std::shared_ptr<OneVolume> m_volumes;
    qx::platform::VolumesEnv::Scoped m_scopedVolumes{m_volumes};
    std::map<std::string, std::string> m_last; // the last event of each type, printed
};

// The files below the folder, as paths relative to it, sorted.
std::vector<std::string> filesBelow(const std::string& folder)
{
    std::vector<std::string> files;
    boost::system::error_code ec;
    for (boost::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (boost::filesystem::is_regular_file(it->path()))
            files.push_back(it->path().string().substr(folder.size() + 1));
    std::sort(files.begin(), files.end());
    return files;
}

bool anyFileHolds(const std::string& folder, const std::string& bytes)
{
    for (const std::string& file : filesBelow(folder))
        if (readFile(folder + "/" + file).find(bytes) != std::string::npos)
            return true;
    return false;
}

class ScopedBranding {
  public:
    explicit ScopedBranding(const std::wstring& branding) : m_old(qx::coreres::CoreRes::getBranding())
    {
        qx::coreres::CoreRes::setBranding(branding);
    }
    ~ScopedBranding() { qx::coreres::CoreRes::setBranding(m_old); }

  private:
    std::wstring m_old;
};

} // namespace

TEST_F(AppFixture, OneInstanceUntilDisposed)
{
    Application::dispose(); // nothing to dispose
    EXPECT_FALSE(Application::asInstance());
    Application& first = Application::getInstance();
    EXPECT_TRUE(Application::asInstance());
    EXPECT_EQ(&Application::getInstance(), &first);
    EXPECT_FALSE(first.isUsable());
    EXPECT_FALSE(first.isDataPathProvided());
    EXPECT_FALSE(first.getProfileDao());
    EXPECT_EQ(qx::tools::narrow(first.getProfile().getProfileName()), "Default");
    Application::dispose();
    EXPECT_FALSE(Application::asInstance());
}

TEST_F(AppFixture, StartAnnouncesTheEngineWithItsStartDocument)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    EXPECT_TRUE(app().isUsable());
    EXPECT_TRUE(qxtest::exists(appPath()));
    EXPECT_TRUE(app().getProfileDao());
    EXPECT_TRUE(app().getDao(L"LHOSTPFS"));
    EXPECT_TRUE(app().getDao(L"OLHOSTPFS"));
    EXPECT_FALSE(app().getDao(L"HPFS"));
    EXPECT_TRUE(app().isLogicalDriveFound());

    std::string expected =
        "<event type=\"engine_started\"><start><roots><dao type=\"FILE\"><local>LHOSTPFS</local>"
        "<host>HPFS</host><device>SPFS</device></dao></roots><host><property key=\"systemDiskId\">" +
        qx::tools::narrow(qx::tools::FileSystemTools::getSystemDiskId()) + "</property></host><drive path=\"" +
        m_data + "\"";
    EXPECT_EQ(m_last["engine_started"].substr(0, expected.size()), expected) << m_last["engine_started"];
    EXPECT_NE(m_last["engine_started"].find("serial=\"SER-1\""), std::string::npos) << m_last["engine_started"];

    app().stop();
    EXPECT_FALSE(app().isUsable());
    ASSERT_EQ(start(), "engine_starting engine_started");
    EXPECT_TRUE(app().isUsable());

    // Disposal ends every worker within a bound, with work still queued.
    struct Nothing : qx::actions::IAction {
        void execute() override {}
    };
    for (int i = 0; i < 100; ++i)
        app().getNetActionQueue()->push(std::make_shared<Nothing>());
    qx::test::BoundedThread disposal([] { Application::dispose(); });
    EXPECT_TRUE(disposal.join(std::chrono::seconds(60)));
    EXPECT_FALSE(Application::asInstance());
}

TEST_F(AppFixture, AnOlderLayoutIsMigratedBeforeTheStartIsAnnounced)
{
    ::mkdir((m_data + "/.qxData").c_str(), 0755);
    writeFile(m_data + "/.qxData/qxOptions.xml",
              "<options><engine nbRevisionToKeep=\"7\" /><syncRules><syncRule type=\"FILE\" location=\"LOCAL\">"
              "<targets /><filters /></syncRule></syncRules></options>");
    ::mkdir((appPath()).c_str(), 0755);
    ASSERT_EQ(start(), "engine_starting migration_begin migration_end engine_started");
    // The older options became the default profile, which is open.
    EXPECT_EQ(qx::tools::narrow(app().getCurrentProfileName()), "Default");
    EXPECT_EQ(app().getOptions()->getEngine()->getNbRevisionToKeep(), 7u);
    EXPECT_EQ(app().listProfiles(), std::vector<std::wstring>{L"Default"});
    EXPECT_NE(readFile(profileFile("Default")).find("nbRevisionToKeep=\"7\""), std::string::npos);
    EXPECT_TRUE(app().getDao(L"SPFS"));
}

TEST_F(AppFixture, CapabilitiesFollowTheProductLine)
{
    const struct {
        const wchar_t* branding;
        qx::app::online_provider_t chosen;
        bool online;
        int provider;
    } cases[] = {
        {L"TALVOR", qx::app::ONLINE_PROVIDER_1, true, 3},
        {L"CUBEFORGE", qx::app::ONLINE_PROVIDER_2, false, 2},
        {L"OSTRIK", qx::app::ONLINE_PROVIDER_2, true, 2},
        {L"OSTRIK", qx::app::ONLINE_PROVIDER_NONE, true, 0},
    };
    for (const auto& c : cases) {
        ScopedBranding branding(c.branding);
        app().setOnlineProvider(c.chosen);
        app().start(W(m_data), L"PID", L"1.0");
        const qx::app::ApplicationCapabilities capabilities = app().getCapabilities();
        EXPECT_EQ(capabilities.supportOnline, c.online) << qx::tools::narrow(c.branding);
        EXPECT_EQ(capabilities.provider, c.provider) << qx::tools::narrow(c.branding);
        EXPECT_EQ(capabilities.mode, qx::app::ENGINE_MODE_BACKUP);
        Application::dispose();
    }
}

TEST_F(AppFixture, ProfilesAreCreatedWithAndWithoutPasswordAndHint)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    EXPECT_TRUE(app().createProfile(L"Plain", L"", L""));
    EXPECT_TRUE(app().createProfile(L"Hinted", L"", L"the usual"));
    EXPECT_TRUE(app().createProfile(L"Safe", L"secret", L"my cat"));
    EXPECT_TRUE(app().createProfile(L"SafeNoHint", L"secret", L""));

    const std::string before = readFile(profileFile("Safe"));
    EXPECT_FALSE(app().createProfile(L"Safe", L"other", L"other hint"));
    EXPECT_FALSE(app().createProfile(L"Plain", L"secret", L""));
    EXPECT_EQ(readFile(profileFile("Safe")), before);
    EXPECT_THROW(app().createProfile(L"a/b", L"", L""), std::invalid_argument);

    std::vector<std::wstring> names = app().listProfiles();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Hinted", L"Plain", L"Safe", L"SafeNoHint"}));

    const struct {
        const wchar_t* name;
        bool crypt;
        const char* recovery;
    } expected[] = {{L"Plain", false, ""}, {L"Hinted", false, "the usual"}, {L"Safe", true, "my cat"},
                    {L"SafeNoHint", true, ""}};
    for (const auto& e : expected) {
        const Profile stored = app().getProfile(e.name);
        const qx::app::ProfileInfo& info = *stored.getProfileInfo();
        EXPECT_EQ(info.getDoCrypt(), e.crypt) << qx::tools::narrow(e.name);
        EXPECT_EQ(info.getControl().empty(), !e.crypt) << qx::tools::narrow(e.name);
        EXPECT_EQ(qx::tools::narrow(info.getRecovery()), e.recovery) << qx::tools::narrow(e.name);
    }
    // A profile is not made current by its creation.
    EXPECT_EQ(app().getCurrentProfileName(), L"");
}

TEST_F(AppFixture, OpeningAnswersWithOneEventEach)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    ASSERT_TRUE(app().createProfile(L"Plain", L"", L""));
    ASSERT_TRUE(app().createProfile(L"Safe", L"secret", L""));

    app().setCurrentProfile(L"Safe", L"Secret");
    EXPECT_EQ(waitFor("wrong_password"), "wrong_password");
    app().setCurrentProfile(L"Safe", L"");
    EXPECT_EQ(waitFor("wrong_password"), "wrong_password");
    EXPECT_EQ(app().getCurrentProfileName(), L"");

    app().setCurrentProfile(L"Plain", L"");
    EXPECT_EQ(waitFor("profile_loaded"), "profile_loaded");
    EXPECT_EQ(app().getCurrentProfileName(), L"Plain");
    EXPECT_NE(m_last["profile_loaded"].find("<login name=\"Plain\""), std::string::npos) << m_last["profile_loaded"];
    for (const char* id : {"HPFS", "DPFS", "SPFS", "LHOSTPFS", "OLHOSTPFS"})
        EXPECT_TRUE(app().getDao(qx::dao::DaoId(std::string(id)))) << id;
    EXPECT_EQ(qx::tools::narrow(app().getBackupPath()), appPath() + "/Plain/FILES");
    EXPECT_EQ(qx::tools::narrow(app().getRevisionsPath()), appPath() + "/Plain/.FILES");
    EXPECT_EQ(qx::tools::narrow(app().getXmlOptionsPath(L"")), profileFile("Plain"));
    const std::list<std::wstring> excluded = app().getExcludedPaths();
    ASSERT_EQ(excluded.size(), 2u);
    EXPECT_EQ(qx::tools::narrow(excluded.front()), appPath());

    // A wrong password leaves the open profile open.
    app().setCurrentProfile(L"Safe", L"wrong");
    EXPECT_EQ(waitFor("wrong_password"), "wrong_password");
    EXPECT_EQ(app().getCurrentProfileName(), L"Plain");

    // Unknown and damaged files throw before anything is queued.
    EXPECT_THROW(app().setCurrentProfile(L"Nobody", L""), std::invalid_argument);
    const std::string plain = readFile(profileFile("Plain"));
    writeFile(profileFile("Plain"), "<profile version=\"1\"><profileinfo");
    EXPECT_THROW(app().setCurrentProfile(L"Plain", L""), std::runtime_error);
    // A newer file: "engine_need_update" at once.
    std::string newer = plain;
    boost::replace_first(newer, "version=\"1\"", "version=\"2\"");
    writeFile(profileFile("Plain"), newer);
    app().setCurrentProfile(L"Plain", L"");
    EXPECT_EQ(pending(), "engine_need_update");
    drainMain();
    EXPECT_EQ(pending(), "");

    // A file damaged between the reading and the loading.
    writeFile(profileFile("Plain"), plain);
    std::promise<void> gate;
    holdMain(gate.get_future().share());
    app().setCurrentProfile(L"Plain", L"");
    writeFile(profileFile("Plain"), "garbage");
    gate.set_value();
    EXPECT_EQ(waitFor("Options_File_Missing"), "Options_File_Missing");
    EXPECT_EQ(app().getCurrentProfileName(), L"Plain");
}

TEST_F(AppFixture, AnUpdateRebuildsTheDaosOnlyWhenTheBackupChanged)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    ASSERT_TRUE(app().createProfile(L"Plain", L"", L""));
    app().setCurrentProfile(L"Plain", L"");
    ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded");
    const auto snapshot = app().getDao(L"SPFS");
    const auto host = app().getDao(L"HPFS");

    app().updateCurrentProfile(edited([](qx::options::Options&) {}));
    EXPECT_EQ(app().getDao(L"SPFS"), snapshot);
    EXPECT_EQ(app().getDao(L"HPFS"), host);

    app().updateCurrentProfile(edited([](qx::options::Options& o) { o.getEngine()->setNbRevisionToKeep(9); }));
    EXPECT_NE(app().getDao(L"SPFS"), snapshot);
    EXPECT_NE(app().getDao(L"HPFS"), host);
    EXPECT_EQ(app().getOptions()->getEngine()->getNbRevisionToKeep(), 9u);
    EXPECT_NE(readFile(profileFile("Plain")).find("nbRevisionToKeep=\"9\""), std::string::npos);

    // Opening the same profile again with unchanged settings keeps the set.
    const auto rebuilt = app().getDao(L"SPFS");
    app().setCurrentProfile(L"Plain", L"");
    ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded");
    EXPECT_EQ(app().getDao(L"SPFS"), rebuilt);
}

TEST_F(AppFixture, AFailedChangeLeavesTheOpenProfileWhole)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    ASSERT_TRUE(app().createProfile(L"Plain", L"", L""));
    ASSERT_TRUE(app().createProfile(L"NoRule", L"", L""));
    app().setCurrentProfile(L"Plain", L"");
    ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded");
    const auto daos = app().getDaos();
    const std::wstring dataPath = app().getDataPath();
    const std::string file = readFile(profileFile("Plain"));

    // An update whose DAO set cannot be built: nothing changes, not the file.
    const Profile broken = edited([](qx::options::Options& o) {
        o.getEngine()->setNbRevisionToKeep(4);
        o.getSyncRules().clear();
    });
    EXPECT_THROW(app().updateCurrentProfile(broken), std::invalid_argument);
    EXPECT_EQ(app().getCurrentProfileName(), L"Plain");
    EXPECT_EQ(app().getDaos(), daos);
    EXPECT_EQ(app().getDataPath(), dataPath);
    EXPECT_EQ(readFile(profileFile("Plain")), file);
    EXPECT_NE(app().getOptions()->getEngine()->getNbRevisionToKeep(), 4u);

    // A load whose profile cannot be made current answers
    // "Options_File_Missing" and leaves the open profile open.
    std::string noRule = readFile(profileFile("NoRule"));
    const auto rules = noRule.find("<syncRules>");
    ASSERT_NE(rules, std::string::npos);
    noRule.replace(rules, noRule.find("</syncRules>") + 12 - rules, "<syncRules />");
    writeFile(profileFile("NoRule"), noRule);
    app().setCurrentProfile(L"NoRule", L"");
    EXPECT_EQ(waitFor("Options_File_Missing"), "Options_File_Missing");
    EXPECT_EQ(app().getCurrentProfileName(), L"Plain");
    EXPECT_EQ(app().getDaos(), daos);
}

TEST_F(AppFixture, LogOffEmptiesTheDaosAndKeepsTheirNames)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    ASSERT_TRUE(app().createProfile(L"Plain", L"", L""));
    app().setCurrentProfile(L"Plain", L"");
    ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded");
    const auto local = app().getDao(L"LHOSTPFS");

    app().logOffCurrentProfile();
    EXPECT_EQ(pending(), "logoff_begin_event logoff_end_event");
    EXPECT_EQ(app().getCurrentProfileName(), L"");
    EXPECT_EQ(qx::tools::narrow(app().getProfile().getProfileName()), "Plain");
    std::string map;
    for (const auto& entry : app().getDaos())
        map += qx::tools::narrow(entry.first.getId()) + (entry.second ? "=dao " : "=empty ");
    EXPECT_EQ(map, "DPFS=empty HPFS=empty LHOSTPFS=dao OLHOSTPFS=dao SPFS=empty ");
    EXPECT_NE(app().getDao(L"LHOSTPFS"), local);
    EXPECT_THROW(app().createSyncEngine(), std::logic_error);
    EXPECT_THROW(app().createDaos(), std::logic_error);
    EXPECT_THROW(app().getBackupPath(), std::invalid_argument);
    EXPECT_EQ(app().getExcludedPaths().size(), 1u);
}

TEST_F(AppFixture, TheOpenProfileIsNeverDeleted)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    for (const wchar_t* name : {L"Plain", L"Other", L"Third"})
        ASSERT_TRUE(app().createProfile(name, L"", L""));
    app().setCurrentProfile(L"Plain", L"");
    ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded");

    app().deleteProfile(L"Plain");
    EXPECT_EQ(waitFor("deleteprofile_error"), "deleteprofile_begin deleteprofile_error");
    EXPECT_EQ(m_last["deleteprofile_error"], "<event type=\"deleteprofile_error\" message=\"The profile is open\" />");
    EXPECT_TRUE(qxtest::exists(profileFile("Plain")));

    // Opened by a load queued before the deletion.
    std::promise<void> gate;
    holdMain(gate.get_future().share());
    app().setCurrentProfile(L"Other", L"");
    app().deleteProfile(L"Other");
    gate.set_value();
    EXPECT_EQ(waitFor("deleteprofile_error"), "profile_loaded deleteprofile_begin deleteprofile_error");
    EXPECT_TRUE(qxtest::exists(profileFile("Other")));

    app().deleteProfile(L"Third");
    EXPECT_EQ(waitFor("deleteprofile_end"), "deleteprofile_begin deleteprofile_end");
    EXPECT_EQ(m_last["deleteprofile_end"], "<event type=\"deleteprofile_end\" />");
    EXPECT_FALSE(qxtest::exists(appPath() + "/Third"));

    app().deleteProfile(L"Nobody");
    EXPECT_EQ(waitFor("deleteprofile_error"), "deleteprofile_begin deleteprofile_error");
    EXPECT_NE(m_last["deleteprofile_error"].find("Profile doesn&apos;t exist"), std::string::npos)
        << m_last["deleteprofile_error"];
}

TEST_F(AppFixture, APasswordChangeNeedsAnOpenProfileWithAPassword)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    EXPECT_THROW(app().changeCurrentProfilePassword(L"new", L""), std::logic_error);
    ASSERT_TRUE(app().createProfile(L"Plain", L"", L""));
    app().setCurrentProfile(L"Plain", L"");
    ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded");
    const std::string file = readFile(profileFile("Plain"));
    EXPECT_THROW(app().changeCurrentProfilePassword(L"new", L"hint"), std::logic_error);
    EXPECT_EQ(readFile(profileFile("Plain")), file);
}

TEST_F(AppFixture, ProfilePathsTakeOnlyNamesTheStoreAccepts)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    EXPECT_THROW(app().getProfilePath(L""), std::invalid_argument);
    EXPECT_THROW(app().getProfilePath(L".."), std::invalid_argument);
    EXPECT_THROW(app().getProfilePath(L"a/../../etc"), std::invalid_argument);
    EXPECT_EQ(qx::tools::narrow(app().getProfilePath(L" Work ")), appPath() + "/Work");
    EXPECT_EQ(qx::tools::narrow(app().getXmlOptionsPath(W(m_data))), m_data + "/qxOptions.xml");
}

// The main worker loads profiles while this thread updates, logs off and
// reads the DAOs: no data race, and every state seen is whole.
TEST_F(AppFixture, ALoadRacesUpdatesLogOffsAndReaders)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    ASSERT_TRUE(app().createProfile(L"Plain", L"", L""));
    ASSERT_TRUE(app().createProfile(L"Other", L"", L""));
    app().setCurrentProfile(L"Plain", L"");
    ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded");
    for (int round = 0; round < 20; ++round) {
        app().setCurrentProfile(round % 2 ? L"Plain" : L"Other", L"");
        app().updateCurrentProfile(edited([round](qx::options::Options& o) {
            o.getEngine()->setNbRevisionToKeep(1 + round % 3);
        }));
        for (const char* id : {"HPFS", "SPFS", "LHOSTPFS"})
            app().getDao(qx::dao::DaoId(std::string(id)));
        (void)app().getProfile().getProfileName();
        if (round % 5 == 2)
            app().logOffCurrentProfile();
    }
    drainMain();
    const std::wstring name = app().getCurrentProfileName();
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(app().getProfile().getProfileName(), name);
    EXPECT_TRUE(app().getDao(L"SPFS"));
    pending();
}

TEST(EventsObserver, CallsBackForItsTypeOnly)
{
    int calls = 0;
    qx::events::EventQueue queue;
    queue.addObserver(std::make_shared<qx::app::EventsObserver>("sync_end", [&] { ++calls; }));
    for (const char* type : {"sync_end", "sync_end_", "sync_en", "presync_begin", "sync_end"})
        queue.push(std::make_shared<qx::events::BasicEvent>(type));
    EXPECT_EQ(calls, 2);
}

TEST_F(AppFixture, AnEncipheredProfileStoresThroughItsCatalogueAndChangesItsPassword)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    ASSERT_TRUE(app().createProfile(L"Safe", L"secret", L"old hint"));
    app().setCurrentProfile(L"Safe", L"secret");
    ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded") << m_last["exception"];
    EXPECT_TRUE(std::dynamic_pointer_cast<qx::filedao::CatalogDecorator>(app().getDao(L"SPFS")));
    EXPECT_TRUE(qxtest::exists(appPath() + "/Safe/database.db"));

    // A backup stores numbered, enciphered contents; names and words stay in
    // the enciphered catalogue.
    const std::string source = m_dir / "private letters";
    ::mkdir(source.c_str(), 0755);
    writeFile(source + "/letter to Zoé.txt", "words nobody else reads");
    backUpOnly(source);
    EXPECT_EQ(runBackup(), "COMPLETE");
    const std::vector<std::string> stored = filesBelow(appPath() + "/Safe/FILES");
    EXPECT_EQ(stored.size(), 1u) << ::testing::PrintToString(stored);
    for (const std::string& file : stored)
        EXPECT_EQ(file.find("letter"), std::string::npos) << file;
    EXPECT_FALSE(anyFileHolds(appPath() + "/Safe", "words nobody else reads"));

    app().changeCurrentProfilePassword(L"newer", L"new hint");
    EXPECT_EQ(qx::tools::narrow(app().getProfile(L"Safe").getProfileInfo()->getRecovery()), "new hint");
    app().logOffCurrentProfile();
    EXPECT_EQ(pending(), "logoff_begin_event logoff_end_event");
    app().setCurrentProfile(L"Safe", L"secret");
    EXPECT_EQ(waitFor("wrong_password"), "wrong_password");
    app().setCurrentProfile(L"Safe", L"newer");
    EXPECT_EQ(waitFor("profile_loaded"), "profile_loaded");
    // The catalogue written under the master key opens again: the key stayed.
    EXPECT_TRUE(std::dynamic_pointer_cast<qx::filedao::CatalogDecorator>(app().getDao(L"SPFS")));
}

// The engine built for the open profile backs up over its DAOs, marks the
// backup running from its pre-sync begin to its end, and a stop asked
// before it runs ends it interrupted, with nothing copied.
TEST_F(AppFixture, TheManualBackupRunsOverTheProfilesDaos)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    ASSERT_TRUE(app().createProfile(L"Plain", L"", L""));
    app().setCurrentProfile(L"Plain", L"");
    ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded");
    const std::string source = m_dir / "source";
    ::mkdir(source.c_str(), 0755);
    ::mkdir((source + "/sub dir").c_str(), 0755);
    writeFile(source + "/a.txt", "first");
    writeFile(source + "/sub dir/b été.txt", "second");
    backUpOnly(source);

    Application* application = &app();
    auto runningAtBegin = std::make_shared<std::atomic<int>>(-1);
    app().getEventQueue()->addObserver(std::make_shared<qx::app::EventsObserver>(
        "presync_begin", [application, runningAtBegin] { *runningAtBegin = application->isBackupRunning(); }));
    EXPECT_FALSE(app().isBackupRunning());
    EXPECT_EQ(runBackup(), "COMPLETE");
    EXPECT_EQ(runningAtBegin->load(), 1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (app().isBackupRunning() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(app().isBackupRunning());
    const std::vector<std::string> copied = filesBelow(appPath() + "/Plain/FILES");
    ASSERT_EQ(copied.size(), 2u) << ::testing::PrintToString(copied);
    EXPECT_EQ(readFile(appPath() + "/Plain/FILES/" + copied[0]), "first");
    EXPECT_EQ(readFile(appPath() + "/Plain/FILES/" + copied[1]), "second");

    writeFile(source + "/c.txt", "third");
    app().createSyncEngine();
    app().stopManualSync();
    EXPECT_EQ(runBackup(), "INTERRUPTED");
    EXPECT_EQ(filesBelow(appPath() + "/Plain/FILES").size(), 2u);
}

// The process-wide registry that the run's item events ask holds what the
// application holds, and forgets what it drops.
TEST_F(AppFixture, TheDaoRegistryFollowsTheDaoSet)
{
    qx::app::DaoRegistry& registry = qx::app::DaoRegistry::getInstance();
    const auto registered = [&] {
        std::string map;
        for (const char* id : {"HPFS", "DPFS", "SPFS", "LHOSTPFS", "OLHOSTPFS"}) {
            const qx::dao::DaoId daoId{std::string(id)};
            const auto dao = registry.getDao(daoId);
            map += std::string(id) + (!dao ? "=none " : dao == app().getDao(daoId) ? "=held " : "=other ");
        }
        return map;
    };
    ASSERT_EQ(start(), "engine_starting engine_started");
    EXPECT_EQ(registered(), "HPFS=none DPFS=none SPFS=none LHOSTPFS=held OLHOSTPFS=held ");
    ASSERT_TRUE(app().createProfile(L"Plain", L"", L""));
    app().setCurrentProfile(L"Plain", L"");
    ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded");
    EXPECT_EQ(registered(), "HPFS=held DPFS=held SPFS=held LHOSTPFS=held OLHOSTPFS=held ");
    const auto snapshot = registry.getDao(L"SPFS");

    app().updateCurrentProfile(edited([](qx::options::Options& o) { o.getEngine()->setNbRevisionToKeep(5); }));
    EXPECT_NE(registry.getDao(L"SPFS"), snapshot);
    app().createDaos();
    EXPECT_EQ(registered(), "HPFS=held DPFS=held SPFS=held LHOSTPFS=held OLHOSTPFS=held ");

    app().logOffCurrentProfile();
    EXPECT_EQ(pending(), "logoff_begin_event logoff_end_event");
    EXPECT_EQ(registered(), "HPFS=none DPFS=none SPFS=none LHOSTPFS=held OLHOSTPFS=held ");

    Application::dispose();
    for (const wchar_t* id : {L"LHOSTPFS", L"OLHOSTPFS"})
        EXPECT_FALSE(registry.getDao(id)) << qx::tools::narrow(id);
}

// A password change whose profile write fails (a read-only view of the
// profiles' tmpfs) leaves the old password in force, also after a later
// update writes the profile. The view is a read-only bind mount: the
// catalogue the open profile holds open for writing would keep a remount of
// the volume itself from succeeding.
TEST_F(AppFixture, AFailedPasswordChangeKeepsTheOldPassword)
{
    QX_RUN_IN_CHILD(child, kPrivateMounts, [&]() -> std::string {
        mountTmpfs(m_data, "size=64m");
        std::string out = start();
        if (!app().createProfile(L"Safe", L"secret", L"old hint"))
            return "not created";
        app().setCurrentProfile(L"Safe", L"secret");
        out += " | " + waitFor("profile_loaded");
        const std::string profiles = appPath();
        if (::mount(profiles.c_str(), profiles.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, profiles.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return "no read-only view: " + std::string(std::strerror(errno));
        const std::string changed = outcome([&] { app().changeCurrentProfilePassword(L"newer", L"new hint"); });
        out += std::string(" | ") + (changed == "ok" ? "changed" : "refused");
        if (::umount2(profiles.c_str(), MNT_DETACH) != 0)
            return "no way back: " + std::string(std::strerror(errno));
        app().updateCurrentProfile(edited([](qx::options::Options& o) { o.getEngine()->setNbRevisionToKeep(6); }));
        out += " | " + qx::tools::narrow(app().getProfile(L"Safe").getProfileInfo()->getRecovery());
        app().logOffCurrentProfile();
        out += " | " + pending();
        app().setCurrentProfile(L"Safe", L"newer");
        out += " | " + waitFor("wrong_password");
        app().setCurrentProfile(L"Safe", L"secret");
        out += " | " + waitFor("profile_loaded");
        out += " | " + std::to_string(app().getOptions()->getEngine()->getNbRevisionToKeep());
        return out + " | " + changed;
    });
    EXPECT_EQ(child.text.substr(0, child.text.rfind(" | ")),
              "engine_starting engine_started | profile_loaded | refused | old hint | "
              "logoff_begin_event logoff_end_event | wrong_password | profile_loaded | 6")
        << child.text;
}
