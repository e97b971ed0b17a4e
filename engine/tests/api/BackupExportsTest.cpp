// Backups, restores and size estimates started through the exported
// functions over a real profile, the restore that waits for its end, and
// the reading of dropped-items requests.
// ctest-label: integration

#include "api/BackedUpFixture.h"

#include "api/EngineCommom.h"
#include "api/ErrorChannel.h"
#include "app/Application.h"
#include "support/StubFileDao.h"
#include "tools/Strings.h"

#include <qxBackup.h>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

using qx::app::Application;
using namespace qxtest;

namespace {

// Restores go to "out-" folders beside source(), so treeOf on one of them lists restored files
// only. target() asks idOf for the id, so the item must already be in the backup when the request
// is built.
class Backups : public BackedUpFixture {
  protected:
    std::string out(const std::string& name) const { return dir() / ("out-" + name); }
    std::wstring target(const std::string& relative, const char* include = nullptr) const
    {
        return W(std::string("<target") + (include ? std::string(" include=\"") + include + "\"" : "") + ">SPFS:" +
                 idOf(relative) + "</target>");
    }
};

std::vector<std::wstring> typesOf(const std::vector<std::wstring>& events)
{
    std::vector<std::wstring> types;
    for (const std::wstring& event : events)
        types.push_back(typeOf(event));
    return types;
}

// Gives the first position of the type, or the size of the list when it is absent: in {sync_begin,
// sync_end}, sync_end is at 1 and copy_end gives 2. Comparing with the size therefore tells
// whether a type occurred.
std::size_t indexOf(const std::vector<std::wstring>& types, const std::wstring& type)
{
    return static_cast<std::size_t>(std::find(types.begin(), types.end(), type) - types.begin());
}

// The id a run's events gave sub/deeper/c.txt with that status.
std::string reportedId(const std::vector<std::wstring>& events, const std::wstring& status)
{
    std::string reported;
    // Matches on the raw text of the event and keeps the last hit. Without a hit the result stays
    // empty, and the callers' check that it begins with "HPFS:" then fails.
    for (const std::wstring& event : events)
        if (typeOf(event) == L"sync_item" && event.find(L"/sub/deeper/c.txt</uri>") != std::wstring::npos &&
            event.find(L">" + status + L"<") != std::wstring::npos) {
            // The 4 is the length of "<id>", so the cut runs from the first character of the id up
            // to its closing tag, with the "HPFS:" prefix still on it.
            const std::wstring::size_type at = event.find(L"<id>") + 4;
            reported = qx::tools::narrow(event.substr(at, event.find(L"</id>") - at));
        }
    return reported;
}

TEST_F(Backups, ABackupRunsItsEventsInOrderThenDatesTheProfile)
{
    startEngine();
    makeTree();
    openProfile(L"plain");
    setTargets(source());
    // backUp returns at sync_end. The date and summary events come after it and are left to the
    // next wait, either from the backlog or from a new poll.
    const std::vector<std::wstring> types = typesOf(backUp());
    ASSERT_FALSE(types.empty());
    EXPECT_LT(indexOf(types, L"presync_begin"), indexOf(types, L"sync_begin"));
    EXPECT_LT(indexOf(types, L"sync_begin"), indexOf(types, L"sync_item"));
    EXPECT_EQ(types.back(), L"sync_end");
    const std::vector<std::wstring> after = waitForEvent(L"profile_last_backup_summary");
    ASSERT_FALSE(after.empty());
    // typesOf keeps one entry per event, so an index equal to after.size() would mean the date
    // event is missing. As the wait ends at the summary, finding the date at all shows that it
    // came first.
    EXPECT_NE(indexOf(typesOf(after), L"profile_last_backup_date"), after.size());
    EXPECT_NE(after.back().find(L"plain"), std::wstring::npos) << qx::tools::narrow(after.back());
}

TEST_F(Backups, JobWordsAreExact)
{
    ASSERT_NE(str(qxBackup_Setup(L"1")).find(L"started"), std::wstring::npos);
    // Set up, not started: the check's own error, no context.
    EXPECT_EQ(str(qxBackup_StartSync(L"sync")).find(L" from "), std::wstring::npos);
    EXPECT_EQ(errorMessage(str(qxBackup_GetLastError(nullptr))), L"Call qxStart");
    // The error is cleared and the engine torn down before startEngine sets it up again, so the
    // cases below begin without the error provoked here.
    qxBackup_ClearLastError();
    qxBackup_TearDown();

    startEngine();
    // Two kinds of refusal: a word that is not a job exactly, case included, is answered with "Bad
    // job:" and the word, while a known job that cannot start gets "Error:" and its name.
    const struct {
        const wchar_t* (*call)(const wchar_t*);
        const wchar_t* word;
        std::wstring message;
    } cases[] = {
        {qxBackup_StartSync, L"Sync", L"[qxBackup_StartSync] Error - Bad job:Sync"},
        {qxBackup_StartSync, L"", L"[qxBackup_StartSync] Error - Bad job:"},
        {qxBackup_StopSync, L"onlineVault", L"[qxBackup_StopSync] Error - Bad job:onlineVault"},
        {qxBackup_StopSync, L"LIVE", L"[qxBackup_StopSync] Error - Bad job:LIVE"},
        // No profile open: nothing to back up.
        {qxBackup_StartSync, L"sync", L"[qxBackup_StartSync] Error:sync"},
    };
    for (const auto& c : cases) {
        const std::wstring answer = str(c.call(c.word));
        EXPECT_EQ(errorMessage(answer), c.message);
        EXPECT_NE(answer.find(L"code=\"1\" criticity=\"FATAL\""), std::wstring::npos);
        qxBackup_ClearLastError();
    }
    // Stopping a known job that is not running is no error.
    EXPECT_EQ(str(qxBackup_StopSync(L"sync")), L"");
}

TEST_F(Backups, OneItemIsRestoredFromTheBackupOnly)
{
    backUpTree();
    // idOf returns the id without the DAO's prefix, so "SPFS:" is put in front. The restored
    // folder keeps its own name below the destination, but not its parents: "sub/b.txt", not
    // "source/sub/b.txt".
    EXPECT_EQ(str(qxBackup_StartRestore(W("SPFS:" + idOf("sub")).c_str(), W(out("one")).c_str())), L"");
    ASSERT_FALSE(waitForEvent(L"copy_end").empty());
    EXPECT_EQ(treeOf(out("one")), "sub/b.txt=" + std::string(20, 'b') + " sub/deeper/c.txt=" + std::string(30, 'c') + " ");

    // The first two ids carry a path that the backup does hold, under another prefix; the third
    // has the right prefix and an unknown path. Each must be refused at the call, before the
    // destination folder is created.
    for (const std::string& id : std::vector<std::string>{"DPFS:" + idOf("a.txt"), "HPFS:" + idOf("a.txt"), "SPFS:/NO/SUCH"}) {
        EXPECT_EQ(errorMessage(str(qxBackup_StartRestore(W(id).c_str(), W(out("none")).c_str()))),
                  L"Cant launch qxBackup_StartRestore")
            << id;
        qxBackup_ClearLastError();
    }
    // The only restore that started has already told its copy_end, so this stop has nothing to end
    // and still answers "".
    EXPECT_EQ(str(qxBackup_StopRestore()), L"");
    EXPECT_FALSE(exists(out("none")));
}

TEST_F(Backups, AListIsRestoredWithItsExclusions)
{
    backUpTree();
    // No include: included; any value but "true": excluded.
    const std::wstring request = L"<targets>" + target("sub") + target("a.txt", "true") +
                                 target("sub/deeper", "no") + L"</targets>";
    EXPECT_EQ(str(qxBackup_StartRestoreFromIdList(request.c_str(), L"SPFS", W(out("list")).c_str(), false)), L"");
    ASSERT_FALSE(waitForEvent(L"copy_end").empty());
    // c.txt is missing because it lies below sub/deeper: the exclusion of the inner folder wins
    // over the inclusion of sub around it. a.txt, asked for by itself, lands directly in the
    // destination.
    EXPECT_EQ(treeOf(out("list")), "a.txt=" + std::string(10, 'a') + " sub/b.txt=" + std::string(20, 'b') + " ");
}

// With wait the call returns once the restore has ended, every event of the
// restore relayed once, in order, to the program's queue.
TEST_F(Backups, ARestoreThatWaitsReturnsAfterItsEnd)
{
    backUpTree();
    // target("") names the source folder itself, which is why the restored paths start with
    // "source/".
    const std::wstring request = L"<targets>" + target("") + target("sub/b.txt", "false") + L"</targets>";
    EXPECT_EQ(str(qxBackup_StartRestoreFromIdList(request.c_str(), L"SPFS", W(out("wait")).c_str(), true)), L"");
    // Read straight after the call, with no wait for copy_end. A call that returned before the
    // restore was done could leave files missing here.
    EXPECT_EQ(treeOf(out("wait")), "source/a.txt=" + std::string(10, 'a') +
                                       " source/sub/deeper/c.txt=" + std::string(30, 'c') + " ");
    std::vector<std::wstring> types = eventTypes(str(qxBackup_GetEvents(100000)));
    // The connection status is no part of a restore and would upset the checks on the first and
    // last event, so it is taken out before them.
    types.erase(std::remove(types.begin(), types.end(), L"internet_connection_status"), types.end());
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.front(), L"copy_prepare");
    EXPECT_EQ(types.back(), L"copy_end");
    for (const wchar_t* once : {L"copy_prepare", L"copy_begin", L"copy_end"})
        EXPECT_EQ(std::count(types.begin(), types.end(), once), 1) << qx::tools::narrow(once);
    EXPECT_LT(indexOf(types, L"copy_begin"), indexOf(types, L"fs_event"));
}

