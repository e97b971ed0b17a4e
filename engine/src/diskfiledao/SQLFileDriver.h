#pragma once
// The catalogue of an enciphered backup: a file driver whose files and
// folders exist only as rows of an SQLite file ("database.db" in the
// profile's folder), every name and path stored enciphered. The contents of
// the files lie elsewhere, in numbered files (CatalogFileOperator).
//
// Stored data (read and written by other builds; keep it exact):
//   folder(id INTEGER NOT NULL PRIMARY KEY, name BLOB NOT NULL,
//          uri BLOB NOT NULL, parentId INTEGER)
//   file(id INTEGER NOT NULL PRIMARY KEY, name BLOB NOT NULL, uri BLOB NOT NULL,
//        dateModifUtc BLOB, dateModifLocale BLOB, fileSize INTEGER,
//        parentFolderId INTEGER NOT NULL, dateCreationUtc BLOB,
//        dateAccessUtc BLOB, md5 BLOB)
//   index uriIndex on file(uri)
//   indexes fileParentIndex on file(parentFolderId), folderParentIndex on
//   folder(parentId) and folderUriIndex on folder(uri), added where the
//   catalogue can take them (for listings and look-ups; no reader needs them)
// A name or path is its UTF-8 text written through the enciphered stream
// format (CypheredStreamFactory) into a BLOB; deterministic, so rows are
// found by enciphering the path looked for. Without a cypher the text
// itself. Times are YYYYMMDDTHHMMSS texts (UTC; dateModifLocale local), md5
// 32 lower-case hexadecimal digits or empty: the content's digest in the
// catalogue's form (dao::ContentDigest: keyed in an enciphered profile; the
// plain MD5 without a form, and in rows of earlier builds). The file row id names the
// stored content. The catalogue root (a full path, the profile's folder)
// is cut off paths by whole components: <root>/FILES/a is "/FILES/a", the
// root itself "/"; another path is kept as it is. The root row ("/", parent
// -1) is the first row of a new catalogue.
//
// Opening (nothing is written before the catalogue was found sound):
// - a catalogue that is missing, empty (0 bytes) or holds neither table is
//   absent: with Absent::Create it is made 0600 (its folders first, as the
//   file system makes them) with the tables, the root row and the index, in one transaction, and marked as
//   written by this build (PRAGMA user_version = kOwnMark, which other
//   readers ignore); with Absent::Refuse (its store holds contents that a
//   lost catalogue named: see CatalogFileOperator::holdsNumberedContent)
//   nothing is made and tools::DamageException is thrown, store
//   "catalogue", damage "missing", "empty" or "tables", code 79, the
//   catalogue's path;
// - one table without the other (which no build leaves), a file SQLite
//   finds malformed (cut short, overwritten) and one that cannot be read
//   are damaged whatever the store holds: DamageException, damage
//   "tables", "cut" or "unreadable";
// - an existing catalogue is first checked: its first folder row must
//   decipher to "/", else DamageException damage "key" "The catalogue was
//   written with another key" (nothing written); then the columns
//   dateCreationUtc, dateAccessUtc and md5 are added when missing; then the
//   index. Errors: std::runtime_error "Can't create DB tables", "Can't add
//   column <c> to file table", "Can't add index uriIndex on file:uri
//   column".
// - then one recursive query over the folder rows finds those that do not
//   reach the root row (a row made its own parent, a parent row gone, rows
//   forming a loop): unreachableFolderCount() answers how many. Such a
//   folder is listed where its own path puts it (so no walk silently leaves
//   it out), and listing it is drivers::DamagedStoreException "Catalogue:
//   damaged folder rows, a folder does not reach the root".
// - busy time-out 3000 ms; a rollback of the connection empties the id maps
//   (before their next use). The map of file ids (filled by look-ups, new
//   rows and listings) keeps at most kFileIdsKept paths: a walk of a large
//   catalogue does not keep every file's path. The ids a listing gave are
//   kept for the walk that asks them next: those of the newest listing
//   whole, those of older ones while they are at most kListedIdsKept (a
//   path forgotten is looked up again, and names its row as before). The
//   one path find last
//   answered false for inside a transaction of the run is not looked up
//   again by createEmptyFileAbove right after, nor is the row it made last
//   read again by getFileAttributes; any write of the driver, a rollback and
//   the transaction's end make them forgotten.
//
// Rows and contents of a batch: a file row made by createEmptyFileAbove
// takes an id above both the largest file row id and the floor given (the
// largest stored number the operator found), so it never names a content
// that lies on the device already. noteCreatedContent tells the driver that
// the content of such a row was written inside the open transaction
// (SQLTransaction): when that transaction rolls back (or SQLite rolls it
// back itself when its commit fails), the contents noted are removed with
// the rows, through the remover given by setContentRemover, and only those.
//
// Failures (a failure is never an answer):
// - every failing statement throws qx::tools::FileException with the code
//   28 for SQLITE_FULL, 30 for SQLITE_READONLY, else 5, and no path (the
//   paths are what the catalogue hides); lookups (find, isDirectory,
//   getFolderId, getFileId), attribute reads and writes, listings and
//   isEmpty never answer "none" for a failure. listDirectory and isEmpty
//   also throw (code 5) when the catalogue file is gone from the medium.
// - a listing (and so every walk: the DAO's, removeFolder, moveFolder)
//   that meets a row not directly below the folder listed throws
//   drivers::DamagedStoreException (code 5) "Catalogue: damaged folder
//   rows, a folder is met twice": folder rows whose parents form a loop
//   (which SQLite's own check cannot see) end a walk with an error instead
//   of sending it round for ever.
// - removeFile, removeFolder, moveFile and moveFolder answer false when a
//   statement fails (traced), as for a refusal; a move whose target is
//   taken answers false and changes nothing; a folder move or removal is
//   all or nothing (a savepoint).
// - missing rows: std::invalid_argument "Path doesn't exist", "Empty path",
//   "Parent path doesn't exist", "Source file doesn't exist", "Source folder
//   doesn't exist", "Target folder doesn't exist".
// - createEmptyFile on a path that has a row: FileException code 17, nothing
//   changes.
// - content operations (streams, direct copy) are refused by
//   AbstractFileDriver.
//
// Traces hold no name, path or stored BLOB, only ids and codes.
//
// Reads held together (holdReads): while a token lives, the driver's reads
// share one read transaction on its connection (a savepoint begun outside
// any transaction, so the catalogue's file is locked, checked for a hot
// journal and its first page read once, not once per statement), with a
// page cache of 256 KiB (a walk reads each page of a listing once, and
// the cache of a reader of a large catalogue was a restore's largest
// part; the writes, outside it, keep SQLite's own cache). It ends
// (released, never rolled back) when the last token goes, before every
// write of the driver (each write then commits on its own as before, so
// what a reader writes, a digest keyed in place, reaches the file at once),
// before a transaction of the run begins (SQLTransaction), and every 200 ms
// at the next read, so that a writer on another connection waiting within
// its busy time-out gets its turn; the next read begins it again. Inside a
// transaction of the run nothing is begun (its reads are in it already).
// Format, journal mode and the files beside the catalogue are unchanged.
//
// Threads: one mutex around the connection and the id maps, so the
// transaction manager's thread and the DAO's thread may meet here; callers
// still serialise their work (the DAO's lock). Transactions (SQLTransaction)
// share the connection; the driver's destruction closes it and any
// transaction left then ends with nothing to do.

