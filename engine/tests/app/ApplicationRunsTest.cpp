// The application's backup runs and item operations over a real profile:
// manual and live backups with the last backup's date and summary, the
// running flags, the estimate on the network queue, restores (one item, a
// list, waiting for the end), deletion, reads of items and children, copy,
// move and rename inside the backup, the device location of an item, and
// every operation refused after a log-off.

#include "actions/ActionTestSupport.h"
#include "app/AppFixture.h"

#include "dao/IBusinessObject.h"
#include "engine/ISyncAction.h"
#include "live/LiveSupport.h"
#include "platform/Env.h"
#include "platform/linux/LinuxFileSystem.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/thread/thread.hpp>

#include <regex>
#include <sstream>

namespace {

// A profile "Plain" (or "Safe", enciphered) open over the tree
// source/a.txt (10 B), source/sub/b.txt (20 B), source/sub/deeper/c.txt (30 B).
class RunsFixture : public AppFixture {
  protected:
    void openProfile(bool enciphered = false)
    {
        ASSERT_EQ(start(), "engine_starting engine_started");
        m_name = enciphered ? "Safe" : "Plain";
        ASSERT_TRUE(app().createProfile(W(m_name), enciphered ? L"secret" : L"", L""));
        app().setCurrentProfile(W(m_name), enciphered ? L"secret" : L"");
        ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded") << m_last["exception"];
        ::mkdir(m_source.c_str(), 0755);
        ::mkdir((m_source + "/sub").c_str(), 0755);
        ::mkdir((m_source + "/sub/deeper").c_str(), 0755);
        writeFile(m_source + "/a.txt", std::string(10, 'a'));
        writeFile(m_source + "/sub/b.txt", std::string(20, 'b'));
        writeFile(m_source + "/sub/deeper/c.txt", std::string(30, 'c'));
        backUpOnly(m_source);
    }

    // Runs a manual backup through the application; answers the events up
    // to its summary.
    std::string backup()
    {
        app().startManualSync();
        return waitFor("profile_last_backup_summary");
    }

    std::shared_ptr<qx::dao::IDao> snapshot() { return app().getDao(L"SPFS"); }

    // The snapshot's id of the item backed up from the path below the source.
    std::string idOf(const std::string& relative)
    {
        const std::string wanted = m_source + (relative.empty() ? "" : "/" + relative);
        std::list<std::string> folders{""};
        while (!folders.empty()) {
            const std::string folder = folders.front();
            folders.pop_front();
            for (const auto& item : snapshot()->getChildren(folder)) {
                std::string uri = item->getUri();
                if (!uri.empty() && uri.back() == '/')
                    uri.pop_back();
                if (uri.size() >= wanted.size() && uri.compare(uri.size() - wanted.size(), wanted.size(), wanted) == 0)
                    return item->getId();
                folders.push_back(item->getId());
            }
        }
        return "(none for " + relative + ")";
    }

    std::string m_name;
    std::string m_source = m_dir / "source";
};

int count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::string::size_type at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::string between(const std::string& text, const std::string& open, const std::string& close)
{
    const auto a = text.find(open);
    if (a == std::string::npos)
        return "(no " + open + ")";
    const auto b = text.find(close, a + open.size());
    return text.substr(a + open.size(), b - a - open.size());
}

// The files below a folder with their contents, "name=bytes" sorted.
std::string tree(const std::string& folder)
{
    std::string out;
    for (const std::string& file : filesBelow(folder))
        out += file + "=" + readFile(folder + "/" + file) + " ";
    return out;
}


std::string localNow()
{
    return boost::posix_time::to_iso_string(boost::posix_time::second_clock::local_time());
}

} // namespace

