// The catalogue of enciphered backups on real SQLite files: its stored
// form, its rows, its refusals, and failures that never pass for answers.

#include "diskfiledao/SQLFileDriver.h"
#include "diskfiledao/SQLTransaction.h"
#include "diskfiledao/sqlite/command.h"
#include "diskfiledao/sqlite/database.h"
#include "diskfiledao/sqlite/query.h"
#include "drivers/ITransaction.h"
#include "support/Sandbox.h"
#include "support/SqliteCalls.h"
#include "support/TestDrivers.h"
#include "tools/DamageException.h"
#include "tools/FileException.h"
#include "tools/Md5.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <ctime>
#include <list>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using qx::diskfiledao::SQLFileDriver;
using qx::tools::FileException;
using namespace qx::diskfiledao::sqlite;
using namespace qxtest;
typedef boost::filesystem::path path;

namespace {

const std::string kKey = "0123456789abcdef";

long long count(const std::string& file, const std::string& sql)
{
    database db(file.c_str());
    query q(db, sql.c_str());
    query::iterator it = q.begin();
    return it == q.end() ? -1 : (*it).get<long long>(0);
}

std::string message(const std::function<void()>& step)
{
    try {
        step();
        return "ok";
    } catch (const FileException& e) {
        return std::to_string(e.getErrorCode());
    } catch (const std::exception& e) {
        return e.what();
    }
}

struct Catalogue {
    Catalogue() : root(t.path()), file(t / "P/database.db") { open(); }
    void open() { driver = std::make_shared<SQLFileDriver>(path(file), path(root), aesCypher(kKey)); }
    path at(const std::string& local) const { return path(root) / local; }

    TempDir t;
    std::string root, file;
    std::shared_ptr<SQLFileDriver> driver;
};

} // namespace

TEST(SQLFileDriver, ANewCatalogueHoldsOnlyItsRootRowAndIsMarked)
{
    Catalogue c;
    EXPECT_TRUE(c.driver->isOwnCatalogue());
    EXPECT_EQ(1, count(c.file, "SELECT count(*) FROM folder;"));
    EXPECT_EQ(-1, count(c.file, "SELECT parentId FROM folder;"));
    EXPECT_EQ(0, count(c.file, "SELECT count(*) FROM file;"));
    EXPECT_EQ(SQLFileDriver::kOwnMark, count(c.file, "PRAGMA user_version;"));
    EXPECT_EQ(1, count(c.file, "SELECT count(*) FROM sqlite_master WHERE name='uriIndex';"));
    c.driver.reset();
    c.open();
    EXPECT_EQ(1, count(c.file, "SELECT count(*) FROM folder;"));
    EXPECT_TRUE(c.driver->find(path("/")));
}

TEST(SQLFileDriver, NamesAreStoredEncipheredAndFoundAgain)
{
    Catalogue c;
    // Deterministic: the same name gives the same BLOB, (n / 16 + 2) * 16 long.
    EXPECT_EQ(c.driver->crypt("Report.txt"), c.driver->crypt("Report.txt"));
    EXPECT_EQ(32u, c.driver->crypt("Report.txt").size());
    EXPECT_EQ("Report.txt", c.driver->decrypt(c.driver->crypt("Report.txt")));

    c.driver->createFolder(c.at("A/B"));
    EXPECT_TRUE(c.driver->isDirectory(c.at("A")));
    EXPECT_TRUE(c.driver->isDirectory(c.at("A/B")));
    c.driver->createFolder(c.at("A/B"));
    EXPECT_EQ(3, count(c.file, "SELECT count(*) FROM folder;"));

    c.driver->createEmptyFile(c.at("X/Y/f.txt"));
    EXPECT_FALSE(c.driver->isDirectory(c.at("X/Y/f.txt")));
    const qx::drivers::FileAttributes a = c.driver->getFileAttributes(c.at("X/Y/f.txt"));
    EXPECT_EQ(0u, a.size);
    EXPECT_EQ(qx::tools::Md5::compute(std::string()), a.md5);
    EXPECT_LE(std::labs(a.lastWriteTime - std::time(nullptr)), 5);
    EXPECT_EQ(a.lastWriteTime, a.creationTime);
    EXPECT_EQ(std::list<path>{c.at("X/Y/f.txt")}, c.driver->listDirectory(c.at("X/Y")));

    // A new driver, cold id maps, finds the same rows.
    c.driver.reset();
    c.open();
    EXPECT_EQ(std::list<path>{c.at("X/Y/f.txt")}, c.driver->listDirectory(c.at("X/Y")));
    EXPECT_EQ(std::list<path>{}, c.driver->listDirectory(c.at("X/Y/f.txt")));
}

