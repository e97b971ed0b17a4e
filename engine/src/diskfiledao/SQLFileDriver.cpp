#include "diskfiledao/SQLFileDriver.h"

#include "dao/ContentDigest.h"
#include "dao/CypheredStreamFactory.h"
#include "dao/ICypher.h"
#include "dao/IInputStream.h"
#include "dao/IOutputStream.h"
#include "dbg/Log.h"
#include "diskfiledao/DevicePaths.h"
#include "diskfiledao/SQLTransaction.h"
#include "diskfiledao/sqlite/command.h"
#include "diskfiledao/sqlite/database.h"
#include "diskfiledao/sqlite/database_error.h"
#include "diskfiledao/sqlite/query.h"
#include "drivers/DriverCapabilities.h"
#include "drivers/DamagedStoreException.h"
#include "filedao/FileDaoTools.h"
#include "platform/ErrorCodes.h"
#include "tools/DamageException.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"
#include "tools/Md5.h"
#include "tools/PathTools.h"
#include "tools/Strings.h"
#include "tools/TimeTools.h"

#include <boost/date_time/c_local_time_adjustor.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/operations.hpp>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {
namespace diskfiledao {

using qx::drivers::FileAttributes;
using qx::platform::ErrorCodes;
using sqlite::command;
using sqlite::query;

namespace {

const int kBusyTimeoutMs = 3000;

[[noreturn]] void raise(const std::string& what, int rc)
{
    const int code = rc == SQLITE_FULL ? ErrorCodes::kNoSpace
                     : rc == SQLITE_READONLY ? ErrorCodes::kReadOnly
                                             : ErrorCodes::kIo;
    throw qx::tools::FileException("Catalogue: " + what + ": " + sqlite3_errstr(rc), std::wstring(),
                                   std::wstring(), code);
}

// Runs f; a database_error of the layer becomes the engine's FileException.
template <class F> auto guarded(const char* what, F f) -> decltype(f())
{
    try {
        return f();
    } catch (const sqlite::database_error& e) {
        raise(what, e.code());
    }
}

void run(command& cmd, const char* what)
{
    const int rc = cmd.execute();
    if (rc != SQLITE_OK)
        raise(what, rc);
}

void bindBlob(sqlite::statement& st, const char* name, const std::string& bytes)
{
    const int rc = st.bind(name, bytes.data(), static_cast<int>(bytes.size()), true);
    if (rc != SQLITE_OK)
        raise("bind", rc);
}

void bindText(sqlite::statement& st, const char* name, const std::string& text)
{
    const int rc = st.bind(name, text.c_str(), true);
    if (rc != SQLITE_OK)
        raise("bind", rc);
}

void bindInt(sqlite::statement& st, const char* name, long long value)
{
    const int rc = st.bind(name, value);
    if (rc != SQLITE_OK)
        raise("bind", rc);
}

std::string isoOf(long seconds)
{
    // Three times per file an add or a backup stores: boost's text, made without its stream.
    return qx::filedao::daotools::isoText(boost::posix_time::from_time_t(seconds));
}

long secondsOf(const std::string& iso)
{
    if (iso.empty())
        return 0;
    // The form every row of this build holds is read without boost's parser
    // (which took more than the rest of a restored file's look-ups).
    long long seconds = 0;
    if (qx::filedao::daotools::secondsOfIsoText(iso, seconds))
        return static_cast<long>(seconds);
    return static_cast<long>(qx::tools::to_time_t(iso));
}

std::string blobOf(const query::rows& row, int column)
{
    const void* data = row.get(column, static_cast<const void*>(nullptr));
    const int size = row.column_bytes(column);
    return data ? std::string(static_cast<const char*>(data), size) : std::string();
}

std::string textOf(const query::rows& row, int column)
{
    // BLOB or TEXT alike: the bytes as stored.
    return blobOf(row, column);
}

// A file row's attributes from its columns dateModifUtc, fileSize, id,
// dateCreationUtc, dateAccessUtc and md5, in that order from `first`.
FileAttributes attributesOf(const std::string& modif, long long size, long long id, const std::string& creation,
                            const std::string& access, const std::string& md5)
{
    FileAttributes attributes;
    try {
        attributes.lastWriteTime = secondsOf(modif);
        attributes.creationTime = secondsOf(creation);
        attributes.lastAccessTime = secondsOf(access);
    } catch (const std::exception&) {
        throw qx::tools::FileException("Catalogue: a row holds a time that does not read", std::wstring(),
                                       std::wstring(), ErrorCodes::kIo);
    }
    attributes.size = static_cast<std::uint64_t>(size);
    attributes.catalogID = std::to_string(id);
    attributes.md5 = md5;
    return attributes;
}

// No byte above 127 and no NUL.
bool isPlainAscii(const std::string& text)
{
    for (const char c : text)
        if (c == '\0' || static_cast<unsigned char>(c) > 127)
            return false;
    return true;
}

FileAttributes attributesOfRow(const query::rows& row, int first)
{
    return attributesOf(textOf(row, first), row.get<long long>(first + 1), row.get<long long>(first + 2),
                        textOf(row, first + 3), textOf(row, first + 4), textOf(row, first + 5));
}

std::string utf8Of(const boost::filesystem::path& p)
{
    return p.string();
}

std::string nameOf(const boost::filesystem::path& p)
{
    return p == "/" ? std::string("/") : p.filename().string();
}

std::string withoutTrailingSlash(std::string text)
{
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

boost::filesystem::path parentOf(const boost::filesystem::path& p)
{
    const boost::filesystem::path parent = p.parent_path();
    return parent.empty() ? boost::filesystem::path("/") : parent;
}

// Whether `entry` is `folder` (a path from the root, without a trailing
// slash) followed by one plain name: such a row lies directly below the
// folder, which the parent's path tells too at a far higher cost. False
// says nothing: the parent's path decides.
bool isNameBelow(const std::string& entry, const std::string& folder)
{
    if (folder.empty() || folder[0] != '/' || (folder.size() > 1 && folder.back() == '/'))
        return false;
    const std::size_t prefix = folder == "/" ? 0 : folder.size();
    return entry.size() > prefix + 1 && entry.compare(0, prefix, folder, 0, prefix) == 0 && entry[prefix] == '/' &&
           entry.find('/', prefix + 1) == std::string::npos;
}

// Resets a kept statement on every path: one left in its rows holds a lock.
struct ResetAfterUse {
    sqlite::statement& st;
    ~ResetAfterUse()
    {
        st.reset();
        st.clear_bindings();
    }
};

// A savepoint around an operation of several statements: all or nothing,
// inside or outside a transaction of the manager.
class Savepoint {
  public:
    Savepoint(sqlite::database& db, std::function<void()> onRollback)
        : m_db(db), m_open(false), m_onRollback(std::move(onRollback))
    {
        const int rc = m_db.execute("SAVEPOINT catalogueStep");
        if (rc != SQLITE_OK)
            raise("savepoint", rc);
        m_open = true;
    }
    ~Savepoint()
    {
        if (m_open) {
            m_db.execute("ROLLBACK TO catalogueStep");
            m_db.execute("RELEASE catalogueStep");
            // Ids found or made inside it may be gone (no hook tells).
            m_onRollback();
        }
    }
    void release()
    {
        const int rc = m_db.execute("RELEASE catalogueStep");
        if (rc != SQLITE_OK)
            raise("release", rc);
        m_open = false;
    }

  private:
    sqlite::database& m_db;
    bool m_open;
    std::function<void()> m_onRollback;
};

} // namespace

void SQLFileDriver::Batch::begin()
{
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    ++serial;
    created.clear();
}

void SQLFileDriver::Batch::committed()
{
    std::lock_guard<std::mutex> lock(mutex);
    open = false;
    ++serial;
    created.clear();
}

std::uint64_t SQLFileDriver::Batch::openSerial()
{
    std::lock_guard<std::mutex> lock(mutex);
    return open ? serial : 0;
}

void SQLFileDriver::Batch::rolledBack()
{
    std::vector<path> gone;
    std::function<void(const path&)> remover;
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = false;
        ++serial;
        gone.swap(created);
        remover = remove;
    }
    if (!remover || gone.empty())
        return;
    qx::dbg::Log log("SQLFileDriver::Batch::rolledBack");
    for (const path& stored : gone) {
        try {
            remover(stored);
        } catch (const std::exception& e) {
            log << "a content of the rolled-back batch stays: code "
                << (dynamic_cast<const qx::tools::FileException*>(&e)
                        ? dynamic_cast<const qx::tools::FileException&>(e).getErrorCode()
                        : -1);
        }
    }
    log << "contents removed with their rows: " << gone.size();
}

namespace {

// How long the held reads keep the catalogue's shared lock before they give
// a writer of another connection its turn (its busy time-out is 3 s).
const std::int64_t kReadsGiveWayMs = 200;

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void SQLFileDriver::Reads::reading(sqlite::database& db)
{
    std::lock_guard<std::mutex> lock(mutex);
    // SQLite ended it itself (a statement failed hard).
    if (open && db.autocommit())
        closed(db);
    if (holders == 0 || writing > 0)
        return;
    if (open) {
        if (nowMs() - since < kReadsGiveWayMs)
            return;
        if (db.execute("RELEASE qxReads") != SQLITE_OK && !db.autocommit())
            return;
        open = false;
    }
    // A transaction of the run is open: its reads are in it.
    if (!db.is_connected() || !db.autocommit())
        return;
    if (db.execute("SAVEPOINT qxReads") == SQLITE_OK) {
        open = true;
        since = nowMs();
        if (!smallCache) {
            int before = 0;
            try {
                query size(db, "PRAGMA cache_size;");
                const query::iterator it = size.begin();
                if (it != size.end())
                    before = (*it).get<int>(0);
            } catch (const std::exception&) {
            }
            // Where it cannot be read it is left as it is.
            if (before != 0 && db.executef("PRAGMA cache_size = %d;", kReadingCacheSize) == SQLITE_OK) {
                cacheSizeBefore = before;
                smallCache = true;
            }
        }
    }
}

void SQLFileDriver::Reads::closed(sqlite::database& db)
{
    open = false;
    if (smallCache && db.is_connected() && db.executef("PRAGMA cache_size = %d;", cacheSizeBefore) == SQLITE_OK)
        smallCache = false;
}

void SQLFileDriver::Reads::end(sqlite::database& db)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!open) {
        // Begun again and refused: the cache is the writes' all the same.
        if (smallCache)
            closed(db);
        return;
    }
    const int rc = db.execute("RELEASE qxReads");
    if (rc == SQLITE_OK || db.autocommit()) {
        closed(db);
        return;
    }
    qx::dbg::Log log("SQLFileDriver::Reads::end");
    log << "the held reads did not end: code " << rc;
}