#include "filedao/AbstractFileDriver.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace qx {
namespace dao {
class ContentDigest;
class ICypher;
}

namespace diskfiledao {
namespace sqlite {
class database;
class query;
} // namespace sqlite

class SQLFileDriver : public qx::filedao::AbstractFileDriver {
  public:
    // The mark of catalogues this build created (PRAGMA user_version).
    static constexpr int kOwnMark = 0x71784231;

    // What opening does with a catalogue that is missing, empty or holds no
    // table (see above).
    enum class Absent { Create, Refuse };

    // `digest`: the form of the md5 column's new values (a new row's digest
    // of the empty content, and what its users write); none: the plain MD5.
    SQLFileDriver(const path& databasePath, const path& root, std::shared_ptr<qx::dao::ICypher> cypher,
                  std::shared_ptr<const qx::dao::ContentDigest> digest = nullptr, Absent absent = Absent::Create);
    ~SQLFileDriver() override;

    // IDriver
    std::shared_ptr<qx::drivers::DriverCapabilities> getCapabilities() const override;
    bool find(const path& file) const override;
    void stop() override;

    // IFileDriver
    qx::drivers::FileAttributes getFileAttributes(const path& file) const override;
    qx::drivers::FileAttributes setFileAttributes(const path& file,
                                                  const qx::drivers::FileAttributes& attributes) override;
    std::list<qx::tools::FileSystemTools::LogicalDrive> getLogicalDrives() const override;
    bool isDirectory(const path& file) const override;
    std::list<path> listDirectory(const path& folder) const override;
    // listDirectory's entries, each with the kind of the row it was listed
    // from (a path that has a row of each kind, and a detached folder, of
    // unknown kind), so that a walk asks no look-up per entry; a file row's
    // attributes with it (getFileAttributes' record) where the row holds a
    // digest and times that read.
    std::list<qx::drivers::ListedEntry> listEntries(const path& folder) const override;
    bool isEmpty(const path& file) const override;
    bool isPathEquivalent(const path& first, const path& second) const override;
    bool isPathTargetable(const path& file) const override;
    void preCopyAttributes(const qx::drivers::FileAttributes& attributes, const path& source,
                           const path& destination) override;
    void postCopyAttributes(const qx::drivers::FileAttributes& attributes, const path& source,
                            const path& destination) override;
    bool removeFile(const path& file) override;
    bool removeFolder(const path& folder) override;
    void createEmptyFile(const path& file) override;
    void createFolder(const path& folder) override;
    bool moveFile(const path& from, const path& to) override;
    bool moveFolder(const path& from, const path& to) override;
    std::shared_ptr<qx::drivers::ITransaction> makeTransaction() const override;

