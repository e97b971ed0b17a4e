// The update manager: what each check event means by mode, the download
// folder it may empty, and a check that ends a running download.
// ctest-label: integration

#include "update/UpdateManager.h"

#include "UpdateTestSupport.h"
#include "actions/ActionThread.h"
#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"
#include "support/ScopedMetaTag.h"
#include "support/ScratchFolder.h"
#include "tools/Strings.h"
#include "update/CheckEvent.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <stdexcept>

namespace fs = boost::filesystem;
using qx::actions::ActionQueue;
using qx::actions::ActionThread;
using qx::events::BasicEvent;
using qx::events::EventQueue;
using qx::events::IEvent;
using qx::test::drain;
using qx::test::HttpRequest;
using qx::test::HttpResponse;
using qx::test::HttpsTestService;
using qx::test::OnlineTestInstallation;
using qx::test::QueueWatcher;
using qx::test::ScopedMetaTag;
using qx::test::ScratchFolder;
using qx::update::CheckUpdateErrorEvent;
using qx::update::CheckUpdateEvent;
using qx::update::MarketingCampaignCheckEvent;
using qx::update::UpdateManager;

namespace {

const char* const kArgv[] = {"/opt/App.app/Contents/MacOS/App"};

std::shared_ptr<IEvent> checkEvent(bool newVersion)
{
    return std::make_shared<CheckUpdateEvent>(newVersion, L"MorvaneBackup", L"2.5", L"1");
}

TEST(UpdateManagerModes, CheckEventsByMode)
{
    ScratchFolder data;
    auto actions = std::make_shared<ActionQueue>(); // no worker: the queued checks never run
    auto events = std::make_shared<EventQueue>();
    UpdateManager manager(actions, events, data.path().wstring(), L"App", 1, kArgv);

    const std::string error = "update_check_error(error[code=1]=Can't connect to update server)";
    const std::string campaign = "marketing_campaign_check(id=c1; title=Spring; language=fr; url=https://m/1)";
    const struct {
        const char* label;
        std::vector<std::shared_ptr<IEvent>> injected;
        const char* expected[5]; // FIRSTINSTALL, NEXTLAUNCH, MANUALUPDATE, FORCEUPDATE, MANAGER
    } cases[] = {
        {"new version",
         {checkEvent(true)},
         {"update_proposedownload | online_provider(onlineProvider=1)", "update_proposedownload",
          "update_proposedownload", "", ""}},
        {"no new version",
         {checkEvent(false)},
         {"online_provider(onlineProvider=1)", "", "update_noupdate", "update_contactsupport", ""}},
        {"a connection failure reports twice",
         {std::make_shared<CheckUpdateErrorEvent>(L"1", L"Can't connect to update server"),
          std::make_shared<CheckUpdateErrorEvent>(L"1", L"Can't connect to update server")},
         {"online_provider(onlineProvider=2) | online_provider(onlineProvider=2)", nullptr, nullptr, nullptr,
          ""}},
        {"campaigns pass alone",
         {checkEvent(false), std::make_shared<MarketingCampaignCheckEvent>(L"c1", L"Spring", "fr", L"https://m/1")},
         {nullptr, nullptr, nullptr, nullptr, nullptr}},
        {"another event", {std::make_shared<BasicEvent>("http_download_stopped")},
         {"online_provider(onlineProvider=2)", "update_connectionerror", "update_connectionerror",
          "update_connectionerror", ""}},
    };
    const UpdateManager::State modes[] = {UpdateManager::FIRSTINSTALL, UpdateManager::NEXTLAUNCH,
                                          UpdateManager::MANUALUPDATE, UpdateManager::FORCEUPDATE,
                                          UpdateManager::MANAGER};
    const std::string noCampaign[] = {"online_provider(onlineProvider=1)", "", "update_noupdate",
                                      "update_contactsupport", ""};
    for (const auto& c : cases) {
        for (int m = 0; m < 5; ++m) {
            manager.checkForUpdate("MorvaneBackup", "2.4", "V", "P", "SER", "en", L"", modes[m], false);
            for (const auto& e : c.injected)
                manager.getCheckEventQueue()->push(e);
            std::string expected;
            if (c.expected[m])
                expected = c.expected[m];
            else if (c.injected.size() == 2 && c.injected[1]->getType() == "marketing_campaign_check")
                expected = noCampaign[m] + std::string(noCampaign[m].empty() ? "" : " | ") + campaign;
            else
                expected = error + " | " + error;
            EXPECT_EQ(drain(*events), expected) << c.label << " in " << UpdateManager::stateWord(modes[m]);
            EXPECT_FALSE(manager.getCheckEventQueue()->pop()) << "the check queue stays empty";
        }
    }
    // The FORCEUPDATE case above could not download (that check never ran):
    // the data path was left alone.
    EXPECT_EQ(data.listing(), std::vector<std::string>{});
}

TEST(UpdateManagerModes, EmptySerialIsRefusedAndChangesNothing)
{
    ScratchFolder data;
    auto actions = std::make_shared<ActionQueue>();
    auto events = std::make_shared<EventQueue>();
    UpdateManager manager(actions, events, data.path().wstring(), L"App", 1, kArgv);
    manager.checkForUpdate("P", "1", "V", "I", "SER", "en", L"/tmp/first", UpdateManager::NEXTLAUNCH, false);
    ASSERT_TRUE(actions->pop());
    try {
        manager.checkForUpdate("P", "1", "V", "I", "", "en", L"/tmp/other", UpdateManager::MANUALUPDATE, false);
        FAIL() << "an empty serial was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "empty serial");
    }
    EXPECT_FALSE(actions->canBePopped());
    EXPECT_EQ(manager.getMode(), UpdateManager::NEXTLAUNCH);
    EXPECT_EQ(manager.getUpdateFolder(), L"/tmp/first");
    EXPECT_THROW(manager.downloadUpdate(L""), std::logic_error) << "that check has not run";
}

// A manager with a running worker against the loopback update service,
// which answers with `answer` and serves the archive at /files/App.zip.
class UpdateManagerService : public ::testing::Test {
  protected:
    void SetUp() override
    {
        fs::create_directories(dataPath);
        for (const char* path : {"/logiciel/update/v18/manager/", "/logiciel/update/v18/desktop/"})
            service.handle(path, [this](const HttpRequest&) { return HttpResponse::ok(answer); });
        service.handle("/files/App.zip", [this](const HttpRequest&) {
            HttpResponse r = HttpResponse::ok(archive, "application/zip");
            r.generatedBytes = generatedBytes;
            r.fault = fault;
            r.trickleMilliseconds = 20;
            return r;
        });
        events->addObserver(watcher);
        worker.run();
        answer = answerWith(service.baseUrl() + "files/App.zip");
        archive = qx::test::makeZip(qx::test::bundleEntries("App"));
    }

