// What the enciphered store (a vault, and a backup profile with a password)
// keeps is what it gives back, over the real engine through the exported
// functions: a stored content damaged in any way (cut, grown, a byte
// changed, two swapped) ends its item "NOT_COPIED" with one "exception"
// naming the user's item, never code 0, and nothing is written over the
// user's file; a source that changes while it is read (made to change at a
// known point of its copy by the conveyor's read hook) ends "ERROR" with
// nothing of it stored, as in the plain profile, and an update's earlier
// content still restores; folders that the catalogue keeps no mode for come
// back with the modes mkdir gives them under the process's umask.
// ctest-label: integration
// unity-build: off

#include "api/BackedUpFixture.h"

#include "app/Application.h"
#include "app/IProfileDao.h"
#include "dao/Conveyor.h"
#include "dao/IBusinessObject.h"
#include "dao/IDao.h"
#include "filedao/AddReadAhead.h"
#include "filedao/File.h"
#include "platform/Env.h"
#include "platform/linux/LinuxFileSystem.h"
#include "restore/ContentReadAhead.h"
#include "tools/Strings.h"

#include <qxBackup.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <fcntl.h>
#include <cstdio>
#include <vector>

using qx::app::Application;
using namespace qxtest;

namespace {

const wchar_t* const kVaultEdition = L"LOCKVANEBRELLON";
const wchar_t* const kVaultSecret = L"a secret 42";
const wchar_t* const kProfileSecret = L"another secret";

// Bytes that differ from file to file (a swap of two contents is seen).
std::string contentOf(int seed, std::size_t size)
{
    std::string bytes(size, '\0');
    unsigned int x = 2463534242u + static_cast<unsigned int>(seed) * 7919u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return bytes;
}

// Odd, over two blocks of the copy (128 KiB), not a whole number of the
// cipher's 16-byte chunks, and half of it neither.
const std::size_t kDamagedSize = 300007;
const std::size_t kBlock = 131072;

using Damage = std::function<void(std::string& stored)>;

Damage cutTo(std::size_t length)
{
    return [length](std::string& stored) { stored.resize(std::min(length, stored.size())); };
}

Damage grownBy(std::size_t length)
{
    return [length](std::string& stored) { stored += std::string(length, 'x'); };
}

Damage byteChangedAt(std::function<std::size_t(const std::string&)> at)
{
    return [at](std::string& stored) { stored[at(stored)] ^= 0x20; };
}

struct DamageCase {
    const char* name;
    Damage damage; // empty: swapped with the next case's
};

const std::vector<DamageCase>& damageCases()
{
    static const std::vector<DamageCase> cases = {
        {"cut-0", cutTo(0)},
        {"cut-1", cutTo(1)},
        {"cut-15-header-end-less-one", cutTo(15)},
        {"cut-16-header-end", cutTo(16)},
        {"cut-17-header-end-and-one", cutTo(17)},
        {"cut-block-less-one", cutTo(kBlock - 1)},
        {"cut-block", cutTo(kBlock)},
        {"cut-block-and-one", cutTo(kBlock + 1)},
        {"cut-half-odd-size", cutTo(kDamagedSize / 2)},
        {"cut-last-byte", [](std::string& s) { s.pop_back(); }},
        {"grown-1", grownBy(1)},
        {"grown-15", grownBy(15)},
        {"grown-16", grownBy(16)},
        {"grown-17", grownBy(17)},
        {"grown-block", grownBy(kBlock)},
        {"header-byte", byteChangedAt([](const std::string&) { return std::size_t(3); })},
        {"body-byte", byteChangedAt([](const std::string& s) { return s.size() / 2; })},
        {"last-chunk-byte", byteChangedAt([](const std::string& s) { return s.size() - 3; })},
        {"swapped-first", Damage()},
        {"swapped-second", Damage()},
    };
    return cases;
}

// The source's changes made at the first block of its first copy.
struct SourceChange {
    const char* name;
    std::function<void(const std::string& file)> change;
};

const SourceChange kGrows{"grows.txt", [](const std::string& file) {
                              FILE* f = std::fopen(file.c_str(), "ab");
                              std::fwrite("0123456789", 1, 10, f);
                              std::fclose(f);
                          }};
const SourceChange kShrinks{"shrinks.txt", [](const std::string& file) { ::truncate(file.c_str(), 1000); }};
// Its time only (a copy that reads no status back does not see it in the
// bytes it passes).
const SourceChange kTouched{"touched.txt", [](const std::string& file) {
                                struct stat st;
                                ::stat(file.c_str(), &st);
                                struct utimbuf times {
                                    st.st_atime, st.st_mtime + 10
                                };
                                ::utime(file.c_str(), &times);
                            }};

// Changes each named source once, at the end of the first block read from
// it; remembers every source the conveyor read.
class ChangingSources {
  public:
    explicit ChangingSources(std::vector<SourceChange> changes) : m_changes(std::move(changes))
    {
        qx::dao::Conveyor::setReadHook([this](const boost::filesystem::path& source, std::uint64_t) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_read.insert(source.string());
            for (const SourceChange& c : m_changes)
                if (source.filename() == c.name && m_changed.insert(c.name).second)
                    c.change(source.string());
        });
    }
    ~ChangingSources() { qx::dao::Conveyor::setReadHook(qx::dao::Conveyor::ReadHook()); }