// A listing with kinds holds listDirectory's entries, in its order, each of
// the kind of its row; a file's path is listed as nothing.
TEST(SQLFileDriver, AListingWithKindsTellsEachEntryByItsRow)
{
    Catalogue c;
    c.driver->createEmptyFile(c.at("A/f"));
    c.driver->createEmptyFile(c.at("A/g"));
    c.driver->createFolder(c.at("A/S"));
    c.driver->createEmptyFile(c.at("A/S/h"));
    const auto described = [&](const path& folder) {
        std::string out;
        for (const qx::drivers::ListedEntry& e : c.driver->listEntries(folder))
            out += e.path.filename().string() +
                   (e.kind == qx::drivers::ListedEntry::kFile     ? ":file "
                    : e.kind == qx::drivers::ListedEntry::kFolder ? ":folder "
                                                                  : ":unknown ");
        return out;
    };
    std::string listed;
    for (const path& p : c.driver->listDirectory(c.at("A")))
        listed += p.filename().string() + " ";
    EXPECT_EQ("f g S ", listed);
    EXPECT_EQ("f:file g:file S:folder ", described(c.at("A")));
    EXPECT_EQ("h:file ", described(c.at("A/S")));
    EXPECT_EQ("", described(c.at("A/f")));
    EXPECT_THROW(c.driver->listEntries(c.at("none")), std::invalid_argument);
}

// Every name a listing reads comes back at its full path below the root,
// whatever its letters and whatever the root's: a listing and the look-ups
// by path name the same rows.
TEST(SQLFileDriver, AListingNamesEachRowAtItsPathBelowAnyRoot)
{
    TempDir t;
    const std::vector<std::string> names = {"plain.txt", "\xc3\xa9t\xc3\xa9.txt", "\xe6\x97\xa5\xe6\x9c\xac",
                                            "a b", ".hidden", "...", "C:x", "back\\slash"};
    for (const std::string& root : {t.path() + "/plain root", t.path() + "/racine \xc3\xa9"}) {
        SCOPED_TRACE(root);
        SQLFileDriver driver(path(root + "/P/database.db"), path(root), aesCypher(kKey));
        for (const std::string& name : names)
            driver.createEmptyFile(path(root) / "A" / name);
        driver.createFolder(path(root) / "A" / "Sub");
        std::vector<std::string> expected;
        for (const std::string& name : names)
            expected.push_back((path(root) / "A" / name).string() + " file");
        expected.push_back((path(root) / "A" / "Sub").string() + " folder");
        std::vector<std::string> listed;
        for (const qx::drivers::ListedEntry& e : driver.listEntries(path(root) / "A")) {
            listed.push_back(e.path.string() + (e.kind == qx::drivers::ListedEntry::kFile ? " file" : " folder"));
            EXPECT_EQ(e.kind == qx::drivers::ListedEntry::kFile, driver.getFileId(e.path) > 0) << e.path;
        }
        EXPECT_EQ(expected, listed);
        std::vector<std::string> top;
        for (const qx::drivers::ListedEntry& e : driver.listEntries(path(root)))
            top.push_back(e.path.string());
        EXPECT_EQ(std::vector<std::string>{(path(root) / "A").string()}, top);
    }
}

TEST(SQLFileDriver, TheFileAndItsJournalHoldNoName)
{
    Catalogue c;
    const std::string secret = "ConfidentialPlans";
    auto transaction = c.driver->makeTransaction();
    transaction->begin();
    c.driver->createFolder(c.at("FILES/" + secret + "Folder"));
    for (int i = 0; i < 200; ++i)
        c.driver->createEmptyFile(c.at("FILES/" + secret + "Folder/" + secret + std::to_string(i) + ".txt"));
    const std::string journal = c.file + "-journal";
    const std::string inTransaction = readFile(c.file) + (exists(journal) ? readFile(journal) : "");
    transaction->commit();
    const std::string committed = readFile(c.file);
    for (const std::string& bytes : {inTransaction, committed}) {
        EXPECT_EQ(std::string::npos, bytes.find(secret));
        EXPECT_EQ(std::string::npos, bytes.find("FILES"));
    }
}

