/*
 * Begins a transaction in the constructor and ends it through end(), with every statement going
 * through the same busy retry loop. m_db holds the state: it is set only after BEGIN succeeded and
 * cleared once the transaction is over, after which commit() and rollback() do nothing.
 */
#include "diskfiledao/sqlite/transaction.h"

#include "dbg/Log.h"
#include "diskfiledao/sqlite/database.h"
#include "diskfiledao/sqlite/database_error.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace qx {
namespace diskfiledao {
namespace sqlite {

namespace {

int executeRetryingBusy(database& db, const char* sql)
{
    int rc = SQLITE_OK;
    // The pause also follows the last attempt, so three busy answers add 60 ms before SQLITE_BUSY
    // is returned.
    for (int attempt = 0; attempt < transaction::kBusyAttempts; ++attempt) {
        rc = db.execute(sql);
        if (rc != SQLITE_BUSY)
            return rc;
        // Not an interruption point: a worker that is being stopped still
        // ends its transaction.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return rc;
}

} // namespace

transaction::transaction(database& db, bool fcommit, bool freserve) : m_db(nullptr), m_fcommit(fcommit)
{
    if (!db.is_connected())
        return;
    const int rc = executeRetryingBusy(db, freserve ? "BEGIN IMMEDIATE" : "BEGIN");
    if (rc != SQLITE_OK)
        throw database_error(db.error_msg(), rc);
    m_db = &db;
}

transaction::~transaction()
{
    if (!m_db)
        return;
    const int rc = m_fcommit ? commit() : rollback();
    if (rc == SQLITE_OK && !m_db)
        return;
    qx::dbg::Log log("transaction::~transaction");
    log << (m_fcommit ? "commit" : "rollback") << " failed: code " << rc;
    // Still set only if the failed ending left the transaction open; if SQLite already rolled
    // back, another ROLLBACK would just fail.
    if (m_db) {
        const int rolled = end("ROLLBACK");
        if (rolled != SQLITE_OK)
            log << "rollback failed: code " << rolled;
    }
    m_db = nullptr;
}

int transaction::end(const char* sql)
{
    if (!m_db)
        return SQLITE_OK;
    const int rc = executeRetryingBusy(*m_db, sql);
    // Autocommit is on again when SQLite has left the transaction, even though the statement
    // failed.
    if (rc == SQLITE_OK || m_db->autocommit())
        m_db = nullptr;
    return rc;
}

int transaction::commit()
{
    return end("COMMIT");
}

int transaction::rollback()
{
    return end("ROLLBACK");
}

} // namespace sqlite
} // namespace diskfiledao
} // namespace qx