// A backup ends with the profile's date and, once the mirror is counted,
// its summary; the running flag goes false, true, false.
TEST_F(RunsFixture, ABackupReportsTheLastBackupDateAndSummary)
{
    openProfile();
    Application* application = &app();
    auto runningAtBegin = std::make_shared<std::atomic<int>>(-1);
    app().getEventQueue()->addObserver(std::make_shared<qx::app::EventsObserver>(
        "presync_begin", [application, runningAtBegin] { *runningAtBegin = application->isBackupRunning(); }));
    EXPECT_FALSE(app().isBackupRunning());
    const std::string before = localNow();
    const std::string seen = backup();
    const std::string after = localNow();
    EXPECT_EQ(runningAtBegin->load(), 1);
    EXPECT_TRUE(qx::test::waitUntil([&] { return !app().isBackupRunning(); }));
    EXPECT_EQ(seen.substr(0, 14), "presync_begin ") << seen;
    EXPECT_NE(seen.find("sync_end profile_last_backup_date"), std::string::npos) << seen;
    EXPECT_EQ(seen.substr(seen.size() - 27), "profile_last_backup_summary") << seen;

    const std::string date = between(m_last["profile_last_backup_date"], "<date>", "</date>");
    EXPECT_TRUE(std::regex_match(date, std::regex("[0-9]{8}T[0-9]{6}"))) << date;
    EXPECT_LE(before, date);
    EXPECT_LE(date, after);
    EXPECT_EQ(between(m_last["profile_last_backup_date"], "<profileName>", "</profileName>"), "Plain");
    EXPECT_EQ(m_last["profile_last_backup_summary"],
              "<event type=\"profile_last_backup_summary\"><profileName>Plain</profileName>"
              "<fileCount>3</fileCount><dataSize>60</dataSize></event>");
}

namespace {

// The words of the text that are flushes, exceptions or a run's end: the
// summary of an earlier run, which comes when its count ends, may fall among
// them.
std::string flushAndEnd(const std::string& text)
{
    std::istringstream words(text);
    std::string kept;
    for (std::string word; words >> word;)
        if (word == "flushed" || word == "exception" || word == "sync_end")
            kept += (kept.empty() ? "" : " ") + word;
    return kept;
}

// The platform's file calls, with the flush of a file system seen (pushed as
// an event "flushed" into the queue) and failing as asked.
class SeenFlush : public qx::platform::LinuxFileSystem {
  public:
    explicit SeenFlush(std::shared_ptr<qx::events::EventQueue> events) : m_events(std::move(events)) {}
    int flushFileSystem(int descriptor) override
    {
        m_events->push(std::make_shared<qx::events::BasicEvent>("flushed"));
        const int own = LinuxFileSystem::flushFileSystem(descriptor);
        return error != 0 ? error.load() : own;
    }
    std::atomic<int> error{0};

  private:
    std::shared_ptr<qx::events::EventQueue> m_events;
};

} // namespace

// The data folder lies on a removable volume: before a backup tells its end
// "COMPLETE", the volume's file system is flushed, so that a device pulled
// out right then keeps what the run said it backed up; a write error it
// reports then ends the run as a device error. On a fixed disk nothing is
// flushed.
TEST_F(RunsFixture, ABackupOntoARemovableDeviceIsFlushedBeforeItTellsItsEnd)
{
    openProfile();
    const auto flushes = std::make_shared<SeenFlush>(app().getEventQueue());
    qx::platform::Env::Scoped<qx::platform::FileSystem> seen(flushes);
    app().startManualSync();
    EXPECT_EQ("flushed sync_end", flushAndEnd(waitFor("sync_end")));
    EXPECT_NE(m_last["sync_end"].find("COMPLETE"), std::string::npos) << m_last["sync_end"];

    flushes->error = EIO;
    app().startManualSync();
    EXPECT_EQ("flushed exception sync_end", flushAndEnd(waitFor("sync_end")));
    EXPECT_NE(m_last["exception"].find("code=\"5\""), std::string::npos) << m_last["exception"];
    EXPECT_NE(m_last["sync_end"].find("INTERRUPTED"), std::string::npos) << m_last["sync_end"];

    // The same volume seen as a fixed disk.
    auto fixed = std::make_shared<OneVolume>(m_data, qx::platform::VolumeType::Fixed);
    qx::platform::VolumesEnv::set(fixed);
    qx::tools::DriveList::refreshLogicalDrives();
    app().startManualSync();
    EXPECT_EQ(waitFor("sync_end").find("flushed"), std::string::npos);
}