TEST(SQLFileDriver, AnotherKeyIsRefusedBeforeAnythingIsWritten)
{
    Catalogue c;
    c.driver->createEmptyFile(c.at("FILES/a.txt"));
    c.driver.reset();
    const std::string before = readFile(c.file);
    try {
        SQLFileDriver other{path(c.file), path(c.root), aesCypher("fedcba9876543210")};
        FAIL() << "a catalogue of another key must be refused";
    } catch (const qx::tools::DamageException& e) {
        EXPECT_EQ("key", e.getDamage());
        EXPECT_EQ("The catalogue was written with another key\nPath1: " + c.file, std::string(e.what()));
    }
    EXPECT_EQ(before, readFile(c.file));
    EXPECT_FALSE(exists(c.file + "-journal"));
}

TEST(SQLFileDriver, AnOldCatalogueIsUpgraded)
{
    // The first schema: no creation, access or md5 columns; rows written as
    // an older build wrote them (the names enciphered the same way).
    TempDir t;
    const std::string file = t / "database.db";
    const auto crypt = [&](const std::string& text) {
        TempDir scratch;
        SQLFileDriver helper(path(scratch / "h.db"), path(), aesCypher(kKey));
        return helper.crypt(text);
    };
    {
        database db(file.c_str());
        ASSERT_EQ(0, db.execute("CREATE TABLE folder (id INTEGER NOT NULL PRIMARY KEY, name BLOB NOT NULL, uri "
                                "BLOB NOT NULL, parentId INTEGER);"
                                "CREATE TABLE file (id INTEGER NOT NULL PRIMARY KEY, name BLOB NOT NULL, uri BLOB "
                                "NOT NULL, dateModifUtc BLOB, dateModifLocale BLOB, fileSize INTEGER, "
                                "parentFolderId INTEGER NOT NULL);"));
        const std::string rows[][3] = {{"folder", "/", "/"}, {"folder", "FILES", "/FILES"}};
        for (const auto& row : rows) {
            command insert(db, "INSERT INTO folder (name, uri, parentId) VALUES (:n, :u, :p);");
            const std::string n = crypt(row[1]), u = crypt(row[2]);
            insert.bind(":n", static_cast<const void*>(n.data()), static_cast<int>(n.size()), false);
            insert.bind(":u", static_cast<const void*>(u.data()), static_cast<int>(u.size()), false);
            insert.bind(":p", row[1] == "/" ? -1LL : 1LL);
            ASSERT_EQ(0, insert.execute());
        }
        command insert(db, "INSERT INTO file (name, uri, dateModifUtc, dateModifLocale, fileSize, parentFolderId) "
                           "VALUES (:n, :u, '20240131T235959', '20240201T005959', 12, 2);");
        const std::string n = crypt("old.txt"), u = crypt("/FILES/old.txt");
        insert.bind(":n", static_cast<const void*>(n.data()), static_cast<int>(n.size()), false);
        insert.bind(":u", static_cast<const void*>(u.data()), static_cast<int>(u.size()), false);
        ASSERT_EQ(0, insert.execute());
    }
    SQLFileDriver driver(path(file), t.path(), aesCypher(kKey));
    EXPECT_FALSE(driver.isOwnCatalogue());
    EXPECT_EQ(1, count(file, "SELECT count(*) FROM pragma_table_info('file') WHERE name='md5';"));
    EXPECT_EQ(1, count(file, "SELECT count(*) FROM pragma_table_info('file') WHERE name='dateAccessUtc';"));
    const qx::drivers::FileAttributes a = driver.getFileAttributes(path(t.path()) / "FILES/old.txt");
    EXPECT_EQ(12u, a.size);
    EXPECT_EQ(1706745599, a.lastWriteTime);
    EXPECT_EQ(0, a.creationTime);
    EXPECT_EQ(0, a.lastAccessTime);
    EXPECT_EQ("", a.md5);
    EXPECT_EQ("1", a.catalogID);
}

