/*
 * Owns one SQLite connection and passes calls on to it, giving neutral answers while there is
 * none. Handlers live in member slots, so they can be set before connecting and are registered
 * again on each new connection. SQLite gets a static trampoline plus the address of this object;
 * the trampoline calls the slot and turns an exception into a trace line and, where SQLite expects
 * an answer, a fixed one.
 */
#include "diskfiledao/sqlite/database.h"

#include "dbg/Log.h"
#include "diskfiledao/sqlite/database_error.h"

#include <sqlite3.h>

#include <cstdarg>
#include <exception>

namespace qx {
namespace diskfiledao {
namespace sqlite {

namespace {

// What a handler's exception becomes: a trace line, never a throw into C.
void traceHandlerFailure(const char* handler)
{
    // The bare throw raises the exception now being handled so that its type can be told apart;
    // this must therefore be called from inside a catch block, as without a current exception it
    // would end the program.
    try {
        throw;
    } catch (const std::exception& e) {
        qx::dbg::Log log("sqliteHandler");
        log << handler << " failed: " << e.what();
    } catch (...) {
        qx::dbg::Log log("sqliteHandler");
        log << handler << " failed";
    }
}

} // namespace

database::database(const char* file) : m_db(nullptr)
{
    if (file && connect(file) != SQLITE_OK)
        throw database_error("can't connect database");
}

database::~database()
{
    try {
        disconnect();
    } catch (...) {
    }
}

int database::connect(const char* file)
{
    // The old connection goes first, so a failed open leaves the object unconnected rather than on
    // the previous file.
    disconnect();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open(file, &db);
    if (rc != SQLITE_OK) {
        // A handle is given even on failure; it holds only the message.
        sqlite3_close(db);
        return rc;
    }
    // With extended codes off, calls answer primary codes, so comparisons with values such as
    // SQLITE_BUSY hold.
    sqlite3_extended_result_codes(db, 0);
    m_db = db;
    // Handlers chosen before the connection apply to it too.
    set_busy_handler(m_busy);
    // The slot is passed to its own setter, which stores it again and now finds a connection to
    // register it with.
    set_commit_handler(m_commit);
    set_rollback_handler(m_rollback);
    set_update_handler(m_update);
    set_authorize_handler(m_authorize);
    return SQLITE_OK;
}

int database::disconnect()
{
    if (!m_db)
        return SQLITE_OK;
    // close_v2 accepts statements that are still open and delays the real close until the last is
    // finalised, so the handle can be dropped whatever the code.
    const int rc = sqlite3_close_v2(m_db);
    m_db = nullptr;
    return rc;
}

int database::attach(const char* file, const char* name)
{
    if (!m_db)
        return SQLITE_OK;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, "ATTACH DATABASE ?1 AS ?2", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffers need not outlive
        // the bind.
        sqlite3_bind_text(stmt, 1, file, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, name, -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    // Reached on failure as well; finalising the null statement of a failed prepare does nothing.
    sqlite3_finalize(stmt);
    return rc;
}

int database::detach(const char* name)
{
    if (!m_db)
        return SQLITE_OK;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, "DETACH DATABASE ?1", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, name, -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return rc;
}

int database::execute(const char* sql)
{
    if (!m_db)
        return SQLITE_OK;
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

int database::executef(const char* format, ...)
{
    if (!m_db)
        return SQLITE_OK;
    va_list args;
    va_start(args, format);
    // With %q a quote in the argument is doubled: '%q' given O'Neil yields 'O''Neil'. Null means
    // that memory ran out.
    char* sql = sqlite3_vmprintf(format, args);
    va_end(args);
    if (!sql)
        return SQLITE_NOMEM;
    const int rc = execute(sql);
    // The text came from SQLite's allocator and must go back to it, after the execution has read
    // it.
    sqlite3_free(sql);
    return rc;
}

int database::set_busy_timeout(int milliseconds)
{
    // Without a connection the time-out is lost, for it has no slot; it must also be set again
    // after each connect.
    if (!m_db)
        return SQLITE_OK;
    // A time-out replaces a busy handler in SQLite; keep the slot in step.
    m_busy = busy_handler();
    return sqlite3_busy_timeout(m_db, milliseconds);
}

int database::set_busy_handler(busy_handler handler)
{
    m_busy = handler;
    if (!m_db)
        return SQLITE_OK;
    // SQLite keeps this address for its callbacks, which is one reason the class cannot be copied.
    // An empty slot registers null, so the trampoline never calls an empty function.
    return sqlite3_busy_handler(m_db, m_busy ? &database::busy_trampoline : nullptr, this);
}

int database::set_commit_handler(commit_handler handler)
{
    m_commit = handler;
    if (m_db)
        sqlite3_commit_hook(m_db, m_commit ? &database::commit_trampoline : nullptr, this);
    // The hook call returns the previous registration's argument, not a result code, so there is
    // no failure to report.
    return SQLITE_OK;
}

int database::set_rollback_handler(rollback_handler handler)
{
    m_rollback = handler;
    if (m_db)
        sqlite3_rollback_hook(m_db, m_rollback ? &database::rollback_trampoline : nullptr, this);
    return SQLITE_OK;
}

int database::set_update_handler(update_handler handler)
{
    m_update = handler;
    if (m_db)
        sqlite3_update_hook(m_db, m_update ? &database::update_trampoline : nullptr, this);
    return SQLITE_OK;
}

int database::set_authorize_handler(authorize_handler handler)
{
    m_authorize = handler;
    if (!m_db)
        return SQLITE_OK;
    // SQLite asks the authorizer while it compiles a statement, so a refusal appears as a failed
    // prepare rather than a failed step.
    return sqlite3_set_authorizer(m_db, m_authorize ? &database::authorize_trampoline : nullptr, this);
}

long long database::last_insert_rowid() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int database::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

bool database::autocommit() const
{
    // SQLite reports 0 between BEGIN and the end of the transaction; an unconnected object counts
    // as having none open.
    return !m_db || sqlite3_get_autocommit(m_db) != 0;
}

int database::error_code() const
{
    return m_db ? sqlite3_errcode(m_db) : SQLITE_OK;
}

const char* database::error_msg() const
{
    return m_db ? sqlite3_errmsg(m_db) : "not connected";
}

int database::busy_trampoline(void* self, int count)
{
    try {
        // The count is how often SQLite has already called for this same lock. A nonzero answer
        // tries again, 0 gives up with SQLITE_BUSY.
        return static_cast<database*>(self)->m_busy(count);
    } catch (...) {
        traceHandlerFailure("busy handler");
        return 0;
    }
}

int database::commit_trampoline(void* self)
{
    try {
        // Zero lets the commit go on; any other value makes it a rollback.
        return static_cast<database*>(self)->m_commit();
    } catch (...) {
        traceHandlerFailure("commit handler");
        return 1;
    }
}

void database::rollback_trampoline(void* self)
{
    try {
        static_cast<database*>(self)->m_rollback();
    } catch (...) {
        traceHandlerFailure("rollback handler");
    }
}

void database::update_trampoline(void* self, int op, const char* db, const char* table, long long rowid)
{
    try {
        static_cast<database*>(self)->m_update(op, db, table, rowid);
    } catch (...) {
        traceHandlerFailure("update handler");
    }
}

int database::authorize_trampoline(void* self, int action, const char* a, const char* b, const char* c,
                                   const char* d)
{
    try {
        return static_cast<database*>(self)->m_authorize(action, a, b, c, d);
    } catch (...) {
        traceHandlerFailure("authorize handler");
        return SQLITE_DENY;
    }
}

int enable_shared_cache(bool enable)
{
    return sqlite3_enable_shared_cache(enable ? 1 : 0);
}

} // namespace sqlite
} // namespace diskfiledao
} // namespace qx
