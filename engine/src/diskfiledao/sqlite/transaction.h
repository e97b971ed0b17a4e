#pragma once
// A scoped transaction on one connection.
//
// - The constructor on an open connection executes "BEGIN IMMEDIATE" (the
//   reserve flag) or "BEGIN"; SQLITE_BUSY is tried again a bounded number
//   of times (on top of the connection's busy time-out), and a BEGIN that
//   still fails throws database_error (message and code), so no work is
//   ever done believing it is inside a transaction that never began. On a
//   closed connection nothing begins, and commit() / rollback() answer 0.
// - commit() executes "COMMIT", retrying SQLITE_BUSY within the same
//   bound, and answers the code. On success the transaction is ended. When
//   the commit fails and SQLite left the transaction open (a lock that
//   stayed busy), the transaction stays open, so that rollback() (or the
//   destructor) can still end it; when SQLite rolled it back itself, it is
//   ended.
// - rollback() executes "ROLLBACK", answers the code and ends the
//   transaction when the connection is back out of it.
// - The destructor of a transaction still open commits it (the
//   commit-when-left-open flag) or rolls it back; it never throws: a
//   failure there is traced, and a commit that fails is followed by a
//   rollback so that the connection is not left inside a transaction.
// One thread at a time; the database must outlive the transaction.

namespace qx {
namespace diskfiledao {
namespace sqlite {

class database;

class transaction {
  public:
    // Attempts at BEGIN and COMMIT that meet SQLITE_BUSY before its code is
    // answered (each waits the connection's busy time-out).
    static const int kBusyAttempts = 3;

    transaction(database& db, bool fcommit = false, bool freserve = false);
    ~transaction();

    transaction(const transaction&) = delete;
    transaction& operator=(const transaction&) = delete;

    int commit();
    int rollback();
    bool is_open() const { return m_db != nullptr; }

  private:
    int end(const char* sql);

    database* m_db;
    bool m_fcommit;
};

} // namespace sqlite
} // namespace diskfiledao
} // namespace qx
