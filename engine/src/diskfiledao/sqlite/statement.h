#pragma once
// A prepared statement of one connection (the base of command and query).
//
// - Prepared with sqlite3_prepare_v2, so a failing step answers the
//   specific code (SQLITE_BUSY, SQLITE_FULL, SQLITE_READONLY,
//   SQLITE_IOERR, ...) at once, and the message is the connection's.
// - The constructor with SQL text prepares it and throws database_error
//   (message and code of the connection) when that fails; prepare() answers
//   the code instead. The part of the text after the first statement is
//   kept as the tail.
// - prepare() finalises the current statement first; when that reports the
//   failure of its last step, the code is answered and nothing is prepared.
// - bind(index or ":name", value): NULL (no value or null_type), int,
//   double, long long, text (up to its terminating zero) and blob (pointer
//   and length). With the static flag set SQLite uses the caller's bytes,
//   which must stay valid until the statement is finished or rebound;
//   otherwise it copies them. An unknown name answers SQLITE_RANGE.
// - finish() finalises and forgets the statement and answers the code of
//   the finalisation (the failure of the last step, if any): this is how a
//   caller learns of it. The destructor finalises too but never throws: a
//   failure there is traced.
// One thread at a time; the database must outlive the statement.

struct sqlite3_stmt;

namespace qx {
namespace diskfiledao {
namespace sqlite {

class database;

// Selects the NULL overloads.
struct null_type {};
extern null_type ignore;

class statement {
  public:
    statement(database& db, const char* sql = nullptr);
    virtual ~statement();

    statement(const statement&) = delete;
    statement& operator=(const statement&) = delete;

    int prepare(const char* sql);
    int finish();
    int step();
    int reset();
    // Drops every binding (all parameters NULL again).
    int clear_bindings();

    int bind(int index);
    int bind(int index, null_type);
    int bind(int index, int value);
    int bind(int index, double value);
    int bind(int index, long long value);
    int bind(int index, const char* value, bool fstatic = true);
    int bind(int index, const void* value, int n, bool fstatic = true);

    int bind(const char* name);
    int bind(const char* name, null_type);
    int bind(const char* name, int value);
    int bind(const char* name, double value);
    int bind(const char* name, long long value);
    int bind(const char* name, const char* value, bool fstatic = true);
    int bind(const char* name, const void* value, int n, bool fstatic = true);

    const char* tail() const { return m_tail; }
    bool is_prepared() const { return m_stmt != nullptr; }
    database& db() const { return m_db; }

  protected:
    sqlite3_stmt* handle() const { return m_stmt; }
    void adopt(sqlite3_stmt* stmt, const char* tail);
    int index_of(const char* name) const;

  private:
    database& m_db;
    sqlite3_stmt* m_stmt;
    const char* m_tail;
};

} // namespace sqlite
} // namespace diskfiledao
} // namespace qx