    // Holds the reads together while the token lives (see above). On the
    // thread of the driver's other operations; tokens may overlap.
    std::shared_ptr<void> holdReads() const;

    // The stored form of a name or path, and back.
    virtual std::string crypt(const std::string& text) const;
    virtual std::string decrypt(const std::string& stored) const;

    // Row ids: -1 when there is no row (a failure throws).
    long long getFolderId(const path& folder) const;
    long long getFileId(const path& file) const;
    long long getItemIdIntoTable(const std::string& table, const path& localPath) const;
    path makeLocalPath(const path& fullPath) const;
    path makeGlobalPath(const path& localPath) const;

    // The attributes of the file row with this id (std::invalid_argument
    // "Path doesn't exist" when there is none); its md5 cleared when asked.
    qx::drivers::FileAttributes getFileAttributesById(long long id) const;
    void clearMd5(long long id);
    void setMd5(long long id, const std::string& md5);
    // The form of the md5 column (null: the plain MD5).
    const std::shared_ptr<const qx::dao::ContentDigest>& getContentDigest() const { return m_digest; }
    // Whether this build created the catalogue (so its MD5s are its own).
    bool isOwnCatalogue() const { return m_own; }

    // A new file row whose id is above the largest row id and `floor`.
    void createEmptyFileAbove(const path& file, long long floor);
    // The content of a row made in the open transaction was written there.
    void noteCreatedContent(const path& stored);
    // It was removed again by its writer.
    void forgetCreatedContent(const path& stored);
    void setContentRemover(std::function<void(const path&)> remover);
    // Folder rows that do not reach the root row, as counted at opening.
    long long unreachableFolderCount() const { return m_unreachableCount; }

    // The contents written for rows of the open transaction, shared with
    // the transactions: removed when it rolls back, forgotten when it
    // commits. Its own mutex; the remover runs outside it.
    struct Batch {
        std::mutex mutex;
        bool open = false;
        std::vector<path> created;
        std::function<void(const path&)> remove;
        // Counts every begin and end, so that what was learnt inside one
        // transaction is not taken for true in the next.
        std::uint64_t serial = 0;

        void begin();
        void committed();
        void rolledBack();
        // The serial of the open transaction; 0 when none is open.
        std::uint64_t openSerial();
    };

    // The read transaction of holdReads, shared with the transactions
    // (which end it before they begin). Its own mutex, taken inside the
    // driver's.
    struct Reads {
        std::mutex mutex;
        int holders = 0;
        bool open = false;
        // The driver is writing: nothing is begun meanwhile.
        int writing = 0;
        std::int64_t since = 0;
        // The connection's page cache while it is open (SQLite's cache_size:
        // negative, in KiB), and the one it had before.
        static constexpr int kReadingCacheSize = -256;
        bool smallCache = false;
        int cacheSizeBefore = 0;

        // Begins it where asked and none is open; renews one held too long.
        void reading(sqlite::database& db);
        // Ends the one open (a failure is traced; it is tried again later).
        void end(sqlite::database& db);
        // The page cache as it was before the reads. Requires mutex.
        void closed(sqlite::database& db);
    };

    const path& getDatabasePath() const { return m_databasePath; }
    const path& getRoot() const { return m_root; }
    std::shared_ptr<sqlite::database> getConnection() const { return m_db; }

