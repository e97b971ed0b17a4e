#pragma once
// The file operator of an enciphered backup: names, folders and attributes
// live in the catalogue (diskfiledao::SQLFileDriver); the content of the
// file whose catalogue id is n lies, enciphered by the physical driver, at
//     root / (n / 500 in 8 decimal digits) / (n % 500 in decimal)
// (stored data: id 1 at root/00000000/1, id 1234 at root/00000002/234), so
// nothing on the device bears a name.
//
// Promises:
// - getDriver() is the physical driver wrapped in CatalogContentDriver:
//   contents read back are checked against their rows (length, MD5).
// - createFile: the row is made first (a path that has a row is refused,
//   code 17), with an id above both the largest row id and the largest
//   number stored under the root (looked for once, at the first add, and
//   kept up to date), so that it never names a content it did not make: a
//   content left by a rolled-back batch or named by a lost catalogue stays
//   as it is. The numbered path stays the row id. The content is written
//   with no name in the number's folder (the physical driver's
//   createUnnamedFile) and linked in at its number once written, never over
//   anything (code 17 should something take the number meanwhile); where
//   the device cannot make such a file it is made at its number
//   exclusively (O_EXCL) and written there. Should something lie at the
//   number from the start, the row goes and the next number above it is
//   taken. The content is conveyed into it, and the row takes the source's size,
//   times, and the digest of the plain content as it was written (digested
//   on its way to the stored file; the source's own MD5 only when the
//   content took another way), in the catalogue's form (contentDigest():
//   keyed in an enciphered profile), so that every read of it is checked. An ordinary
//   failure of the copy is tried a second time through a temporary copy of
//   the source in the private temporary folder (FileSystemTools::getTempPath,
//   a unique name, removed on every path; never on the device). A stop (code 4), a thread
//   interruption, or a source that changed while it was copied
//   (qx::dao::Conveyor::changedWhileCopied: its size during the copy; or
//   the status of the source's own file, its size, modification or change
//   time, after the copy other than before its attributes were read) is
//   not tried again: the row is written only from attributes that the
//   stored form's header agrees with. A folder of numbered contents that it
//   makes is closed to other users (0700) where the file system keeps modes;
//   the stored contents keep their sources' permission bits (so a restore
//   gives them back). On any failure, the interruption of
//   the verification pause included, the row and the content are removed
//   and the error goes on. A content made inside the catalogue's open
//   transaction is noted there, so a rollback of the batch removes it with
//   its row (SQLFileDriver::noteCreatedContent).
// - updateFile: the new content is written beside the numbered file under a
//   temporary name (PartialFileName), verified, and renamed over it only
//   once complete; the row then takes the source's size and times (read
//   before the copy) and the MD5 of the new plain content as it was written. An ordinary failure
//   is tried a second time as for createFile; a failure leaves the old
//   content and row as they were and no temporary behind.
// - copyFile (both paths of this catalogue): a new row (its id chosen as
//   createFile's), the enciphered bytes copied as they are to its numbered
//   path, made exclusively, the source row's size, times and MD5. Failures
//   are thrown, leaving neither row nor content.
// - removeFile removes the content, and only when it is gone the row (the
//   answer is the catalogue's). removeFolder removes each file beneath it so
//   (content, then row), then the folder rows; it stops with false at the
//   first file that cannot be removed, so every row left keeps its content.
// - moveFile / moveFolder: the catalogue's (rows keep their ids, no content
//   moves); a taken target answers false.
// - listDirectory of the empty path is empty; getRealUri is
//   getPhysicalPathFromLogicalPath: a folder's own path, a file's numbered
//   path.
// - The temporary-folder argument is not used for copies any more (it lay
//   on the device, so plain contents would have reached it); the decorator
//   empties what an older build left there.
// - offerPrepared: the next createFile of that source (its real path) takes
//   its content as read ahead (AddReadAhead) instead of conveying it, where
//   the content is written with no name and the physical driver enciphers
//   (EncyptionDecorator): the stored form goes to the unnamed file through
//   the enciphering driver's own driver, with the source's mode and times
//   on its descriptor; the source-changed check looks at the source again
//   after that write (its first look was made ahead), a source that changed
//   size while read ahead fails as the conveyor's copy would, and every
//   other step (row, number, link, row's digest) is createFile's. Any other
//   createFile drops what was offered. takesPrepared: whether the contents
//   are still written with no name (false once the device refused it).
// Errors of the catalogue and of the physical driver pass through.
// Requires a conveyor whose source is a file operator for createFile and
// updateFile (std::invalid_argument otherwise).
//
// Traces hold catalogue ids and codes only. No lock: the DAO that owns the
// operator serialises the calls.

#include "filedao/AddReadAhead.h"
#include "filedao/IFileOperator.h"

#include <functional>
#include <vector>

namespace qx {
namespace drivers {
class IFileDriver;
}
namespace diskfiledao {
class SQLFileDriver;
}

namespace filedao {

class CatalogContentDriver;
class EncyptionDecorator;

class CatalogFileOperator : public IFileOperator {
  public:
    static const unsigned int kIdsPerFolder = 500;

    CatalogFileOperator(std::shared_ptr<qx::drivers::IFileDriver> physicalDriver,
                        std::shared_ptr<qx::drivers::IFileDriver> catalogueDriver, const path& root,
                        const path& temporaryFolder);
    ~CatalogFileOperator() override;