// Ends the held reads before a write of the driver and begins none until
// it is done, so that the write commits on its own as it always did.
class SQLFileDriver::Writing {
  public:
    explicit Writing(const SQLFileDriver& driver) : m_reads(*driver.m_reads)
    {
        driver.m_absent.clear();
        driver.m_newRow.first.clear();
        m_reads.end(*driver.m_db);
        std::lock_guard<std::mutex> lock(m_reads.mutex);
        ++m_reads.writing;
    }
    ~Writing()
    {
        std::lock_guard<std::mutex> lock(m_reads.mutex);
        --m_reads.writing;
    }
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;

  private:
    Reads& m_reads;
};

void SQLFileDriver::rememberFileId(const std::string& file, long long id, std::uint64_t listing) const
{
    // A cache in front of the look-ups by path: a walk of a large catalogue
    // would otherwise keep every file's path for the driver's life.
    if (m_fileIds.size() >= kFileIdsKept && m_fileIds.count(file) == 0) {
        m_fileIds.clear();
        m_listedIds = 0;
    }
    m_fileIds[file] = KnownFileId{id, listing};
    if (listing != 0)
        ++m_listedIds;
}

std::uint64_t SQLFileDriver::beginListingIds() const
{
    // A walk asks the ids of the files it has just listed, a few dozen files
    // behind its listing at most: the previous listing's ids are still asked
    // for (the last files of a folder while the next is listed), older ones
    // seldom. A restore's count lists every folder first, and its walk then
    // lists each again: were they all kept, the map would hold every file.
    if (m_listedIds > kListedIdsKept) {
        const std::uint64_t newest = m_listings;
        m_listedIds = 0;
        for (auto it = m_fileIds.begin(); it != m_fileIds.end();) {
            const std::uint64_t listing = it->second.listing;
            if (listing != 0 && listing < newest) {
                it = m_fileIds.erase(it);
                continue;
            }
            if (listing != 0)
                ++m_listedIds;
            ++it;
        }
    }
    return ++m_listings;
}

void SQLFileDriver::reading() const
{
    m_reads->reading(*m_db);
}

