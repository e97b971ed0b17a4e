// What a vault keeps at rest, through the exported functions of the vault
// edition: the catalogue's digests keyed under the profile's key (no plain
// MD5 of any stored content, the empty file's included), a damaged content
// refused, a row of an earlier build still read and then keyed, digests that
// stay valid through a password change; and the modes of what the vault
// edition makes below its data folder.
// ctest-label: integration

#include "api/BackedUpFixture.h"

#include "diskfiledao/sqlite/command.h"
#include "diskfiledao/sqlite/database.h"
#include "diskfiledao/sqlite/query.h"
#include "tools/Md5.h"
#include "tools/Strings.h"

#include <qxBackup.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace qxtest;
namespace fs = boost::filesystem;

namespace {

// id -> (fileSize, md5) of every file row.
typedef std::map<long long, std::pair<long long, std::string>> VaultRows;

class VaultSecrets : public BackedUpFixture {
  protected:
    // A vault "vault" with the tree of the fixture and two more files:
    // empty.txt (no byte) and run.sh (0755; the others are 0644) dropped
    // into its folder.
    void dropTree()
    {
        startEngine(L"LOCKVANEMORVANE");
        makeTree();
        writeFile(source() + "/empty.txt", "");
        writeFile(source() + "/run.sh", "#!/bin/sh\necho run\n");
        for (const char* name : {"a.txt", "sub/b.txt", "sub/deeper/c.txt", "empty.txt"})
            ::chmod((source() + "/" + name).c_str(), 0644);
        ::chmod((source() + "/run.sh").c_str(), 0755);
        openProfile(L"vault", L"a secret 1");
        m_folder = vaultFolder();
        ASSERT_FALSE(m_folder.empty());
        std::string uris;
        for (const char* name : {"a.txt", "empty.txt", "run.sh", "sub"})
            uris += "<uri>" + source() + "/" + name + "</uri>";
        const std::wstring request = W("<dropped_uris>" + uris + "</dropped_uris>");
        ASSERT_EQ(str(qxBackup_SecureDroppedItems(m_folder.c_str(), request.c_str())), L"");
        const std::vector<std::wstring> events = waitForEvent(L"sync_end");
        ASSERT_FALSE(events.empty());
        ASSERT_NE(events.back().find(L"COMPLETE"), std::wstring::npos) << qx::tools::narrow(events.back());
    }

    std::wstring vaultFolder()
    {
        TiXmlDocument children;
        children.Parse(qx::tools::narrow(str(qxBackup_GetChildren(L"SPFS", 0))).c_str());
        const TiXmlElement* id = children.RootElement() ? children.RootElement()->FirstChildElement("id") : nullptr;
        return id && id->GetText() ? W(id->GetText()) : std::wstring();
    }

    // The vault's own folder below the data folder (the profile's).
    std::string profileFolder() const
    {
        for (fs::recursive_directory_iterator it(dataPath()), end; it != end; ++it)
            if (it->path().filename() == "qxOptions.xml")
                return it->path().parent_path().string();
        return std::string();
    }
    std::string catalogue() const { return profileFolder() + "/database.db"; }

    VaultRows rows() const
    {
        VaultRows all;
        qx::diskfiledao::sqlite::database db(catalogue().c_str());
        qx::diskfiledao::sqlite::query q(db, "SELECT id, fileSize, md5 FROM file;");
        for (auto it = q.begin(); it != q.end(); ++it) {
            const char* md5 = (*it).get<const char*>(2);
            all[(*it).get<long long>(0)] = {(*it).get<long long>(1), md5 ? md5 : ""};
        }
        return all;
    }

    void setMd5(long long id, const std::string& md5) const
    {
        qx::diskfiledao::sqlite::database db(catalogue().c_str());
        db.set_busy_timeout(5000);
        qx::diskfiledao::sqlite::command cmd(db, "UPDATE file SET md5=:md5 WHERE id=:id;");
        cmd.bind(":md5", md5.c_str(), true);
        cmd.bind(":id", id);
        ASSERT_EQ(cmd.execute(), 0);
    }

    // The id of the one row of that size.
    long long rowOfSize(long long size) const
    {
        long long found = -1;
        for (const auto& row : rows())
            if (row.second.first == size)
                found = found == -1 ? row.first : -2;
        return found;
    }

    std::string storedContent(long long id) const
    {
        char folder[16];
        std::snprintf(folder, sizeof folder, "%08lld", id / 500);
        return profileFolder() + "/FILES/" + folder + "/" + std::to_string(id % 500);
    }

    // Restores the vault's folder into out/<name>; the tree restored below
    // the vault's folder.
    std::string restore(const std::string& name)
    {
        const std::string out = (dir() / ("out-" + name));
        const std::wstring list = L"<targets><target>" + m_folder + L"</target></targets>";
        EXPECT_EQ(str(qxBackup_StartRestoreFromIdList(list.c_str(), L"SPFS", W(out).c_str(), true)), L"");
        return out;
    }