// An id the engine reported in an event of a backup names the backed-up
// item in a later session too, found without anybody browsing to it first.
TEST_F(Backups, ARestoreByAnIdRememberedFromAnEarlierSessionNeedsNoBrowsing)
{
    startEngine();
    makeTree();
    openProfile(L"plain");
    setTargets(source());
    // The id must come from the event and not from idOf, because idOf walks the backup with
    // getChildren, which is the very browsing this test has to do without.
    const std::string reported = reportedId(backUp(), L"BACKEDUP");
    ASSERT_EQ(0u, reported.find("HPFS:")) << reported;
    qxBackup_TearDown();

    startEngine();
    // The profile exists since the first session, so it is only opened here; openProfile would try
    // to create it a second time.
    ASSERT_EQ(str(qxBackup_SetCurrentProfile(L"plain", L"")), L"");
    ASSERT_FALSE(waitForEvent(L"profile_loaded").empty());
    // The computer's id of a file is its backup's id too.
    const std::wstring request = W("<targets><target>SPFS:" + reported.substr(5) + "</target></targets>");
    // substr(5) above drops the five characters of "HPFS:", so "HPFS:/x" is asked for as
    // "SPFS:/x". With wait set, the file can be checked as soon as the call returns.
    EXPECT_EQ(str(qxBackup_StartRestoreFromIdList(request.c_str(), L"SPFS", W(out("later")).c_str(), true)), L"");
    EXPECT_EQ(treeOf(out("later")), "c.txt=" + std::string(30, 'c') + " ");
}