TEST(SQLFileDriver, MissingRowsAndTakenPathsAreRefused)
{
    Catalogue c;
    c.driver->createEmptyFile(c.at("A/f"));
    const struct {
        const char* what;
        std::function<void()> step;
        std::string expected;
    } cases[] = {
        {"attributes of a folder", [&] { c.driver->getFileAttributes(c.at("A")); }, "Path doesn't exist"},
        {"kind of nothing", [&] { c.driver->isDirectory(c.at("none")); }, "Path doesn't exist"},
        {"listing of nothing", [&] { c.driver->listDirectory(c.at("none")); }, "Path doesn't exist"},
        {"empty folder path", [&] { c.driver->createFolder(path()); }, "Empty path"},
        {"second row for a path", [&] { c.driver->createEmptyFile(c.at("A/f")); }, "17"},
        {"file over a folder", [&] { c.driver->createEmptyFile(c.at("A")); }, "17"},
        {"move of nothing", [&] { c.driver->moveFile(c.at("none"), c.at("B")); }, "Source file doesn't exist"},
        {"folder move without parent", [&] { c.driver->moveFolder(c.at("A"), c.at("no/B")); },
         "Target folder doesn't exist"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.expected, message(k.step)) << k.what;
    EXPECT_EQ(1, count(c.file, "SELECT count(*) FROM file;"));
}

TEST(SQLFileDriver, MovesKeepRowIdsAndNeverReplace)
{
    Catalogue c;
    c.driver->createEmptyFile(c.at("A/f"));
    c.driver->createEmptyFile(c.at("A/S/g"));
    c.driver->createEmptyFile(c.at("C/taken"));
    const long long folderId = c.driver->getFolderId(c.at("A"));
    const long long fileId = c.driver->getFileId(c.at("A/f"));
    const long long deepId = c.driver->getFileId(c.at("A/S/g"));

    EXPECT_FALSE(c.driver->moveFile(c.at("A/f"), c.at("C/taken")));
    EXPECT_FALSE(c.driver->moveFolder(c.at("A"), c.at("C")));
    EXPECT_EQ(fileId, c.driver->getFileId(c.at("A/f")));

    ASSERT_TRUE(c.driver->moveFolder(c.at("A"), c.at("B")));
    c.driver.reset();
    c.open();
    EXPECT_EQ(-1, c.driver->getFolderId(c.at("A")));
    EXPECT_EQ(folderId, c.driver->getFolderId(c.at("B")));
    EXPECT_EQ(fileId, c.driver->getFileId(c.at("B/f")));
    EXPECT_EQ(deepId, c.driver->getFileId(c.at("B/S/g")));
    EXPECT_EQ((std::list<path>{c.at("B/f"), c.at("B/S")}), c.driver->listDirectory(c.at("B")));

    // A rename changes the path, not the name column; a missing target
    // folder is made.
    const long long before = count(c.file, "SELECT length(name) FROM file WHERE id=" + std::to_string(fileId));
    ASSERT_TRUE(c.driver->moveFile(c.at("B/f"), c.at("D/a-much-longer-name-than-before")));
    EXPECT_EQ(before, count(c.file, "SELECT length(name) FROM file WHERE id=" + std::to_string(fileId)));
    EXPECT_EQ(fileId, c.driver->getFileId(c.at("D/a-much-longer-name-than-before")));

    EXPECT_TRUE(c.driver->removeFolder(c.at("B")));
    EXPECT_FALSE(c.driver->find(c.at("B/S/g")));
    EXPECT_FALSE(c.driver->removeFolder(c.at("B")));
    EXPECT_FALSE(c.driver->removeFile(c.at("B/S/g")));
}

TEST(SQLFileDriver, ARolledBackTransactionLeavesNoStaleId)
{
    Catalogue c;
    auto transaction = c.driver->makeTransaction();
    transaction->begin();
    c.driver->createFolder(c.at("gone"));
    EXPECT_GT(c.driver->getFolderId(c.at("gone")), 0);
    transaction->rollback();
    EXPECT_EQ(-1, c.driver->getFolderId(c.at("gone")));
    EXPECT_FALSE(c.driver->find(c.at("gone")));
}

TEST(SQLFileDriver, ACommitWaitsForAnotherConnectionsLock)
{
    Catalogue c;
    auto transaction = c.driver->makeTransaction();
    transaction->begin();
    c.driver->createFolder(c.at("A"));

    // A reader in the middle of its rows holds the lock the commit needs.
    database other(c.file.c_str());
    auto reading = std::make_shared<query>(other, "SELECT id FROM folder;");
    ASSERT_TRUE(reading->begin() != reading->end());
    std::thread release([reading] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        reading->finish();
    });
    EXPECT_EQ("ok", message([&] { transaction->commit(); }));
    release.join();
    EXPECT_EQ(2, count(c.file, "SELECT count(*) FROM folder;"));

    // Held for good: the commit fails with an error, and the batch can
    // still be rolled back.
    c.driver->getConnection()->set_busy_timeout(50);
    transaction = c.driver->makeTransaction();
    transaction->begin();
    c.driver->createFolder(c.at("B"));
    query holding(other, "SELECT id FROM folder;");
    ASSERT_TRUE(holding.begin() != holding.end());
    EXPECT_EQ("5", message([&] { transaction->commit(); }));
    holding.finish();
    EXPECT_EQ("ok", message([&] { transaction->rollback(); }));
    EXPECT_FALSE(c.driver->find(c.at("B")));
    EXPECT_EQ(2, count(c.file, "SELECT count(*) FROM folder;"));
}

