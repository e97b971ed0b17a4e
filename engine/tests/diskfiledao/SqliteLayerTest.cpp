// The thin layer over SQLite: codes as SQLite gives them, the few places
// where it throws, and what never crosses its handlers or destructors.

#include "diskfiledao/sqlite/command.h"
#include "diskfiledao/sqlite/database.h"
#include "diskfiledao/sqlite/database_error.h"
#include "diskfiledao/sqlite/query.h"
#include "diskfiledao/sqlite/transaction.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>

using namespace qx::diskfiledao::sqlite;
using qxtest::TempDir;

namespace {

// Drives the SQLite wrapper, with database files in temporary folders, and checks how a failure
// reaches the caller: as a returned SQLite code or as a thrown database_error. Constructors and
// the first step of a query throw, while execute, bind and the transaction endings return codes.
// Tests share no state. The count helper reads the first column of the first row, and its -1 keeps
// "no row" apart from a count of 0.
long long countOf(database& db, const char* sql)
{
    query q(db, sql);
    query::iterator it = q.begin();
    return it == q.end() ? -1 : (*it).get<long long>(0);
}

} // namespace

TEST(SqliteLayer, AConnectionWithoutFileDoesNothing)
{
    database db;
    EXPECT_FALSE(db.is_connected());
    // The 0 here does not mean that a table was made: without a file the call has nowhere to run
    // the statement, and still reports no error.
    EXPECT_EQ(0, db.execute("CREATE TABLE t (a)"));
    EXPECT_EQ(0, db.executef("CREATE TABLE %q (a)", "t"));
    EXPECT_EQ(0, db.disconnect());
    transaction tr(db);
    EXPECT_FALSE(tr.is_open());
    EXPECT_EQ(0, tr.commit());
}

TEST(SqliteLayer, CommandsAndQueriesAnswerSqliteCodes)
{
    TempDir t;
    database db((t / "a.db").c_str());
    command create(db, "CREATE TABLE t (a INTEGER, b TEXT);");
    ASSERT_EQ(0, create.execute());
    command insert(db, "INSERT INTO t (a, b) VALUES (:a, :b);");
    std::string text = "copied";
    ASSERT_EQ(SQLITE_OK, insert.bind(":a", 7));
    // The string is altered before execute, yet the row reads "copied" below, so with false the
    // binding must hold its own copy of the characters.
    ASSERT_EQ(SQLITE_OK, insert.bind(":b", text.c_str(), false));
    EXPECT_EQ(SQLITE_RANGE, insert.bind(":unknown", 1));
    text.assign("changed after binding");
    EXPECT_EQ(0, insert.execute());
    command nulls(db, "INSERT INTO t (a, b) VALUES (NULL, NULL);");
    EXPECT_EQ(0, nulls.execute());

    command select(db, "SELECT a FROM t;");
    // A statement that yields a row answers SQLITE_ROW, not 0, so callers must not treat every
    // nonzero result as a failure.
    EXPECT_EQ(SQLITE_ROW, select.execute());

    query none(db, "SELECT a FROM t WHERE a = 99;");
    EXPECT_TRUE(none.begin() == none.end());

    query rows(db, "SELECT a, b FROM t ORDER BY rowid;");
    query::iterator it = rows.begin();
    ASSERT_TRUE(it != rows.end());
    EXPECT_EQ(7, (*it).get<int>(0));
    EXPECT_EQ("copied", (*it).get<std::string>(1));
    ++it;
    ASSERT_TRUE(it != rows.end());
    // NULL reads as 0 here and as an empty string below, so these two reads cannot tell it from a
    // stored 0 or "".
    EXPECT_EQ(0, (*it).get<int>(0));
    EXPECT_EQ("", (*it).get<std::string>(1));
    ++it;
    EXPECT_TRUE(it == rows.end());
}

TEST(SqliteLayer, ExecuteAllRunsEveryStatementOfTheText)
{
    TempDir t;
    database db((t / "a.db").c_str());
    command both(db, "CREATE TABLE one (a); CREATE TABLE two (b);");
    EXPECT_EQ(0, both.execute_all());
    EXPECT_EQ(2, countOf(db, "SELECT count(*) FROM sqlite_master WHERE type='table';"));
}

