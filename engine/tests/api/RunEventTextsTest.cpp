// unity-build: off
// The texts a host reads of whole runs, event by event, through the exported
// functions over the real engine: a plain and an enciphered backup, the
// restores of a plain and of an enciphered backup, and an add into the
// vault. Work that makes these runs faster must leave every text, and their
// order, as they are; only the test's own folder is written "<dir>" so that
// the texts are the same from one run of the test to the next.
// ctest-label: integration

#include "api/BackedUpFixture.h"

#include "tools/Strings.h"

#include <qxBackup.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace qxtest;

namespace {

const std::time_t kT0 = 1262606709;
const std::vector<std::size_t> kSizes = {0, 1, 4096, 131073, 300000, 7};

typedef std::vector<std::pair<std::string, std::string>> Fields;

// One event's text as the host reads it.
std::string event(const std::string& type, const Fields& fields = {})
{
    if (fields.empty())
        return "<event type=\"" + type + "\" />\n";
    std::string text = "<event type=\"" + type + "\">\n";
    for (const auto& field : fields)
        text += "    <" + field.first + ">" + field.second + "</" + field.first + ">\n";
    return text + "</event>\n";
}

// The tree below the source, in the order of the runs' walks: the path
// below it, the vault's id of the item, the file's size (-1: a folder).
struct Entry {
    std::string path;
    std::string vaultId;
    long long size;
};
const std::vector<Entry> kTree = {
    {"", "", -1},
    {"/a.txt", "/VAULT/A.TXT/", 10},
    {"/many", "/VAULT/MANY/", -1},
    {"/many/f0.txt", "/VAULT/MANY/F0.TXT/", 0},
    {"/many/f1.txt", "/VAULT/MANY/F1.TXT/", 1},
    {"/many/f2.txt", "/VAULT/MANY/F2.TXT/", 4096},
    {"/many/f3.txt", "/VAULT/MANY/F3.TXT/", 131073},
    {"/many/f4.txt", "/VAULT/MANY/F4.TXT/", 300000},
    {"/many/f5.txt", "/VAULT/MANY/F5.TXT/", 7},
    {"/sub", "/VAULT/SUB/", -1},
    {"/sub/b.txt", "/VAULT/SUB/B.TXT/", 20},
    {"/sub/deeper", "/VAULT/SUB/DEEPER/", -1},
    {"/sub/deeper/c.txt", "/VAULT/SUB/DEEPER/C.TXT/", 30},
};

Fields withSize(Fields fields, const Entry& entry)
{
    if (entry.size >= 0)
        fields.emplace_back("dataSize", std::to_string(entry.size));
    return fields;
}

class RunEventTexts : public BackedUpFixture {
  protected:
    // The tree with fixed modification times (the events carry none of the
    // clock's own).
    void makeFixedTree()
    {
        makeTree();
        // A folder of files of several sizes, around the copies' blocks.
        ::mkdir((source() + "/many").c_str(), 0755);
        for (std::size_t i = 0; i < kSizes.size(); ++i) {
            std::string bytes(kSizes[i], '\0');
            for (std::size_t b = 0; b < bytes.size(); ++b)
                bytes[b] = static_cast<char>((b * 7919 + i) % 251);
            writeFile(source() + "/many/f" + std::to_string(i) + ".txt", bytes);
        }
        for (const std::string item : {"a.txt", "sub/b.txt", "sub/deeper/c.txt", "sub/deeper", "sub", "many", ""})
            boost::filesystem::last_write_time(source() + (item.empty() ? "" : "/") + item, kT0);
        for (std::size_t i = 0; i < kSizes.size(); ++i)
            boost::filesystem::last_write_time(source() + "/many/f" + std::to_string(i) + ".txt", kT0);
    }
    // The run's events as texts, from the first of the type on (what the
    // set-up's own calls told before the run is left out), the test's folder
    // written "<dir>", without the events of the host's own concerns that
    // come when they will.
    std::vector<std::string> texts(const std::vector<std::wstring>& events, const std::wstring& first) const
    {
        std::vector<std::string> out;
        bool begun = false;
        for (const std::wstring& event : events) {
            const std::wstring type = typeOf(event);
            begun = begun || type == first;
            if (!begun || type == L"internet_connection_status")
                continue;
            std::string text = qx::tools::narrow(event);
            for (std::string::size_type at; (at = text.find(dir().path())) != std::string::npos;)
                text.replace(at, dir().path().size(), "<dir>");
            // A count replaces the one before it while that one waits unread:
            // how many of them a host sees depends on when it polls; the last
            // of a run of them is the walk's.
            if ((type == L"presync_info" || type == L"copy_info") && !out.empty() &&
                out.back().find("<event type=\"" + qx::tools::narrow(type) + "\"") == 0)
                out.pop_back();
            out.push_back(text);
        }
        return out;
    }
    std::vector<std::string> restoreTexts(const wchar_t* password)
    {
        startEngine();
        makeFixedTree();
        openProfile(*password ? L"safe" : L"plain", password);
        setTargets(source());
        EXPECT_FALSE(backUp().empty());
        EXPECT_FALSE(waitForEvent(L"profile_last_backup_summary").empty());
        const std::wstring request = W("<targets><target>SPFS:" + idOf("") + "</target></targets>");
        EXPECT_EQ(str(qxBackup_StartRestoreFromIdList(request.c_str(), L"SPFS", W(dir() / "out").c_str(), false)),
                  L"");
        return texts(waitForEvent(L"copy_end"), L"copy_prepare");
    }
};

// A plain and an enciphered profile's first backups tell the same texts.
std::vector<std::string> backedUp()
{
    std::vector<std::string> expected = {event("presync_begin"), event("presync_info", {{"count", "13"}}),
                                         event("presync_end"), event("sync_begin")};
    for (const Entry& e : kTree)
        expected.push_back(event("sync_item", withSize({{"id", "HPFS:<dir>/source" + e.path + "/"},
                                                        {"status", e.path.empty() ? "NOP" : "BACKEDUP"},
                                                        {"uri", "<dir>/source" + e.path}},
                                                       e)));
    expected.push_back(event("sync_end", {{"status", "COMPLETE"}}));
    return expected;
}

// Both restores tell the same texts.
std::vector<std::string> restored()
{
    std::vector<std::string> expected = {event("copy_prepare"), event("copy_info", {{"count", "13"}}),
                                         event("copy_begin")};
    for (const Entry& e : kTree) {
        const Fields fields = {{"id", "<dir>/source" + e.path + "/"}, {"status", "COPYING"},
                               {"uri", "<dir>/out/source" + e.path}};
        if (e.size >= 0)
            expected.push_back(event("fs_event", fields));
        Fields copied = fields;
        copied[1].second = "COPIED";
        expected.push_back(event("fs_event", withSize(copied, e)));
    }
    expected.push_back(event("copy_end", {{"status", "COMPLETE"}}));
    return expected;
}

// A backup's item tells its begin ("BACKINGUP") in an event that its end
// replaces while it waits unread: a host that polls between them sees it,
// one that polls later does not. The end is what every host sees.
std::vector<std::string> endsOnly(std::vector<std::string> texts)
{
    texts.erase(std::remove_if(texts.begin(), texts.end(),
                               [](const std::string& text) {
                                   return text.find("<event type=\"sync_item\">") == 0 &&
                                          text.find("<status>BACKINGUP</status>") != std::string::npos;
                               }),
                texts.end());
    return texts;
}

} // namespace