// A new file's row is looked for by its operator, then made without a second
// look-up: whatever could have given the path a row in between (a write of
// the driver, another connection once the transaction ended) is seen, and
// the second row is refused as ever.
TEST(SQLFileDriver, APathFoundWithoutARowIsLookedForAgainOnceItMayHaveOne)
{
    const auto byOther = [](Catalogue& c, const std::string& local) {
        SQLFileDriver other{path(c.file), path(c.root), aesCypher(kKey)};
        other.createEmptyFile(c.at(local));
    };
    const struct {
        const char* what;
        std::function<void(Catalogue&, qx::drivers::ITransaction&)> between;
        std::string expected;
        long long fileRows;
    } cases[] = {
        {"nothing", [](Catalogue&, qx::drivers::ITransaction&) {}, "ok", 1},
        {"the driver made it a folder",
         [](Catalogue& c, qx::drivers::ITransaction&) { c.driver->createFolder(c.at("A/p")); }, "17", 0},
        {"the driver made its row",
         [](Catalogue& c, qx::drivers::ITransaction&) { c.driver->createEmptyFile(c.at("A/p")); }, "17", 1},
        {"another connection made it after a commit",
         [&](Catalogue& c, qx::drivers::ITransaction& t) {
             t.commit();
             byOther(c, "A/p");
             t.begin();
         },
         "17", 1},
        {"another connection made it after a rollback",
         [&](Catalogue& c, qx::drivers::ITransaction& t) {
             t.rollback();
             byOther(c, "A/p");
             t.begin();
         },
         "17", 1},
    };
    for (const auto& k : cases) {
        Catalogue c;
        c.driver->createFolder(c.at("A"));
        auto transaction = c.driver->makeTransaction();
        transaction->begin();
        EXPECT_FALSE(c.driver->find(c.at("A/p"))) << k.what;
        k.between(c, *transaction);
        EXPECT_EQ(k.expected, message([&] { c.driver->createEmptyFileAbove(c.at("A/p"), 0); })) << k.what;
        transaction->commit();
        EXPECT_EQ(k.fileRows, count(c.file, "SELECT count(*) FROM file;")) << k.what;
    }
    // The look-up a new row makes for itself is not taken for the next one's.
    {
        Catalogue c;
        auto transaction = c.driver->makeTransaction();
        transaction->begin();
        c.driver->createEmptyFile(c.at("C/r"));
        EXPECT_EQ("17", message([&] { c.driver->createEmptyFileAbove(c.at("C/r"), 0); }));
        transaction->commit();
        EXPECT_EQ(1, count(c.file, "SELECT count(*) FROM file;"));
    }
    // Outside a transaction another connection may write at any time.
    Catalogue c;
    EXPECT_FALSE(c.driver->find(c.at("B/q")));
    byOther(c, "B/q");
    EXPECT_EQ("17", message([&] { c.driver->createEmptyFileAbove(c.at("B/q"), 0); }));
    EXPECT_EQ(1, count(c.file, "SELECT count(*) FROM file;"));
}