    static std::string answerWith(const std::string& url)
    {
        return "<response><update><urlUpdate>" + url + "</urlUpdate></update></response>";
    }

    // Runs one check and waits for its outcome on the application queue.
    void check(UpdateManager::State mode, const std::wstring& folder, const std::string& outcome)
    {
        manager.checkForUpdate("MorvaneBackup", "2.4", "V", "P", "SER", "en", folder, mode, false);
        ASSERT_TRUE(watcher->waitFor(outcome)) << outcome;
    }

    OnlineTestInstallation installation;
    HttpsTestService service{installation.serverCertificate()};
    ScopedMetaTag host{L"UPDATE_SERVICE_HOST", qx::tools::widen("127.0.0.1:" + std::to_string(service.port()))};
    ScratchFolder scratch;
    fs::path dataPath = scratch / "data";
    std::shared_ptr<ActionQueue> actions = std::make_shared<ActionQueue>();
    std::shared_ptr<EventQueue> events = std::make_shared<EventQueue>();
    std::shared_ptr<QueueWatcher> watcher = std::make_shared<QueueWatcher>();
    UpdateManager manager{actions, events, dataPath.wstring(), L"App", 1, kArgv};
    ActionThread worker{events, actions};
    std::string answer;
    std::string archive;
    std::uint64_t generatedBytes = 0;
    HttpResponse::Fault fault = HttpResponse::Fault::None;
};

TEST_F(UpdateManagerService, ForcedDownloadWithoutAFolderLeavesTheDataPathAlone)
{
    qx::test::writeFile(dataPath / "canary.txt", "profile data");
    fs::create_directories(dataPath / "App.app");
    qx::test::writeFile(dataPath / "App.app/keep", "an unrelated bundle");
    check(UpdateManager::FORCEUPDATE, L"", "update_download_end");
    const fs::path folder = dataPath / "update";
    EXPECT_EQ(qx::test::readFile(dataPath / "canary.txt"), "profile data");
    EXPECT_TRUE(fs::exists(dataPath / "App.app/keep"));
    EXPECT_TRUE(fs::is_regular_file(folder / UpdateManager::kMarkerName));
    EXPECT_TRUE(fs::is_regular_file(folder / "App.app/Contents/MacOS/App"));
    EXPECT_TRUE(manager.isDisposableDownloadFolder(folder.wstring()));
    EXPECT_FALSE(manager.isDisposableDownloadFolder(dataPath.wstring())) << "carries no marker";
}

TEST_F(UpdateManagerService, OnlyAMarkedFolderIsEmptied)
{
    check(UpdateManager::MANUALUPDATE, L"", "update_proposedownload");
    drain(*events);
    const fs::path base = scratch / "downloads";
    const fs::path folder = base / "update";
    const std::string refused = "update_download_error(error[code=1]=Can't download file from update server)";

    // An unmarked folder that holds something is somebody's: refused, kept.
    fs::create_directories(folder);
    qx::test::writeFile(folder / "thesis.odt", "mine");
    manager.downloadUpdate(base.wstring());
    EXPECT_EQ(drain(*events), refused);
    EXPECT_EQ(qx::test::readFile(folder / "thesis.odt"), "mine");

    // An empty unmarked folder is taken and marked.
    fs::remove(folder / "thesis.odt");
    watcher->clear();
    manager.downloadUpdate(base.wstring());
    ASSERT_TRUE(watcher->waitFor("update_download_end"));
    EXPECT_TRUE(fs::exists(folder / UpdateManager::kMarkerName));
    drain(*events);

    // A marked folder is emptied before the next download.
    qx::test::writeFile(folder / "leftover", "older download");
    watcher->clear();
    manager.downloadUpdate(base.wstring());
    ASSERT_TRUE(watcher->waitFor("update_download_end"));
    EXPECT_FALSE(fs::exists(folder / "leftover"));
    EXPECT_TRUE(fs::exists(folder / "App.app/Contents/MacOS/App"));
    drain(*events);

    // A marked folder that holds the data path is never emptied.
    const fs::path inside = scratch / "outer";
    UpdateManager holder(actions, events, (inside / "update/profiles").wstring(), L"App", 1, kArgv);
    fs::create_directories(inside / "update/profiles");
    qx::test::writeFile(inside / "update" / UpdateManager::kMarkerName, "");
    qx::test::writeFile(inside / "update/profiles/p.xml", "profile");
    EXPECT_FALSE(holder.isDisposableDownloadFolder((inside / "update").wstring()));
    EXPECT_FALSE(manager.isDisposableDownloadFolder(L"/"));
}

TEST_F(UpdateManagerService, BadAddressRemovesNothing)
{
    const fs::path base = scratch / "downloads";
    fs::create_directories(base / "update");
    qx::test::writeFile(base / "update" / UpdateManager::kMarkerName, "");
    qx::test::writeFile(base / "update/older", "kept");
    const std::string refused = "update_download_error(error[code=1]=Can't download file from update server)";
    const std::string plain = "http://127.0.0.1:" + std::to_string(service.port()) + "/files/App.zip";
    for (const std::string& address : {std::string(""), std::string("ftp://dl.example/App.zip"), plain}) {
        answer = answerWith(address);
        watcher->clear();
        check(UpdateManager::MANUALUPDATE, L"", address.empty() ? "update_noupdate" : "update_proposedownload");
        drain(*events);
        manager.downloadUpdate(base.wstring());
        EXPECT_EQ(drain(*events), refused) << address;
        EXPECT_EQ(qx::test::readFile(base / "update/older"), "kept") << address;
    }
    EXPECT_TRUE(service.requests().size() == 3u) << "the three checks, no download";
}

TEST_F(UpdateManagerService, NewCheckStopsARunningDownload)
{
    archive.clear();
    generatedBytes = 1 << 20;
    fault = HttpResponse::Fault::Trickle;
    check(UpdateManager::MANUALUPDATE, L"", "update_proposedownload");
    manager.downloadUpdate((scratch / "downloads").wstring());
    ASSERT_TRUE(watcher->waitFor("update_download_begin"));
    answer = "<response/>";
    manager.checkForUpdate("MorvaneBackup", "2.4", "V", "P", "SER", "en", L"", UpdateManager::MANUALUPDATE,
                           false);
    EXPECT_TRUE(watcher->waitFor("update_download_stopped"));
    EXPECT_TRUE(watcher->waitFor("update_noupdate"));
}

} // namespace