// A no-change run leaves its unchanged files out of the backup's cache; the
// id it reported for one still restores it in the same session, nobody
// browsing to it first.
TEST_F(Backups, AnIdThatANoChangeRunReportedRestoresWithoutBrowsing)
{
    backUpTree();
    // A second run over the unchanged tree, where c.txt is reported as NOP instead of BACKEDUP. As
    // above, idOf is avoided so that nothing browses to the file before the restore.
    const std::string reported = reportedId(backUp(), L"NOP");
    ASSERT_EQ(0u, reported.find("HPFS:")) << reported;
    EXPECT_EQ(str(qxBackup_StartRestore(W("SPFS:" + reported.substr(5)).c_str(), W(out("again")).c_str())), L"");
    ASSERT_FALSE(waitForEvent(L"copy_end").empty());
    EXPECT_EQ(treeOf(out("again")), "c.txt=" + std::string(30, 'c') + " ");
}

// Live backup stopped by the host: once its first complete run has told its
// end, the stop tells one more, "INTERRUPTED", and nothing follows it.
TEST_F(Backups, LiveBackupStoppedByTheHostTellsItsEndOnce)
{
    startEngine();
    makeTree();
    openProfile(L"plain");
    setTargets(source());
    EXPECT_EQ(str(qxBackup_StartSync(L"live")), L"");
    const std::vector<std::wstring> first = waitForEvent(L"sync_end");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first.back().find(L"COMPLETE"), std::wstring::npos);
    EXPECT_EQ(str(qxBackup_StopSync(L"live")), L"");
    // The first sync_end was taken out of the backlog by the earlier wait, so this one can only be
    // satisfied by another end, told after it.
    const std::vector<std::wstring> stopped = waitForEvent(L"sync_end");
    ASSERT_FALSE(stopped.empty()) << "no end told after the stop";
    EXPECT_NE(stopped.back().find(L"INTERRUPTED"), std::wstring::npos) << qx::tools::narrow(stopped.back());
    // What the main queue holds ran before the end: a restore that waits runs
    // behind it, and no second end came meanwhile.
    EXPECT_EQ(str(qxBackup_StartRestoreFromIdList(W("<targets><target>SPFS:" + idOf("a.txt") + "</target></targets>").c_str(),
                                                  L"SPFS", W(out("after")).c_str(), true)),
              L"");
    std::vector<std::wstring> types = eventTypes(str(qxBackup_GetEvents(100000)));
    EXPECT_EQ(std::count(types.begin(), types.end(), L"sync_end"), 0);
}