// A new row is read back by its maker without a statement: what it answers
// is what the row holds, also once the row was written again.
TEST(SQLFileDriver, ANewRowReadBackAnswersWhatTheRowHolds)
{
    const auto later = [](Catalogue& c) {
        qx::drivers::FileAttributes a = c.driver->getFileAttributes(c.at("A/p"));
        a.size = 42;
        a.lastWriteTime = 1262606709;
        a.md5 = "0123456789abcdef0123456789abcdef";
        return a;
    };
    const struct {
        const char* what;
        std::function<void(Catalogue&, qx::drivers::ITransaction&)> between;
        std::uint64_t size;
    } cases[] = {
        {"nothing", [](Catalogue&, qx::drivers::ITransaction&) {}, 0},
        {"the driver wrote it",
         [&](Catalogue& c, qx::drivers::ITransaction&) { c.driver->setFileAttributes(c.at("A/p"), later(c)); }, 42},
        {"another connection wrote it after a commit",
         [&](Catalogue& c, qx::drivers::ITransaction& t) {
             const qx::drivers::FileAttributes written = later(c);
             t.commit();
             SQLFileDriver other{path(c.file), path(c.root), aesCypher(kKey)};
             other.setFileAttributes(c.at("A/p"), written);
             t.begin();
         },
         42},
    };
    for (const auto& k : cases) {
        Catalogue c;
        auto transaction = c.driver->makeTransaction();
        transaction->begin();
        c.driver->createEmptyFileAbove(c.at("A/p"), 0);
        k.between(c, *transaction);
        const qx::drivers::FileAttributes read = c.driver->getFileAttributes(c.at("A/p"));
        EXPECT_TRUE(read == c.driver->getFileAttributesById(c.driver->getFileId(c.at("A/p")))) << k.what;
        EXPECT_EQ(k.size, read.size) << k.what;
        EXPECT_EQ(std::to_string(c.driver->getFileId(c.at("A/p"))), read.catalogID) << k.what;
        transaction->commit();
    }
}

