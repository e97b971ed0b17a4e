/*
 * Builds the layer's exception from a message, a message with a code, or a connection's current
 * state.
 */
#include "diskfiledao/sqlite/database_error.h"

#include "diskfiledao/sqlite/database.h"

#include <sqlite3.h>

namespace qx {
namespace diskfiledao {
namespace sqlite {

database_error::database_error(const char* message)
    : std::runtime_error(message ? message : "SQLite error"), m_code(SQLITE_ERROR)
{
}

// The low byte is the primary code: 266 (SQLITE_IOERR_READ) & 0xff gives 10, SQLITE_IOERR.
database_error::database_error(const char* message, int code)
    : std::runtime_error(message ? message : "SQLite error"), m_code(code & 0xff)
{
}

database_error::database_error(database& db)
    : std::runtime_error(db.error_msg() ? db.error_msg() : "SQLite error"), m_code(db.error_code() & 0xff)
{
}

} // namespace sqlite
} // namespace diskfiledao
} // namespace qx
