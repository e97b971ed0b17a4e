/*
 * Wraps one SQLite transaction at a time on a shared connection and tells the batch object how it
 * ended. A non-null m_transaction is the state everything turns on: begin() does nothing while it
 * is set, and commit(), rollback() and the destructor do nothing while it is null. After an ending
 * call the transaction is asked whether it is still open, and only when it is not does the batch
 * hear of the outcome.
 */
#include "diskfiledao/SQLTransaction.h"

#include "dbg/Log.h"
#include "diskfiledao/sqlite/database.h"
#include "diskfiledao/sqlite/database_error.h"
#include "diskfiledao/sqlite/transaction.h"
#include "platform/ErrorCodes.h"
#include "tools/FileException.h"

#include <sqlite3.h>

namespace qx {
namespace diskfiledao {

using qx::platform::ErrorCodes;

namespace {

[[noreturn]] void raise(const char* what, int rc)
{
    // Only these two results keep a code of their own; SQLITE_BUSY, for example, becomes kIo.
    const int code = rc == SQLITE_FULL ? ErrorCodes::kNoSpace
                     : rc == SQLITE_READONLY ? ErrorCodes::kReadOnly
                                             : ErrorCodes::kIo;
    throw qx::tools::FileException(std::string(what) + ": " + sqlite3_errstr(rc), std::wstring(), std::wstring(),
                                   code);
}

} // namespace

SQLTransaction::SQLTransaction(std::shared_ptr<sqlite::database> connection,
                               std::shared_ptr<SQLFileDriver::Batch> batch,
                               std::shared_ptr<SQLFileDriver::Reads> reads)
    : m_db(std::move(connection)), m_batch(std::move(batch)), m_reads(std::move(reads))
{
}

SQLTransaction::~SQLTransaction()
{
    if (!m_transaction)
        return;
    const int rc = m_transaction->rollback();
    if (rc != SQLITE_OK) {
        qx::dbg::Log log("SQLTransaction::~SQLTransaction");
        log << "rollback failed: code " << rc;
    }
    // Read before the reset, which destroys the object that knows the answer.
    const bool ended = !m_transaction->is_open();
    m_transaction.reset();
    if (ended && m_batch)
        m_batch->rolledBack();
}

void SQLTransaction::begin()
{
    if (m_transaction)
        return;
    // Must come before the new transaction: SQLite refuses a BEGIN on a connection that already
    // has one open.
    if (m_reads)
        m_reads->end(*m_db);
    try {
        m_transaction.reset(new sqlite::transaction(*m_db, false, true));
    } catch (const sqlite::database_error& e) {
        // The constructor threw before reset() ran, so m_transaction is still null and a later
        // begin() starts afresh.
        raise("The catalogue's transaction could not begin", e.code());
    }
    if (m_batch && m_transaction->is_open())
        m_batch->begin();
}

void SQLTransaction::commit()
{
    if (!m_transaction)
        return;
    const int rc = m_transaction->commit();
    // The open state decides here, not rc, because a failed commit may or may not have ended the
    // transaction.
    if (!m_transaction->is_open()) {
        m_transaction.reset();
        // Kept, or rolled back by SQLite itself (the commit failed and the
        // connection is out of the transaction): the contents follow.
        if (m_batch) {
            if (rc == SQLITE_OK)
                m_batch->committed();
            else
                m_batch->rolledBack();
        }
    }
    // Thrown last, so that m_transaction and the batch already agree with the database when the
    // caller catches it.
    if (rc != SQLITE_OK)
        raise("The catalogue's transaction could not be committed", rc);
}

void SQLTransaction::rollback()
{
    if (!m_transaction)
        return;
    const int rc = m_transaction->rollback();
    if (!m_transaction->is_open()) {
        m_transaction.reset();
        if (m_batch)
            m_batch->rolledBack();
    }
    if (rc != SQLITE_OK)
        raise("The catalogue's transaction could not be rolled back", rc);
}

} // namespace diskfiledao
} // namespace qx
