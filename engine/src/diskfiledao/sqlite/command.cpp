/*
 * Runs SQL that changes data, either as one step of the prepared statement or as a whole text,
 * statement by statement. For a text, the current statement is stepped, the next is compiled from
 * the tail, bound values are carried over and the new statement is adopted. A failure ends the
 * run, and nothing here undoes the earlier statements.
 */
#include "diskfiledao/sqlite/command.h"

#include "diskfiledao/sqlite/database.h"

#include <sqlite3.h>

#include <cctype>

namespace qx {
namespace diskfiledao {
namespace sqlite {

namespace {

// Whitespace alone means nothing is left; a comment or a lone semicolon passes this test and shows
// up below as a null statement.
bool blank(const char* text)
{
    if (!text)
        return true;
    for (; *text; ++text)
        if (!std::isspace(static_cast<unsigned char>(*text)))
            return false;
    return true;
}

} // namespace

command::command(database& db, const char* sql) : statement(db, sql) {}

command::~command() = default;

int command::execute()
{
    const int rc = step();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int command::execute_all()
{
    for (;;) {
        const int rc = step();
        // A row also counts as success, yet each statement gets just this one step.
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            return rc;
        if (blank(tail()))
            return SQLITE_OK;
        sqlite3_stmt* next = nullptr;
        const char* nextTail = nullptr;
        int prepared = sqlite3_prepare_v2(db().handle(), tail(), -1, &next, &nextTail);
        if (prepared != SQLITE_OK) {
            sqlite3_finalize(next);
            return prepared;
        }
        if (!next) // only a comment was left
            return SQLITE_OK;
        // Parameters move only to a statement that has some.
        if (sqlite3_bind_parameter_count(handle()) > 0 && sqlite3_bind_parameter_count(next) > 0) {
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
            const int moved = sqlite3_transfer_bindings(handle(), next);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
            if (moved != SQLITE_OK) {
                sqlite3_finalize(next);
                return moved;
            }
        }
        // Only now, since the transfer above reads the bindings from the old statement.
        finish();
        adopt(next, nextTail);
    }
}

} // namespace sqlite
} // namespace diskfiledao
} // namespace qx
