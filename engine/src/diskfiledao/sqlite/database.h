#pragma once
// A connection to one SQLite file: the thin object layer the catalogues are
// built on (database, statement with command and query, transaction,
// database_error). Answers are SQLite's result codes (0 success, 100 a row,
// 101 done); the layer throws only where its constructors cannot build what
// was asked, where a query iterator meets an error, and where a transaction
// cannot begin.
//
// - The constructor with a file name connects (SQLite creates a missing
//   file) and throws database_error "can't connect database" on failure;
//   with a null name the object is not connected, and execute / executef /
//   attach / detach / disconnect then answer 0 doing nothing.
// - attach / detach bind the file and schema names as values, so no text of
//   theirs is ever read as SQL.
// - executef formats with SQLite's printf (use %q / %Q for texts).
// - Handlers (busy, commit, rollback, update, authorize) are kept in their
//   slots and registered with SQLite; an empty function unregisters. They
//   run inside SQLite: an exception that leaves one is caught there and
//   traced, never let through SQLite's C frames; it then answers the safe
//   value (busy: stop waiting; commit: turn the commit into a rollback;
//   authorize: deny).
// - The destructor closes the connection (statements left open are
//   finalised by SQLite's close_v2 once they go); it never throws.
//
// One thread at a time per connection (SQLite's own threading mode serialises
// further); no lock of its own. Statements and transactions refer to their
// database, which must outlive them.

#include <boost/function.hpp>

struct sqlite3;

namespace qx {
namespace diskfiledao {
namespace sqlite {

class database {
  public:
    typedef boost::function<int(int)> busy_handler;
    typedef boost::function<int()> commit_handler;
    typedef boost::function<void()> rollback_handler;
    typedef boost::function<void(int, const char*, const char*, long long)> update_handler;
    typedef boost::function<int(int, const char*, const char*, const char*, const char*)> authorize_handler;

    explicit database(const char* file = nullptr);
    ~database();

    database(const database&) = delete;
    database& operator=(const database&) = delete;

    int connect(const char* file);
    int disconnect();
    bool is_connected() const { return m_db != nullptr; }

    int attach(const char* file, const char* name);
    int detach(const char* name);

    int execute(const char* sql);
    int executef(const char* format, ...);

    int set_busy_timeout(int milliseconds);
    int set_busy_handler(busy_handler handler);
    int set_commit_handler(commit_handler handler);
    int set_rollback_handler(rollback_handler handler);
    int set_update_handler(update_handler handler);
    int set_authorize_handler(authorize_handler handler);

    long long last_insert_rowid() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;
    // True while no transaction is open on the connection.
    bool autocommit() const;
    int error_code() const;
    const char* error_msg() const;

    sqlite3* handle() const { return m_db; }

  private:
    static int busy_trampoline(void* self, int count);
    static int commit_trampoline(void* self);
    static void rollback_trampoline(void* self);
    static void update_trampoline(void* self, int op, const char* db, const char* table, long long rowid);
    static int authorize_trampoline(void* self, int action, const char* a, const char* b, const char* c,
                                    const char* d);

    sqlite3* m_db;
    busy_handler m_busy;
    commit_handler m_commit;
    rollback_handler m_rollback;
    update_handler m_update;
    authorize_handler m_authorize;
};

// Switches SQLite's shared cache for connections opened later.
int enable_shared_cache(bool enable);

} // namespace sqlite
} // namespace diskfiledao
} // namespace qx