    // Sources read that are none of the user's: a copy through a temporary.
    std::vector<std::string> readOutside(const std::string& folder) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> outside;
        for (const std::string& read : m_read)
            if (read.compare(0, folder.size() + 1, folder + "/") != 0)
                outside.push_back(read);
        return outside;
    }
    std::size_t changed() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_changed.size();
    }

  private:
    const std::vector<SourceChange> m_changes;
    mutable std::mutex m_mutex;
    std::set<std::string> m_read;
    std::set<std::string> m_changed;
};

class EncipheredContents : public BackedUpFixture {
  protected:
    std::string out(const std::string& name) const { return dir() / ("out-" + name); }

    // The vault's own folder: the one top item of its backup.
    std::wstring vaultFolder()
    {
        TiXmlDocument children;
        children.Parse(qx::tools::narrow(str(qxBackup_GetChildren(L"SPFS", 0))).c_str());
        const TiXmlElement* id = children.RootElement() ? children.RootElement()->FirstChildElement("id") : nullptr;
        return id && id->GetText() ? W(id->GetText()) : std::wstring();
    }
    void openVault(const wchar_t* name)
    {
        ASSERT_EQ(str(qxBackup_CreateProfile(name, kVaultSecret, nullptr)), L"SUCCESS");
        ASSERT_EQ(str(qxBackup_SetCurrentProfile(name, kVaultSecret)), L"");
        ASSERT_FALSE(waitForEvent(L"profile_loaded").empty());
    }
    // Drops the files of source() (named) into the vault's folder; the events.
    std::vector<std::wstring> drop(const std::vector<std::string>& names)
    {
        std::string uris;
        for (const std::string& name : names)
            uris += "<uri>" + source() + "/" + name + "</uri>";
        const std::wstring request = W("<dropped_uris>" + uris + "</dropped_uris>");
        EXPECT_EQ(str(qxBackup_SecureDroppedItems(vaultFolder().c_str(), request.c_str())), L"");
        return waitForEvent(L"sync_end");
    }
    // The restore of the whole backed-up tree into the folder; its events.
    std::vector<std::wstring> restore(const std::wstring& id, const std::string& into)
    {
        const std::wstring list = L"<targets><target>" + id + L"</target></targets>";
        EXPECT_EQ(str(qxBackup_StartRestoreFromIdList(list.c_str(), L"SPFS", W(into).c_str(), false)), L"");
        return waitForEvent(L"copy_end");
    }
    // The stored file of the backed-up file of that name.
    std::string storedFileOf(const std::string& name) const
    {
        const std::shared_ptr<qx::dao::IDao> store = Application::getInstance().getDao(L"SPFS");
        std::list<std::string> folders{""};
        while (store && !folders.empty()) {
            const std::string folder = folders.front();
            folders.pop_front();
            for (const auto& item : store->getChildren(folder)) {
                const std::string uri = item->getUri();
                if (std::dynamic_pointer_cast<qx::filedao::File>(item)) {
                    if (uri.size() > name.size() && uri.compare(uri.size() - name.size() - 1, name.size() + 1,
                                                                "/" + name) == 0)
                        return store->getRealUri(item).string();
                } else {
                    folders.push_back(item->getId());
                }
            }
        }
        return std::string();
    }
    // Whether a file of that name is backed up.
    bool stored(const std::string& name) const { return !storedFileOf(name).empty(); }

    // The damage table over the store now open, whose files below source()
    // were stored; restored into `into`, where `below` is the folder that
    // receives them and holds the user's own file of each damaged name.
    void damagedContentsAreNotCopied(const std::wstring& restoreId, const std::string& into,
                                     const std::string& below, const std::string& itemPrefix)
    {
        const std::vector<DamageCase>& cases = damageCases();
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const std::string stored = storedFileOf(cases[i].name + std::string(".txt"));
            ASSERT_FALSE(stored.empty()) << cases[i].name;
            if (cases[i].damage) {
                std::string bytes = readFile(stored);
                cases[i].damage(bytes);
                writeFile(stored, bytes);
            } else {
                const std::string other = storedFileOf(cases[++i].name + std::string(".txt"));
                const std::string first = readFile(stored);
                writeFile(stored, readFile(other));
                writeFile(other, first);
            }
        }
        ::mkdir(into.c_str(), 0755);
        ::mkdir(below.c_str(), 0755);
        for (const DamageCase& c : cases)
            writeFile(below + "/" + c.name + ".txt", std::string("the user's own ") + c.name);