TEST(SqliteLayer, AFailingStepGivesItsSpecificCode)
{
    TempDir t;
    database db((t / "a.db").c_str());
    ASSERT_EQ(0, db.execute("CREATE TABLE t (a); PRAGMA query_only = 1;"));
    {
        command insert(db, "INSERT INTO t VALUES (1);");
        EXPECT_EQ(SQLITE_READONLY, insert.execute());
        // The destructor finalises a failed statement without throwing.
    }
    command again(db, "INSERT INTO t VALUES (1);");
    EXPECT_EQ(SQLITE_READONLY, again.execute());
    EXPECT_EQ(SQLITE_READONLY, again.finish());

    // The subtraction gives -9223372036854775808, whose absolute value does not fit in 64 bits, so
    // the statement compiles and fails only when stepped.
    query bad(db, "SELECT abs(-9223372036854775807 - 1);");
    try {
        bad.begin();
        FAIL() << "a failing step must not look like the end of the rows";
    } catch (const database_error& e) {
        EXPECT_EQ(SQLITE_ERROR, e.code());
    }
}

TEST(SqliteLayer, ConstructorsThrowWhatTheyCannotBuild)
{
    EXPECT_THROW(database("/nonexistent-folder/x/y.db"), database_error);
    TempDir t;
    database db((t / "a.db").c_str());
    EXPECT_THROW(query(db, "SELECT FROM nowhere"), database_error);
}

TEST(SqliteLayer, AttachBindsItsNames)
{
    TempDir t;
    database db((t / "a.db").c_str());
    // A quote in either name is a value, never SQL.
    const std::string other = t / "it's.db";
    ASSERT_EQ(0, db.attach(other.c_str(), "x'; DROP TABLE y; --"));
    // SQLite creates an attached file when it is first written, so this table also brings into
    // being the file checked below. Inside double quotes the single quote needs no doubling.
    EXPECT_EQ(0, db.execute("CREATE TABLE \"x'; DROP TABLE y; --\".t (a);"));
    EXPECT_EQ(0, db.detach("x'; DROP TABLE y; --"));
    EXPECT_TRUE(qxtest::exists(other));
}

TEST(SqliteLayer, NoHandlerExceptionCrossesSqlite)
{
    TempDir t;
    database db((t / "a.db").c_str());
    ASSERT_EQ(0, db.execute("CREATE TABLE t (a);"));
    db.set_commit_handler([]() -> int { throw std::runtime_error("refused"); });
    // The commit is turned into a rollback: the row is not there.
    EXPECT_NE(0, db.execute("INSERT INTO t VALUES (1);"));
    // An empty handler takes the throwing one away; left in place, it would refuse the next insert
    // too.
    db.set_commit_handler(database::commit_handler());
    EXPECT_EQ(0, countOf(db, "SELECT count(*) FROM t;"));

    int updates = 0;
    db.set_update_handler([&](int, const char*, const char*, long long) {
        ++updates;
        // An update hook has no result with which to refuse, so the exception is dropped and the
        // insert stands.
        throw std::runtime_error("ignored");
    });
    EXPECT_EQ(0, db.execute("INSERT INTO t VALUES (2);"));
    EXPECT_EQ(1, updates);
    db.set_update_handler(database::update_handler());

    db.set_authorize_handler([](int, const char*, const char*, const char*, const char*) -> int {
        throw std::runtime_error("denied");
    });
    // SQLite asks the authorizer while compiling the statement, so the refusal comes before any
    // row is read. The handler must be removed before countOf, whose query could not be built
    // either.
    EXPECT_EQ(SQLITE_AUTH, db.execute("SELECT a FROM t;"));
    db.set_authorize_handler(database::authorize_handler());
    EXPECT_EQ(1, countOf(db, "SELECT count(*) FROM t;"));
}

TEST(SqliteLayer, ATransactionThatCannotBeginThrows)
{
    TempDir t;
    database db((t / "a.db").c_str());
    transaction outer(db);
    try {
        transaction inner(db);
        FAIL() << "a second BEGIN must not pass for a transaction";
    } catch (const database_error& e) {
        EXPECT_EQ(SQLITE_ERROR, e.code());
    }
    // The constructor of inner threw, so its destructor does not run and cannot end the outer
    // transaction.
    EXPECT_TRUE(outer.is_open());
    EXPECT_EQ(0, outer.rollback());
    EXPECT_FALSE(outer.is_open());
}

TEST(SqliteLayer, ALeftTransactionIsEndedAsAsked)
{
    TempDir t;
    database db((t / "a.db").c_str());
    ASSERT_EQ(0, db.execute("CREATE TABLE t (a);"));
    {
        transaction kept(db, true);
        ASSERT_EQ(0, db.execute("INSERT INTO t VALUES (1);"));
    }
    {
        // With false the end of the scope rolls back, where true above commits: of the rows 1 and
        // 2, only 1 is left to count.
        transaction dropped(db, false, true);
        ASSERT_EQ(0, db.execute("INSERT INTO t VALUES (2);"));
    }
    EXPECT_EQ(1, countOf(db, "SELECT count(*) FROM t;"));
    EXPECT_TRUE(db.autocommit());
}
