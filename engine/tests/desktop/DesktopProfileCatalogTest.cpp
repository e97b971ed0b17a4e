// The desktop profile catalogue on real SQLite files.
#include "desktop/DesktopTestSupport.h"
#include "desktop/profile/DesktopProfileCatalog.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <stdexcept>

using qx::desktop::profile::DesktopProfileCatalog;
using qx::desktop::profile::DesktopProfileEntry;
using qxtest::TempDir;
using qxtest::outcomeOf;
using qxtest::W;

namespace {

// Runs SQL on the catalogue file through a second connection of its own.
void rawSql(const std::string& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(file.c_str(), &db));
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    sqlite3_free(message);
    sqlite3_close(db);
    // Checked last, because a failing ASSERT returns at once and would leave the connection open.
    ASSERT_EQ(SQLITE_OK, rc) << sql;
}

// Builds a row whose path is the same for all and whose serial follows from the uid, so a test has
// to choose just name, uid and default flag.
DesktopProfileEntry entry(const std::wstring& name, const std::wstring& uid, bool isDefault = false)
{
    return DesktopProfileEntry(name, uid, L"/media/KEY/My Backup", L"SER-" + uid, isDefault);
}

} // namespace

TEST(DesktopProfileCatalog, MissingFolderIsCreatedAndRowsSurviveReopening)
{
    TempDir dir;
    const std::string folder = dir / "a/b/store";
    {
        // The block closes this catalogue, so the checks after it read what reached the file and
        // not what one object still held.
        DesktopProfileCatalog catalog(W(folder));
        EXPECT_TRUE(catalog.list().empty());
        EXPECT_TRUE(catalog.insert(entry(L"Work", L"u1", true)));
        EXPECT_TRUE(catalog.insert(entry(L"Home", L"u2")));
    }
    ASSERT_TRUE(qxtest::exists(folder + "/SessionProfile.db"));
    DesktopProfileCatalog again(W(folder));
    EXPECT_EQ(2u, again.list().size());
    EXPECT_EQ(entry(L"Work", L"u1", true), *again.readByUid(L"u1"));
    EXPECT_EQ(entry(L"Home", L"u2"), *again.readByName(L"Home"));
}

TEST(DesktopProfileCatalog, EmptyFileLeftByACrashOpensAndWorks)
{
    TempDir dir;
    // SQLite takes a file of zero bytes for an empty database, so opening the catalogue has to
    // create the table in it as if the file were new.
    qxtest::writeFile(dir / "SessionProfile.db", "");
    DesktopProfileCatalog catalog(dir.wpath());
    EXPECT_TRUE(catalog.insert(entry(L"Work", L"u1")));
    EXPECT_EQ(L"Work", catalog.readByUid(L"u1")->getName());
}