TEST_F(Backups, AListThatCannotBeRestoredQueuesNothing)
{
    backUpTree();
    const std::wstring good = target("a.txt");
    const std::wstring refused = L"Cant launch qxBackup_StartRestoreFromIdList";
    // One bad target refuses the whole list, even beside a good one: the third case mixes
    // prefixes, and the fourth has targets that do not belong to the DAO named in the call. The
    // cases use wait both ways, since a refusal has to come back in the answer either way.
    const struct {
        std::wstring request;
        const wchar_t* dao;
        bool wait;
        std::wstring message;
    } cases[] = {
        {L"<items>" + good + L"</items>", L"SPFS", false, refused},
        {L"not xml", L"SPFS", true, refused},
        {L"<targets>" + good + W("<target>HPFS:" + idOf("sub") + "</target>") + L"</targets>", L"SPFS", false,
         refused},
        {L"<targets>" + good + L"</targets>", L"DPFS", true, refused},
        // Nothing to restore: the first id not found is named.
        {L"<targets><target>SPFS:/NO/SUCH/</target><target>SPFS:/NOR/THIS/</target></targets>", L"SPFS", true,
         refused + L": no item of id SPFS:/NO/SUCH/"},
        {L"<targets><target>SPFS:/NO/SUCH</target></targets>", L"SPFS", false,
         refused + L": no item of id SPFS:/NO/SUCH"},
    };
    for (const auto& c : cases) {
        const std::wstring answer =
            str(qxBackup_StartRestoreFromIdList(c.request.c_str(), c.dao, W(out("none")).c_str(), c.wait));
        EXPECT_EQ(errorMessage(answer), c.message) << qx::tools::narrow(c.request);
        qxBackup_ClearLastError();
    }
    // A refused request must leave no run behind, so neither a copy_begin in the queue nor a
    // destination folder may appear.
    std::vector<std::wstring> types = eventTypes(str(qxBackup_GetEvents(100000)));
    EXPECT_EQ(std::count(types.begin(), types.end(), L"copy_begin"), 0);
    EXPECT_FALSE(exists(out("none")));
}