        const std::vector<std::wstring> events = restore(restoreId, into);
        ASSERT_FALSE(events.empty()) << "no copy_end";
        std::map<std::string, std::string> last;                    // target -> last status
        std::map<std::string, std::vector<std::string>> exceptions; // item -> codes
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (typeOf(events[i]) == L"fs_event")
                last[childOf(events[i], "uri")] = childOf(events[i], "status");
            if (typeOf(events[i]) != L"exception")
                continue;
            const std::map<std::string, std::string> e = exceptionOf(events[i]);
            EXPECT_NE(e.at("code"), "0") << e.at("text");
            ASSERT_GT(i, 0u);
            EXPECT_EQ(childOf(events[i - 1], "status"), "NOT_COPIED") << "an exception right after its item";
            const std::string item = e.count("item") ? e.at("item") : "(none)";
            exceptions[item].push_back(e.at("code"));
            EXPECT_NE(e.at("text").find("\"" + item + "\""), std::string::npos) << e.at("text");
            EXPECT_EQ(e.at("text").find("00000000"), std::string::npos) << e.at("text");
        }
        for (const DamageCase& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string target = below + "/" + c.name + ".txt";
            EXPECT_EQ(last[target], "NOT_COPIED");
            const std::vector<std::string>& codes = exceptions[itemPrefix + c.name + ".txt"];
            ASSERT_EQ(codes.size(), 1u);
            EXPECT_TRUE(codes[0] == "92" || codes[0] == "94") << codes[0];
            EXPECT_EQ(readFile(target), std::string("the user's own ") + c.name);
        }
        EXPECT_EQ(exceptions.size(), cases.size()) << "an exception for each damaged item only";
        EXPECT_EQ(last[below + "/intact.txt"], "COPIED");
        EXPECT_TRUE(readFile(below + "/intact.txt") == contentOf(-1, kDamagedSize));
        EXPECT_EQ(readFile(below + "/intact-small.txt"), "small");
        EXPECT_EQ(listing(below).find(".qx"), std::string::npos) << "no temporary left: " << listing(below);
    }

    void makeDamageSources()
    {
        ::mkdir(source().c_str(), 0755);
        int seed = 0;
        for (const DamageCase& c : damageCases())
            writeFile(source() + "/" + c.name + ".txt", contentOf(seed++, kDamagedSize));
        writeFile(source() + "/intact.txt", contentOf(-1, kDamagedSize));
        writeFile(source() + "/intact-small.txt", "small");
    }

    // The sync_item statuses of the file of that name, in order.
    static std::string statusesOf(const std::vector<std::wstring>& events, const std::string& name)
    {
        std::string statuses;
        for (const std::wstring& event : events) {
            const std::string uri = childOf(event, "uri");
            if (typeOf(event) == L"sync_item" && uri.size() > name.size() &&
                uri.compare(uri.size() - name.size(), name.size(), name) == 0)
                statuses += (statuses.empty() ? "" : " ") + childOf(event, "status");
        }
        return statuses;
    }
    static std::string lastOf(const std::string& statuses)
    {
        const std::string::size_type space = statuses.rfind(' ');
        return space == std::string::npos ? statuses : statuses.substr(space + 1);
    }

    void makeChangingSources(const std::vector<SourceChange>& changes)
    {
        ::mkdir(source().c_str(), 0755);
        int seed = 100;
        for (const SourceChange& c : changes)
            writeFile(source() + "/" + c.name, contentOf(seed++, 3 * kBlock));
        writeFile(source() + "/steady.txt", "steady");
    }

    // A backup run (or a drop) while the sources change: each changing
    // source ends "ERROR", no copy is made again through another road, and
    // the steady one is stored.
    void eachChangedSourceEndsInError(const std::vector<SourceChange>& changes,
                                      const std::function<std::vector<std::wstring>()>& run)
    {
        ChangingSources changing(changes);
        const std::vector<std::wstring> events = run();
        ASSERT_FALSE(events.empty()) << "no sync_end";

        EXPECT_EQ(changing.changed(), changes.size());
        for (const SourceChange& c : changes)
            EXPECT_EQ(lastOf(statusesOf(events, std::string("/") + c.name)), "ERROR") << c.name << ": "
                                                                         << statusesOf(events, std::string("/") + c.name);
        EXPECT_NE(lastOf(statusesOf(events, "/steady.txt")), "ERROR");
        EXPECT_EQ(changing.readOutside(source()), std::vector<std::string>()) << "no second copy";
    }
};

} // namespace

TEST_F(EncipheredContents, DamagedContentsOfAVaultEndNotCopiedAndLeaveTheUsersFiles)
{
    startEngine(kVaultEdition);
    makeDamageSources();
    openVault(L"hurt");
    std::vector<std::string> names{"intact.txt", "intact-small.txt"};
    for (const DamageCase& c : damageCases())
        names.push_back(c.name + std::string(".txt"));
    const std::vector<std::wstring> dropped = drop(names);
    ASSERT_FALSE(dropped.empty());
    ASSERT_NE(dropped.back().find(L"COMPLETE"), std::wstring::npos);
    damagedContentsAreNotCopied(vaultFolder(), out("vault"), out("vault") + "/hurt", "hurt/");
}

TEST_F(EncipheredContents, DamagedContentsOfAnEncipheredProfileEndNotCopiedAndLeaveTheUsersFiles)
{
    startEngine();
    makeDamageSources();
    openProfile(L"safe", kProfileSecret);
    setTargets(source());
    const std::vector<std::wstring> events = backUp();
    ASSERT_FALSE(events.empty());
    ASSERT_NE(events.back().find(L"COMPLETE"), std::wstring::npos) << qx::tools::narrow(events.back());
    ASSERT_FALSE(waitForEvent(L"profile_last_backup_summary").empty());
    const std::string id = idOf("");
    // The item as the user knows it: the source's path below the backup's root.
    const std::string prefix = source().substr(1) + "/";
    damagedContentsAreNotCopied(W("SPFS:" + id), out("safe"), out("safe") + "/source", prefix);
}

TEST_F(EncipheredContents, ASourceThatChangesWhileItIsAddedToAVaultIsNotAdded)
{
    startEngine(kVaultEdition);
    const std::vector<SourceChange> changes{kGrows, kShrinks, kTouched};
    makeChangingSources(changes);
    openVault(L"moving");
    eachChangedSourceEndsInError(changes, [&] { return drop({"grows.txt", "shrinks.txt", "touched.txt", "steady.txt"}); });
    for (const SourceChange& c : changes)
        EXPECT_FALSE(stored(c.name)) << c.name;
    EXPECT_TRUE(stored("steady.txt"));
    const std::string numbered = qx::tools::narrow(Application::getInstance().getProfileDao()->getProfilePath(L"moving")) +
                                 "/FILES/00000000";
    EXPECT_EQ(listing(numbered).find(','), std::string::npos) << "one content only: " << listing(numbered);
}