// Each step runs on a catalogue holding "Work" (u1, default) and "Home" (u2).
TEST(DesktopProfileCatalog, OutcomeOfEachOperation)
{
    // A row gives the outcome as exception type and message, or "ok" when nothing is thrown, and
    // the number of rows left.
    struct Case {
        const char* what;
        std::function<void(DesktopProfileCatalog&)> step;
        std::string expected;
        size_t rowsAfter;
    };
    // The operations report failure in different ways: a clashing insert throws a constraint
    // error, a clashing update returns false, and a lookup that finds nothing throws. A lookup by
    // name uses the same "UID not found" text.
    const Case cases[] = {
        {"insert of a taken name under another uid", [](DesktopProfileCatalog& c) { c.insert(entry(L"Work", L"u9")); },
         "runtime_error|sql_constraint_error", 2},
        {"insert of a taken uid", [](DesktopProfileCatalog& c) { c.insert(entry(L"Other", L"u1")); },
         "runtime_error|sql_constraint_error", 2},
        {"read of an unknown uid", [](DesktopProfileCatalog& c) { c.readByUid(L"nope"); },
         "invalid_argument|UID not found", 2},
        {"read of an unknown name", [](DesktopProfileCatalog& c) { c.readByName(L"nope"); },
         "invalid_argument|UID not found", 2},
        {"update of an unknown uid",
         [](DesktopProfileCatalog& c) {
             // An update that matches no row still counts as success, and it must not add one. The
             // throw turns a false answer into a text that can be compared with the expected
             // outcome.
             if (!c.update(entry(L"Ghost", L"nope")))
                 throw std::runtime_error("false");
         },
         "ok", 2},
        {"remove of an unknown uid",
         [](DesktopProfileCatalog& c) {
             if (!c.remove(L"nope"))
                 throw std::runtime_error("false");
         },
         "ok", 2},
        {"update onto a taken name",
         [](DesktopProfileCatalog& c) {
             // u2 is "Home"; renaming it to "Work" clashes with u1 and is refused with false, not
             // with an exception.
             if (!c.update(entry(L"Work", L"u2")))
                 throw std::runtime_error("false");
         },
         "runtime_error|false", 2},
        {"remove of a known uid",
         [](DesktopProfileCatalog& c) {
             if (!c.remove(L"u2"))
                 throw std::runtime_error("false");
         },
         "ok", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each row, so the row count starts at two whatever an earlier step did.
        TempDir dir;
        DesktopProfileCatalog catalog(dir.wpath());
        catalog.insert(entry(L"Work", L"u1", true));
        catalog.insert(entry(L"Home", L"u2"));
        EXPECT_EQ(c.expected, outcomeOf([&] { c.step(catalog); }));
        EXPECT_EQ(c.rowsAfter, catalog.list().size());
        EXPECT_EQ(entry(L"Work", L"u1", true), *catalog.readByUid(L"u1"));
    }
}

TEST(DesktopProfileCatalog, NamesWithQuotesAndApostrophesAreData)
{
    TempDir dir;
    DesktopProfileCatalog catalog(dir.wpath());
    // Each of the first three would change the meaning of a statement if its text were pasted in
    // between one or the other kind of quotes; the last checks characters beyond ASCII.
    const std::wstring names[] = {L"Jo's \"best\" backup", L"x' OR '1'='1", L"a\"; DROP TABLE desktopProfile; --",
                                  L"Caf\u00e9 \u65e5\u672c"};
    int i = 0;
    for (const std::wstring& name : names)
        EXPECT_TRUE(catalog.insert(entry(name, L"u" + std::to_wstring(i++))));
    i = 0;
    for (const std::wstring& name : names) {
        EXPECT_EQ(L"u" + std::to_wstring(i), catalog.readByName(name)->getUID());
        EXPECT_EQ(name, catalog.readByUid(L"u" + std::to_wstring(i))->getName());
        ++i;
    }
    EXPECT_TRUE(catalog.remove(L"u1"));
    EXPECT_EQ("invalid_argument|UID not found", outcomeOf([&] { catalog.readByName(names[1]); }));
    EXPECT_EQ(3u, catalog.list().size());
}

TEST(DesktopProfileCatalog, DefaultFlagReadsNullAndZeroAsFalseAnyOtherNumberAsTrue)
{
    TempDir dir;
    {
        // Opened and closed at once to have the table created before rows are added past the
        // class.
        DesktopProfileCatalog catalog(dir.wpath());
    }
    // Written directly, because the flag of an entry is a bool and could not produce NULL or 7.
    rawSql(dir / "SessionProfile.db",
           "INSERT INTO desktopProfile VALUES ('n', 'Null', '', '/b', NULL);"
           "INSERT INTO desktopProfile VALUES ('z', 'Zero', '', '/b', 0);"
           "INSERT INTO desktopProfile VALUES ('o', 'One', '', '/b', 1);"
           "INSERT INTO desktopProfile VALUES ('s', 'Seven', '', '/b', 7);");
    DesktopProfileCatalog catalog(dir.wpath());
    EXPECT_FALSE(catalog.readByUid(L"n")->isDefaultProfile());
    EXPECT_FALSE(catalog.readByUid(L"z")->isDefaultProfile());
    EXPECT_TRUE(catalog.readByUid(L"o")->isDefaultProfile());
    EXPECT_TRUE(catalog.readByUid(L"s")->isDefaultProfile());
}

TEST(DesktopProfileCatalog, UpdateTogetherIsAllOrNothing)
{
    TempDir dir;
    DesktopProfileCatalog catalog(dir.wpath());
    catalog.insert(entry(L"Work", L"u1", true));
    catalog.insert(entry(L"Home", L"u2"));
    // The second update clashes on the name: the first must not stay.
    EXPECT_FALSE(catalog.updateTogether({entry(L"Work", L"u1", false), entry(L"Work", L"u2", true)}));
    // The first update alone would have cleared this flag, so seeing it set proves the pair was
    // undone.
    EXPECT_TRUE(catalog.readByUid(L"u1")->isDefaultProfile());
    EXPECT_FALSE(catalog.readByUid(L"u2")->isDefaultProfile());
    EXPECT_TRUE(catalog.updateTogether({entry(L"Work", L"u1", false), entry(L"Home", L"u2", true)}));
    EXPECT_FALSE(catalog.readByUid(L"u1")->isDefaultProfile());
    EXPECT_TRUE(catalog.readByUid(L"u2")->isDefaultProfile());
}

TEST(DesktopProfileCatalog, AWriteLockHeldElsewhereFailsAStatementAfterTheBusyTimeOut)
{
    TempDir dir;
    DesktopProfileCatalog catalog(dir.wpath());
    catalog.insert(entry(L"Work", L"u1"));
    sqlite3* other = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open((dir / "SessionProfile.db").c_str(), &other));
    // EXCLUSIVE takes the lock at once, with no write needed, so the catalogue's statements meet
    // it.
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(catalog.update(entry(L"Work", L"u1", true)));
    // Taken before the insert below, so it measures the update alone.
    const auto waited = std::chrono::steady_clock::now() - start;
    // The same lock makes update return false but insert throw, here with a text different from
    // that of a constraint clash.
    EXPECT_EQ("runtime_error|sql insert error", outcomeOf([&] { catalog.insert(entry(L"Home", L"u2")); }));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The statement waited for the other connection rather than failing at
    // once (a lower bound only: how long beyond it depends on the machine).
    EXPECT_GE(waited, std::chrono::milliseconds(2500));
    // With the lock gone the same call works, so the earlier failure left nothing stuck in the
    // catalogue's connection.
    EXPECT_TRUE(catalog.update(entry(L"Work", L"u1", true)));
    EXPECT_TRUE(catalog.readByUid(L"u1")->isDefaultProfile());
}
