// A vault's data is never destroyed or hidden without a word, over the real
// engine in the shipped vault edition: a damaged catalogue is refused and
// named (nothing written, no stored content changed), a damaged or
// unreadable profile is listed and says why it does not open, folder rows
// that lost their way to the root are told and never silently left out of
// a restore, damaged stored contents end their items "NOT_COPIED" with the
// user's item named, and a drop keeps an item apart under the stored name
// it is given.
// ctest-label: integration

#include "api/BackedUpFixture.h"

#include "app/Application.h"
#include "app/IProfileDao.h"
#include "diskfiledao/sqlite/command.h"
#include "diskfiledao/sqlite/database.h"
#include "diskfiledao/sqlite/query.h"
#include "tools/Strings.h"

#include <qxBackup.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using qx::app::Application;
using namespace qxtest;
namespace fs = boost::filesystem;

namespace {

const wchar_t* const kEdition = L"LOCKVANEBRELLON";
const wchar_t* const kSecret = L"a secret 42";

class DamagedVault : public BackedUpFixture {
  protected:
    std::string out(const std::string& name) const { return dir() / ("out-" + name); }
    std::string profileFolder(const wchar_t* name) const
    {
        return qx::tools::narrow(Application::getInstance().getProfileDao()->getProfilePath(name));
    }
    std::string catalogueOf(const wchar_t* name) const { return profileFolder(name) + "/database.db"; }

    void open(const wchar_t* name)
    {
        ASSERT_EQ(str(qxBackup_SetCurrentProfile(name, kSecret)), L"");
        ASSERT_EQ(typeOf(waitForEvent(L"profile_loaded").back()), L"profile_loaded");
    }
    void logOff()
    {
        ASSERT_EQ(str(qxBackup_LogOffCurrentProfile()), L"");
        ASSERT_FALSE(waitForEvent(L"logoff_end_event").empty());
    }
    // The vault's own folder: the one top item of its backup.
    std::wstring vaultFolder()
    {
        TiXmlDocument children;
        children.Parse(qx::tools::narrow(str(qxBackup_GetChildren(L"SPFS", 0))).c_str());
        const TiXmlElement* id = children.RootElement() ? children.RootElement()->FirstChildElement("id") : nullptr;
        return id && id->GetText() ? W(id->GetText()) : std::wstring();
    }
    // Drops the request into the vault's folder; the drop's events.
    std::vector<std::wstring> drop(const std::string& uris)
    {
        const std::wstring request = W("<dropped_uris>" + uris + "</dropped_uris>");
        EXPECT_EQ(str(qxBackup_SecureDroppedItems(vaultFolder().c_str(), request.c_str())), L"");
        return waitForEvent(L"sync_end");
    }
    // Creates and opens the vault with source()'s tree dropped into it.
    void vaultWithTree(const wchar_t* name)
    {
        ASSERT_EQ(str(qxBackup_CreateProfile(name, kSecret, nullptr)), L"SUCCESS");
        open(name);
        const std::vector<std::wstring> events =
            drop("<uri>" + source() + "/sub</uri><uri>" + source() + "/a.txt</uri>");
        ASSERT_FALSE(events.empty());
        ASSERT_NE(events.back().find(L"COMPLETE"), std::wstring::npos) << qx::tools::narrow(events.back());
    }
    // Restores the vault's folder into the folder (not waiting); its events
    // up to "copy_end".
    std::vector<std::wstring> restoreVault(const std::string& into)
    {
        const std::wstring list = L"<targets><target>" + vaultFolder() + L"</target></targets>";
        EXPECT_EQ(str(qxBackup_StartRestoreFromIdList(list.c_str(), L"SPFS", W(into).c_str(), false)), L"");
        return waitForEvent(L"copy_end");
    }
};

} // namespace