// The count of the first backup is stopped by the second backup's end and
// reports nothing: one summary, the second's. The first count is held
// inside its walk until the second has replaced it.
TEST_F(RunsFixture, TwoBackupsEndingInQuickSuccessionGiveOneSummary)
{
    openProfile();
    // The first count holds at its first entry; the second one's first
    // entry comes only once the first count has been stopped.
    std::atomic<int> held{0};
    std::atomic<bool> released{false};
    app().setSizingAfterEntry([&] {
        ++held;
        for (int i = 0; i < 60000 && !released; ++i)
            boost::this_thread::sleep_for(boost::chrono::milliseconds(1)); // an interruption point
    });
    app().startManualSync();
    std::string seen = waitFor("profile_last_backup_date");
    writeFile(m_source + "/d.txt", std::string(40, 'd'));
    app().startManualSync();
    seen += " | " + waitFor("profile_last_backup_date");
    EXPECT_TRUE(qx::test::waitUntil([&] { return held >= 2; }));
    released = true;
    seen += " | " + waitFor("profile_last_backup_summary");
    drainMain();
    seen += " | " + pending();
    EXPECT_EQ(count(seen, "profile_last_backup_summary"), 1) << seen;
    EXPECT_EQ(between(m_last["profile_last_backup_summary"], "<fileCount>", "</fileCount>"), "4");
    EXPECT_EQ(between(m_last["profile_last_backup_summary"], "<dataSize>", "</dataSize>"), "100");
}

// A manual start stops live backup first; live backup's restart drops the
// queued sync actions and runs a complete backup again.
TEST_F(RunsFixture, LiveBackupStopsForAManualStartAndRestartsWithACompleteRun)
{
    if (!qx::live::isLiveSupported())
        GTEST_SKIP() << "no file-system events here";
    openProfile();
    app().startLiveSync();
    EXPECT_TRUE(app().isLiveSyncRunning());
    std::string seen = waitFor("profile_last_backup_date");
    EXPECT_EQ(seen.substr(0, 13), "presync_begin") << seen;
    EXPECT_EQ(filesBelow(appPath() + "/Plain/FILES").size(), 3u);

    app().startManualSync();
    EXPECT_FALSE(app().isLiveSyncRunning());
    seen = waitFor("profile_last_backup_date");
    EXPECT_NE(seen.find("sync_end"), std::string::npos) << seen;

    app().startLiveSync();
    waitFor("profile_last_backup_date");
    struct Queued : qx::engine::ISyncAction {
        std::atomic<bool>* ran;
        void execute() override { *ran = true; }
    };
    std::atomic<bool> ran{false};
    std::promise<void> gate;
    holdMain(gate.get_future().share());
    auto queued = std::make_shared<Queued>();
    queued->ran = &ran;
    app().getActionQueue()->push(queued);
    writeFile(m_source + "/sub/new.txt", "new");
    app().stopAndRestartLiveSync();
    EXPECT_TRUE(app().isLiveSyncRunning());
    gate.set_value();
    seen = waitFor("profile_last_backup_date");
    EXPECT_NE(seen.find("presync_begin presync_info"), std::string::npos) << seen;
    drainMain();
    EXPECT_FALSE(ran);
    EXPECT_EQ(readFile(appPath() + "/Plain/FILES" + m_source + "/sub/new.txt"), "new");
    app().stopLiveSync();
    EXPECT_FALSE(app().isLiveSyncRunning());
}

// The estimate runs on the network queue while the main worker is held
// behind a queued backup; a queued estimate that is stopped never runs.
TEST_F(RunsFixture, AnEstimateRunsBesideABackupAndStops)
{
    openProfile();
    std::promise<void> gate;
    holdMain(gate.get_future().share());
    app().startManualSync();
    const auto rule = app().getOptions()->getSyncRule(qx::options::FILE, qx::options::LOCAL);
    app().startSizeEstimator(rule);
    EXPECT_EQ(waitFor("size_end").substr(0, 13), "size_estimate");
    EXPECT_NE(m_last["size_estimate"].find("<size>60</size><count>3</count>"), std::string::npos)
        << m_last["size_estimate"];
    gate.set_value();
    EXPECT_NE(waitFor("profile_last_backup_summary").find("presync_begin"), std::string::npos);

    std::promise<void> netGate;
    struct Wait : qx::actions::IAction {
        std::shared_future<void> open;
        void execute() override { open.wait_for(std::chrono::seconds(60)); }
    };
    auto wait = std::make_shared<Wait>();
    wait->open = netGate.get_future().share();
    app().getNetActionQueue()->push(wait);
    app().startSizeEstimator(rule);
    app().stopSizeEstimator();
    netGate.set_value();
    drain(app().getNetActionQueue());
    drainMain();
    const std::string after = pending();
    EXPECT_EQ(after.find("size_"), std::string::npos) << after;

    // Only the snapshot's items are restored.
    const std::string file = idOf("a.txt");
    for (const std::string& fullId : {"DPFS:" + file, std::string("DPFS"), "HPFS:" + file})
        EXPECT_EQ(outcome([&] { app().startRestore(fullId, W(m_dir / "out")); }), "other|bad dao id ") << fullId;
    drainMain();
    EXPECT_EQ(pending(), "");
    EXPECT_FALSE(qxtest::exists(m_dir / "out"));
}