    std::wstring m_folder;
};

const std::string kTreeBelow = "a.txt=" + std::string(10, 'a') + " empty.txt= run.sh=#!/bin/sh\necho run\n" +
                               " sub/b.txt=" + std::string(20, 'b') + " sub/deeper/c.txt=" + std::string(30, 'c') +
                               " ";

std::string treeBelowVault(const std::string& out)
{
    // The vault's folder is the one folder of the restore.
    for (fs::directory_iterator it(out), end; it != end; ++it)
        if (fs::is_directory(it->path()))
            return treeOf(it->path().string());
    return "(nothing restored)";
}

bool isDigestText(const std::string& text)
{
    if (text.size() != 32)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

TEST_F(VaultSecrets, TheCatalogueHoldsNoPlainMd5OfAnyStoredContent)
{
    dropTree();
    std::set<std::string> plain;
    for (const char* name : {"a.txt", "empty.txt", "run.sh", "sub/b.txt", "sub/deeper/c.txt"})
        plain.insert(qx::tools::Md5::compute(readFile(source() + "/" + name)));
    const VaultRows all = rows();
    ASSERT_EQ(all.size(), 5u);
    std::set<std::string> kept;
    for (const auto& row : all) {
        const std::string& md5 = row.second.second;
        EXPECT_TRUE(isDigestText(md5)) << "row " << row.first << ": " << md5;
        EXPECT_EQ(plain.count(md5), 0u) << "row " << row.first << " keeps its content's plain MD5";
        kept.insert(md5);
    }
    EXPECT_EQ(kept.size(), 5u) << "five contents, five digests";
    EXPECT_EQ(plain.count("d41d8cd98f00b204e9800998ecf8427e"), 1u) << "the empty file was among them";
    // And every keyed digest speaks for its content when it is read.
    EXPECT_EQ(treeBelowVault(restore("all")), kTreeBelow);
}

TEST_F(VaultSecrets, AFlippedByteOfAStoredContentFailsItsRead)
{
    dropTree();
    const long long id = rowOfSize(10); // a.txt
    ASSERT_GT(id, 0);
    std::string bytes = readFile(storedContent(id));
    ASSERT_EQ(bytes.size(), 32u) << "a header chunk and one of content";
    bytes[20] ^= 0x01;
    writeFile(storedContent(id), bytes);
    const std::string restored = treeBelowVault(restore("damaged"));
    EXPECT_EQ(restored.find("a.txt="), std::string::npos) << restored;
    EXPECT_NE(restored.find("sub/b.txt=" + std::string(20, 'b')), std::string::npos) << restored;
}

TEST_F(VaultSecrets, ARowOfAnEarlierBuildStillReadsAndIsKeyedAfterThatRead)
{
    dropTree();
    const long long id = rowOfSize(20); // sub/b.txt
    ASSERT_GT(id, 0);
    const std::string keyed = rows().at(id).second;
    setMd5(id, qx::tools::Md5::compute(std::string(20, 'b')));
    EXPECT_EQ(treeBelowVault(restore("earlier")), kTreeBelow);
    EXPECT_EQ(rows().at(id).second, keyed);
}

TEST_F(VaultSecrets, APasswordChangeKeepsEveryDigestValid)
{
    dropTree();
    const VaultRows before = rows();
    ASSERT_EQ(str(qxBackup_ChangeCurrentProfilePassword(L"another secret 2", L"")), L"");
    ASSERT_EQ(str(qxBackup_SetCurrentProfile(L"vault", L"another secret 2")), L"");
    ASSERT_FALSE(waitForEvent(L"profile_loaded").empty()) << "not opened with the new password";
    EXPECT_EQ(treeBelowVault(restore("after")), kTreeBelow);
    EXPECT_EQ(rows(), before);
}

// On the test's file system (ext4 or tmpfs, which keep modes).
TEST_F(VaultSecrets, WhatTheVaultMakesBelowItsDataFolderIsClosedToOthers)
{
    dropTree();
    const std::string vaults = fs::path(profileFolder()).parent_path().string();
    std::vector<std::string> open;
    const auto modeOf = [](const std::string& p) {
        struct stat st;
        return ::lstat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    };
    int folders = 0;
    if (modeOf(vaults) != 0700)
        open.push_back(vaults);
    for (fs::recursive_directory_iterator it(vaults), end; it != end; ++it)
        if (fs::is_directory(it->symlink_status())) {
            ++folders;
            if (modeOf(it->path().string()) != 0700)
                open.push_back(it->path().string().substr(vaults.size()));
        }
    EXPECT_EQ(open, std::vector<std::string>());
    EXPECT_GE(folders, 4) << "the vault's folder, FILES, .FILES and a folder of contents";

    EXPECT_EQ(modeOf(catalogue()), 0600);
    EXPECT_EQ(modeOf(profileFolder() + "/qxOptions.xml"), 0600);
    {
        // The journal SQLite makes beside the catalogue while it is written.
        qx::diskfiledao::sqlite::database db(catalogue().c_str());
        db.set_busy_timeout(5000);
        ASSERT_EQ(db.execute("BEGIN IMMEDIATE"), 0);
        ASSERT_EQ(db.execute("INSERT INTO folder (name, uri, parentId) VALUES (x'00', x'00', -5)"), 0);
        EXPECT_EQ(modeOf(catalogue() + "-journal"), 0600);
        db.execute("ROLLBACK");
    }

    // The stored contents keep their sources' bits, and a restore gives them back.
    const std::string out = restore("modes");
    std::string restoredVault;
    for (fs::directory_iterator it(out), end; it != end; ++it)
        restoredVault = it->path().string();
    EXPECT_EQ(modeOf(restoredVault + "/a.txt"), 0644);
    EXPECT_EQ(modeOf(restoredVault + "/run.sh"), 0755);
    EXPECT_EQ(modeOf(storedContent(rowOfSize(19))), 0755) << "run.sh as stored";
}