  private:
    typedef std::lock_guard<std::recursive_mutex> Lock;

    void open(Absent absent);
    void createSchema();
    void checkKey();
    void findUnreachableFolders();
    void upgrade();
    void forgetIds() const;
    // Empties the maps when a rollback marked them stale. Requires m_mutex.
    void dropStaleIds() const;
    void forgetBelow(const path& folder) const;
    long long insertFolder(const path& folder);
    std::list<path> listLocked(const path& folder) const;
    std::list<qx::drivers::ListedEntry> listKindsLocked(const path& folder) const;
    bool removeFolderRows(const path& folder);
    bool moveFolderRows(const path& from, const path& to);
    bool taken(const path& from, const path& to) const;
    void checkPresent() const;
    // The file-id map takes at most this many paths; a full map is emptied
    // before it takes another (a look-up by path answers what it forgot).
    static const std::size_t kFileIdsKept = 16384;
    // The ids older listings gave are let go, all but the newest listing's,
    // once they are more than this.
    static const std::size_t kListedIdsKept = 1024;
    // `listing`: the number of the listing that gave the id (0: a look-up
    // or a new row). Requires m_mutex.
    void rememberFileId(const std::string& file, long long id, std::uint64_t listing = 0) const;
    // Before a listing remembers its ids: answers its number, the ids of
    // older listings let go where they are too many. Requires m_mutex.
    std::uint64_t beginListingIds() const;
    // Before a read statement: the held reads' transaction begun. Requires m_mutex.
    void reading() const;
    // Around a write: the held reads' transaction ended first, none begun
    // until the write is done. Requires m_mutex.
    class Writing;
    // The prepared lookup of a table by uri, kept for the driver's life
    // (reset after every use, so it holds no lock between uses).
    sqlite::query& lookupOf(const std::string& table) const;
    // Whether `file` is the path find last answered false for, inside the
    // transaction still open, with no write of the driver since (it is then
    // forgotten either way). Requires m_mutex.
    bool knownAbsent(const path& file) const;
    sqlite::query& prepared(const std::string& sql) const;

    const path m_databasePath;
    const path m_root;
    const std::shared_ptr<qx::dao::ICypher> m_cypher;
    const std::shared_ptr<const qx::dao::ContentDigest> m_digest;
    std::shared_ptr<sqlite::database> m_db;
    bool m_own;
    long long m_rootId;
    // Folder rows that do not reach the root: their ids, and the full paths
    // of those whose stored path reads, by the text of their parent's path.
    long long m_unreachableCount;
    std::set<long long> m_unreachableIds;
    std::map<std::string, std::list<path>> m_unreachableBelow;
    std::shared_ptr<Batch> m_batch;
    std::shared_ptr<Reads> m_reads;
    mutable std::recursive_mutex m_mutex;
    // Set by SQLite's rollback hook, which must not wait for m_mutex (the
    // hook runs inside SQLite, perhaps on the transaction manager's thread,
    // while another holds m_mutex and waits for SQLite).
    mutable std::atomic<bool> m_staleIds;
    // Keyed by the full path's text (hashing a text is much cheaper than
    // ordering paths element by element).
    struct KnownFileId {
        long long id;
        std::uint64_t listing; // 0: not from a listing
    };
    mutable std::unordered_map<std::string, KnownFileId> m_fileIds;
    // Listings made, and how many ids they put into m_fileIds (perhaps gone
    // since: a count above the truth only lets them go sooner).
    mutable std::uint64_t m_listings = 0;
    mutable std::size_t m_listedIds = 0;
    mutable std::unordered_map<std::string, long long> m_folderIds;
    mutable std::map<std::string, std::unique_ptr<sqlite::query>> m_lookups;
    mutable std::pair<std::string, std::string> m_lastCrypted;
    // The last path find saw without a row, and the transaction it saw it
    // in. A new file's row is looked for by its operator and then again by
    // createEmptyFileAbove: inside a transaction of the run (which holds the
    // catalogue's write lock, so no other connection writes) nothing but
    // this driver's own writes can give it a row in between.
    mutable std::string m_absent;
    mutable std::uint64_t m_absentIn = 0;
    // The attributes of the row createEmptyFileAbove made last (by the full
    // path's text), which its maker reads back before writing its own: kept
    // on the same terms as m_absent.
    mutable std::pair<std::string, qx::drivers::FileAttributes> m_newRow;
    mutable std::uint64_t m_newRowIn = 0;
};

} // namespace diskfiledao
} // namespace qx
