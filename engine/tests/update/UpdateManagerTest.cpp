// The update manager: what each check event means by mode, the download
// folder it may empty, a check or a second download that ends a running
// download, and one update end to end from the service's archive on.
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

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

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

// The argument vector handed to the managers below; its one entry matches the count of 1 passed
// before it.
const char* const kArgv[] = {"/opt/App.app/Contents/MacOS/App"};

// A successful check result. Its last argument is the provider that FIRSTINSTALL is expected to
// pass on as onlineProvider=1; product and version do not appear in the events the manager sends.
std::shared_ptr<IEvent> checkEvent(bool newVersion)
{
    return std::make_shared<CheckUpdateEvent>(newVersion, L"MorvaneBackup", L"2.5", L"1");
}

// Drives the manager without network or threads. checkForUpdate sets the mode and only queues its
// work, then the test pushes the check events itself. With no worker running, the manager has to
// answer within push(), so the application queue can be drained at once.
TEST(UpdateManagerModes, CheckEventsByMode)
{
    ScratchFolder data;
    auto actions = std::make_shared<ActionQueue>(); // no worker: the queued checks never run
    auto events = std::make_shared<EventQueue>();
    UpdateManager manager(actions, events, data.path().wstring(), L"App", 1, kArgv);

    const std::string error = "update_check_error(error[code=1]=Can't connect to update server)";
    const std::string campaign = "marketing_campaign_check(id=c1; title=Spring; language=fr; url=https://m/1)";
    // An empty expected string means that the manager must stay silent, while nullptr means that
    // the loop below works out the text. The two must not be mixed up: "" for MANAGER is a real
    // expectation in the rows that have it.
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
    // The order must match the columns of expected and the entries of noCampaign, since all three
    // are read with the same index.
    const UpdateManager::State modes[] = {UpdateManager::FIRSTINSTALL, UpdateManager::NEXTLAUNCH,
                                          UpdateManager::MANUALUPDATE, UpdateManager::FORCEUPDATE,
                                          UpdateManager::MANAGER};
    // Same outcomes as the "no new version" row, needed again because the campaign row injects
    // that event first. MANUALUPDATE, for example, must give "update_noupdate |
    // marketing_campaign_check(...)".
    const std::string noCampaign[] = {"online_provider(onlineProvider=1)", "", "update_noupdate",
                                      "update_contactsupport", ""};
    for (const auto& c : cases) {
        // One manager serves all 25 combinations, five rows by five modes, so each checkForUpdate
        // call must fully replace the mode left by the one before.
        for (int m = 0; m < 5; ++m) {
            manager.checkForUpdate("MorvaneBackup", "2.4", "V", "P", "SER", "en", L"", modes[m], false);
            for (const auto& e : c.injected)
                manager.getCheckEventQueue()->push(e);
            // A given string wins. Otherwise the campaign row joins the mode's usual outcome and
            // the campaign, without a separator where that outcome is empty, as in NEXTLAUNCH.
            // What remains is the connection failure, whose two injected errors must both be
            // passed on.
            std::string expected;
            if (c.expected[m])
                expected = c.expected[m];
            else if (c.injected.size() == 2 && c.injected[1]->getType() == "marketing_campaign_check")
                expected = noCampaign[m] + std::string(noCampaign[m].empty() ? "" : " | ") + campaign;
            else
                expected = error + " | " + error;
            EXPECT_EQ(drain(*events), expected) << c.label << " in " << UpdateManager::stateWord(modes[m]);
            // pop() gives null on an empty queue. An event left here would be one the manager did
            // not take, and it could be mistaken for part of the next combination.
            EXPECT_FALSE(manager.getCheckEventQueue()->pop()) << "the check queue stays empty";
        }
    }
    // The FORCEUPDATE case above could not download (that check never ran):
    // the data path was left alone.
    EXPECT_EQ(data.listing(), std::vector<std::string>{});
}