// A new item, in an enciphered profile and in the plain one, whose case
// the enciphered store now ends alike (the plain profile's copy, which
// reads no status back without verification, sees sizes only).
TEST_F(EncipheredContents, ASourceThatChangesWhileABackupCopiesItIsNotStored)
{
    startEngine();
    const struct {
        const wchar_t* profile;
        const wchar_t* password;
        std::vector<SourceChange> changes;
    } runs[] = {
        {L"safe", kProfileSecret, {kGrows, kShrinks, kTouched}},
        {L"plain", L"", {kGrows, kShrinks}},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(qx::tools::narrow(run.profile));
        boost::filesystem::remove_all(source());
        makeChangingSources(run.changes);
        openProfile(run.profile, run.password);
        setTargets(source());
        eachChangedSourceEndsInError(run.changes, [&] { return backUp(); });
        ASSERT_FALSE(waitForEvent(L"profile_last_backup_summary").empty());
        for (const SourceChange& c : run.changes)
            EXPECT_FALSE(stored(c.name)) << c.name;
        EXPECT_TRUE(stored("steady.txt"));
        ASSERT_EQ(str(qxBackup_LogOffCurrentProfile()), L"");
        ASSERT_FALSE(waitForEvent(L"logoff_end_event").empty());
    }
}

// An update: the run ends the item "ERROR"; its earlier content and row
// stay, and restore byte for byte.
TEST_F(EncipheredContents, ASourceThatChangesWhileAnEncipheredProfileUpdatesItKeepsTheEarlierContent)
{
    startEngine();
    const std::vector<SourceChange> changes{kGrows, kShrinks, kTouched};
    makeChangingSources(changes);
    openProfile(L"safe", kProfileSecret);
    setTargets(source());
    const std::vector<std::wstring> first = backUp();
    ASSERT_FALSE(first.empty());
    ASSERT_NE(first.back().find(L"COMPLETE"), std::wstring::npos);
    ASSERT_FALSE(waitForEvent(L"profile_last_backup_summary").empty());
    std::map<std::string, std::string> earlier;
    int seed = 200;
    for (const SourceChange& c : changes) {
        earlier[c.name] = readFile(source() + "/" + c.name);
        writeFile(source() + "/" + c.name, contentOf(seed++, 3 * kBlock + 5));
    }
    eachChangedSourceEndsInError(changes, [&] { return backUp(); });
    ASSERT_FALSE(waitForEvent(L"profile_last_backup_summary").empty());
    ASSERT_FALSE(restore(W("SPFS:" + idOf("")), out("earlier")).empty());
    for (const SourceChange& c : changes)
        EXPECT_TRUE(readFile(out("earlier") + "/source/" + c.name) == earlier[c.name]) << c.name;
}

// Folders that the catalogue keeps no mode for come back as mkdir makes
// them under the umask the restoring process has; files keep their modes.
class FolderModes : public EncipheredContents {
  protected:
    void makeFolders()
    {
        ::mkdir(source().c_str(), 0755);
        ::mkdir((source() + "/open").c_str(), 0755);
        ::mkdir((source() + "/group").c_str(), 0750);
        writeFile(source() + "/open/shared.txt", "shared");
        writeFile(source() + "/group/mine.txt", "mine");
        ::chmod((source() + "/open/shared.txt").c_str(), 0644);
        ::chmod((source() + "/group/mine.txt").c_str(), 0640);
    }
    static std::string modesBelow(const std::string& root)
    {
        std::string modes;
        for (const char* item : {"open", "group", "open/shared.txt", "group/mine.txt"}) {
            struct stat st;
            char text[16] = "none";
            if (::stat((root + "/" + item).c_str(), &st) == 0)
                std::snprintf(text, sizeof text, "%04o", static_cast<unsigned int>(st.st_mode & 07777));
            modes += std::string(item) + "=" + text + " ";
        }
        return modes;
    }
    // In a child of each umask, `restored` backs the folders up and
    // restores them (a name of its own per umask); their modes.
    void modesFollowTheUmask(const std::function<std::string(const std::string& name)>& restored)
    {
        for (const mode_t mask : {mode_t(022), mode_t(077)}) {
            SCOPED_TRACE(mask);
            QX_RUN_IN_CHILD(result, 0, [&] {
                ::umask(mask);
                return restored(mask == 022 ? "wide" : "narrow");
            });
            const std::string folder = mask == 022 ? "0755" : "0700";
            EXPECT_EQ(result.text,
                      "open=" + folder + " group=" + folder + " open/shared.txt=0644 group/mine.txt=0640 ");
        }
    }
};

TEST_F(FolderModes, FoldersRestoredFromAnEncipheredProfileFollowTheUmask)
{
    makeFolders();
    modesFollowTheUmask([&](const std::string& name) {
        startEngine();
        openProfile(W(name).c_str(), kProfileSecret);
        setTargets(source());
        if (backUp().empty() || waitForEvent(L"profile_last_backup_summary").empty())
            return std::string("no backup");
        if (restore(W("SPFS:" + idOf("")), out(name)).empty())
            return std::string("no restore");
        return modesBelow(out(name) + "/source");
    });
}