    std::shared_ptr<qx::drivers::IDriver> getDriver() const override;
    qx::drivers::FileAttributes getFileAttributes(const path& file) const override;
    qx::drivers::FileAttributes setFileAttributes(const path& file,
                                                  const qx::drivers::FileAttributes& attributes) override;
    void createFile(std::shared_ptr<qx::dao::Conveyor> conveyor, const path& source,
                    const path& destination) override;
    void createFolder(const path& source, const path& destination) override;
    bool removeFile(const path& file) override;
    bool removeFolder(const path& folder) override;
    void updateFile(std::shared_ptr<File> from, std::shared_ptr<File> to, std::shared_ptr<qx::dao::Conveyor> conveyor,
                    const path& source, const path& destination) override;
    bool moveFile(const path& from, const path& to) override;
    bool moveFolder(const path& from, const path& to) override;
    void copyFile(const path& from, const path& to) override;
    std::list<path> listDirectory(const path& folder) const override;
    // The catalogue's entries with their kinds (listDirectory's entries).
    std::list<qx::drivers::ListedEntry> listEntries(const path& folder) const override;
    bool isEmpty(const path& file) const override;
    bool isDirectory(const path& file) const override;
    bool find(const path& file) const override;
    path getRealUri(const path& file) const override;
    bool isPathTargetable(const path& file) const override;
    bool isPathEquivalent(const path& first, const path& second) const override;
    std::list<qx::tools::FileSystemTools::LogicalDrive> getLogicalDrives() const override;
    // The catalogue's.
    std::shared_ptr<const qx::dao::ContentDigest> contentDigest() const override;
    std::shared_ptr<void> holdReads() const override;

    void offerPrepared(std::unique_ptr<AddReadAhead::Prepared> prepared);
    bool takesPrepared() const;

    virtual path getPhysicalPathFromCatalogID(unsigned int id) const;
    virtual path getPhysicalPathFromLogicalPath(const path& file) const;

    static path getPhysicalPathFromCatalogID(const path& root, unsigned int id);
    // The largest catalogue id whose numbered content lies under the root
    // (a content or its temporary), -1 for none; a root that cannot be
    // read is its FileException. A missing root holds none.
    static long long largestStoredId(const path& root);
    // Whether a catalogue over this root may be made anew: false when the
    // root holds a numbered content, or cannot be read.
    static bool holdsNumberedContent(const path& root);
    // std::invalid_argument for a path that is no numbered content.
    static unsigned int getCatalogIDFromPhysicalPath(const path& file);

    const std::shared_ptr<qx::drivers::IFileDriver>& getCatalogueDriver() const { return m_catalogue; }
    const std::shared_ptr<qx::drivers::IFileDriver>& getPhysicalDriver() const { return m_physical; }
    const path& getRoot() const { return m_root; }

  private:
    unsigned int catalogIdOf(const path& file) const;
    // A new row for `file` whose numbered path was free and is now made
    // (empty, exclusively); the path. On failure no row is left. Given
    // `written`, the content may be made with no name where the device can
    // (newContentFor): `*written` is then where it is written until
    // nameContent gives it its number.
    path newRowAndContent(const path& file, path* written = nullptr);
    // A new empty content for the numbered path `stored`, where nothing lies
    // there: with no name until it is written whole, where the device can
    // hold such a file, else at its number (exclusively). The path it is
    // written at; the empty path when something lies at the number.
    path newContentFor(const path& stored);
    // Gives the content written at `written` its number, never over
    // anything (code 17 when something took it meanwhile); nothing when it
    // was made at its number.
    void nameContent(const path& written, const path& stored);
    long long storedFloor();
    // Copies the source into a new private temporary file, conveys that to
    // `written` (a read-back left for later reads `stored`, its name once
    // written), and removes the temporary on every path; answers the
    // source's attributes, read before the copy, which the temporary
    // matches (the source unchanged meanwhile; otherwise
    // qx::dao::SourceChangedException).
    qx::drivers::FileAttributes conveyThroughTemporary(const std::shared_ptr<qx::dao::Conveyor>& conveyor,
                                                       const std::shared_ptr<IFileOperator>& sourceOperator,
                                                       const path& source, const path& written, const path& stored);
    // The row takes the source's size and times and the given MD5.
    void writeRowFromSource(const path& destination, const qx::drivers::FileAttributes& source,
                            const path& stored, const std::string& md5);
    // The stored file takes the source's permission bits.
    void keepSourceMode(const qx::drivers::FileAttributes& attributes, const path& source, const path& stored);
    // The digest, in the catalogue's form, of the plain content just written
    // to `written`, else of the content whose MD5 is `known`.
    // The digest of what was written in the catalogue's form; `known` when
    // the writing gave none (asked only then).
    std::string storedMd5(const path& written, const std::function<std::string()>& known) const;
    // Writes the stored form read ahead into `written`, the file with no
    // name made for it.
    void writePrepared(const AddReadAhead::Prepared& prepared, const path& written);
    void removeQuietly(const path& stored);
    bool removeTree(const path& folder);

    std::shared_ptr<qx::drivers::IFileDriver> m_physical;
    std::shared_ptr<qx::drivers::IFileDriver> m_catalogue;
    std::shared_ptr<CatalogContentDriver> m_content;
    path m_root;
    path m_temporaryFolder;
    std::shared_ptr<qx::diskfiledao::SQLFileDriver> m_sql;
    // The physical driver where it enciphers (the only one that takes stored
    // forms read ahead), else null.
    std::shared_ptr<EncyptionDecorator> m_enciphering;
    long long m_floor = -1; // largest id stored or made; -1: not looked for yet
    bool m_floorKnown = false;
    std::unique_ptr<AddReadAhead::Prepared> m_offered;
    // What writePrepared writes from, kept from file to file.
    std::vector<char> m_preparedBlock;
    bool m_unnamedRefused = false;
};

} // namespace filedao
} // namespace qx