// The accepted check comes first and uses a different mode and folder from the refused one, so any
// state the refused call had touched would be visible afterwards.
TEST(UpdateManagerModes, EmptySerialIsRefusedAndChangesNothing)
{
    ScratchFolder data;
    auto actions = std::make_shared<ActionQueue>();
    auto events = std::make_shared<EventQueue>();
    UpdateManager manager(actions, events, data.path().wstring(), L"App", 1, kArgv);
    manager.checkForUpdate("P", "1", "V", "I", "SER", "en", L"/tmp/first", UpdateManager::NEXTLAUNCH, false);
    // Takes the first check's action off the queue without running it. The queue is then empty,
    // which lets canBePopped() below tell whether the refused call queued anything.
    ASSERT_TRUE(actions->pop());
    // Caught by hand instead of with EXPECT_THROW so that the message can be compared too.
    try {
        manager.checkForUpdate("P", "1", "V", "I", "", "en", L"/tmp/other", UpdateManager::MANUALUPDATE, false);
        FAIL() << "an empty serial was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "empty serial");
    }
    EXPECT_FALSE(actions->canBePopped());
    EXPECT_EQ(manager.getMode(), UpdateManager::NEXTLAUNCH);
    EXPECT_EQ(manager.getUpdateFolder(), L"/tmp/first");
    // The first check was accepted but its action never ran, so there is no result to download
    // from.
    EXPECT_THROW(manager.downloadUpdate(L""), std::logic_error) << "that check has not run";
}

// A manager with a running worker against the loopback update service,
// which answers with `answer` and serves the archive at /files/App.zip.
class UpdateManagerService : public ::testing::Test {
  protected:
    // The handlers read answer, archive, generatedBytes and fault when a request arrives, not when
    // they are registered. A test can therefore change these members between two checks and the
    // next request sees the new values.
    void SetUp() override
    {
        fs::create_directories(dataPath);
        // Both service paths give the same answer, so a test need not care which one a mode asks
        // for.
        for (const char* path : {"/logiciel/update/v18/manager/", "/logiciel/update/v18/desktop/"})
            service.handle(path, [this](const HttpRequest&) { return HttpResponse::ok(answer); });
        service.handle("/files/App.zip", [this](const HttpRequest&) {
            HttpResponse r = HttpResponse::ok(archive, "application/zip");
            r.generatedBytes = generatedBytes;
            r.fault = fault;
            r.trickleMilliseconds = 20;
            return r;
        });
        // The watcher is registered before the worker starts, so it hears every event the worker
        // causes.
        events->addObserver(watcher);
        worker.run();
        // Has to wait until the service exists, because the address contains the port it listens
        // on.
        answer = answerWith(service.baseUrl() + "files/App.zip");
        archive = qx::test::makeZip(qx::test::bundleEntries("App"));
    }

    // Wraps a download address in the least XML these tests need for an answer. An empty address
    // makes the manager report update_noupdate, as BadAddressRemovesNothing shows.
    static std::string answerWith(const std::string& url)
    {
        return "<response><update><urlUpdate>" + url + "</urlUpdate></update></response>";
    }

    // Runs one check and waits for its outcome on the application queue.
    void check(UpdateManager::State mode, const std::wstring& folder, const std::string& outcome)
    {
        // The fixed arguments are the same for all checks here; only mode, folder and the awaited
        // event differ.
        manager.checkForUpdate("MorvaneBackup", "2.4", "V", "P", "SER", "en", folder, mode, false);
        // The watcher remembers earlier events, so a test that awaits the same type again must
        // clear it first. A failed ASSERT_TRUE leaves this helper only, and the calling test
        // carries on.
        ASSERT_TRUE(watcher->waitFor(outcome)) << outcome;
    }

    // Members are built in the order they are declared, and later ones need earlier ones: the
    // service takes the certificate, the host tag takes the service's port, and the manager and
    // worker take the queues. Keep that order when adding members.
    OnlineTestInstallation installation;
    HttpsTestService service{installation.serverCertificate()};
    // Points the manager at the loopback service, whose port is known only once it is running.
    ScopedMetaTag host{L"UPDATE_SERVICE_HOST", qx::tools::widen("127.0.0.1:" + std::to_string(service.port()))};
    ScratchFolder scratch;
    // A subfolder of the scratch folder, so that tests can put downloads and installations beside
    // the data path instead of inside it.
    fs::path dataPath = scratch / "data";
    std::shared_ptr<ActionQueue> actions = std::make_shared<ActionQueue>();
    std::shared_ptr<EventQueue> events = std::make_shared<EventQueue>();
    std::shared_ptr<QueueWatcher> watcher = std::make_shared<QueueWatcher>();
    UpdateManager manager{actions, events, dataPath.wstring(), L"App", 1, kArgv};
    ActionThread worker{events, actions};
    std::string answer;
    std::string archive;
    // With zero here and no fault, the archive is served as it stands.
    // NewCheckStopsARunningDownload changes both to get a long, slow body.
    std::uint64_t generatedBytes = 0;
    HttpResponse::Fault fault = HttpResponse::Fault::None;
};