// Restores into a temporary folder, compared byte for byte: one item, a
// list with an excluded file, a list with an unknown id (skipped and
// reported), a list of unknown ids only (refused); and a deletion.
TEST_F(RunsFixture, RestoresBringBackTheBackedUpBytes)
{
    openProfile();
    backup();
    const std::string out = m_dir / "out";
    ::mkdir(out.c_str(), 0755);

    app().startRestore("SPFS:" + idOf("sub/b.txt"), W(out + "/one"));
    std::string seen = waitFor("copy_end");
    EXPECT_NE(m_last["copy_end"].find("COMPLETE"), std::string::npos) << seen;
    EXPECT_EQ(tree(out + "/one"), "b.txt=" + std::string(20, 'b') + " ");

    app().copyIdListToUri(L"SPFS", {idOf("sub"), idOf("a.txt")}, W(out + "/list"), {idOf("sub/deeper/c.txt")},
                          false);
    seen = waitFor("copy_end");
    EXPECT_EQ(tree(out + "/list"), "a.txt=" + std::string(10, 'a') + " sub/b.txt=" + std::string(20, 'b') + " ");

    const std::string unknown = "/NOWHERE/GONE.TXT";
    const std::vector<std::string> events =
        (app().copyIdListToUri(L"SPFS", {unknown, idOf("sub/deeper/c.txt")}, W(out + "/partly"), {}, false),
         eventsUntil("copy_end"));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "<event type=\"fs_event\"><id>" + unknown +
                                  "</id><status>FILE_NOT_FOUND</status><uri></uri></event>");
    EXPECT_EQ(tree(out + "/partly"), "c.txt=" + std::string(30, 'c') + " ");

    EXPECT_EQ(outcome([&] { app().copyIdListToUri(L"SPFS", {unknown, "/ALSO/GONE"}, W(out + "/none"), {}, false); }),
              "other|no item of id SPFS:/NOWHERE/GONE.TXT");
    EXPECT_EQ(outcome([&] { app().copyIdListToUri(L"NOPE", {idOf("a.txt")}, W(out + "/none"), {}, false); }),
              "other|Dao not found for this rootId");
    drainMain();
    EXPECT_EQ(pending(), "");
    EXPECT_FALSE(qxtest::exists(out + "/none"));

    // A deletion leaves the backup without the item, the rest untouched.
    app().deleteItemFromApplication(idOf("sub/deeper"));
    EXPECT_NE(waitFor("delete_end").find("delete_begin"), std::string::npos);
    EXPECT_EQ(filesBelow(appPath() + "/Plain/FILES").size(), 2u);
    EXPECT_EQ(outcome([&] { app().deleteItemFromApplication("/NOWHERE/"); }),
              "other|Application::deleteItemFromApplication bad BO id : /NOWHERE/");
}

// The waiting restore returns once "copy_end" has reached the application's
// queue, every event of the restore relayed before it in order.
TEST_F(RunsFixture, AWaitingRestoreReturnsAfterItsEndWithEveryEventRelayed)
{
    openProfile();
    for (int i = 0; i < 60; ++i)
        writeFile(m_source + "/sub/many " + std::to_string(i) + ".txt", std::string(i, 'm'));
    backup();
    const std::string out = m_dir / "out";
    app().copyIdListToUri(L"SPFS", {"/NOWHERE", idOf("")}, W(out), {}, true);
    std::vector<std::string> types;
    int copied = 0;
    for (const auto& event : app().getEventQueue()->pop(100000)) {
        if (event->getType() == "internet_connection_status")
            continue;
        const std::string text = printed(*event);
        if (text.find("<status>COPIED</status>") != std::string::npos)
            ++copied;
        if (types.empty() || types.back() != event->getType())
            types.push_back(event->getType());
    }
    std::string order;
    for (const std::string& type : types)
        order += type + " ";
    EXPECT_EQ(order, "fs_event copy_prepare copy_info copy_begin fs_event copy_end ") << order;
    EXPECT_EQ(copied, 63 + 3); // the files and the folders source, sub, deeper
    EXPECT_EQ(tree(out + "/source"), tree(m_source));
}

