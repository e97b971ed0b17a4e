#pragma once
// The catalogue of the desktop editions' profiles: the SQLite file
// "SessionProfile.db" in the profile store's folder, table "desktopProfile"
// (profile_uid primary key, profile_name unique, disk_serial, backup_path,
// isDefault). Texts are stored as UTF-8 and every value is bound as a
// statement parameter, so names with quotes or apostrophes are plain data.
//
// Promises:
// - Opening makes the folder when missing, sets a busy time-out of 3000 ms
//   and creates the table when it is missing (every open, so a file left
//   empty by a crash works again); an existing table is left as it is.
//   Failures: "can't connect database" (the wrapper's database_error) or
//   std::runtime_error "Can't create DB tables".
// - readByUid / readByName: the first matching row; none is
//   std::invalid_argument "UID not found", any other failure
//   std::runtime_error "Sql Error". A NULL isDefault reads as not default.
// - list: every row in SQLite's order; a failure is std::runtime_error
//   "Sql error".
// - insert: true, or std::runtime_error "sql_constraint_error" (uid or name
//   taken) or "sql insert error"; never false.
// - update / remove: false when SQLite fails while running the statement;
//   true otherwise, also when no row has the uid.
// - updateTogether: the rows' updates in one transaction, all or none.
// Threads: no lock of its own; the owner (the desktop profile store)
// serialises every use, one connection per catalogue.

#include "desktop/profile/DesktopProfileEntry.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace qx {
namespace diskfiledao {
namespace sqlite {
class database;
}
} // namespace diskfiledao

namespace desktop {
namespace profile {

class DesktopProfileCatalog {
  public:
    static const char* const kFileName;  // "SessionProfile.db"
    static const char* const kTableName; // "desktopProfile"
    static const int kBusyTimeoutMs = 3000;

    explicit DesktopProfileCatalog(const std::wstring& folder);
    virtual ~DesktopProfileCatalog();
    DesktopProfileCatalog(const DesktopProfileCatalog&) = delete;
    DesktopProfileCatalog& operator=(const DesktopProfileCatalog&) = delete;

    std::shared_ptr<DesktopProfileEntry> readByUid(const std::wstring& uid);
    std::shared_ptr<DesktopProfileEntry> readByName(const std::wstring& name);
    // The entry of the first row the selection (five columns in table order,
    // one parameter) answers for the bound value.
    std::shared_ptr<DesktopProfileEntry> read(const std::string& selection, const std::string& value);
    std::list<std::shared_ptr<DesktopProfileEntry>> list();
    bool insert(const DesktopProfileEntry& entry);
    bool update(const DesktopProfileEntry& entry);
    bool remove(const std::wstring& uid);
    bool updateTogether(const std::vector<DesktopProfileEntry>& entries);

  private:
    bool updateOne(const DesktopProfileEntry& entry);

    std::shared_ptr<diskfiledao::sqlite::database> db_;
    std::string tableName_;
};

} // namespace profile
} // namespace desktop
} // namespace qx