// In FORCEUPDATE the download follows the check by itself, so the test waits straight for
// update_download_end without calling downloadUpdate. With no folder given, the files must go to
// "update" under the data path and not into the data path itself.
TEST_F(UpdateManagerService, ForcedDownloadWithoutAFolderLeavesTheDataPathAlone)
{
    // These stand for user data. The unrelated App.app has the same name as the downloaded bundle,
    // so unpacking into or clearing the data path directly would damage it.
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
    // downloadUpdate takes its address from the last check, so one has to succeed before any
    // download can be asked for.
    check(UpdateManager::MANUALUPDATE, L"", "update_proposedownload");
    // Drops the check's events, so that the comparison below sees only what the download request
    // wrote.
    drain(*events);
    const fs::path base = scratch / "downloads";
    // downloadUpdate is given the base folder and works in "update" beneath it; that subfolder is
    // the one whose marker counts.
    const fs::path folder = base / "update";
    const std::string refused = "update_download_error(error[code=1]=Can't download file from update server)";

    // An unmarked folder that holds something is somebody's: refused, kept.
    fs::create_directories(folder);
    qx::test::writeFile(folder / "thesis.odt", "mine");
    manager.downloadUpdate(base.wstring());
    // Drained without waiting: the refusal is already on the queue when downloadUpdate returns.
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
    // Without this the wait below would be met at once by the end of the previous download, and
    // the folder would be looked at too early.
    watcher->clear();
    manager.downloadUpdate(base.wstring());
    ASSERT_TRUE(watcher->waitFor("update_download_end"));
    EXPECT_FALSE(fs::exists(folder / "leftover"));
    EXPECT_TRUE(fs::exists(folder / "App.app/Contents/MacOS/App"));
    drain(*events);

    // A marked folder that holds the data path is never emptied.
    const fs::path inside = scratch / "outer";
    // A second manager whose data path lies inside the folder in question, at
    // outer/update/profiles. The marker is present, so only the position of the data path can make
    // isDisposableDownloadFolder say no.
    UpdateManager holder(actions, events, (inside / "update/profiles").wstring(), L"App", 1, kArgv);
    fs::create_directories(inside / "update/profiles");
    qx::test::writeFile(inside / "update" / UpdateManager::kMarkerName, "");
    qx::test::writeFile(inside / "update/profiles/p.xml", "profile");
    EXPECT_FALSE(holder.isDisposableDownloadFolder((inside / "update").wstring()));
    EXPECT_FALSE(manager.isDisposableDownloadFolder(L"/"));
}

// The folder carries the marker and could be emptied, so the survival of "older" proves that the
// address is judged before anything is deleted.
TEST_F(UpdateManagerService, BadAddressRemovesNothing)
{
    const fs::path base = scratch / "downloads";
    fs::create_directories(base / "update");
    qx::test::writeFile(base / "update" / UpdateManager::kMarkerName, "");
    qx::test::writeFile(base / "update/older", "kept");
    const std::string refused = "update_download_error(error[code=1]=Can't download file from update server)";
    // Same port and path as the archive the other tests download, but under the http scheme.
    const std::string plain = "http://127.0.0.1:" + std::to_string(service.port()) + "/files/App.zip";
    for (const std::string& address : {std::string(""), std::string("ftp://dl.example/App.zip"), plain}) {
        answer = answerWith(address);
        // The last two addresses both end in update_proposedownload, so without clearing, the
        // third round would be satisfied by the second round's event.
        watcher->clear();
        // Only the empty address is noticed by the check itself. The other two are still proposed
        // to the user and refused when the download is asked for.
        check(UpdateManager::MANUALUPDATE, L"", address.empty() ? "update_noupdate" : "update_proposedownload");
        drain(*events);
        manager.downloadUpdate(base.wstring());
        EXPECT_EQ(drain(*events), refused) << address;
        EXPECT_EQ(qx::test::readFile(base / "update/older"), "kept") << address;
    }
    // Each round sends exactly one request, its check. A download that reached this service would
    // raise the count above three.
    EXPECT_TRUE(service.requests().size() == 3u) << "the three checks, no download";
}

