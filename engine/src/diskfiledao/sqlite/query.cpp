/*
 * Reads the results of a statement through an input-style iterator. Creating the iterator with
 * begin() already takes the first step, each increment takes another, and a code other than row or
 * done becomes an exception. Iterator and row objects hold no data: they look at the one
 * statement, so advancing changes what an earlier row object shows.
 */
#include "diskfiledao/sqlite/query.h"

#include "diskfiledao/sqlite/database.h"
#include "diskfiledao/sqlite/database_error.h"

#include <sqlite3.h>

namespace qx {
namespace diskfiledao {
namespace sqlite {

query::query(database& db, const char* sql) : statement(db, sql) {}

query::~query() = default;

int query::column_count() const
{
    return handle() ? sqlite3_column_count(handle()) : 0;
}

const char* query::column_name(int column) const
{
    return handle() ? sqlite3_column_name(handle(), column) : nullptr;
}

const char* query::column_decltype(int column) const
{
    return handle() ? sqlite3_column_decltype(handle(), column) : nullptr;
}

query::iterator query::begin()
{
    return query_iterator(this);
}

query::iterator query::end()
{
    // Carries SQLITE_DONE, the code an iterator from begin() reaches after the last row. It has no
    // query and must not be incremented.
    return query_iterator();
}

query::query_iterator::query_iterator() : m_query(nullptr), m_rc(SQLITE_DONE) {}

query::query_iterator::query_iterator(query* q) : m_query(q), m_rc(SQLITE_DONE)
{
    take(m_query->step());
}

void query::query_iterator::take(int rc)
{
    // Stored before the test, so the iterator holds the failing code even when this throws.
    m_rc = rc;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw database_error(m_query->db().error_msg(), rc);
}

query::query_iterator& query::query_iterator::operator++()
{
    take(m_query->step());
    return *this;
}

query::rows query::query_iterator::operator*() const
{
    return rows(m_query ? m_query->handle() : nullptr);
}

int query::rows::data_count() const
{
    // Counts the columns of the current row, thus 0 when there is none, whereas column_count()
    // also answers before the first step.
    return sqlite3_data_count(m_stmt);
}

int query::rows::column_type(int column) const
{
    return sqlite3_column_type(m_stmt, column);
}

int query::rows::column_bytes(int column) const
{
    return sqlite3_column_bytes(m_stmt, column);
}

// The unnamed last parameter of these overloads only selects the result type; its value is
// ignored.
int query::rows::get(int column, int) const
{
    return sqlite3_column_int(m_stmt, column);
}

double query::rows::get(int column, double) const
{
    return sqlite3_column_double(m_stmt, column);
}

long long query::rows::get(int column, long long) const
{
    return sqlite3_column_int64(m_stmt, column);
}

const char* query::rows::get(int column, const char*) const
{
    // The pointer belongs to SQLite and lasts until the next step, the end of the statement or a
    // conversion of the same column.
    return reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
}

const void* query::rows::get(int column, const void*) const
{
    return sqlite3_column_blob(m_stmt, column);
}

std::string query::rows::get(int column, std::string) const
{
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    if (!text)
        return std::string();
    // The size is asked after the text, since fetching the text may convert the value and change
    // its length. Passing it keeps embedded zero bytes.
    return std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(m_stmt, column));
}

null_type query::rows::get(int, null_type) const
{
    return null_type();
}

} // namespace sqlite
} // namespace diskfiledao
} // namespace qx