TEST_F(FolderModes, FoldersRestoredFromAVaultFollowTheUmask)
{
    makeFolders();
    modesFollowTheUmask([&](const std::string& name) {
        startEngine(kVaultEdition);
        openVault(W(name).c_str());
        if (drop({"open", "group"}).empty())
            return std::string("no drop");
        if (restore(vaultFolder(), out(name)).empty())
            return std::string("no restore");
        return modesBelow(out(name) + "/" + name);
    });
}

// What a restore does not give back, as the README says, plain and
// enciphered: a FIFO is left out like a link; owners are not restored;
// hard links come back as separate files; a sparse file comes back in full;
// times to the second; set-user and set-group bits are dropped; a restored
// file is readable and writable by its owner.
TEST_F(EncipheredContents, WhatARestoreDoesNotGiveBackIsAsTheReadmeSays)
{
    startEngine();
    ::mkdir(source().c_str(), 0755);
    writeFile(source() + "/linked.txt", "linked");
    ASSERT_EQ(::link((source() + "/linked.txt").c_str(), (source() + "/link2.txt").c_str()), 0);
    ASSERT_EQ(::mkfifo((source() + "/pipe").c_str(), 0644), 0);
    writeFile(source() + "/setid.txt", "set id");
    ASSERT_EQ(::chmod((source() + "/setid.txt").c_str(), 06755), 0);
    writeFile(source() + "/readonly.txt", "read only");
    ASSERT_EQ(::chmod((source() + "/readonly.txt").c_str(), 0444), 0);
    {
        FILE* sparse = std::fopen((source() + "/sparse.txt").c_str(), "wb");
        ASSERT_NE(sparse, nullptr);
        std::fseek(sparse, 8 << 20, SEEK_SET);
        std::fputc('z', sparse);
        std::fclose(sparse);
    }
    const bool root = ::geteuid() == 0;
    if (root)
        ASSERT_EQ(::chown((source() + "/linked.txt").c_str(), 65534, 65534), 0);
    const struct timespec times[2] = {{1600000000, 123456789}, {1600000000, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (source() + "/readonly.txt").c_str(), times, 0), 0);

    for (const wchar_t* password : {L"", kProfileSecret}) {
        const std::string name = *password ? "safe" : "plain";
        SCOPED_TRACE(name);
        openProfile(W(name).c_str(), password);
        setTargets(source());
        const std::vector<std::wstring> events = backUp();
        ASSERT_FALSE(events.empty());
        ASSERT_FALSE(waitForEvent(L"profile_last_backup_summary").empty());
        ASSERT_FALSE(restore(W("SPFS:" + idOf("")), out(name)).empty());
        const std::string back = out(name) + "/source";
        EXPECT_EQ(listing(back), "link2.txt,linked.txt,readonly.txt,setid.txt,sparse.txt") << "no FIFO";
        struct stat one, two, st;
        ASSERT_EQ(::stat((back + "/linked.txt").c_str(), &one), 0);
        ASSERT_EQ(::stat((back + "/link2.txt").c_str(), &two), 0);
        EXPECT_NE(one.st_ino, two.st_ino) << "separate files";
        EXPECT_EQ(one.st_nlink, 1u);
        EXPECT_EQ(one.st_uid, ::geteuid()) << "the restoring user owns it";
        ASSERT_EQ(::stat((back + "/sparse.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_size, (8 << 20) + 1);
        EXPECT_GE(st.st_blocks * 512, st.st_size) << "written in full";
        ASSERT_EQ(::stat((back + "/setid.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0755u);
        ASSERT_EQ(::stat((back + "/readonly.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0600, 0600u) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
        EXPECT_EQ(st.st_mtim.tv_nsec, 0);
        ASSERT_EQ(str(qxBackup_LogOffCurrentProfile()), L"");
        ASSERT_FALSE(waitForEvent(L"logoff_end_event").empty());
    }
}

// A restore with several files in flight (their contents read ahead on
// other threads) against the one-at-a-time restore of the same vault, into
// folders of their own: the same events in the same order, a damaged k-th
// content ends its item alone, and a stop in the middle puts in place and
// reports the same files.
// Forty files of a vault's run, small and large alike, one of them above
// what a run holds in memory at once.
class ManyFilesOfOneRun : public EncipheredContents {
  protected:
    static const int kFiles = 40;
    static std::string fileName(int i) { return "file-" + std::to_string(i) + ".txt"; }
    static std::size_t sizeOf(int i)
    {
        return i == 20 ? (9u << 20) : i % 9 == 0 ? (1u << 20) + 7 : 1000u + static_cast<std::size_t>(i) * 517u;
    }
};

class FilesInFlight : public ManyFilesOfOneRun {
  protected:
    void SetUp() override
    {
        startEngine(kVaultEdition);
        ::mkdir(source().c_str(), 0755);
        std::vector<std::string> names;
        for (int i = 0; i < kFiles; ++i) {
            writeFile(source() + "/" + fileName(i), contentOf(1000 + i, sizeOf(i)));
            names.push_back(fileName(i));
        }
        openVault(L"flight");
        const std::vector<std::wstring> dropped = drop(names);
        ASSERT_FALSE(dropped.empty());
        ASSERT_NE(dropped.back().find(L"COMPLETE"), std::wstring::npos);
    }
    void TearDown() override
    {
        qx::restore::ContentReadAhead::setEnabled(true);
        qx::restore::ContentReadAhead::setContentHook(nullptr);
    }
    // The restore's events as text, the folder's path taken out.
    std::vector<std::string> restoreInto(const std::string& name, bool ahead)
    {
        qx::restore::ContentReadAhead::setEnabled(ahead);
        const std::vector<std::wstring> events = restore(vaultFolder(), out(name));
        std::vector<std::string> texts;
        for (const std::wstring& event : events) {
            // The restore's own (what the add before it told may come first).
            // The count of the walk is not among them: the host sees as many
            // of its steps as its polls meet.
            const std::wstring type = typeOf(event);
            if ((type.compare(0, 5, L"copy_") != 0 && type != L"fs_event" && type != L"exception") ||
                type == L"copy_info")
                continue;
            std::string text = qx::tools::narrow(event);
            for (std::string::size_type at; (at = text.find(out(name))) != std::string::npos;)
                text.replace(at, out(name).size(), "OUT");
            texts.push_back(text);
        }
        return texts;
    }
};

TEST_F(FilesInFlight, TheKthOfNDamagedEndsAloneWithTheOneAtATimeEvents)
{
    const std::string cut = storedFileOf(fileName(7));
    std::string bytes = readFile(cut);
    bytes.pop_back();
    writeFile(cut, bytes);
    const std::string changed = storedFileOf(fileName(31));
    bytes = readFile(changed);
    bytes[bytes.size() / 2] ^= 0x20;
    writeFile(changed, bytes);

    const std::vector<std::string> alone = restoreInto("alone", false);
    EXPECT_EQ(qx::restore::ContentReadAhead::handedOver(), 0u);
    const std::vector<std::string> ahead = restoreInto("ahead", true);
    EXPECT_GT(qx::restore::ContentReadAhead::handedOver(), 0u) << "files were in flight";
    ASSERT_FALSE(ahead.empty());
    EXPECT_EQ(ahead, alone);
    for (int i = 0; i < kFiles; ++i) {
        SCOPED_TRACE(i);
        const std::string file = out("ahead") + "/flight/" + fileName(i);
        if (i == 7 || i == 31) {
            EXPECT_FALSE(exists(file));
        } else {
            EXPECT_TRUE(readFile(file) == contentOf(1000 + i, sizeOf(i)));
        }
    }
    EXPECT_EQ(listing(out("ahead") + "/flight").find(".qx"), std::string::npos);
}

TEST_F(FilesInFlight, AStopInTheMiddlePutsInPlaceWhatTheOneAtATimeRestoreDoes)
{
    const auto stopAt = [](const std::string& name) {
        qx::restore::ContentReadAhead::setContentHook([name](const std::string& target) {
            // On the restore's worker: the application's stop, as the export
            // calls it (the exports are the host's, one thread at a time).
            if (target.size() > name.size() && target.compare(target.size() - name.size(), name.size(), name) == 0)
                Application::getInstance().stopRestore();
        });
    };
    stopAt("/" + fileName(12));
    const std::vector<std::string> alone = restoreInto("alone", false);
    stopAt("/" + fileName(12));
    const std::vector<std::string> ahead = restoreInto("ahead", true);
    ASSERT_FALSE(ahead.empty());
    EXPECT_EQ(ahead, alone);
    EXPECT_NE(ahead.back().find("INTERRUPTED"), std::string::npos) << ahead.back();
    EXPECT_TRUE(treeOf(out("ahead")) == treeOf(out("alone")));
    // What lies there was reported copied, and nothing after the stop's file.
    std::size_t copied = 0;
    for (const std::string& event : ahead)
        copied += event.find("<status>COPIED</status>") != std::string::npos &&
                  event.find(".txt</uri>") != std::string::npos;
    const std::string there = listing(out("ahead") + "/flight");
    EXPECT_EQ(there.empty() ? 0u : static_cast<std::size_t>(std::count(there.begin(), there.end(), ',')) + 1, copied)
        << there;
    EXPECT_FALSE(exists(out("ahead") + "/flight/" + fileName(13)));
}

// An add of many files into a vault whose k-th sources fail (one changes
// while it is read, one is gone by the time its turn comes), and one
// stopped in the middle: each item's events come together, begun and ended
// before the next begins, in the walk's order; a failed item is not stored,
// and every item reported stored restores byte-identical.
class AddFilesInFlight : public ManyFilesOfOneRun {
  protected:
    void SetUp() override
    {
        startEngine(kVaultEdition);
        ::mkdir(source().c_str(), 0755);
        for (int i = 0; i < kFiles; ++i) {
            writeFile(source() + "/" + fileName(i), contentOf(2000 + i, sizeOf(i)));
            names_.push_back(fileName(i));
        }
        openVault(L"adding");
    }
    void TearDown() override { qx::dao::Conveyor::setReadHook(qx::dao::Conveyor::ReadHook()); }

    // The index of the file a path names, -1 for none of them.
    static int indexOf(const std::string& uri)
    {
        const std::string::size_type slash = uri.rfind('/');
        const std::string leaf = slash == std::string::npos ? uri : uri.substr(slash + 1);
        for (int i = 0; i < kFiles; ++i)
            if (leaf == fileName(i))
                return i;
        return -1;
    }
    // The files' items in the order the add began them, with their last
    // statuses; fails where an item's events are not one begun-and-ended
    // pair before the next begins.
    static std::vector<std::pair<int, std::string>> itemsInOrder(const std::vector<std::wstring>& events)
    {
        std::vector<std::pair<int, std::string>> items;
        int open = -1;
        for (const std::wstring& event : events) {
            if (typeOf(event) != L"sync_item")
                continue;
            const int i = indexOf(childOf(event, "uri"));
            if (i < 0)
                continue;
            const std::string status = childOf(event, "status");
            if (status == "BACKINGUP") {
                EXPECT_EQ(open, -1) << "item " << i << " begun while " << open << " was in flight";
                open = i;
                items.emplace_back(i, status);
            } else {
                EXPECT_EQ(open, i) << "item " << i << " ended out of turn: " << status;
                if (!items.empty() && items.back().first == i)
                    items.back().second = status;
                open = -1;
            }
        }
        EXPECT_EQ(open, -1) << "an item begun and never ended";
        return items;
    }
    std::size_t numberedContents()
    {
        const std::string numbered =
            qx::tools::narrow(Application::getInstance().getProfileDao()->getProfilePath(L"adding")) +
            "/FILES/00000000";
        const std::string there = listing(numbered);
        return there.empty() ? 0u : static_cast<std::size_t>(std::count(there.begin(), there.end(), ',')) + 1;
    }
    // Restores the vault's folder; each file reported stored comes back
    // byte-identical and every other is absent.
    void storedAreByteIdentical(const std::vector<std::pair<int, std::string>>& items)
    {
        ASSERT_FALSE(restore(vaultFolder(), out("back")).empty());
        std::set<int> stored;
        for (const auto& item : items)
            if (item.second == "BACKEDUP")
                stored.insert(item.first);
        for (int i = 0; i < kFiles; ++i) {
            SCOPED_TRACE(i);
            const std::string file = out("back") + "/adding/" + fileName(i);
            if (stored.count(i) != 0)
                EXPECT_TRUE(readFile(file) == contentOf(2000 + i, sizeOf(i)));
            else
                EXPECT_FALSE(exists(file));
        }
        EXPECT_EQ(numberedContents(), stored.size()) << "a content for each stored item only";
    }
    std::vector<std::string> names_;
};

TEST_F(AddFilesInFlight, TheKthSourcesFailAloneAndTheOthersAreStoredInTheWalksOrder)
{
    const std::string changing = source() + "/" + fileName(7);
    const std::string vanishing = source() + "/" + fileName(31);
    std::mutex mutex;
    bool grown = false, removedUnread = false;
    std::set<std::string> read;
    qx::dao::Conveyor::setReadHook([&](const boost::filesystem::path& from, std::uint64_t) {
        std::lock_guard<std::mutex> lock(mutex);
        read.insert(from.string());
        // Gone before its turn: the first copy of the add takes it away.
        if (!removedUnread && read.count(vanishing) == 0 && exists(vanishing))
            removedUnread = ::unlink(vanishing.c_str()) == 0;
        if (from.string() == changing && !grown) {
            grown = true;
            FILE* f = std::fopen(changing.c_str(), "ab");
            std::fwrite("more", 1, 4, f);
            std::fclose(f);
        }
    });
    const std::vector<std::wstring> events = drop(names_);
    qx::dao::Conveyor::setReadHook(qx::dao::Conveyor::ReadHook());
    ASSERT_FALSE(events.empty());
    ASSERT_TRUE(grown);
    ASSERT_TRUE(removedUnread) << "the vanishing file was read before the first copy";

    const std::vector<std::pair<int, std::string>> items = itemsInOrder(events);
    ASSERT_EQ(items.size(), static_cast<std::size_t>(kFiles));
    for (const auto& item : items)
        EXPECT_EQ(item.second, item.first == 7 || item.first == 31 ? "ERROR" : "BACKEDUP") << item.first;
    EXPECT_FALSE(stored(fileName(7)));
    EXPECT_FALSE(stored(fileName(31)));
    // The source that changed is stored as it was before; the vanished one
    // is gone for good, so neither comes back.
    storedAreByteIdentical(items);
}

TEST_F(AddFilesInFlight, AStopInTheMiddleStoresAndReportsOnlyWhatWasFinished)
{
    // A file of several blocks: the stop comes while it is being written.
    const std::string stopping = source() + "/" + fileName(18);
    bool stopped = false;
    qx::dao::Conveyor::setReadHook([&](const boost::filesystem::path& from, std::uint64_t) {
        // On the add's worker, as the export calls it.
        if (from.string() == stopping && !stopped) {
            stopped = true;
            Application::getInstance().stopDroppedItemsAction();
        }
    });
    const std::vector<std::wstring> events = drop(names_);
    qx::dao::Conveyor::setReadHook(qx::dao::Conveyor::ReadHook());
    ASSERT_FALSE(events.empty());
    ASSERT_TRUE(stopped);
    EXPECT_NE(events.back().find(L"INTERRUPTED"), std::wstring::npos) << qx::tools::narrow(events.back());

    const std::vector<std::pair<int, std::string>> items = itemsInOrder(events);
    ASSERT_FALSE(items.empty());
    // Nothing begun after the stopped item; it ends interrupted, unstored.
    EXPECT_EQ(items.back().first, 18);
    EXPECT_EQ(items.back().second, "INTERRUPTED");
    EXPECT_LT(items.size(), static_cast<std::size_t>(kFiles));
    for (std::size_t i = 0; i + 1 < items.size(); ++i)
        EXPECT_EQ(items[i].second, "BACKEDUP") << items[i].first;
    EXPECT_FALSE(stored(fileName(18)));
    storedAreByteIdentical(items);
}

namespace {

// Every file below the folder, by its path there.
std::vector<std::string> filesBelow(const std::string& folder)
{
    std::vector<std::string> files;
    boost::system::error_code ec;
    for (boost::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (!boost::filesystem::is_directory(it->status()))
            files.push_back(it->path().string().substr(folder.size() + 1));
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

// Sources that fail while files of the add are in flight, ahead of their
// turns or at them: each ends as the one-at-a-time add ends it, the others
// are stored in the walk's order, and the sources really were read ahead.
TEST_F(AddFilesInFlight, SourcesThatFailAheadOrAtTheirTurnEndAloneWhileOthersAreReadAhead)
{
    const auto pathOf = [this](int i) { return source() + "/" + fileName(i); };
    struct Failure {
        int index;
        const char* how;
        std::function<void(const std::string& file)> fail;
        bool atItsOwnTurn; // else when the first file is written
    };
    const auto remove = [](const std::string& file) { ::unlink(file.c_str()); };
    const std::vector<Failure> failures = {
        // Among the first files, read ahead by then or being read.
        {3, "gone before its turn", remove, false},
        // Beyond the files in flight when the first is written.
        {35, "gone before it could be read ahead", remove, false},
        {37, "no file to read any more", [](const std::string& file) {
             ::unlink(file.c_str());
             ::mkdir(file.c_str(), 0700);
         }, false},
        // A file of several blocks, grown while its turn writes it.
        {9, "changed while written", [](const std::string& file) {
             FILE* f = std::fopen(file.c_str(), "ab");
             std::fwrite("more", 1, 4, f);
             std::fclose(f);
         }, true},
    };
    std::mutex mutex;
    bool first = true;
    std::set<int> failed;
    qx::dao::Conveyor::setReadHook([&](const boost::filesystem::path& from, std::uint64_t) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const Failure& f : failures)
            if ((f.atItsOwnTurn ? from.string() == pathOf(f.index) : first) && failed.insert(f.index).second)
                f.fail(pathOf(f.index));
        first = false;
    });
    const std::uint64_t handedBefore = qx::filedao::AddReadAhead::handedOver();
    const std::vector<std::wstring> events = drop(names_);
    qx::dao::Conveyor::setReadHook(qx::dao::Conveyor::ReadHook());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(failed.size(), failures.size());
    EXPECT_GT(qx::filedao::AddReadAhead::handedOver(), handedBefore + 10) << "files were in flight";

    const std::vector<std::pair<int, std::string>> items = itemsInOrder(events);
    ASSERT_EQ(items.size(), static_cast<std::size_t>(kFiles));
    std::set<int> seen;
    for (const auto& item : items) {
        EXPECT_TRUE(seen.insert(item.first).second) << item.first << " twice";
        const char* how = "";
        for (const Failure& f : failures)
            if (f.index == item.first)
                how = f.how;
        EXPECT_EQ(item.second, *how ? "ERROR" : "BACKEDUP") << item.first << " " << how;
    }
    storedAreByteIdentical(items);
}

// A stop while files are in flight: what was read ahead and not stored
// leaves nothing in the vault's folders, and nothing is reported for it.
TEST_F(AddFilesInFlight, AStopLeavesNoFileOfWhatWasInFlight)
{
    const std::string stopping = source() + "/" + fileName(12);
    bool stopped = false;
    qx::dao::Conveyor::setReadHook([&](const boost::filesystem::path& from, std::uint64_t) {
        if (from.string() == stopping && !stopped) {
            stopped = true;
            Application::getInstance().stopDroppedItemsAction();
        }
    });
    const std::uint64_t handedBefore = qx::filedao::AddReadAhead::handedOver();
    const std::vector<std::wstring> events = drop(names_);
    qx::dao::Conveyor::setReadHook(qx::dao::Conveyor::ReadHook());
    ASSERT_FALSE(events.empty());
    ASSERT_TRUE(stopped);
    EXPECT_GT(qx::filedao::AddReadAhead::handedOver(), handedBefore + 2) << "files were in flight";
    const std::vector<std::pair<int, std::string>> items = itemsInOrder(events);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back().first, 12);
    std::size_t backedUp = 0;
    for (const auto& item : items)
        backedUp += item.second == "BACKEDUP";
    // Each file in the vault's folders is the content of an item reported
    // stored: none of what was in flight, no temporary.
    const std::string files =
        qx::tools::narrow(Application::getInstance().getProfileDao()->getProfilePath(L"adding")) + "/FILES";
    const std::vector<std::string> there = filesBelow(files);
    EXPECT_EQ(there.size(), backedUp);
    for (const std::string& file : there)
        EXPECT_EQ(file.compare(0, 9, "00000000/"), 0) << file;
    storedAreByteIdentical(items);
}

namespace {

// The platform's file system, refusing files with no name.
class NoUnnamedFiles : public qx::platform::LinuxFileSystem {
  public:
    int openUnnamed(int, const std::string&, int&) override { return EOPNOTSUPP; }
};

} // namespace

// Where the device makes no file without a name, the add stores every file
// at its number, one at a time, as before.
TEST_F(AddFilesInFlight, WhereTheDeviceRefusesFilesWithoutANameEveryFileIsStoredAtItsNumber)
{
    qx::platform::Env::Scoped<qx::platform::FileSystem> scoped(std::make_shared<NoUnnamedFiles>());
    const std::vector<std::wstring> events = drop(names_);
    ASSERT_FALSE(events.empty());
    EXPECT_NE(events.back().find(L"COMPLETE"), std::wstring::npos) << qx::tools::narrow(events.back());
    const std::vector<std::pair<int, std::string>> items = itemsInOrder(events);
    ASSERT_EQ(items.size(), static_cast<std::size_t>(kFiles));
    for (const auto& item : items)
        EXPECT_EQ(item.second, "BACKEDUP") << item.first;
    storedAreByteIdentical(items);
}