namespace {

// A holder of the reads: the last one to go ends them. It keeps what it
// ends alive, since it may outlive the driver (whose destruction closes the
// connection: then there is nothing left to end).
struct ReadsToken {
    ReadsToken(std::shared_ptr<SQLFileDriver::Reads> held, std::shared_ptr<sqlite::database> connection)
        : reads(std::move(held)), db(std::move(connection))
    {
        std::lock_guard<std::mutex> lock(reads->mutex);
        ++reads->holders;
    }
    ReadsToken(const ReadsToken&) = delete;
    ReadsToken& operator=(const ReadsToken&) = delete;
    ~ReadsToken()
    {
        bool last = false;
        {
            std::lock_guard<std::mutex> lock(reads->mutex);
            last = --reads->holders == 0;
        }
        if (last)
            reads->end(*db);
    }

    std::shared_ptr<SQLFileDriver::Reads> reads;
    std::shared_ptr<sqlite::database> db;
};

} // namespace

std::shared_ptr<void> SQLFileDriver::holdReads() const
{
    return std::make_shared<ReadsToken>(m_reads, m_db);
}

namespace {

// The kinds of damage a catalogue file shows before SQLite reads a row.
[[noreturn]] void damaged(const std::string& damage, const SQLFileDriver::path& file)
{
    std::string text;
    if (damage == "missing")
        text = "The catalogue is missing beside the stored contents it names";
    else if (damage == "empty")
        text = "The catalogue is empty beside the stored contents it names";
    else if (damage == "tables")
        text = "The catalogue lacks its tables";
    else if (damage == "cut")
        text = "The catalogue is damaged: SQLite finds it malformed (cut short or overwritten)";
    else if (damage == "key")
        text = "The catalogue was written with another key";
    else
        text = "The catalogue cannot be read";
    throw qx::tools::DamageException(text, "catalogue", damage, ErrorCodes::kBadFormat,
                                     qx::tools::widen(file.string()));
}

// A code of SQLite's that says the file is not a sound database.
bool malformed(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

} // namespace

SQLFileDriver::SQLFileDriver(const path& databasePath, const path& root, std::shared_ptr<qx::dao::ICypher> cypher,
                             std::shared_ptr<const qx::dao::ContentDigest> digest, Absent absent)
    : m_databasePath(databasePath), m_root(root), m_cypher(std::move(cypher)), m_digest(std::move(digest)),
      m_own(false), m_rootId(-1), m_unreachableCount(0), m_batch(std::make_shared<Batch>()),
      m_reads(std::make_shared<Reads>()), m_staleIds(false)
{
    QX_LOG_FUNCTION(log);
    open(absent);
    log << "catalogue open, own: " << (m_own ? 1 : 0) << ", unreachable folders: " << m_unreachableCount;
}

void SQLFileDriver::open(Absent absent)
{
    // What lies there, looked at before SQLite is let near it: a connection
    // to a missing file makes it.
    struct stat status;
    bool existed = ::stat(m_databasePath.c_str(), &status) == 0;
    if (!existed && errno != ENOENT)
        damaged("unreadable", m_databasePath);
    if (existed && !S_ISREG(status.st_mode))
        damaged("unreadable", m_databasePath);
    if (existed && ::access(m_databasePath.c_str(), R_OK) != 0)
        damaged("unreadable", m_databasePath);
    const bool empty = existed && status.st_size == 0;
    if (!existed && absent == Absent::Refuse)
        damaged("missing", m_databasePath);
    if (empty && absent == Absent::Refuse)
        damaged("empty", m_databasePath);
    if (!existed && m_databasePath.has_parent_path())
        qx::tools::FileSystemTools::create_directories(qx::tools::widen(m_databasePath.parent_path().string()));
    if (!existed) {
        // Made 0600 before SQLite opens it: the names are enciphered, the
        // sizes and times are not, and SQLite gives its journals the
        // catalogue's own mode. Where the file system keeps no modes the
        // mount decides; a file that cannot be made here fails to connect.
        const int fd = ::open(m_databasePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    m_db = std::make_shared<sqlite::database>();
    if (m_db->connect(m_databasePath.string().c_str()) != SQLITE_OK) {
        if (!existed)
            throw std::runtime_error("Can't connect to SQL Database");
        damaged("unreadable", m_databasePath);
    }
    m_db->set_busy_timeout(kBusyTimeoutMs);

    bool fresh = !existed || empty;
    if (!fresh) {
        long long tables = 0;
        int rc = SQLITE_OK;
        try {
            query count(*m_db);
            rc = count.prepare("SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN ('folder', 'file');");
            if (rc == SQLITE_OK) {
                query::iterator it = count.begin();
                tables = it == count.end() ? 0 : (*it).get<long long>(0);
            }
        } catch (const sqlite::database_error& e) {
            rc = e.code();
        }
        if (rc != SQLITE_OK)
            damaged(malformed(rc) ? "cut" : "unreadable", m_databasePath);
        if (tables == 1)
            damaged("tables", m_databasePath);
        if (tables == 0 && absent == Absent::Refuse)
            damaged("tables", m_databasePath);
        fresh = tables == 0;
    }
    try {
        if (fresh) {
            createSchema();
        } else {
            checkKey();
            upgrade();
        }
        m_db->set_rollback_handler([this] { m_staleIds = true; });
        const int rc = m_db->execute("CREATE INDEX IF NOT EXISTS uriIndex ON file(uri)");
        if (malformed(rc))
            damaged("cut", m_databasePath);
        if (rc != SQLITE_OK)
            throw std::runtime_error("Can't add index uriIndex on file:uri column");
        // A folder's listing and a look-up of a folder by its path find their
        // rows through these instead of reading every row of the table (a
        // walk of the whole backup read the table once per folder, and every
        // file's look-up asked the folder table first). Rows come in the same order either way. Other
        // readers ignore them; a catalogue that cannot take them (read-only)
        // is read without.
        for (const char* sql : {"CREATE INDEX IF NOT EXISTS fileParentIndex ON file(parentFolderId)",
                                "CREATE INDEX IF NOT EXISTS folderParentIndex ON folder(parentId)",
                                "CREATE INDEX IF NOT EXISTS folderUriIndex ON folder(uri)"})
            if (malformed(m_db->execute(sql)))
                damaged("cut", m_databasePath);
        findUnreachableFolders();
    } catch (const qx::tools::DamageException&) {
        throw;
    } catch (const sqlite::database_error& e) {
        damaged(malformed(e.code()) ? "cut" : "unreadable", m_databasePath);
    } catch (const std::exception&) {
        // A statement that failed on a malformed file says so only in the
        // connection's last code.
        if (malformed(m_db->error_code()))
            damaged("cut", m_databasePath);
        throw;
    }
}

SQLFileDriver::~SQLFileDriver()
{
    try {
        Lock lock(m_mutex);
        m_reads->end(*m_db);
        m_lookups.clear();
        m_db->set_rollback_handler(sqlite::database::rollback_handler());
        m_db->disconnect();
    } catch (...) {
    }
}

void SQLFileDriver::createSchema()
{
    Lock lock(m_mutex);
    if (m_db->execute("BEGIN IMMEDIATE") != SQLITE_OK)
        throw std::runtime_error("Can't create DB tables");
    const bool made =
        m_db->execute("CREATE TABLE IF NOT EXISTS folder (id INTEGER NOT NULL PRIMARY KEY, name BLOB NOT NULL, "
                      "uri BLOB NOT NULL, parentId INTEGER);") == SQLITE_OK &&
        m_db->execute("CREATE TABLE IF NOT EXISTS file (id INTEGER NOT NULL PRIMARY KEY, name BLOB NOT NULL, "
                      "uri BLOB NOT NULL, dateModifUtc BLOB, dateModifLocale BLOB, fileSize INTEGER, "
                      "parentFolderId INTEGER NOT NULL, dateCreationUtc BLOB, dateAccessUtc BLOB, md5 BLOB);") ==
            SQLITE_OK &&
        m_db->executef("PRAGMA user_version = %d;", kOwnMark) == SQLITE_OK;
    if (!made) {
        m_db->execute("ROLLBACK");
        throw std::runtime_error("Can't create DB tables");
    }
    try {
        insertFolder("/");
    } catch (const std::exception&) {
        m_db->execute("ROLLBACK");
        throw std::runtime_error("Can't create DB tables");
    }
    if (m_db->execute("COMMIT") != SQLITE_OK) {
        m_db->execute("ROLLBACK");
        throw std::runtime_error("Can't create DB tables");
    }
    m_own = true;
}

void SQLFileDriver::checkKey()
{
    // Before anything is written: a catalogue enciphered under another key
    // would otherwise receive rows that nobody can read together.
    bool found = false;
    bool good = false;
    try {
        query first(*m_db, "SELECT id, uri FROM folder ORDER BY id LIMIT 1;");
        for (query::iterator it = first.begin(); it != first.end(); ++it) {
            found = true;
            m_rootId = (*it).get<long long>(0);
            good = decrypt(blobOf(*it, 1)) == "/";
            break;
        }
    } catch (const sqlite::database_error& e) {
        damaged(malformed(e.code()) ? "cut" : "unreadable", m_databasePath);
    } catch (const std::exception&) {
        good = false; // a stored form that does not decipher
    }
    if (!found)
        damaged("root", m_databasePath);
    if (!good)
        damaged("key", m_databasePath);
    try {
        query version(*m_db, "PRAGMA user_version;");
        for (query::iterator it = version.begin(); it != version.end(); ++it) {
            m_own = (*it).get<long long>(0) == kOwnMark;
            break;
        }
    } catch (const std::exception&) {
        m_own = false;
    }
}

void SQLFileDriver::findUnreachableFolders()
{
    // One walk down from the root row over the folder rows only; SQLite
    // indexes parentId for it on the fly. A row reached is reached once
    // (one parent each), and the root is never entered again, so the walk
    // ends whatever the rows say.
    if (m_rootId < 0) {
        query first(*m_db, "SELECT id FROM folder ORDER BY id LIMIT 1;");
        for (query::iterator it = first.begin(); it != first.end(); ++it) {
            m_rootId = (*it).get<long long>(0);
            break;
        }
    }
    const char* const reached = "WITH RECURSIVE reached(id) AS (SELECT :root UNION ALL SELECT folder.id FROM folder "
                                "JOIN reached ON folder.parentId = reached.id WHERE folder.id <> :root) ";
    {
        query count(*m_db, (std::string(reached) + "SELECT (SELECT count(*) FROM folder) - (SELECT count(*) FROM "
                                                   "reached);")
                               .c_str());
        bindInt(count, ":root", m_rootId);
        query::iterator it = count.begin();
        m_unreachableCount = it == count.end() ? 0 : (*it).get<long long>(0);
    }
    if (m_unreachableCount <= 0) {
        m_unreachableCount = 0;
        return;
    }
    qx::dbg::Log log("SQLFileDriver::findUnreachableFolders");
    log << "folder rows that do not reach the root: " << m_unreachableCount;
    query rows(*m_db, (std::string(reached) + "SELECT id, uri FROM folder WHERE id NOT IN reached;").c_str());
    bindInt(rows, ":root", m_rootId);
    for (query::iterator it = rows.begin(); it != rows.end(); ++it) {
        const long long id = (*it).get<long long>(0);
        m_unreachableIds.insert(id);
        try {
            const path local(decrypt(blobOf(*it, 1)));
            if (local.string() == "/" || local.empty())
                continue;
            m_unreachableBelow[withoutTrailingSlash(parentOf(local).string())].push_back(makeGlobalPath(local));
        } catch (const std::exception&) {
            log << "a damaged row's path does not read: id " << id;
        }
    }
}

void SQLFileDriver::upgrade()
{
    const auto hasColumn = [this](const char* sql) {
        query probe(*m_db);
        return probe.prepare(sql) == SQLITE_OK;
    };
    if (!hasColumn("SELECT dateCreationUtc from file LIMIT 1")) {
        if (m_db->execute("ALTER TABLE file ADD COLUMN dateCreationUtc") != SQLITE_OK)
            throw std::runtime_error("Can't add column dateCreationUtc to file table");
        if (m_db->execute("ALTER TABLE file ADD COLUMN dateAccessUtc") != SQLITE_OK)
            throw std::runtime_error("Can't add column dateAccessUtc to file table");
    }
    if (!hasColumn("SELECT md5 from file LIMIT 1")) {
        if (m_db->execute("ALTER TABLE file ADD COLUMN md5") != SQLITE_OK)
            throw std::runtime_error("Can't add column md5 to file table");
    }
}

void SQLFileDriver::forgetIds() const
{
    Lock lock(m_mutex);
    m_fileIds.clear();
    m_listedIds = 0;
    m_folderIds.clear();
    m_absent.clear();
    m_newRow.first.clear();
}

void SQLFileDriver::dropStaleIds() const
{
    if (m_staleIds.exchange(false)) {
        m_fileIds.clear();
        m_listedIds = 0;
        m_folderIds.clear();
        m_absent.clear();
        m_newRow.first.clear();
    }
}

void SQLFileDriver::forgetBelow(const path& folder) const
{
    const auto below = [&folder](const std::string& p) { return DevicePaths::isUnder(path(p), folder); };
    for (auto it = m_fileIds.begin(); it != m_fileIds.end();)
        it = below(it->first) ? m_fileIds.erase(it) : std::next(it);
    for (auto it = m_folderIds.begin(); it != m_folderIds.end();)
        it = below(it->first) ? m_folderIds.erase(it) : std::next(it);
}

std::string SQLFileDriver::crypt(const std::string& text) const
{
    if (!m_cypher)
        return text;
    // A row is looked up, then written, by the same path: encipher it once.
    Lock lock(m_mutex);
    if (m_lastCrypted.first == text && !m_lastCrypted.second.empty())
        return m_lastCrypted.second;
    // Two per new file (its path and its name): without a stream's set-up.
    const std::string stored = qx::dao::CypheredStreamFactory::encipheredText(*m_cypher, text);
    m_lastCrypted = std::make_pair(text, stored);
    return stored;
}

std::string SQLFileDriver::decrypt(const std::string& stored) const
{
    if (!m_cypher)
        return stored;
    // Every listed row's name comes through here: deciphered in place, not
    // through a stream made for it.
    return qx::dao::CypheredStreamFactory::decipherStored(*m_cypher, stored);
}

SQLFileDriver::path SQLFileDriver::makeLocalPath(const path& fullPath) const
{
    if (m_root.empty())
        return fullPath;
    if (fullPath.empty())
        return path("/");
    // By whole components: <root>2/x is not below <root>.
    if (DevicePaths::isUnder(fullPath, m_root))
        return DevicePaths::below(fullPath, m_root);
    return fullPath;
}

SQLFileDriver::path SQLFileDriver::makeGlobalPath(const path& localPath) const
{
    if (m_root.empty() || localPath.empty())
        return localPath;
    const std::string& local = localPath.native();
    if (local == "/")
        return m_root;
    // Plain ASCII (every listed row's path, mostly) reads the same through
    // the wide texts: joined as they are. Anything else takes the wide road,
    // whose conversions decide what an odd byte becomes.
    const std::string& root = m_root.string();
    if (isPlainAscii(root) && isPlainAscii(local)) {
        std::string global;
        global.reserve(root.size() + 1 + local.size());
        global.append(root).push_back('/');
        if (local[0] == '/')
            global.append(local, 1, std::string::npos);
        else if (local.size() >= 2 && local[1] == ':')
            global.append(local, 0, 1).append(local, 2, std::string::npos);
        else
            global.append(local);
        return path(std::move(global));
    }
    return path(qx::tools::narrow(
        qx::tools::PathTools::concatenatePath(qx::tools::widen(root), qx::tools::widen(local))));
}

long long SQLFileDriver::getItemIdIntoTable(const std::string& table, const path& localPath) const
{
    if (table != "file" && table != "folder")
        throw std::invalid_argument("Catalogue: unknown table");
    Lock lock(m_mutex);
    const std::string key = crypt(utf8Of(localPath));
    reading();
    return guarded("lookup", [&] {
        query& q = lookupOf(table);
        ResetAfterUse reset{q};
        bindBlob(q, ":uri", key);
        query::iterator it = q.begin();
        return it == q.end() ? -1LL : (*it).get<long long>(0);
    });
}

query& SQLFileDriver::lookupOf(const std::string& table) const
{
    return prepared("SELECT id FROM " + table + " WHERE uri =:uri;");
}

query& SQLFileDriver::prepared(const std::string& sql) const
{
    std::unique_ptr<query>& kept = m_lookups[sql];
    if (!kept)
        kept.reset(new query(*m_db, sql.c_str()));
    return *kept;
}

long long SQLFileDriver::getFolderId(const path& folder) const
{
    Lock lock(m_mutex);
    dropStaleIds();
    const auto known = m_folderIds.find(folder.string());
    if (known != m_folderIds.end())
        return known->second;
    const long long id = getItemIdIntoTable("folder", makeLocalPath(folder));
    if (id > 0)
        m_folderIds[folder.string()] = id;
    return id;
}

long long SQLFileDriver::getFileId(const path& file) const
{
    Lock lock(m_mutex);
    dropStaleIds();
    const auto known = m_fileIds.find(file.string());
    if (known != m_fileIds.end())
        return known->second.id;
    const long long id = getItemIdIntoTable("file", makeLocalPath(file));
    if (id > 0)
        rememberFileId(file.string(), id);
    return id;
}

std::shared_ptr<qx::drivers::DriverCapabilities> SQLFileDriver::getCapabilities() const
{
    return std::make_shared<qx::drivers::DriverCapabilities>(false, false, false, true);
}

bool SQLFileDriver::find(const path& file) const
{
    Lock lock(m_mutex);
    if (getFileId(file) > 0 || getFolderId(file) > 0)
        return true;
    // Not inside a write of the driver, which may give it a row next.
    bool writing = false;
    {
        std::lock_guard<std::mutex> reads(m_reads->mutex);
        writing = m_reads->writing > 0;
    }
    const std::uint64_t transaction = m_batch->openSerial();
    if (!writing && transaction != 0 && !m_db->autocommit()) {
        m_absent = file.string();
        m_absentIn = transaction;
    }
    return false;
}

bool SQLFileDriver::knownAbsent(const path& file) const
{
    // A rollback SQLite made itself (the hook's mark), or one that ended the
    // transaction, and every write of the driver end what was learnt.
    const bool known = !m_absent.empty() && !m_staleIds.load() && !m_db->autocommit() &&
                       m_absentIn == m_batch->openSerial() && m_absent == file.string();
    m_absent.clear();
    return known;
}

bool SQLFileDriver::isPathTargetable(const path& file) const
{
    return find(file);
}

bool SQLFileDriver::isPathEquivalent(const path& first, const path& second) const
{
    return first.string() == second.string();
}

bool SQLFileDriver::isDirectory(const path& file) const
{
    Lock lock(m_mutex);
    if (getFolderId(file) > 0)
        return true;
    if (getFileId(file) > 0)
        return false;
    throw std::invalid_argument("Path doesn't exist");
}

std::list<qx::tools::FileSystemTools::LogicalDrive> SQLFileDriver::getLogicalDrives() const
{
    qx::tools::FileSystemTools::LogicalDrive drive;
    drive.path = L"/";
    drive.name = L"SQL";
    drive.description = L"SQL Manager";
    drive.fileSystem = L"FATSQL";
    drive.driveType = qx::tools::Drive::UNKNOWN;
    drive.isSystemDisk = false;
    return {drive};
}

void SQLFileDriver::stop() {}

void SQLFileDriver::preCopyAttributes(const FileAttributes&, const path&, const path&) {}

void SQLFileDriver::postCopyAttributes(const FileAttributes&, const path& source, const path& destination)
{
    setFileAttributes(destination, getFileAttributes(source));
}

std::shared_ptr<qx::drivers::ITransaction> SQLFileDriver::makeTransaction() const
{
    return std::make_shared<SQLTransaction>(m_db, m_batch, m_reads);
}

FileAttributes SQLFileDriver::getFileAttributesById(long long id) const
{
    Lock lock(m_mutex);
    reading();
    return guarded("attributes", [&] {
        // Asked for every file a restore or a walk loads: prepared once.
        query& q = prepared("SELECT dateModifUtc, fileSize, id, dateCreationUtc, dateAccessUtc, md5  FROM file "
                            "WHERE id =:id;");
        ResetAfterUse reset{q};
        bindInt(q, ":id", id);
        query::iterator it = q.begin();
        if (it == q.end())
            throw std::invalid_argument("Path doesn't exist");
        return attributesOfRow(*it, 0);
    });
}

FileAttributes SQLFileDriver::getFileAttributes(const path& file) const
{
    Lock lock(m_mutex);
    dropStaleIds();
    // The row just made, read back by its maker before it writes the rest.
    if (!m_newRow.first.empty() && !m_db->autocommit() && m_newRowIn == m_batch->openSerial() &&
        m_newRow.first == file.string())
        return m_newRow.second;
    const long long id = getFileId(file);
    if (id <= 0)
        throw std::invalid_argument("Path doesn't exist");
    return getFileAttributesById(id);
}

FileAttributes SQLFileDriver::setFileAttributes(const path& file, const FileAttributes& given)
{
    Lock lock(m_mutex);
    const Writing writing(*this);
    const long long id = getFileId(file);
    if (id <= 0)
        throw std::invalid_argument("Path doesn't exist");
    const std::string modif = isoOf(given.lastWriteTime);
    const std::string creation = isoOf(given.creationTime);
    const std::string access = isoOf(given.lastAccessTime);
    guarded("attributes", [&] {
        // Written for every file an add or a backup stores: prepared once.
        query& cmd = prepared("UPDATE file SET dateModifUtc=:modif, fileSize=:size, dateCreationUtc=:dateCreation, "
                              "dateAccessUtc=:dateAccess, md5=:md5 WHERE id=:fileId;");
        ResetAfterUse reset{cmd};
        bindText(cmd, ":modif", modif);
        bindInt(cmd, ":size", static_cast<long long>(given.size));
        bindText(cmd, ":dateCreation", creation);
        bindText(cmd, ":dateAccess", access);
        bindText(cmd, ":md5", given.md5);
        bindInt(cmd, ":fileId", id);
        const int rc = cmd.step();
        if (rc != SQLITE_DONE)
            raise("attributes", rc);
    });
    return given;
}

void SQLFileDriver::clearMd5(long long id)
{
    setMd5(id, std::string());
}

void SQLFileDriver::setMd5(long long id, const std::string& md5)
{
    Lock lock(m_mutex);
    const Writing writing(*this);
    guarded("md5", [&] {
        query& cmd = prepared("UPDATE file SET md5=:md5 WHERE id=:fileId;");
        ResetAfterUse reset{cmd};
        bindText(cmd, ":md5", md5);
        bindInt(cmd, ":fileId", id);
        const int rc = cmd.step();
        if (rc != SQLITE_DONE)
            raise("md5", rc);
    });
}

long long SQLFileDriver::insertFolder(const path& folder)
{
    const long long parentId = folder == "/" ? -1 : getFolderId(parentOf(folder));
    const std::string name = crypt(nameOf(folder));
    const std::string uri = crypt(utf8Of(makeLocalPath(folder)));
    return guarded("folder", [&] {
        command cmd(*m_db, "INSERT INTO folder (name, uri, parentId) VALUES (:name, :uri, :parentId);");
        bindBlob(cmd, ":name", name);
        bindBlob(cmd, ":uri", uri);
        bindInt(cmd, ":parentId", parentId);
        run(cmd, "folder");
        const long long id = m_db->last_insert_rowid();
        m_folderIds[folder.string()] = id;
        return id;
    });
}

void SQLFileDriver::createFolder(const path& folder)
{
    if (folder.empty())
        throw std::invalid_argument("Empty path");
    Lock lock(m_mutex);
    if (getFolderId(folder) > 0)
        return;
    if (getFileId(folder) > 0)
        throw qx::tools::FileException("Catalogue: a file has that path", std::wstring(), std::wstring(),
                                       ErrorCodes::kExists);
    if (folder != "/") {
        const path parent = parentOf(folder);
        if (getFolderId(parent) <= 0 &&
            !qx::tools::FileSystemTools::isRootPath(qx::tools::widen(parent.string()))) {
            createFolder(parent);
            if (getFolderId(parent) <= 0)
                throw std::invalid_argument("Parent path doesn't exist");
        }
    }
    const Writing writing(*this);
    insertFolder(folder);
}

void SQLFileDriver::createEmptyFile(const path& file)
{
    createEmptyFileAbove(file, 0);
}

void SQLFileDriver::createEmptyFileAbove(const path& file, long long floor)
{
    Lock lock(m_mutex);
    // Asked before the write, which forgets it.
    const bool absent = knownAbsent(file);
    const Writing writing(*this);
    // One row per path: what has a row is never reset behind its content.
    if (!absent && find(file))
        throw qx::tools::FileException("Catalogue: the path has a row already", std::wstring(), std::wstring(),
                                       ErrorCodes::kExists);
    const path parent = parentOf(file);
    long long parentId = getFolderId(parent);
    if (parentId <= 0) {
        createFolder(parent);
        parentId = getFolderId(parent);
        if (parentId <= 0)
            throw std::invalid_argument("Parent path doesn't exist");
    }
    const boost::posix_time::ptime nowUtc = boost::posix_time::second_clock::universal_time();
    const boost::posix_time::ptime nowLocal =
        boost::date_time::c_local_adjustor<boost::posix_time::ptime>::utc_to_local(nowUtc);
    const std::string utc = qx::filedao::daotools::isoText(nowUtc);
    const std::string local = qx::filedao::daotools::isoText(nowLocal);
    // The path first: it was just enciphered for the lookup.
    const std::string uri = crypt(utf8Of(makeLocalPath(file)));
    const std::string name = crypt(nameOf(file));
    const std::string md5 = m_digest ? m_digest->ofEmptyContent() : qx::tools::Md5::compute(std::string());
    guarded("file", [&] {
        // The id is chosen here, not by SQLite, which would give the ids of
        // rows a rollback took away again (their contents may lie there).
        query& cmd = prepared("INSERT INTO file (id, name, uri, dateModifUtc, dateModifLocale, fileSize, "
                              "parentFolderId, dateCreationUtc, dateAccessUtc, md5 ) VALUES ((SELECT "
                              "max(ifnull(max(id), 0), :floor) + 1 FROM file), :name, :uri, :dateModifUtc, "
                              ":dateModifLocale, '0', :parentFolderId, :dateCreation, :dateAccess, :md5 );");
        ResetAfterUse reset{cmd};
        bindInt(cmd, ":floor", floor < 0 ? 0 : floor);
        bindBlob(cmd, ":name", name);
        bindBlob(cmd, ":uri", uri);
        bindText(cmd, ":dateModifUtc", utc);
        bindText(cmd, ":dateModifLocale", local);
        bindInt(cmd, ":parentFolderId", parentId);
        bindText(cmd, ":dateCreation", utc);
        bindText(cmd, ":dateAccess", utc);
        bindText(cmd, ":md5", md5);
        const int rc = cmd.step();
        if (rc != SQLITE_DONE)
            raise("file", rc);
        const long long id = m_db->last_insert_rowid();
        rememberFileId(file.string(), id);
        // What a read of the row would answer, kept while nothing but a
        // write of this driver could change it (as for m_absent).
        const std::uint64_t transaction = m_batch->openSerial();
        if (transaction != 0 && !m_db->autocommit()) {
            m_newRow = std::make_pair(file.string(), attributesOf(utc, 0, id, utc, utc, md5));
            m_newRowIn = transaction;
        }
    });
}

void SQLFileDriver::setContentRemover(std::function<void(const path&)> remover)
{
    std::lock_guard<std::mutex> lock(m_batch->mutex);
    m_batch->remove = std::move(remover);
}

void SQLFileDriver::noteCreatedContent(const path& stored)
{
    std::lock_guard<std::mutex> lock(m_batch->mutex);
    // Outside a transaction the row was kept as it was made.
    if (m_batch->open)
        m_batch->created.push_back(stored);
}

void SQLFileDriver::forgetCreatedContent(const path& stored)
{
    std::lock_guard<std::mutex> lock(m_batch->mutex);
    auto& created = m_batch->created;
    created.erase(std::remove(created.begin(), created.end(), stored), created.end());
}

bool SQLFileDriver::removeFile(const path& file)
{
    QX_LOG_FUNCTION(log);
    Lock lock(m_mutex);
    const Writing writing(*this);
    try {
        const long long id = getFileId(file);
        if (id <= 0)
            return false;
        guarded("remove", [&] {
            command cmd(*m_db, "DELETE FROM file WHERE id=:id;");
            bindInt(cmd, ":id", id);
            m_fileIds.erase(file.string());
            run(cmd, "remove");
        });
        return getFileId(file) <= 0;
    } catch (const qx::tools::FileException& e) {
        log << "row not removed: code " << e.getErrorCode();
        return false;
    }
}

bool SQLFileDriver::removeFolderRows(const path& folder)
{
    const long long id = getFolderId(folder);
    if (id <= 0)
        return false;
    for (const path& entry : listLocked(folder)) {
        const bool removed = getFolderId(entry) > 0 ? removeFolderRows(entry) : removeFile(entry);
        if (!removed)
            return false;
    }
    guarded("remove", [&] {
        command cmd(*m_db, "DELETE FROM folder WHERE id=:id;");
        bindInt(cmd, ":id", id);
        m_folderIds.erase(folder.string());
        run(cmd, "remove");
    });
    return getFolderId(folder) <= 0;
}

bool SQLFileDriver::removeFolder(const path& folder)
{
    QX_LOG_FUNCTION(log);
    Lock lock(m_mutex);
    const Writing writing(*this);
    try {
        if (getFolderId(folder) <= 0)
            return false;
        Savepoint step(*m_db, [this] { forgetIds(); });
        if (!removeFolderRows(folder)) {
            forgetIds();
            return false;
        }
        step.release();
        return true;
    } catch (const qx::tools::FileException& e) {
        forgetIds();
        log << "rows not removed: code " << e.getErrorCode();
        return false;
    }
}

bool SQLFileDriver::taken(const path& from, const path& to) const
{
    return from.string() != to.string() && find(to);
}

bool SQLFileDriver::moveFile(const path& from, const path& to)
{
    QX_LOG_FUNCTION(log);
    Lock lock(m_mutex);
    const Writing writing(*this);
    const long long id = getFileId(from);
    if (id <= 0)
        throw std::invalid_argument("Source file doesn't exist");
    try {
        if (taken(from, to))
            return false;
        const path parent = parentOf(to);
        long long parentId = getFolderId(parent);
        if (parentId <= 0) {
            createFolder(parent);
            parentId = getFolderId(parent);
            if (parentId <= 0)
                throw std::invalid_argument("Target folder doesn't exist");
        }
        const std::string uri = crypt(utf8Of(makeLocalPath(to)));
        guarded("move", [&] {
            command cmd(*m_db, "UPDATE file SET parentFolderId=:parentId , uri=:uri WHERE id=:fileId;");
            bindInt(cmd, ":parentId", parentId);
            bindBlob(cmd, ":uri", uri);
            bindInt(cmd, ":fileId", id);
            m_fileIds.erase(from.string());
            run(cmd, "move");
        });
        return getFileId(to) > 0;
    } catch (const qx::tools::FileException& e) {
        forgetIds();
        log << "row not moved: code " << e.getErrorCode();
        return false;
    }
}

bool SQLFileDriver::moveFolderRows(const path& from, const path& to)
{
    const long long id = getFolderId(from);
    const std::list<path> entries = listLocked(from);
    const long long parentId = getFolderId(parentOf(to));
    if (parentId <= 0)
        throw std::invalid_argument("Target folder doesn't exist");
    const std::string uri = crypt(utf8Of(makeLocalPath(to)));
    guarded("move", [&] {
        command cmd(*m_db, "UPDATE folder SET parentId=:parentId, uri=:uri WHERE id=:folderId;");
        bindInt(cmd, ":parentId", parentId);
        bindBlob(cmd, ":uri", uri);
        bindInt(cmd, ":folderId", id);
        m_folderIds.erase(from.string());
        run(cmd, "move");
    });
    for (const path& entry : entries) {
        const path target = to / entry.filename();
        const bool moved = getFolderId(entry) > 0 ? moveFolderRows(entry, target) : moveFile(entry, target);
        if (!moved)
            return false;
    }
    return getFolderId(to) > 0;
}

bool SQLFileDriver::moveFolder(const path& from, const path& to)
{
    QX_LOG_FUNCTION(log);
    Lock lock(m_mutex);
    const Writing writing(*this);
    if (getFolderId(from) <= 0)
        throw std::invalid_argument("Source folder doesn't exist");
    if (getFolderId(parentOf(to)) <= 0)
        throw std::invalid_argument("Target folder doesn't exist");
    try {
        if (taken(from, to))
            return false;
        if (DevicePaths::isUnder(to, from) && from.string() != to.string())
            return false;
        Savepoint step(*m_db, [this] { forgetIds(); });
        if (!moveFolderRows(from, to)) {
            forgetIds();
            return false;
        }
        step.release();
        forgetBelow(from);
        return true;
    } catch (const qx::tools::FileException& e) {
        forgetIds();
        log << "rows not moved: code " << e.getErrorCode();
        return false;
    }
}

void SQLFileDriver::checkPresent() const
{
    boost::system::error_code ec;
    if (!boost::filesystem::exists(m_databasePath, ec))
        throw qx::tools::FileException("Catalogue: the catalogue file is gone", std::wstring(), std::wstring(),
                                       ErrorCodes::kIo);
}

std::list<SQLFileDriver::path> SQLFileDriver::listLocked(const path& folder) const
{
    std::list<path> paths;
    for (qx::drivers::ListedEntry& entry : listKindsLocked(folder))
        paths.push_back(std::move(entry.path));
    return paths;
}

std::list<qx::drivers::ListedEntry> SQLFileDriver::listKindsLocked(const path& folder) const
{
    using qx::drivers::ListedEntry;
    const long long id = getFolderId(folder);
    // What lies below a folder whose row does not reach the root cannot be
    // trusted to be all there is: a walk that comes here ends.
    if (m_unreachableIds.count(id) != 0)
        throw qx::drivers::DamagedStoreException("Catalogue: damaged folder rows, a folder does not reach the root");
    const std::string local = withoutTrailingSlash(makeLocalPath(folder).string());
    std::list<ListedEntry> entries;
    std::size_t files = 0;
    const std::uint64_t listing = beginListingIds();
    reading();
    guarded("list", [&] {
        const struct {
            const char* sql;
            bool files;
        } tables[] = {{"SELECT uri, id, dateModifUtc, fileSize, id, dateCreationUtc, dateAccessUtc, md5 FROM file "
                       "WHERE parentFolderId =:id;",
                       true},
                      {"SELECT uri, id FROM folder WHERE parentId =:id;", false}};
        for (const auto& table : tables) {
            const bool fileRows = table.files;
            query& q = prepared(table.sql);
            ResetAfterUse reset{q};
            bindInt(q, ":id", id);
            for (query::iterator it = q.begin(); it != q.end(); ++it) {
                const path entry(decrypt(blobOf(*it, 0)));
                // Every walk of the catalogue goes down through here: a row
                // that is not directly below the folder listed is a folder
                // met again (rows that form a loop), and would send every
                // walk round for ever.
                if (!isNameBelow(entry.string(), local) &&
                    (withoutTrailingSlash(entry.string()) == local ||
                     withoutTrailingSlash(parentOf(entry).string()) != local))
                    throw qx::drivers::DamagedStoreException(
                        "Catalogue: damaged folder rows, a folder is met twice");
                entries.emplace_back();
                entries.back().path = makeGlobalPath(entry);
                entries.back().kind = fileRows ? ListedEntry::kFile : ListedEntry::kFolder;
                // The row's id, which the walk asks next, known without its look-up.
                const long long rowId = (*it).get<long long>(1);
                if (rowId > 0) {
                    if (fileRows)
                        rememberFileId(entries.back().path.string(), rowId, listing);
                    else
                        m_folderIds[entries.back().path.string()] = rowId;
                }
                // The row's attributes, as getFileAttributes would read them
                // next, where they are all there: a row without its digest,
                // or with a time that does not read, is loaded on its own as
                // before (a reader may complete it, and the error is met there).
                if (fileRows) {
                    try {
                        FileAttributes attributes = attributesOfRow(*it, 2);
                        if (!attributes.md5.empty()) {
                            entries.back().attributes = std::move(attributes);
                            entries.back().hasAttributes = true;
                        }
                    } catch (const qx::tools::FileException&) {
                    }
                }
                if (fileRows)
                    ++files;
            }
        }
    });
    // A path with a row of each kind is looked up as before (a folder first).
    if (files > 0 && files < entries.size()) {
        const auto firstFolder = std::next(entries.begin(), static_cast<long>(files));
        std::set<std::string> fileNames, both;
        for (auto it = entries.begin(); it != firstFolder; ++it)
            fileNames.insert(it->path.string());
        for (auto it = firstFolder; it != entries.end(); ++it)
            if (fileNames.count(it->path.string()) != 0)
                both.insert(it->path.string());
        if (!both.empty())
            for (ListedEntry& entry : entries)
                if (both.count(entry.path.string()) != 0)
                    entry.kind = ListedEntry::kUnknown;
    }
    // A folder whose row lost its way to the root is shown where its own
    // path puts it: a walk meets it (and ends there) instead of leaving it
    // out without a word.
    const auto detached = m_unreachableBelow.find(local);
    // Listed already (a file row of the same path): looked up as before,
    // so that the folder is met.
    if (detached != m_unreachableBelow.end())
        for (const path& entry : detached->second) {
            const auto listed = std::find_if(entries.begin(), entries.end(),
                                             [&entry](const ListedEntry& e) { return e.path == entry; });
            if (listed != entries.end()) {
                listed->kind = ListedEntry::kUnknown;
                continue;
            }
            entries.emplace_back();
            entries.back().path = entry;
        }
    return entries;
}

std::list<SQLFileDriver::path> SQLFileDriver::listDirectory(const path& folder) const
{
    Lock lock(m_mutex);
    if (getFolderId(folder) <= 0) {
        if (getFileId(folder) > 0)
            return std::list<path>();
        throw std::invalid_argument("Path doesn't exist");
    }
    checkPresent();
    return listLocked(folder);
}

std::list<qx::drivers::ListedEntry> SQLFileDriver::listEntries(const path& folder) const
{
    Lock lock(m_mutex);
    if (getFolderId(folder) <= 0) {
        if (getFileId(folder) > 0)
            return std::list<qx::drivers::ListedEntry>();
        throw std::invalid_argument("Path doesn't exist");
    }
    checkPresent();
    return listKindsLocked(folder);
}

bool SQLFileDriver::isEmpty(const path& file) const
{
    Lock lock(m_mutex);
    const long long id = getFolderId(file);
    if (id <= 0)
        return true;
    checkPresent();
    reading();
    return guarded("count", [&] {
        for (const char* sql : {"SELECT Count(*) AS NbFiles FROM file WHERE parentFolderId = :id;",
                                "SELECT Count(*) AS NbFolders FROM folder WHERE parentId =:id;"}) {
            query q(*m_db, sql);
            bindInt(q, ":id", id);
            query::iterator it = q.begin();
            if (it != q.end() && (*it).get<long long>(0) > 0)
                return false;
        }
        return true;
    });
}

} // namespace diskfiledao
} // namespace qx