// The waiting restore onto a read-only volume returns, the failures
// reported, and nothing is written.
TEST_F(RunsFixture, AWaitingRestoreOntoAReadOnlyVolumeReturnsWithTheFailures)
{
    QX_RUN_IN_CHILD(child, kPrivateMounts, [&]() -> std::string {
        openProfile();
        backup();
        const std::string out = m_dir / "readonly";
        ::mkdir(out.c_str(), 0755);
        mountTmpfs(out, "size=1m");
        remountReadOnly(out);
        app().copyIdListToUri(L"SPFS", {idOf("sub")}, W(out), {}, true);
        int readOnly = 0;
        int copied = 0;
        std::string last;
        for (const auto& event : app().getEventQueue()->pop(100000)) {
            const std::string text = printed(*event);
            readOnly += count(text, "<exception code=\"30\">");
            copied += count(text, "<status>COPIED</status>");
            last = event->getType();
        }
        return std::to_string(readOnly > 0) + " " + std::to_string(copied) + " " + last + " | " + listing(out);
    });
    EXPECT_EQ(child.text, "1 0 copy_end | ");
}

// Children read in batches, and a read of listed items with its begin and
// end, also when a new read cancels the queued rest of the previous one.
TEST_F(RunsFixture, ReadsComeInBatchesWithTheirBeginAndEnd)
{
    openProfile();
    const struct {
        int children;
        unsigned long batch;
        const char* counts;
    } cases[] = {{5, 2, "2 2 1 "}, {4, 2, "2 2 0 "}, {5, 0, "5 "}, {0, 3, "0 "}};
    for (const auto& c : cases) {
        const std::string folder = m_source + "/batch" + std::to_string(c.children) + "-" + std::to_string(c.batch);
        ::mkdir(folder.c_str(), 0755);
        for (int i = 0; i < c.children; ++i)
            writeFile(folder + "/f" + std::to_string(i), "x");
    }
    backup();
    for (const auto& c : cases) {
        const std::string id = idOf("batch" + std::to_string(c.children) + "-" + std::to_string(c.batch));
        app().readChildren(W("SPFS:" + id), c.batch);
        std::string counts;
        std::string types;
        for (const std::string& event : eventsUntil("read_item_end")) {
            types += between(event, "type=\"", "\"") + " ";
            if (event.find("read_item_info") != std::string::npos)
                counts += std::to_string(count(event, "<item>")) + " ";
            EXPECT_NE(event.find("parentId=\"SPFS:" + id + "\""), std::string::npos) << event;
        }
        EXPECT_EQ(counts, c.counts) << c.children << "/" << c.batch;
        EXPECT_EQ(types.substr(0, 16), "read_item_begin ") << types;
    }
    EXPECT_EQ(outcome([&] { app().readChildren(L"NOPE:/X/", 2); }), "other|Error : dao is null");

    app().startReadItems();
    app().readItems({"SPFS:" + idOf("sub/b.txt"), "SPFS:" + idOf("a.txt"), "SPFS:" + idOf("sub")});
    app().finishReadItems();
    const std::vector<std::string> read = eventsUntil("read_item_end");
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0], "<event type=\"read_item_begin\" parentId=\"\" />");
    EXPECT_EQ(count(read[1], "<item>"), 3);
    EXPECT_LT(read[1].find("b.txt"), read[1].find("a.txt"));
    EXPECT_EQ(read[2], "<event type=\"read_item_end\" parentId=\"\" />");

    // A new read while batches of the previous one wait: these are dropped
    // (no info comes), and that read ends before the new one begins.
    std::promise<void> gate;
    holdMain(gate.get_future().share());
    app().startReadItems();
    app().readItems({"SPFS:" + idOf("a.txt")});
    app().startReadItems();
    EXPECT_EQ(outcome([&] { app().readItems({"SPFS:" + idOf("a.txt"), "NOPE:/X"}); }), "other|Error : dao is null");
    app().finishReadItems();
    gate.set_value();
    EXPECT_EQ(waitFor("read_item_end") + " | " + waitFor("read_item_end"),
              "read_item_begin read_item_end | read_item_begin read_item_end");

    app().startGetChilden();
    app().finishGetChilden();
    EXPECT_EQ(pending(), "get_children_begin get_children_end");
}

