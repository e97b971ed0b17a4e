/*
 * Wraps one sqlite3_stmt: prepare() compiles it, the bind overloads fill its parameters, step()
 * runs it, and finish() or the destructor finalises it. Binding by name looks up the index and
 * goes on through the overload for that index. A null m_stmt means nothing is prepared; stepping
 * and binding then answer SQLITE_MISUSE, while reset(), clear_bindings() and finish() have nothing
 * to do and answer SQLITE_OK.
 */
#include "diskfiledao/sqlite/statement.h"

#include "dbg/Log.h"
#include "diskfiledao/sqlite/database.h"
#include "diskfiledao/sqlite/database_error.h"

#include <sqlite3.h>

namespace qx {
namespace diskfiledao {
namespace sqlite {

null_type ignore;

statement::statement(database& db, const char* sql) : m_db(db), m_stmt(nullptr), m_tail(nullptr)
{
    // A throw here skips the destructor, but nothing leaks: a failed prepare() leaves m_stmt null.
    if (sql && prepare(sql) != SQLITE_OK)
        throw database_error(m_db);
}

statement::~statement()
{
    if (!m_stmt)
        return;
    const int rc = sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    if (rc != SQLITE_OK) {
        // Nobody asked through finish(); the failure was already answered by
        // the step that had it, so it is only traced here.
        qx::dbg::Log log("statement::~statement");
        log << "finalise failed: code " << rc;
    }
}

int statement::prepare(const char* sql)
{
    // The old statement is gone even when its code is answered here, so a second prepare() call
    // gets past this point.
    const int finished = finish();
    if (finished != SQLITE_OK)
        return finished;
    if (!m_db.handle())
        return SQLITE_MISUSE;
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    // The tail points into the caller's text, so it is valid only as long as that text. For
    // "SELECT 1; SELECT 2" it starts at " SELECT 2". Text with no statement in it gives SQLITE_OK
    // and a null statement.
    const int rc = sqlite3_prepare_v2(m_db.handle(), sql, -1, &stmt, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return rc;
    }
    adopt(stmt, tail);
    return SQLITE_OK;
}

void statement::adopt(sqlite3_stmt* stmt, const char* tail)
{
    m_stmt = stmt;
    m_tail = tail;
}

int statement::finish()
{
    if (!m_stmt)
        return SQLITE_OK;
    // SQLite destroys the statement whatever code it answers, so both pointers are cleared even on
    // failure.
    const int rc = sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_tail = nullptr;
    return rc;
}

int statement::step()
{
    return m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE;
}

int statement::reset()
{
    // Bindings survive a reset, and the code answered is that of the last step if it failed.
    return m_stmt ? sqlite3_reset(m_stmt) : SQLITE_OK;
}

int statement::clear_bindings()
{
    return m_stmt ? sqlite3_clear_bindings(m_stmt) : SQLITE_OK;
}

int statement::index_of(const char* name) const
{
    // Parameters count from 1, so 0 can stand for not found. The name includes its prefix, as in
    // ":id".
    return m_stmt && name ? sqlite3_bind_parameter_index(m_stmt, name) : 0;
}

int statement::bind(int index)
{
    return m_stmt ? sqlite3_bind_null(m_stmt, index) : SQLITE_MISUSE;
}

int statement::bind(int index, null_type)
{
    return bind(index);
}

int statement::bind(int index, int value)
{
    return m_stmt ? sqlite3_bind_int(m_stmt, index, value) : SQLITE_MISUSE;
}

int statement::bind(int index, double value)
{
    return m_stmt ? sqlite3_bind_double(m_stmt, index, value) : SQLITE_MISUSE;
}

int statement::bind(int index, long long value)
{
    return m_stmt ? sqlite3_bind_int64(m_stmt, index, value) : SQLITE_MISUSE;
}

int statement::bind(int index, const char* value, bool fstatic)
{
    if (!m_stmt)
        return SQLITE_MISUSE;
    // A null pointer binds NULL.
    return sqlite3_bind_text(m_stmt, index, value, -1, fstatic ? SQLITE_STATIC : SQLITE_TRANSIENT);
}

int statement::bind(int index, const void* value, int n, bool fstatic)
{
    if (!m_stmt)
        return SQLITE_MISUSE;
    return sqlite3_bind_blob(m_stmt, index, value, n, fstatic ? SQLITE_STATIC : SQLITE_TRANSIENT);
}

int statement::bind(const char* name)
{
    // Without a statement the index is 0, but bind(int) checks m_stmt first and answers
    // SQLITE_MISUSE, not SQLITE_RANGE.
    return bind(index_of(name));
}

int statement::bind(const char* name, null_type)
{
    return bind(index_of(name));
}

int statement::bind(const char* name, int value)
{
    return bind(index_of(name), value);
}

int statement::bind(const char* name, double value)
{
    return bind(index_of(name), value);
}

int statement::bind(const char* name, long long value)
{
    return bind(index_of(name), value);
}

int statement::bind(const char* name, const char* value, bool fstatic)
{
    return bind(index_of(name), value, fstatic);
}

int statement::bind(const char* name, const void* value, int n, bool fstatic)
{
    return bind(index_of(name), value, n, fstatic);
}

} // namespace sqlite
} // namespace diskfiledao
} // namespace qx