// Reads held together lock the catalogue once, not once per statement; a
// write among them, a transaction of the run and the end of the hold each
// leave the catalogue as an unheld reader would: written and unlocked.
TEST(SQLFileDriver, HeldReadsLockOnceAndWritesAmongThemReachTheFile)
{
    SqliteCalls calls;
    Catalogue c;
    const int kFiles = 40;
    for (int i = 0; i < kFiles; ++i)
        c.driver->createEmptyFile(c.at("d/f" + std::to_string(i)));
    const auto readAll = [&] {
        for (const auto& entry : c.driver->listEntries(c.at("d")))
            c.driver->getFileAttributes(entry.path);
    };
    calls.reset();
    readAll();
    const int unheld = calls.sharedLocks();
    EXPECT_GT(unheld, kFiles);

    database other(c.file.c_str());
    const auto otherWrites = [&] { return other.execute("UPDATE folder SET name = name WHERE id = 1;"); };
    std::shared_ptr<void> held = c.driver->holdReads();
    calls.reset();
    readAll();
    EXPECT_EQ(1, calls.sharedLocks());
    EXPECT_LT(calls.existenceChecks(), 4);
    // The shared lock is kept: another connection cannot commit meanwhile.
    EXPECT_EQ(SQLITE_BUSY, otherWrites());

    // A digest written by a reader is in the file at once.
    const long long id = c.driver->getFileId(c.at("d/f7"));
    c.driver->setMd5(id, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(1, count(c.file, "SELECT count(*) FROM file WHERE md5 = '0123456789abcdef0123456789abcdef';"));
    readAll();

    // The run's transaction begins amid held reads and commits as always.
    auto transaction = c.driver->makeTransaction();
    EXPECT_EQ("ok", message([&] { transaction->begin(); }));
    c.driver->createEmptyFile(c.at("d/new"));
    EXPECT_EQ("ok", message([&] { transaction->commit(); }));
    EXPECT_EQ(kFiles + 1, count(c.file, "SELECT count(*) FROM file;"));
    readAll();

    // The last holder's end unlocks the catalogue.
    std::shared_ptr<void> second = c.driver->holdReads();
    held.reset();
    EXPECT_EQ(SQLITE_BUSY, otherWrites());
    second.reset();
    EXPECT_EQ(SQLITE_OK, otherWrites());
    EXPECT_TRUE(c.driver->getConnection()->autocommit());

    // A holder that outlives its driver ends nothing and harms nothing.
    held = c.driver->holdReads();
    readAll();
    c.driver.reset();
    held.reset();
    EXPECT_EQ(SQLITE_OK, otherWrites());
}

// While reads are held the connection reads with a small page cache; every
// write among them, and everything after them, has the cache it had before
// (a large write batch in a small cache would spill into the file early).
TEST(SQLFileDriver, HeldReadsUseASmallCacheAndWritesKeepTheirs)
{
    Catalogue c;
    c.driver->createEmptyFile(c.at("d/f"));
    const auto cacheSize = [&] {
        query q(*c.driver->getConnection(), "PRAGMA cache_size;");
        return (*q.begin()).get<int>(0);
    };
    const int writes = cacheSize();
    ASSERT_LT(writes, SQLFileDriver::Reads::kReadingCacheSize);
    std::shared_ptr<void> held = c.driver->holdReads();
    c.driver->listEntries(c.at("d"));
    EXPECT_EQ(SQLFileDriver::Reads::kReadingCacheSize, cacheSize());
    c.driver->setMd5(c.driver->getFileId(c.at("d/f")), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(writes, cacheSize());
    c.driver->listEntries(c.at("d"));
    EXPECT_EQ(SQLFileDriver::Reads::kReadingCacheSize, cacheSize());
    auto transaction = c.driver->makeTransaction();
    transaction->begin();
    EXPECT_EQ(writes, cacheSize());
    c.driver->createEmptyFile(c.at("d/g"));
    transaction->commit();
    c.driver->listEntries(c.at("d"));
    held.reset();
    EXPECT_EQ(writes, cacheSize());
}

// The ids a listing gave answer the look-ups of its files, and of the files
// of the folder listed before it, without a statement; those of folders
// listed longer ago are let go, and each is then read from its own row.
// Every id answered is its row's, also for paths moved or removed since.
TEST(SQLFileDriver, FileIdsOfOlderListingsGoAndAreReadAgainFromTheirRows)
{
    Catalogue c;
    const int kFolders = 4, kFiles = 600; // two folders' ids are more than are kept
    const auto file = [&](int folder, int i) {
        return c.at("d" + std::to_string(folder) + "/f" + std::to_string(i));
    };
    {
        auto transaction = c.driver->makeTransaction();
        transaction->begin();
        for (int d = 0; d < kFolders; ++d)
            for (int i = 0; i < kFiles; ++i)
                c.driver->createEmptyFile(file(d, i));
        transaction->commit();
    }
    // Each row's id as a driver with cold maps reads it.
    c.open();
    std::map<std::string, long long> rows;
    for (int d = 0; d < kFolders; ++d)
        for (int i = 0; i < kFiles; ++i)
            rows[file(d, i).string()] = c.driver->getFileId(file(d, i));
    c.open();
    int statements = 0;
    sqlite3_trace_v2(
        c.driver->getConnection()->handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* n, void*, void*) {
            ++*static_cast<int*>(n);
            return 0;
        },
        &statements);
    const auto idsOf = [&](int d) {
        int wrong = 0;
        for (int i = 0; i < kFiles; ++i)
            wrong += c.driver->getFileId(file(d, i)) != rows[file(d, i).string()];
        return wrong;
    };
    for (int d = 0; d < kFolders; ++d) {
        ASSERT_EQ(static_cast<std::size_t>(kFiles), c.driver->listEntries(c.at("d" + std::to_string(d))).size());
        statements = 0;
        EXPECT_EQ(0, idsOf(d)) << d;
        if (d > 0)
            EXPECT_EQ(0, idsOf(d - 1)) << d;
        EXPECT_EQ(0, statements) << d;
    }
    statements = 0;
    EXPECT_EQ(0, idsOf(0));
    EXPECT_GE(statements, kFiles);
    statements = 0;
    EXPECT_EQ(0, idsOf(0));
    EXPECT_EQ(0, statements);

    const long long moved = rows[file(3, 0).string()];
    ASSERT_TRUE(c.driver->moveFile(file(3, 0), c.at("d3/moved")));
    ASSERT_TRUE(c.driver->removeFile(file(3, 1)));
    EXPECT_LE(c.driver->getFileId(file(3, 0)), 0);
    EXPECT_EQ(moved, c.driver->getFileId(c.at("d3/moved")));
    EXPECT_LE(c.driver->getFileId(file(3, 1)), 0);
    EXPECT_EQ(rows[file(3, 2).string()], c.driver->getFileId(file(3, 2)));
    sqlite3_trace_v2(c.driver->getConnection()->handle(), 0, nullptr, nullptr);
}

// Rows that make a folder its own descendant pass SQLite's integrity check;
// every walk of the catalogue (listing, removal, move) meets the folder a
// second time and must end with an error instead of going round for ever.
TEST(SQLFileDriver, FolderRowsThatFormALoopEndEveryWalkWithAnError)
{
    Catalogue c;
    c.driver->createEmptyFile(c.at("A/B/f"));
    const long long a = c.driver->getFolderId(c.at("A"));
    const long long b = c.driver->getFolderId(c.at("A/B"));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    c.driver.reset();
    {
        database db(c.file.c_str());
        // A's row again, below B; and B's row made its own child.
        command again(db, ("INSERT INTO folder (name, uri, parentId) SELECT name, uri, " + std::to_string(b) +
                           " FROM folder WHERE id=" + std::to_string(a) + ";")
                              .c_str());
        ASSERT_EQ(again.execute(), 0);
        query check(db, "PRAGMA integrity_check;");
        ASSERT_EQ((*check.begin()).get<std::string>(0), "ok");
    }
    c.open();
    const long long rows = count(c.file, "SELECT count(*) FROM folder;");
    EXPECT_EQ("5", message([&] { c.driver->listDirectory(c.at("A/B")); }));
    EXPECT_EQ((std::list<path>{c.at("A/B")}), c.driver->listDirectory(c.at("A")));
    EXPECT_FALSE(c.driver->removeFolder(c.at("A")));
    EXPECT_FALSE(c.driver->moveFolder(c.at("A"), c.at("C")));
    EXPECT_EQ(rows, count(c.file, "SELECT count(*) FROM folder;")) << "nothing was written";
    EXPECT_TRUE(c.driver->find(c.at("A/B/f")));

    // A folder row listed as its own child.
    c.driver.reset();
    {
        database db(c.file.c_str());
        command self(db, ("UPDATE folder SET parentId=id WHERE id=" + std::to_string(a) + ";").c_str());
        ASSERT_EQ(self.execute(), 0);
    }
    c.open();
    EXPECT_EQ("5", message([&] { c.driver->listDirectory(c.at("A")); }));
}

TEST(SQLFileDriver, AVanishedCatalogueNeverListsAsEmpty)
{
    Catalogue c;
    c.driver->createEmptyFile(c.at("A/f"));
    boost::filesystem::remove(c.file);
    EXPECT_EQ("5", message([&] { c.driver->listDirectory(c.at("A")); }));
    EXPECT_EQ("5", message([&] { c.driver->isEmpty(c.at("A")); }));
}

TEST(SQLFileDriverFaults, AFullOrReadOnlyDeviceRaisesItsCode)
{
    QX_RUN_IN_CHILD(r, kPrivateMounts, [] {
        TempDir t;
        mountTmpfs(t.path(), "size=256k");
        const path file = path(t.path()) / "database.db";
        std::string out;
        {
            SQLFileDriver driver(file, path(t.path()), aesCypher(kKey));
            std::string full = "none";
            for (int i = 0; i < 2000 && full == "none"; ++i) {
                const std::string step = message(
                    [&] { driver.createEmptyFile(path(t.path()) / ("F/" + std::string(200, 'n') + std::to_string(i))); });
                if (step != "ok")
                    full = step;
            }
            out += full;
        }
        remountReadOnly(t.path());
        SQLFileDriver driver(file, path(t.path()), aesCypher(kKey));
        out += "," + message([&] { driver.createEmptyFile(path(t.path()) / "G/g"); });
        out += "," + message([&] { driver.createFolder(path(t.path()) / "H"); });
        return out;
    });
    EXPECT_EQ("28,30,30", r.text);
}