// A second download asked while the first one unpacks: the first is
// stopped and waited for before the folder is emptied, and no
// "update_download_end" ever names a folder that is not whole.
TEST_F(UpdateManagerService, ASecondDownloadWaitsForTheFirstToEnd)
{
    // Thousands of tiny files keep the unpacking busy long enough for the second request to arrive
    // in the middle of it.
    std::vector<qx::test::ZipEntry> entries = qx::test::bundleEntries("App");
    for (int i = 0; i < 3000; ++i)
        entries.push_back({"App.app/Contents/Resources/part" + std::to_string(i), "part", S_IFREG | 0644});
    archive = qx::test::makeZip(entries, false);
    check(UpdateManager::MANUALUPDATE, L"", "update_proposedownload");
    const fs::path base = scratch / "downloads";
    const fs::path folder = base / "update";
    // Each announced bundle is counted while its end is delivered (the
    // queue's observers run on the worker as the event is pushed).
    struct Counter : qx::events::IObserver<qx::events::EventQueueMsg> {
        // Takes the path of the bundle to count, not of the download folder, so the marker and
        // temporary files stay out of the count.
        explicit Counter(fs::path f) : bundle(std::move(f)) {}
        void notify(std::shared_ptr<qx::events::EventQueueMsg> message) override
        {
            if (message->getEvent()->getType() != "update_download_end")
                return;
            std::size_t files = 0;
            boost::system::error_code ec;
            // Walks with error codes instead of exceptions, because this runs inside event
            // delivery on the worker. A bundle that is missing counts as 0 files and one that
            // vanishes during the walk gives a short count; both then fail the comparison below.
            for (fs::recursive_directory_iterator it(bundle, ec), end; !ec && it != end; it.increment(ec))
                files += fs::is_regular_file(it->path(), ec) ? 1 : 0;
            counts.push_back(files);
        }
        fs::path bundle;
        std::vector<std::size_t> counts; // written on the worker only
    };
    // Told before the watcher, so its count is made when the watcher hears
    // of the end.
    events->removeObserver(watcher);
    const auto counter = std::make_shared<Counter>(folder / "App.app");
    events->addObserver(counter);
    events->addObserver(watcher);
    // The second download is asked once the first has begun to unpack.
    manager.downloadUpdate(base.wstring());
    ASSERT_TRUE(watcher->waitFor("update_download_begin"));
    boost::system::error_code ec;
    // The .tmp folder is the sign that unpacking has begun. The wait is bounded to 5000 rounds of
    // at least a millisecond, after which the test goes on regardless.
    for (int round = 0; round < 5000 && !fs::exists(folder / ".tmp", ec); ++round)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Forgets what the first download announced, so that the next wait looks for an end sent from
    // here on.
    watcher->clear();
    manager.downloadUpdate(base.wstring());
    ASSERT_TRUE(watcher->waitFor("update_download_end"));
    // Ends the counter's part before this thread reads the counts that the worker has been
    // writing.
    events->removeObserver(counter);
    // bundleEntries gives 5 entries, 3 of them folders, and the loop adds 3000 files: 3005 - 3 =
    // 3002 files in a whole bundle.
    const std::size_t whole = entries.size() - 3; // the folder entries hold no file
    for (const std::size_t files : counter->counts)
        EXPECT_EQ(files, whole) << "an end announced a bundle that is not whole";
    // Two downloads were asked for, but only the second may announce an end.
    EXPECT_EQ(counter->counts.size(), 1u) << "the stopped download announced its end";
    EXPECT_NE(drain(*events).find("update_download_end"), std::string::npos);
}

