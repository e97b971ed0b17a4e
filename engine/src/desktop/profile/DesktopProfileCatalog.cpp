/*
 * Keeps the profile rows in one SQLite table. The constructor opens the connection and makes sure
 * the table exists; the other methods reuse that connection and build a fresh statement for each
 * call. Reading turns a row into an entry by column position, so it depends on the order in
 * kColumns, while writing binds by parameter name. Failing reads and inserts surface as exceptions
 * with a few fixed messages, whereas an update or delete that fails while running is reported as
 * false.
 */
#include "desktop/profile/DesktopProfileCatalog.h"

#include "dbg/Log.h"
#include "diskfiledao/sqlite/command.h"
#include "diskfiledao/sqlite/database.h"
#include "diskfiledao/sqlite/database_error.h"
#include "diskfiledao/sqlite/query.h"
#include "diskfiledao/sqlite/transaction.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <stdexcept>

namespace qx {
namespace desktop {
namespace profile {

namespace sql = diskfiledao::sqlite;

const char* const DesktopProfileCatalog::kFileName = "SessionProfile.db";
const char* const DesktopProfileCatalog::kTableName = "desktopProfile";

namespace {

// entryOf reads these by position: 0 uid, 1 name, 2 serial, 3 path, 4 default flag. Changing the
// order here means changing the indexes there, and a selection passed to read must keep the same
// order.
const char* const kColumns = "profile_uid, profile_name, disk_serial, backup_path, isDefault";

// NULL and empty text come back alike, as an empty string.
std::string text(const sql::query::rows& row, int column)
{
    if (row.column_type(column) == SQLITE_NULL)
        return std::string();
    return row.get(column, std::string());
}

std::shared_ptr<DesktopProfileEntry> entryOf(const sql::query::rows& row)
{
    // Any nonzero number counts as default, though bindEntry writes only 1 or 0.
    const bool isDefault = row.column_type(4) != SQLITE_NULL && row.get(4, 0LL) != 0;
    // The constructor takes name, uid, path, serial, which is not the column order, hence the
    // indexes 1, 0, 3, 2. All four are wide strings, so a swapped pair would still compile.
    return std::make_shared<DesktopProfileEntry>(tools::widen(text(row, 1)), tools::widen(text(row, 0)),
                                                 tools::widen(text(row, 3)), tools::widen(text(row, 2)),
                                                 isDefault);
}

// The named parameters of insert and update, bound as copies.
void bindEntry(sql::command& cmd, const DesktopProfileEntry& entry)
{
    // narrow returns a temporary that is gone at the end of the line, before the statement runs.
    // The copy keeps the bound text valid until execute.
    cmd.bind(":uID", tools::narrow(entry.getUID()).c_str(), false);
    cmd.bind(":profileName", tools::narrow(entry.getName()).c_str(), false);
    cmd.bind(":diskSerial", tools::narrow(entry.getDiskSerial()).c_str(), false);
    cmd.bind(":backupPath", tools::narrow(entry.getBackupPath()).c_str(), false);
    cmd.bind(":isDefault", entry.isDefaultProfile() ? 1 : 0);
}

} // namespace

DesktopProfileCatalog::DesktopProfileCatalog(const std::wstring& folder) : tableName_(kTableName)
{
    QX_LOG_FUNCTION(log);
    const std::wstring file = folder + L"/" + tools::widen(kFileName);
    struct stat st;
    // When the file is there its folder must be too, so the folder is made only if stat fails, for
    // whatever reason.
    if (::stat(tools::narrowPath(file).c_str(), &st) != 0)
        tools::FileSystemTools::create_directories(folder);
    db_ = std::make_shared<sql::database>(tools::narrowPath(file).c_str());
    if (!db_->is_connected())
        throw std::runtime_error("Can't connect to SQL Database");
    // Set before the table is created, so that this first statement also waits for another
    // connection's lock instead of failing at once.
    db_->set_busy_timeout(kBusyTimeoutMs);
    // Every open: a file that a crash left empty would otherwise fail every
    // later statement.
    const std::string create = "CREATE TABLE IF NOT EXISTS " + tableName_ +
                               " (profile_uid VARCHAR(255) NOT NULL PRIMARY KEY,"
                               " profile_name VARCHAR(255) NOT NULL UNIQUE,"
                               " disk_serial VARCHAR(255) NOT NULL,"
                               " backup_path VARCHAR(255) NOT NULL,"
                               " isDefault INT(1))";
    if (db_->execute(create.c_str()) != SQLITE_OK) {
        log << "creating the table: " << db_->error_msg();
        throw std::runtime_error("Can't create DB tables");
    }
}

DesktopProfileCatalog::~DesktopProfileCatalog() = default;

std::shared_ptr<DesktopProfileEntry> DesktopProfileCatalog::read(const std::string& selection,
                                                                 const std::string& value)
{
    try {
        sql::query q(*db_, selection.c_str());
        q.bind(1, value.c_str(), false);
        sql::query::iterator row = q.begin();
        if (row == q.end())
            throw std::invalid_argument("UID not found");
        return entryOf(*row);
    } catch (const std::invalid_argument&) {
        // This clause must stand before the one for std::exception, from which invalid_argument
        // derives. Otherwise a missing row would reach callers as "Sql Error", and
        // DesktopProfileProxyDao::create could no longer tell a free name from a failing database.
        throw;
    } catch (const std::exception& e) {
        QX_LOG_FUNCTION(log);
        log << e.what();
        throw std::runtime_error("Sql Error");
    }
}

std::shared_ptr<DesktopProfileEntry> DesktopProfileCatalog::readByUid(const std::wstring& uid)
{
    return read(std::string("SELECT ") + kColumns + " FROM " + tableName_ + " WHERE profile_uid = ?",
                tools::narrow(uid));
}

std::shared_ptr<DesktopProfileEntry> DesktopProfileCatalog::readByName(const std::wstring& name)
{
    return read(std::string("SELECT ") + kColumns + " FROM " + tableName_ + " WHERE profile_name = ?",
                tools::narrow(name));
}

std::list<std::shared_ptr<DesktopProfileEntry>> DesktopProfileCatalog::list()
{
    try {
        std::list<std::shared_ptr<DesktopProfileEntry>> entries;
        sql::query q(*db_, (std::string("SELECT ") + kColumns + " FROM " + tableName_).c_str());
        for (sql::query::iterator row = q.begin(); row != q.end(); ++row)
            entries.push_back(entryOf(*row));
        return entries;
    } catch (const std::exception& e) {
        QX_LOG_FUNCTION(log);
        log << e.what();
        throw std::runtime_error("Sql error");
    }
}

bool DesktopProfileCatalog::insert(const DesktopProfileEntry& entry)
{
    sql::command cmd(*db_, ("INSERT INTO " + tableName_ +
                            " (profile_uid, profile_name, disk_serial, backup_path, isDefault)"
                            " VALUES (:uID, :profileName, :diskSerial, :backupPath, :isDefault)")
                               .c_str());
    bindEntry(cmd, entry);
    const int rc = cmd.execute();
    if (rc == SQLITE_OK)
        return true;
    // An extended result code carries the primary code in its low byte: 2067 (unique) and 1555
    // (primary key) both give 19, SQLITE_CONSTRAINT. It is read before the reset, so that nothing
    // the reset does can replace it.
    const int code = (db_->error_code() & 0xff) == SQLITE_CONSTRAINT ? SQLITE_CONSTRAINT : (rc & 0xff);
    cmd.reset();
    if (code == SQLITE_CONSTRAINT)
        throw std::runtime_error("sql_constraint_error");
    throw std::runtime_error("sql insert error");
}

// The uid picks the row and is not written, so a profile's uid cannot be changed this way. Every
// other column is overwritten, so callers start from a complete entry.
bool DesktopProfileCatalog::updateOne(const DesktopProfileEntry& entry)
{
    sql::command cmd(*db_, ("UPDATE " + tableName_ +
                            " SET profile_name = :profileName, disk_serial = :diskSerial,"
                            " backup_path = :backupPath, isDefault = :isDefault WHERE profile_uid = :uID")
                               .c_str());
    bindEntry(cmd, entry);
    const bool done = cmd.execute() == SQLITE_OK;
    if (!done)
        cmd.reset();
    return done;
}

bool DesktopProfileCatalog::update(const DesktopProfileEntry& entry)
{
    return updateOne(entry);
}

// Stops at the first row that fails. An entry whose uid has no row does not stop the others, since
// updateOne reports true for it. The result is true only once the commit itself has succeeded.
bool DesktopProfileCatalog::updateTogether(const std::vector<DesktopProfileEntry>& entries)
{
    QX_LOG_FUNCTION(log);
    try {
        sql::transaction tx(*db_, false, true);
        for (const DesktopProfileEntry& entry : entries) {
            if (!updateOne(entry))
                return false; // the destructor rolls back
        }
        return tx.commit() == SQLITE_OK;
    } catch (const sql::database_error& e) {
        log << e.what();
        return false;
    }
}

// Deletes the row alone; the profile's files on disk are left to the caller.
bool DesktopProfileCatalog::remove(const std::wstring& uid)
{
    sql::command cmd(*db_, ("DELETE FROM " + tableName_ + " WHERE profile_uid = ?").c_str());
    cmd.bind(1, tools::narrow(uid).c_str(), false);
    const bool done = cmd.execute() == SQLITE_OK;
    if (!done)
        cmd.reset();
    return done;
}

} // namespace profile
} // namespace desktop
} // namespace qx