TEST_F(RunEventTexts, ABackup)
{
    startEngine();
    makeFixedTree();
    openProfile(L"plain");
    setTargets(source());
    EXPECT_EQ(backedUp(), endsOnly(texts(backUp(), L"presync_begin")));
}

TEST_F(RunEventTexts, AnEncipheredBackup)
{
    startEngine();
    makeFixedTree();
    openProfile(L"safe", L"a secret");
    setTargets(source());
    EXPECT_EQ(backedUp(), endsOnly(texts(backUp(), L"presync_begin")));
}

TEST_F(RunEventTexts, ARestoreOfAPlainBackup)
{
    EXPECT_EQ(restored(), restoreTexts(L""));
    EXPECT_EQ(treeOf(source()), treeOf(dir() / "out/source"));
}

TEST_F(RunEventTexts, ARestoreOfAnEncipheredBackup)
{
    EXPECT_EQ(restored(), restoreTexts(L"a secret"));
    EXPECT_EQ(treeOf(source()), treeOf(dir() / "out/source"));
}

TEST_F(RunEventTexts, AnAddIntoTheVault)
{
    startEngine(L"LOCKVANEMORVANE");
    makeFixedTree();
    openProfile(L"vault", L"a secret");
    TiXmlDocument children;
    children.Parse(qx::tools::narrow(str(qxBackup_GetChildren(L"SPFS", 0))).c_str());
    const TiXmlElement* id = children.RootElement() ? children.RootElement()->FirstChildElement("id") : nullptr;
    ASSERT_TRUE(id && id->GetText());
    const std::wstring request = W("<dropped_uris><uri>" + source() + "/sub</uri><uri>file://" + source() +
                                   "/a.txt</uri><uri>" + source() + "/many</uri></dropped_uris>");
    ASSERT_EQ(str(qxBackup_SecureDroppedItems(W(id->GetText()).c_str(), request.c_str())), L"");
    std::vector<std::string> expected = {event("sync_begin")};
    for (const Entry& e : kTree)
        for (const char* status : {"BACKINGUP", "BACKEDUP"})
            if (!e.path.empty())
                expected.push_back(
                    event("sync_item", {{"id", e.vaultId}, {"status", status}, {"uri", "<dir>/source" + e.path}}));
    expected.push_back(event("sync_end", {{"status", "COMPLETE"}}));
    EXPECT_EQ(expected, texts(waitForEvent(L"sync_end"), L"sync_begin"));
}