// One update as the user gets it: the new version is a zip served by the
// update service; downloaded and unpacked, it keeps the modes its archive
// stored (nothing is made executable by hand here), starts, installs itself
// over the installed version, and has its download folder deleted.
TEST_F(UpdateManagerService, OneUpdateEndToEnd)
{
    // Sets the pause around the launch to zero so that the test does not sit through it.
    UpdateManager::Timing fast;
    fast.launchPause = std::chrono::milliseconds(0);
    manager.setTiming(fast);
    const fs::path install = scratch / "install";
    fs::create_directories(install / "App.app/Contents/MacOS");
    fs::create_directories(install / "App.app/Contents/Resources");
    fs::copy_file(QX_UPDATE_TEST_APP, install / "App.app/Contents/MacOS/App");
    fs::permissions(install / "App.app/Contents/MacOS/App", fs::perms(0755)); // installed before
    // The installed copy says 1 and the archive says 2, so this small file shows at the end
    // whether the installation was really replaced.
    qx::test::writeFile(install / "App.app/Contents/Resources/version", "1");
    archive = qx::test::makeZip({{"App.app/", "", S_IFDIR | 0755},
                                 {"App.app/Contents/", "", S_IFDIR | 0755},
                                 {"App.app/Contents/MacOS/", "", S_IFDIR | 0755},
                                 {"App.app/Contents/MacOS/App", qx::test::readFile(fs::path(QX_UPDATE_TEST_APP)),
                                  S_IFREG | 0755},
                                 {"App.app/Contents/Resources/version", "2", S_IFREG | 0644}},
                                false);
    const fs::path log = scratch / "events.log";
    // The updated programs run as processes of their own and inherit the environment, which is how
    // they learn where to write their log.
    qx::test::ScopedEnv logEnv("QX_UPDATE_TEST_LOG", log.c_str());

    check(UpdateManager::MANUALUPDATE, L"", "update_proposedownload");
    const fs::path download = scratch / "downloads/update";
    manager.downloadUpdate((scratch / "downloads").wstring());
    ASSERT_TRUE(watcher->waitFor("update_download_end"));
    const fs::path bundle = download / "App.app";
    // Gives the permission bits without the file type, or -1 if the path is missing, which can
    // equal no expected mode. lstat looks at the entry itself, so a symbolic link would not pass
    // with its target's mode.
    const auto modeOf = [](const fs::path& path) {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    };
    EXPECT_EQ(modeOf(bundle / "Contents/MacOS/App"), 0755);
    EXPECT_EQ(modeOf(bundle / "Contents/Resources/version"), 0644);
    EXPECT_EQ(modeOf(bundle / "Contents/MacOS"), 0755);
    drain(*events);

    // The first path is the installed bundle to be replaced, the second the program inside the
    // downloaded one that does the replacing.
    manager.launchUpdate((install / "App.app").wstring(), (bundle / "Contents/MacOS/App").wstring(), true);
    EXPECT_EQ(drain(*events), "update_launched");

    // The rest happens in other processes, whose events never reach this queue or its watcher. The
    // log file is polled instead, for at most 90 seconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    std::string text;
    while (std::chrono::steady_clock::now() < end) {
        boost::system::error_code ec;
        text = fs::exists(log, ec) ? qx::test::readFile(log) : "";
        // Stops at the last expected event, or at an error so that a failed update is reported
        // without waiting out the deadline.
        if (text.find("update_enddelete") != std::string::npos || text.find("error") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Shows the hand-over between the two programs. The downloaded one copies itself over the
    // installation and launches it; the installed one then deletes the download folder. Comparing
    // the whole text also rules out extra steps.
    EXPECT_EQ(text, (bundle / "Contents/MacOS/App").string() + ": update_endcopy update_launched\n" +
                        (install / "App.app/Contents/MacOS/App").string() + ": update_enddelete\n");
    EXPECT_EQ(qx::test::readFile(install / "App.app/Contents/Resources/version"), "2");
    EXPECT_FALSE(fs::exists(download));
}

TEST_F(UpdateManagerService, NewCheckStopsARunningDownload)
{
    // The body is 1 << 20 = 1048576 generated bytes sent in a trickle, so the download is still
    // running when the new check comes.
    archive.clear();
    generatedBytes = 1 << 20;
    fault = HttpResponse::Fault::Trickle;
    check(UpdateManager::MANUALUPDATE, L"", "update_proposedownload");
    manager.downloadUpdate((scratch / "downloads").wstring());
    ASSERT_TRUE(watcher->waitFor("update_download_begin"));
    // An answer without any update, so the new check has an outcome that the first check did not
    // produce.
    answer = "<response/>";
    // Called directly because two events are awaited: the end of the old download as well as the
    // result of the new check.
    manager.checkForUpdate("MorvaneBackup", "2.4", "V", "P", "SER", "en", L"", UpdateManager::MANUALUPDATE,
                           false);
    EXPECT_TRUE(watcher->waitFor("update_download_stopped"));
    EXPECT_TRUE(watcher->waitFor("update_noupdate"));
}

} // namespace