namespace {

std::string snapshotNames(qx::dao::IDao& dao, const std::string& folder)
{
    std::string names;
    for (const auto& item : dao.getChildren(folder)) {
        std::string uri = item->getUri();
        if (!uri.empty() && uri.back() == '/')
            uri.pop_back();
        names += uri.substr(uri.rfind('/') + 1) + " ";
    }
    return names;
}

} // namespace

// Copy, move and rename inside the backup, on a plain and an enciphered
// profile; refused names and a folder going into itself change nothing.
TEST_F(RunsFixture, ItemsAreCopiedMovedAndRenamedInsideTheBackup)
{
    for (const bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered ? "enciphered" : "plain");
        openProfile(enciphered);
        backup();
        const std::shared_ptr<qx::dao::IDao> dao = snapshot();
        const std::string sub = idOf("sub");
        const std::string deeper = idOf("sub/deeper");
        const std::string a = idOf("a.txt");
        ASSERT_EQ(snapshotNames(*dao, deeper), "c.txt ");

        app().copyItems({a}, deeper);
        EXPECT_EQ(snapshotNames(*dao, deeper), "a.txt c.txt ");
        EXPECT_EQ(snapshotNames(*dao, idOf("")), "a.txt sub ");
        app().moveItems({idOf("sub/b.txt")}, deeper);
        EXPECT_EQ(snapshotNames(*dao, sub), "deeper ");
        const auto renamed = app().renameItem(idOf("sub/deeper/c.txt"), L"see.txt");
        ASSERT_TRUE(renamed);
        EXPECT_EQ(snapshotNames(*dao, deeper), "a.txt b.txt see.txt ");

        // Restored, the copies hold the bytes of their originals.
        app().copyIdListToUri(L"SPFS", {deeper}, W(m_dir / ("out-" + m_name)), {}, true);
        EXPECT_EQ(tree(m_dir / ("out-" + m_name)), "deeper/a.txt=" + std::string(10, 'a') + " deeper/b.txt=" +
                                                       std::string(20, 'b') + " deeper/see.txt=" +
                                                       std::string(30, 'c') + " ");
        pending();

        const std::wstring refused[] = {L"", L".", L"..", L"a/b", L"/", std::wstring(L"a\0b", 3)};
        for (const std::wstring& name : refused)
            EXPECT_EQ(outcome([&] { app().renameItem(a, name); }), "other|Application::renameItem bad name")
                << qx::tools::narrow(name);
        const std::string before = snapshotNames(*dao, idOf("")) + "| " + snapshotNames(*dao, sub) + "| " +
                                   snapshotNames(*dao, deeper);
        for (const std::string& into : {sub, deeper}) {
            EXPECT_EQ(outcome([&] { app().copyItems({a, sub}, into); }),
                      "other|Application::copyItems a folder cannot go into itself : " + sub);
            EXPECT_EQ(outcome([&] { app().moveItems({a, sub}, into); }),
                      "other|Application::moveItems a folder cannot go into itself : " + sub);
        }
        EXPECT_EQ(outcome([&] { app().copyItems({a, "/NOWHERE"}, deeper); }),
                  "other|Application::copyItems bad BO id : /NOWHERE");
        EXPECT_EQ(outcome([&] { app().moveItems({a}, "/NOWHERE/"); }),
                  "other|Application::moveItems bad BO id : /NOWHERE/");
        EXPECT_EQ(outcome([&] { app().moveItems({sub}, a); }),
                  "other|Application::moveItems the target is not a folder : " + a);
        EXPECT_EQ(outcome([&] { app().renameItem("/NOWHERE", L"x"); }),
                  "other|Application::renameItem bad BO id : /NOWHERE");
        EXPECT_EQ(snapshotNames(*dao, idOf("")) + "| " + snapshotNames(*dao, sub) + "| " +
                      snapshotNames(*dao, deeper),
                  before);
        Application::dispose();
        ::system(("rm -rf '" + m_source + "'").c_str());
    }
}