// A DAO whose folders cannot be read: the restore fails inside its run.
class UnreadableDao : public qx::test::StubFileDao {
  public:
    UnreadableDao() : StubFileDao(L"BROKEN") {}
    std::list<item> getChildren(const std::string& id) const override
    {
        // The root "" can still be listed, so the requested folder /F/ can be found; the exception
        // comes only when the contents of a folder below it are asked for.
        if (!id.empty())
            throw std::runtime_error("cannot read " + id);
        return StubFileDao::getChildren(id);
    }
};

TEST_F(Backups, AWaitingRestoreThatFailsAnswersItsErrorAndReturns)
{
    startEngine();
    auto dao = std::make_shared<UnreadableDao>();
    dao->addRoot();
    dao->addFolderEntry("", "/F/", true);
    dao->addFolderEntry("/F/", "/F/ONE", false);
    dao->getChildren("");
    Application::getInstance().addDao(dao);
    // With wait set, the exception thrown during the run has to reach the caller as an error
    // answer. Should the call never come back, the test would hang here instead of failing.
    const std::wstring answer = str(qxBackup_StartRestoreFromIdList(L"<targets><target>BROKEN:/F/</target></targets>",
                                                                    L"BROKEN", W(out("broken")).c_str(), true));
    EXPECT_EQ(errorMessage(answer), L"Cant launch qxBackup_StartRestoreFromIdList");
    EXPECT_FALSE(exists(out("broken") + "/F/ONE"));
}