// A catalogue deleted, emptied, left without its tables or cut, beside the
// contents it named: the vault does not open, an "exception" names the
// catalogue and how it is damaged, then "Options_File_Missing" (which hosts
// wait for); nothing is written, no stored content changes, and no
// catalogue is made over the contents.
TEST_F(DamagedVault, ADamagedCatalogueIsRefusedNamedAndNothingIsWritten)
{
    startEngine(kEdition);
    makeTree();
    struct Case {
        const wchar_t* vault;
        const char* damage;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {L"deleted", "missing", [](const std::string& db) { ::unlink(db.c_str()); }},
        {L"emptied", "empty", [](const std::string& db) { ASSERT_EQ(::truncate(db.c_str(), 0), 0); }},
        {L"untabled", "tables",
         [](const std::string& db) {
             qx::diskfiledao::sqlite::database connection(db.c_str());
             ASSERT_EQ(connection.execute("DROP TABLE file; DROP TABLE folder;"), 0);
         }},
        {L"cut", "cut",
         [](const std::string& db) {
             struct stat st;
             ASSERT_EQ(::stat(db.c_str(), &st), 0);
             ASSERT_EQ(::truncate(db.c_str(), st.st_size / 2), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        vaultWithTree(c.vault);
        logOff();
        const std::string catalogue = catalogueOf(c.vault);
        c.make(catalogue);
        const std::string before = treeOf(profileFolder(c.vault));
        const bool existed = exists(catalogue);

        ASSERT_EQ(str(qxBackup_SetCurrentProfile(c.vault, kSecret)), L"");
        const std::vector<std::wstring> events = waitForOneOf({L"Options_File_Missing", L"profile_loaded"});
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(typeOf(events.back()), L"Options_File_Missing");
        const std::wstring& told = events[events.size() - 2];
        ASSERT_EQ(typeOf(told), L"exception") << qx::tools::narrow(told);
        const auto exception = exceptionOf(told);
        EXPECT_EQ(exception.at("code"), "79");
        EXPECT_EQ(exception.at("store"), "catalogue");
        EXPECT_EQ(exception.at("damage"), c.damage);
        EXPECT_EQ(exception.at("path"), catalogue);
        EXPECT_NE(exception.at("text").find(catalogue), std::string::npos);
        EXPECT_EQ(Application::getInstance().getCurrentProfileName(), L"") << "no vault is open";

        EXPECT_EQ(treeOf(profileFolder(c.vault)), before) << "a byte of the vault's folder changed";
        EXPECT_EQ(exists(catalogue), existed);
        EXPECT_FALSE(exists(catalogue + "-journal"));
    }
}

// A vault whose settings file is damaged is listed, marked, and choosing it
// says why with the file's path; nothing offers to make a vault over it.
TEST_F(DamagedVault, ADamagedSettingsFileIsListedAndSaysWhyItDoesNotOpen)
{
    startEngine(kEdition);
    ASSERT_EQ(str(qxBackup_CreateProfile(L"broken", kSecret, nullptr)), L"SUCCESS");
    ASSERT_EQ(str(qxBackup_CreateProfile(L"whole", kSecret, nullptr)), L"SUCCESS");
    const std::string settings = profileFolder(L"broken") + "/qxOptions.xml";
    writeFile(settings, "<profile><profileinfo");

    const std::wstring list = str(qxBackup_ListProfilesExt(L"", true));
    EXPECT_NE(list.find(L"<profile name=\"broken\" isDefault=\"false\" doCrypt=\"false\" recovery=\"\" "
                        L"damaged=\"settings\" />"),
              std::wstring::npos)
        << qx::tools::narrow(list);
    EXPECT_NE(list.find(L"<profile name=\"whole\" isDefault=\"false\" doCrypt=\"true\" recovery=\"\" />"),
              std::wstring::npos)
        << qx::tools::narrow(list);
    EXPECT_EQ(error(qxBackup_SetCurrentProfile(L"broken", kSecret)),
              "79 ERROR The profile's settings file is damaged|Path1: " + settings);
    qxBackup_ClearLastError();
    EXPECT_EQ(str(qxBackup_CreateProfile(L"broken", kSecret, nullptr)), L"EXISTING");
}

// A vault folder the user cannot read (root reads everything: a child that
// drops it): listed as damaged="permission", and choosing it names the
// folder.
TEST_F(DamagedVault, AVaultFolderThatCannotBeReadIsListedAndNamed)
{
    startEngine(kEdition);
    ASSERT_EQ(str(qxBackup_CreateProfile(L"locked", kSecret, nullptr)), L"SUCCESS");
    ASSERT_EQ(str(qxBackup_CreateProfile(L"open", kSecret, nullptr)), L"SUCCESS");
    const std::string locked = profileFolder(L"locked");
    qxBackup_TearDown();
    // The whole tree is the unprivileged user's, the vault's folder closed.
    for (fs::recursive_directory_iterator it(dir().path()), end; it != end; ++it)
        ASSERT_EQ(::lchown(it->path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(dir().path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);

    QX_RUN_IN_CHILD(r, kDropRoot, [&] {
        std::string seen;
        if (str(qxBackup_Setup(L"1")).find(L"started=\"true\"") == std::wstring::npos)
            return std::string("not set up");
        qxBackup_Start(wdataPath().c_str(), kEdition, L"PID", L"1.0");
        if (waitForEvent(L"engine_started").empty())
            return std::string("not started");
        const std::wstring list = str(qxBackup_ListProfilesExt(L"", true));
        seen += list.find(L"<profile name=\"locked\" isDefault=\"false\" doCrypt=\"false\" recovery=\"\" "
                          L"damaged=\"permission\" />") != std::wstring::npos
                    ? "listed damaged;"
                    : "not listed: " + qx::tools::narrow(list) + ";";
        seen += list.find(L"name=\"open\" isDefault=\"false\" doCrypt=\"true\" recovery=\"\" />") !=
                        std::wstring::npos
                    ? "open listed;"
                    : "open not listed;";
        seen += error(qxBackup_SetCurrentProfile(L"locked", kSecret));
        qxBackup_ClearLastError();
        qxBackup_TearDown();
        return seen;
    });
    ::chmod(locked.c_str(), 0700);
    EXPECT_EQ(r.text,
              "listed damaged;open listed;13 ERROR The profile's folder cannot be read|Path1: " + locked);
}

// A folder row made its own parent (with SQLite, on the vault's catalogue):
// the vault opens and says how many folders are damaged; the folder is
// still listed where its path puts it, and a restore that meets it reports
// it instead of ending "COMPLETE" without it.
TEST_F(DamagedVault, FolderRowsThatDoNotReachTheRootAreToldAndNeverSilentlyLeftOut)
{
    startEngine(kEdition);
    makeTree();
    vaultWithTree(L"looped");
    logOff();
    const std::string catalogue = catalogueOf(L"looped");
    {
        // The root is the row without a parent; sub is the vault folder's
        // child that holds a folder.
        qx::diskfiledao::sqlite::database db(catalogue.c_str());
        std::map<long long, long long> parents;
        qx::diskfiledao::sqlite::query rows(db, "SELECT id, parentId FROM folder;");
        for (auto it = rows.begin(); it != rows.end(); ++it)
            parents[(*it).get<long long>(0)] = (*it).get<long long>(1);
        const auto depth = [&](long long id) {
            int d = 0;
            for (; parents.count(id) && parents[id] > 0; id = parents[id])
                ++d;
            return d;
        };
        long long sub = -1;
        for (const auto& row : parents)
            if (depth(row.first) == 3)
                for (const auto& other : parents)
                    if (other.second == row.first)
                        sub = row.first;
        ASSERT_GT(sub, 0);
        qx::diskfiledao::sqlite::command loop(db,
                                              ("UPDATE folder SET parentId=id WHERE id=" + std::to_string(sub) + ";")
                                                  .c_str());
        ASSERT_EQ(loop.execute(), 0);
    }

    ASSERT_EQ(str(qxBackup_SetCurrentProfile(L"looped", kSecret)), L"");
    ASSERT_FALSE(waitForEvent(L"profile_loaded").empty());
    const std::vector<std::wstring> after = waitForEvent(L"exception");
    ASSERT_FALSE(after.empty()) << "the damage is told";
    const auto told = exceptionOf(after.back());
    EXPECT_EQ(told.at("code"), "79");
    EXPECT_EQ(told.at("damage"), "folders");
    EXPECT_EQ(told.at("count"), "2") << "sub and the folder below it";
    EXPECT_EQ(told.at("path"), catalogue);
    EXPECT_EQ(Application::getInstance().getCurrentProfileName(), L"looped") << "the vault opens";

    // Listed where its path puts it.
    const std::wstring children = str(qxBackup_GetChildren(vaultFolder().c_str(), 0));
    EXPECT_NE(children.find(L"/SUB/</id>"), std::wstring::npos) << qx::tools::narrow(children);

    const std::vector<std::wstring> events = restoreVault(out("looped"));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(childOf(events.back(), "status"), "INTERRUPTED");
    bool reported = false;
    for (const std::wstring& event : events)
        reported = reported || (typeOf(event) == L"exception" &&
                                exceptionOf(event).at("text").find("does not reach the root") != std::string::npos);
    EXPECT_TRUE(reported);
}

// A cut stored content and one with a changed byte (in the enciphered file):
// each item ends "NOT_COPIED", then an "exception" whose code tells a
// digest from a decipherment failure and whose text names the user's item,
// never the stored file; never "FILE_NOT_FOUND", never without an end
// status. The user's files where they would go stay as they were.
TEST_F(DamagedVault, DamagedStoredContentsEndTheirItemsNotCopiedWithTheItemNamed)
{
    startEngine(kEdition);
    ::mkdir(source().c_str(), 0755);
    writeFile(source() + "/first.txt", std::string(5000, 'f'));
    writeFile(source() + "/second.txt", std::string(5000, 's'));
    ASSERT_EQ(str(qxBackup_CreateProfile(L"hurt", kSecret, nullptr)), L"SUCCESS");
    open(L"hurt");
    ASSERT_FALSE(drop("<uri>" + source() + "/first.txt</uri><uri>" + source() + "/second.txt</uri>").empty());
    logOff();
    const std::string numbered = profileFolder(L"hurt") + "/FILES/00000000/";
    ASSERT_EQ(listing(numbered), "1,2");
    std::string one = readFile(numbered + "1");
    writeFile(numbered + "1", one.substr(0, one.size() - 32));
    std::string two = readFile(numbered + "2");
    two[two.size() / 2] ^= 0x20;
    writeFile(numbered + "2", two);
    open(L"hurt");

    const std::string vault = "hurt";
    ::mkdir(out("hurt").c_str(), 0755);
    ::mkdir((out("hurt") + "/" + vault).c_str(), 0755);
    writeFile(out("hurt") + "/" + vault + "/first.txt", "the user's own first");
    const std::vector<std::wstring> events = restoreVault(out("hurt"));
    ASSERT_FALSE(events.empty());

    std::map<std::string, std::string> ends; // target -> its last status
    std::vector<std::map<std::string, std::string>> exceptions;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (typeOf(events[i]) == L"fs_event") {
            const std::string status = childOf(events[i], "status");
            ends[childOf(events[i], "uri")] = status;
            EXPECT_NE(status, "FILE_NOT_FOUND");
            if (status == "NOT_COPIED") {
                ASSERT_LT(i + 1, events.size());
                ASSERT_EQ(typeOf(events[i + 1]), L"exception") << "right after the item";
                exceptions.push_back(exceptionOf(events[i + 1]));
            }
        }
    }
    for (const auto& end : ends) {
        if (end.first.find(".txt") != std::string::npos) {
            EXPECT_EQ(end.second, "NOT_COPIED") << end.first;
        }
    }
    ASSERT_EQ(exceptions.size(), 2u);
    std::vector<std::string> items;
    for (const auto& e : exceptions) {
        EXPECT_TRUE(e.at("code") == "92" || e.at("code") == "94") << e.at("code");
        EXPECT_EQ(e.at("damage"), e.at("code") == "94" ? "digest" : "cipher");
        EXPECT_EQ(e.at("store"), "content");
        EXPECT_EQ(e.at("text").find("00000000"), std::string::npos) << e.at("text");
        EXPECT_NE(e.at("text").find("\"" + e.at("item") + "\""), std::string::npos) << e.at("text");
        items.push_back(e.at("item"));
    }
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{vault + "/first.txt", vault + "/second.txt"}));
    EXPECT_EQ(readFile(out("hurt") + "/" + vault + "/first.txt"), "the user's own first");
    EXPECT_FALSE(exists(out("hurt") + "/" + vault + "/second.txt"));
}

// A dropped item stored under the name it is given: beside the vault's
// item of its own name, "name (2)" taken already leads the caller to
// "name (3)", a name that is taken is refused (never written over), a
// folder goes whole under its name, and the user's files are neither copied
// nor renamed.
TEST_F(DamagedVault, ADropKeepsAnItemApartUnderItsStoredName)
{
    startEngine(kEdition);
    const std::string one = dir() / "one", two = dir() / "two", three = dir() / "three";
    for (const std::string& folder : {one, two, three, two + "/docs"})
        ::mkdir(folder.c_str(), 0755);
    writeFile(one + "/notes.txt", "the first notes");
    writeFile(two + "/notes.txt", "the second notes");
    writeFile(three + "/notes.txt", "the third notes");
    writeFile(two + "/docs/d.txt", "a document");
    const std::string users = treeOf(one) + treeOf(two) + treeOf(three);
    ASSERT_EQ(str(qxBackup_CreateProfile(L"kept", kSecret, nullptr)), L"SUCCESS");
    open(L"kept");

    const auto ended = [](const std::vector<std::wstring>& events) {
        std::string statuses;
        for (const std::wstring& event : events)
            if (typeOf(event) == L"sync_item" && childOf(event, "status") != "BACKINGUP")
                statuses += childOf(event, "status") + " ";
            else if (typeOf(event) == L"exception")
                statuses += "exception " + exceptionOf(event).at("code") + " ";
            else if (typeOf(event) == L"sync_end")
                statuses += childOf(event, "status");
        return statuses;
    };
    EXPECT_EQ(ended(drop("<uri>" + one + "/notes.txt</uri><uri>" + two + "/docs</uri>")),
              "BACKEDUP BACKEDUP BACKEDUP COMPLETE");
    EXPECT_EQ(ended(drop("<uri storedName=\"notes (2).txt\">" + two + "/notes.txt</uri><uri storedName=\"docs (2)\">" +
                         two + "/docs</uri>")),
              "BACKEDUP BACKEDUP BACKEDUP COMPLETE");
    // "notes (2).txt" is taken: the caller gives "notes (3).txt".
    const std::vector<std::wstring> clash = drop("<uri storedName=\"notes (2).txt\">" + three + "/notes.txt</uri>");
    EXPECT_EQ(ended(clash), "ERROR exception 17 COMPLETE");
    for (const std::wstring& event : clash) {
        if (typeOf(event) == L"exception") {
            EXPECT_EQ(exceptionOf(event).at("text"),
                      "The vault folder holds an item of that name already: notes (2).txt");
        }
    }
    EXPECT_EQ(ended(drop("<uri storedName=\"notes (3).txt\">" + three + "/notes.txt</uri>")), "BACKEDUP COMPLETE");

    // No stored name: the vault's item of its name is updated ("Replace").
    writeFile(one + "/notes.txt", "the first notes, edited");
    EXPECT_EQ(ended(drop("<uri>" + one + "/notes.txt</uri>")), "BACKEDUP COMPLETE");

    ASSERT_FALSE(restoreVault(out("kept")).empty());
    EXPECT_EQ(treeOf(out("kept")), "kept/docs (2)/d.txt=a document kept/docs/d.txt=a document "
                                   "kept/notes (2).txt=the second notes kept/notes (3).txt=the third notes "
                                   "kept/notes.txt=the first notes, edited ");
    writeFile(one + "/notes.txt", "the first notes");
    EXPECT_EQ(treeOf(one) + treeOf(two) + treeOf(three), users) << "the user's files are as they were";

    // Refused requests queue nothing.
    const struct {
        std::string uris;
        const wchar_t* message;
    } refused[] = {
        {"<uri storedName=\"a/b\">" + one + "/notes.txt</uri>",
         L"qxBackup_SecureDroppedItems error: a stored name is not a file name"},
        {"<uri storedName=\"..\">" + one + "/notes.txt</uri>",
         L"qxBackup_SecureDroppedItems error: a stored name is not a file name"},
        {"<uri storedName=\"\">" + one + "/notes.txt</uri>",
         L"qxBackup_SecureDroppedItems error: a stored name is not a file name"},
        {"<uri storedName=\"x.txt\">" + one + "/notes.txt</uri><uri storedName=\"X.TXT\">" + two + "/notes.txt</uri>",
         L"qxBackup_SecureDroppedItems error: two dropped items would have the same name in the vault folder"},
        {"<uri>" + one + "/notes.txt</uri><uri storedName=\"notes.txt\">" + two + "/notes.txt</uri>",
         L"qxBackup_SecureDroppedItems error: two dropped items would have the same name in the vault folder"},
    };
    for (const auto& r : refused) {
        const std::wstring request = W("<dropped_uris>" + r.uris + "</dropped_uris>");
        EXPECT_EQ(errorMessage(str(qxBackup_SecureDroppedItems(vaultFolder().c_str(), request.c_str()))), r.message)
            << r.uris;
        qxBackup_ClearLastError();
    }
    const std::vector<std::wstring> types = eventTypes(str(qxBackup_GetEvents(100000)));
    EXPECT_EQ(std::count(types.begin(), types.end(), L"sync_begin"), 0);
}

// A stored name is a file name a restore can give back: 255 bytes of UTF-8
// are stored and restored under that name; a longer one, or one holding
// U+0000 (a character reference, wherever it stands), is refused before
// anything is queued rather than stored where it cannot come back from or
// cut at the NUL.
TEST_F(DamagedVault, AStoredNameIsAFileNameARestoreCanGiveBack)
{
    startEngine(kEdition);
    const std::string from = dir() / "from";
    ::mkdir(from.c_str(), 0755);
    writeFile(from + "/notes.txt", "the notes");
    ASSERT_EQ(str(qxBackup_CreateProfile(L"names", kSecret, nullptr)), L"SUCCESS");
    open(L"names");

    // 255 bytes, with two-byte characters up to its end.
    std::string longest(251, 'n');
    longest += "\xC3\xA9\xC3\xA9";
    ASSERT_EQ(longest.size(), 255u);
    const std::vector<std::wstring> stored = drop("<uri storedName=\"" + longest + "\">" + from + "/notes.txt</uri>");
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(childOf(stored.back(), "status"), "COMPLETE");
    ASSERT_FALSE(restoreVault(out("names")).empty());
    EXPECT_EQ(treeOf(out("names")), "names/" + longest + "=the notes ");

    const std::string notAName = "qxBackup_SecureDroppedItems error: a stored name is not a file name";
    const std::string refused[] = {
        std::string(256, 'n'),
        std::string(300, 'n'),
        std::string(254, 'n') + "\xC3\xA9", // 256 bytes, 255 characters
        "&#0;notes.txt",
        "no&#0;tes.txt",
        "notes.txt&#0;",
        "notes&#x0;.txt",
    };
    for (const std::string& name : refused) {
        const std::wstring request =
            W("<dropped_uris><uri storedName=\"" + name + "\">" + from + "/notes.txt</uri></dropped_uris>");
        EXPECT_EQ(qx::tools::narrow(errorMessage(str(qxBackup_SecureDroppedItems(vaultFolder().c_str(),
                                                                                 request.c_str())))),
                  notAName)
            << name;
        qxBackup_ClearLastError();
    }
    const std::vector<std::wstring> types = eventTypes(str(qxBackup_GetEvents(100000)));
    EXPECT_EQ(std::count(types.begin(), types.end(), L"sync_begin"), 0) << "nothing queued";
}
