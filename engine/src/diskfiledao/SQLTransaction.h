#pragma once
// The transaction of a catalogue (SQLFileDriver::makeTransaction), begun,
// committed and rolled back by the transaction manager around each batch of
// a backup run.
//
// - begin(): when none is open, the driver's held reads are ended first
//   (SQLFileDriver::holdReads: their read transaction shares the
//   connection), then "BEGIN IMMEDIATE" (the catalogue's write
//   lock is taken at once, so a batch never learns half-way that another
//   connection holds it); SQLITE_BUSY is tried again within the bound of
//   sqlite::transaction, then FileException (code 5) is thrown and nothing
//   is open. When one is open, nothing.
// - commit() / rollback(): when one is open, "COMMIT" / "ROLLBACK". A
//   failure throws FileException (28 for a full device, 30 read-only, else
//   5): a batch whose items were reported never vanishes silently. A commit
//   that failed with the transaction still open keeps it open, so the
//   manager's next rollback ends it.
// - The contents the catalogue's operator wrote for rows of the batch
//   (SQLFileDriver::noteCreatedContent) go with the rows: removed after a
//   rollback, and after a commit that SQLite answered by rolling back;
//   forgotten after a commit.
// - The destructor rolls back what is open and never throws (a failure is
//   traced).
// - A transaction whose catalogue was closed meanwhile (the driver was
//   destroyed) commits and rolls back nothing.
// Used by one thread at a time (the transaction manager serialises); the
// connection is shared with the driver.

#include "diskfiledao/SQLFileDriver.h"
#include "drivers/ITransaction.h"

#include <memory>

namespace qx {
namespace diskfiledao {
namespace sqlite {
class database;
class transaction;
} // namespace sqlite

class SQLTransaction : public qx::drivers::ITransaction {
  public:
    explicit SQLTransaction(std::shared_ptr<sqlite::database> connection,
                            std::shared_ptr<SQLFileDriver::Batch> batch = nullptr,
                            std::shared_ptr<SQLFileDriver::Reads> reads = nullptr);
    ~SQLTransaction() override;

    void begin() override;
    void rollback() override;
    void commit() override;

  private:
    std::shared_ptr<sqlite::database> m_db;
    std::unique_ptr<sqlite::transaction> m_transaction;
    std::shared_ptr<SQLFileDriver::Batch> m_batch;
    std::shared_ptr<SQLFileDriver::Reads> m_reads;
};

} // namespace diskfiledao
} // namespace qx