// The device location of a file lies in the mirror, that of its revision
// in the revisions folder.
TEST_F(RunsFixture, TheDeviceUriOfARevisionPointsIntoTheRevisions)
{
    openProfile();
    app().updateCurrentProfile(edited([](qx::options::Options& o) { o.getEngine()->setNbRevisionToKeep(3); }));
    backup();
    // The change is newer than the copy by its time (the backup compares
    // times to the second).
    boost::filesystem::last_write_time(appPath() + "/Plain/FILES" + m_source + "/a.txt", std::time(nullptr) - 100);
    boost::filesystem::last_write_time(m_source + "/a.txt", std::time(nullptr) - 100);
    writeFile(m_source + "/a.txt", "changed");
    backup();
    const std::string file = idOf("a.txt");
    TiXmlElement element("item");
    snapshot()->save(file, element);
    TiXmlPrinter printer;
    element.Accept(&printer);
    const std::string revision = between(between(printer.Str(), "<versions>", "</versions>"), "<id>", "</id>");
    ASSERT_EQ(revision.substr(0, 5), "SPFS:") << printer.Str();

    const std::string mirror = app().getDeviceUriFromItem("SPFS:" + file, "SPFS");
    EXPECT_EQ(mirror, appPath() + "/Plain/FILES" + m_source + "/a.txt");
    EXPECT_EQ(readFile(mirror), "changed");
    const std::string old = app().getDeviceUriFromItem(revision, "SPFS");
    EXPECT_EQ(old.substr(0, (appPath() + "/Plain/.FILES/").size()), appPath() + "/Plain/.FILES/") << old;
    EXPECT_EQ(readFile(old), std::string(10, 'a'));
    EXPECT_EQ(app().getDeviceUriFromItem("SPFS:" + file, "DPFS"), "");
    EXPECT_EQ(outcome([&] { app().getDeviceUriFromItem("SPFS:/NOWHERE", "DPFS"); }),
              "other|getDeviceUriFromItem : Invalid id - snapshotBo is null");
}

// After a log-off every item operation fails before anything is queued or
// changed.
TEST_F(RunsFixture, EveryItemOperationFailsCleanlyAfterALogOff)
{
    openProfile();
    backup();
    const std::string a = idOf("a.txt");
    const std::string sub = idOf("sub");
    app().logOffCurrentProfile();
    EXPECT_EQ(pending(), "logoff_begin_event logoff_end_event");
    const std::string out = m_dir / "out";
    const struct {
        const char* name;
        std::function<void()> step;
        const char* outcome;
    } cases[] = {
        {"restore", [&] { app().startRestore("SPFS:" + a, W(out)); }, "other|No backup is open"},
        {"restore one", [&] { app().copyIdToUri(a, W(out)); }, "other|No backup is open"},
        {"restore list", [&] { app().copyIdListToUri(L"SPFS", {a}, W(out), {}, true); },
         "other|Dao not found for this rootId"},
        {"delete", [&] { app().deleteItemFromApplication(a); }, "other|No backup is open"},
        {"copy", [&] { app().copyItems({a}, sub); }, "other|No backup is open"},
        {"move", [&] { app().moveItems({a}, sub); }, "other|No backup is open"},
        {"rename", [&] { app().renameItem(a, L"b"); }, "other|No backup is open"},
        {"device", [&] { app().getDeviceUriFromItem("SPFS:" + a, "SPFS"); }, "other|No backup is open"},
        {"read", [&] { app().readChildren(W("SPFS:" + sub), 2); }, "other|Error : dao is null"},
        {"backup", [&] { app().startManualSync(); }, "other|No profile is open"},
        {"live", [&] { app().startLiveSync(); }, "other|No profile is open"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(c.step), c.outcome) << c.name;
    drainMain();
    EXPECT_EQ(pending(), "");
    EXPECT_FALSE(qxtest::exists(out));
    EXPECT_EQ(filesBelow(appPath() + "/Plain/FILES").size(), 3u);
}