TEST_F(Backups, TheSizeOfARuleIsEstimated)
{
    startEngine();
    makeTree();
    openProfile(L"plain");
    // The two rules cover different folders, so the counts show which one was used: LOCAL takes
    // the whole source, 10 + 20 + 30 = 60 bytes in 3 files, and ONLINE only sub/deeper, 1 file of
    // 30 bytes.
    const std::wstring rules = W("<syncRules><syncRule type=\"FILE\" location=\"ONLINE\"><targets><target>" + source() +
                                 "/sub/deeper</target></targets></syncRule><syncRule type=\"FILE\" location=\"LOCAL\">"
                                 "<targets><target>" +
                                 source() + "</target></targets></syncRule></syncRules>");
    const struct {
        std::wstring request;
        bool online;
        const char* counted; // files, bytes
    } cases[] = {
        {rules, false, "3 60"},
        {rules, true, "1 30"},
        // No rule of that location, or no rules: the empty default rule
        // (a text that is not a document at all is refused, elsewhere).
        {W("<syncRules><syncRule type=\"FILE\" location=\"LOCAL\"><targets><target>" + source() +
           "</target></targets></syncRule></syncRules>"),
         true, "0 0"},
        {L"<notARequest/>", false, "0 0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(str(qxBackup_StartSizeEstimator(c.request.c_str(), c.online)), L"");
        // Waiting for the end of each estimate keeps its events out of the next case, which reads
        // the same queue.
        const std::vector<std::wstring> events = waitForEvent(L"size_end");
        ASSERT_FALSE(events.empty());
        // The last estimate before the end holds the count.
        std::wstring last;
        for (const std::wstring& event : events)
            if (typeOf(event) == L"size_estimate")
                last = event;
        TiXmlDocument estimate;
        estimate.Parse(qx::tools::narrow(last).c_str());
        std::string counted;
        // Joins the two values as "count size", for example "3 60". A missing element becomes "?",
        // so an event without a count cannot pass for the expected "0 0".
        for (const char* name : {"count", "size"}) {
            const TiXmlElement* element =
                estimate.RootElement() ? estimate.RootElement()->FirstChildElement(name) : nullptr;
            counted += std::string(counted.empty() ? "" : " ") + (element && element->GetText() ? element->GetText() : "?");
        }
        EXPECT_EQ(counted, c.counted) << qx::tools::narrow(last);
    }
    EXPECT_EQ(str(qxBackup_StopSizeEstimator()), L"");
}

// In the vault edition, files dropped from the computer go into a folder of
// the enciphered vault, with the events of a backup run, and come back out
// byte for byte.
TEST_F(Backups, DroppedFilesGoIntoTheVault)
{
    startEngine(L"LOCKVANEMORVANE");
    makeTree();
    openProfile(L"vault", L"a secret");
    // The lambda is called on the spot and collects the ids at the top of the backup. These
    // already carry their "SPFS:" prefix, unlike those of idOf, and go into the requests as they
    // are.
    const std::vector<std::string> top =
        [&] {
            std::vector<std::string> ids;
            TiXmlDocument children;
            children.Parse(qx::tools::narrow(str(qxBackup_GetChildren(L"SPFS", 0))).c_str());
            for (const TiXmlElement* id = children.RootElement() ? children.RootElement()->FirstChildElement("id")
                                                                  : nullptr;
                 id; id = id->NextSiblingElement("id"))
                ids.push_back(id->GetText() ? id->GetText() : "");
            return ids;
        }();
    ASSERT_EQ(top.size(), 1u) << "the vault's folder";
    const std::wstring folder = W(top.front());

    const std::wstring request = W("<dropped_uris><uri>" + source() + "/sub</uri><uri>file://" + source() +
                                   "/a.txt</uri></dropped_uris>");
    EXPECT_EQ(str(qxBackup_SecureDroppedItems(folder.c_str(), request.c_str())), L"");
    const std::vector<std::wstring> events = waitForEvent(L"sync_end");
    ASSERT_FALSE(events.empty());
    EXPECT_NE(events.back().find(L"COMPLETE"), std::wstring::npos) << qx::tools::narrow(events.back());
    // The drop's run opens with sync_begin, with no presync_begin ahead of it as in an ordinary
    // backup.
    EXPECT_EQ(typeOf(events.front()), L"sync_begin");

    const std::wstring list = L"<targets><target>" + folder + L"</target></targets>";
    EXPECT_EQ(str(qxBackup_StartRestoreFromIdList(list.c_str(), L"SPFS", W(out("vault")).c_str(), true)), L"");
    // The test does not fix the name of the vault's folder but takes it from the restored tree, as
    // the text before the first slash: "V/a.txt=..." gives "V". The comparison below then checks
    // the contents and that all three files lie under that one folder.
    const std::string vaultName = treeOf(out("vault")).substr(0, treeOf(out("vault")).find('/'));
    EXPECT_EQ(treeOf(out("vault")), vaultName + "/a.txt=" + std::string(10, 'a') + " " + vaultName +
                                       "/sub/b.txt=" + std::string(20, 'b') + " " + vaultName +
                                       "/sub/deeper/c.txt=" + std::string(30, 'c') + " ");

    const wchar_t* const intoTheRoot =
        L"qxBackup_SecureDroppedItems error: nothing can be dropped into the vault's root, only into one of its "
        L"folders";
    // The first case keeps the path of the real folder and changes only its prefix, so the DAO
    // alone is the reason for the refusal. The last three are different spellings of the same
    // root.
    const struct {
        std::wstring folder;
        std::wstring request;
        const wchar_t* message;
    } refused[] = {
        {W("HPFS:" + top.front().substr(5)), request, L"qxBackup_SecureDroppedItems error bad dao"},
        {folder, L"<uris><uri>/a</uri></uris>", L"qxBackup_SecureDroppedItems bad xml"},
        {L"SPFS", request, intoTheRoot},
        {L"SPFS:", request, intoTheRoot},
        {L"SPFS:/", request, intoTheRoot},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(errorMessage(str(qxBackup_SecureDroppedItems(r.folder.c_str(), r.request.c_str()))), r.message)
            << qx::tools::narrow(r.folder);
        qxBackup_ClearLastError();
    }
    // Nothing was queued: no run began.
    std::vector<std::wstring> types = eventTypes(str(qxBackup_GetEvents(100000)));
    EXPECT_EQ(std::count(types.begin(), types.end(), L"sync_begin"), 0);
    // No drop is running at this point, and the stop still answers "".
    EXPECT_EQ(str(qxBackup_SecureStopDroppedItems()), L"");
}

TEST(DroppedItems, AreFiledByTheFolderTheyWereDroppedFrom)
{
    TempDir dir;
    writeFile(dir / "caf\xc3\xa9 1.txt", "x");
    const std::wstring request =
        W("<dropped_uris><other>/skipped</other><uri> /home/u/a.txt </uri><uri>/home/u/b.txt</uri><uri></uri>"
          "<uri>/home/u/docs/</uri><uri>/</uri><uri>/top</uri><ignored>/srv/x</ignored><uri>relative/p</uri>"
          "<uri>file://" + dir.path() + "/caf%C3%A9%201.txt</uri><uri>file://remote.example/x</uri></dropped_uris>");
    qx::engineCommom::DroppedByFolder byFolder;
    ASSERT_TRUE(qx::engineCommom::parseDroppedItemsXml(request, byFolder));
    // The key is the parent folder. Blanks around a path and a slash at its end go first, so
    // "/home/u/docs/" is filed under "/home/u"; the root is its own parent. The element before the
    // first uri is passed over, but /srv/x, which follows one, is taken in spite of its element's
    // name.
    const qx::engineCommom::DroppedByFolder expected = {
        {"/home/u", {"/home/u/a.txt", "/home/u/b.txt", "/home/u/docs"}},
        {"/", {"/", "/top"}},
        {"/srv", {"/srv/x"}},
        {dir.path(), {dir / "caf\xc3\xa9 1.txt"}},
    };
    EXPECT_EQ(byFolder, expected);

    std::list<std::string> paths;
    ASSERT_TRUE(qx::engineCommom::parseDroppedItemsXml(W("<dropped_uris><uri>file:///a%20b</uri><uri> </uri>"
                                                         "<uri>/c</uri></dropped_uris>"),
                                                       paths));
    EXPECT_EQ(paths, (std::list<std::string>{"file:///a%20b", "/c"}));

    // A wrong root element, an empty text and a document cut short are all refused with the same
    // message, and both overloads leave their output empty.
    for (const wchar_t* bad : {L"<uris><uri>/a</uri></uris>", L"", L"<dropped_uris"}) {
        // Cleared on each pass, so that the message read below was set by this input and not by
        // the one before.
        qx::api::ErrorChannel::backup().clear();
        qx::engineCommom::DroppedByFolder none;
        std::list<std::string> nothing;
        EXPECT_FALSE(qx::engineCommom::parseDroppedItemsXml(bad, none));
        EXPECT_EQ(errorMessage(qx::api::ErrorChannel::backup().text()), L"qxBackup_SecureDroppedItems bad xml");
        EXPECT_FALSE(qx::engineCommom::parseDroppedItemsXml(bad, nothing));
        EXPECT_TRUE(none.empty() && nothing.empty());
    }
    // The channel outlives the loop, and the last refusal would otherwise still be set when this
    // test ends.
    qx::api::ErrorChannel::backup().clear();
}

} // namespace
