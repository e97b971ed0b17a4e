#pragma once
// The one exception of the SQLite layer. It carries SQLite's message and,
// when it came from a connection or a step, SQLite's result code (the
// extended code folded to its primary one: SQLITE_BUSY, SQLITE_FULL,
// SQLITE_READONLY, SQLITE_IOERR, ...), so that callers can tell a full
// device from a damaged file. Built from a message alone the code is
// SQLITE_ERROR.

#include <stdexcept>

namespace qx {
namespace diskfiledao {
namespace sqlite {

class database;

class database_error : public std::runtime_error {
  public:
    explicit database_error(const char* message);
    database_error(const char* message, int code);
    // The connection's current message and code.
    explicit database_error(database& db);

    int code() const { return m_code; }

  private:
    int m_code;
};

} // namespace sqlite
} // namespace diskfiledao
} // namespace qx
