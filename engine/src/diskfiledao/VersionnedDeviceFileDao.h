#pragma once
// The backup side of every backup run (the snapshot DAO "SPFS" of a
// profile): the mirror of the backed-up files, and for each file the older
// copies that later backups replaced, its revisions.
//
// Layout on the device (stored data: the names are fixed), for a profile
// folder P whose mirror root is P/FILES and revisions root P/.FILES (the
// configuration keys "APP_BACKUP_PATH" and "APP_REVISIONS_PATH"):
//   a folder /d of the computer           P/FILES/d
//   the current copy of its file /d/f     P/FILES/d/f
//   the folder of the revisions of f      P/.FILES/d/f.~qxBackupRevisions
//   one revision of f                     P/.FILES/d/f.~qxBackupRevisions/f.YYYYMMDDTHHMMSS
// The stamp is the local modification time of the copy that the revision
// preserves (File::getLastModificationTime), and the revision file keeps that
// copy's times. Nothing else records revisions: they are found again by
// their folder and names. In a revisions folder only regular files whose
// whole name matches "^(.*)\.([0-9]{8}T[0-9]{6})$" are revisions (whatever
// precedes the point); other files and sub-folders are ignored and never
// removed by pruning.
//
// Items: every file is a VirtualFile (its revisions FileRevision items with
// the id <file id><stamp>, e.g. /USERS/BOB/A.TXT/20100304T120509, cached
// without parent); a folder named "*.~qxBackupRevisions" in the mirror is
// never an item. The walk (VersionnedDeviceFileDaoIterator) yields the
// mirror's folders and files only. save() adds to a file's description a
// "versions" element with one "id" per revision, newest first (the
// revision's full id), empty for a file without revisions.
//
// Paths: makeRevisionPath(p) replaces the mirror root at the start of p by
// the revisions root when p begins with the mirror root by whole components,
// letter case counting; any other path comes back unchanged. The revisions
// folder of a mirror copy c is makeRevisionPath(c + ".~qxBackupRevisions").
//
// createItem(file, conveyor): the copy is made in the mirror folder cached
// under the source's parent id; when that item is not a folder,
// FileException "Parent Folder doesn't exist" (code 5, the source parent's
// URI) and nothing is written. Otherwise DiskFileDao::createFile, with its
// rules: an existing target is refused (17) and kept, nothing is written
// below an unreadable folder, a failed or stopped copy leaves no file and no
// item and its error goes on (a stop as code 4).
//
// updateItem(from, to, conveyor), to a VirtualFile (any other pair: the
// base's update):
// 1. With a number of revisions to keep above 0, the revision is made
//    first: the mirror copy is copied beside its revision's place under a
//    temporary name (PartialFileName), given the copy's times, and renamed
//    to f.<stamp>. When a revision of that name exists already (the copy
//    being replaced has the same stamp), the new one waits under its
//    temporary name. A failure here propagates before the mirror copy is
//    touched; nothing of it stays.
// 2. The mirror copy is replaced through the operator's updateFile: written
//    beside it under a temporary name, verified, renamed over it.
// 3. A failed or stopped update (any exception) leaves the mirror copy as it
//    was and removes the revision that step 1 made (or its waiting
//    temporary), never a revision that had that name before; nothing is
//    pruned; the error goes on.
// 4. After a successful update, a waiting revision replaces the one of the
//    same name; then the oldest revisions beyond the number to keep are
//    deleted (pruneRevisions). A revision that cannot be deleted is traced
//    and stays, together with every newer one (so the new revision is never
//    removed for it); the next pruning tries again. Pruning errors never
//    fail the update.
// With 0 revisions to keep an update makes no revision and deletes none.
//
// moveItem(parent, file, source): the mirror copy moves to the place the
// computer's item gives (an empty pointer, nothing changed, when the store
// refuses: the place is taken), then each revision moves to the new
// revisions folder under the new name with its own stamp. Each revision
// move is checked: one that fails (or whose place is taken) stays where it
// is, and after the others moved the first such error is thrown
// (FileException with its code). The old revisions folder is removed only
// when it is left empty, never with what is in it.
//
// deleteItem(file): the revisions folder goes with everything in it (a
// failure there is traced, and the file is still deleted), then the
// revisions and the file.
//
// Links: the mirror and revisions roots both sit in the DAO's
// LinkFreeDriver, so nothing is listed, read or written through a symbolic
// link below either (FileException code 5), and no link is an item or a
// revision.
//
// Trace: reading a file's revisions opens a section "updateBoFromItem" and
// writes, per revision, "vFile.getName()", "vFile.getId()", "path.string()"
// and "versionID"; with a cypher every such value, and every name, id, path
// and stamp in this DAO's other trace lines, is written as
// qx::dbg::redacted.
//
// Threads and locks: every operation named here, the revision reads, the
// builders, getIdFromFullPath and the two accessors of the number of
// revisions take the DAO's recursive lock for their whole run, so a
// revision is made, the copy replaced and the revisions pruned with no
// other operation of the DAO in between. stop() (no lock) from another
// thread ends a running update as a failed one (step 3, code 4).

#include "diskfiledao/DeviceFileDao.h"

#include <string>

namespace qx {
namespace filedao {
class VirtualFile;
}

namespace diskfiledao {

class VersionnedDeviceFileDao : public DeviceFileDao {
  public:
    static const std::wstring s_currentPostfix;        // ""
    static const std::wstring s_revisionPostfix;       // ".20080101T204512" (the form of a suffix)
    static const std::wstring s_revisionFolderPostfix; // ".~qxBackupRevisions"

    VersionnedDeviceFileDao(const path& backupRoot, const path& revisionsRoot, const qx::dao::DaoId& id,
                            std::shared_ptr<const qx::options::SyncRule> rule, bool digest,
                            std::shared_ptr<qx::dao::ICypher> cypher, const unsigned long& revisionsToKeep);
    ~VersionnedDeviceFileDao() override;

    void setNumberMaxOfRevisions(const unsigned long& count);
    unsigned long getNumberMaxOfRevisions() const;
    const path& getRevisionsRootPath() const { return m_revisionsRoot; }

    // --- Overridden.
    using DeviceFileDao::deleteItem;
    void deleteItem(item target) override;
    using DeviceFileDao::updateBoFromItem;
    void updateBoFromItem(qx::dao::IBusinessObject& target) const override;
    void updateItem(item from, item to, std::shared_ptr<qx::dao::Conveyor> conveyor) const override;
    // A revision is read from its own file; any other item as the base says.
    path getRealUri(item target) const override;
    std::string getIdFromFullPath(const path& fullPath) const override;
    using DeviceFileDao::makeBoFromFile;
    // A VirtualFile (or the File already cached under the id).
    item makeBoFromFile(const path& fullPath, item parent) const override;
    std::shared_ptr<qx::filedao::File> makeBoFromFile(const path& fullPath, const std::string& id,
                                                      item parent) const override;
    qx::dao::DaoIterator newIterator(std::list<lazy_item> roots) const override;
    using DeviceFileDao::createItem;
    std::shared_ptr<qx::filedao::File> createItem(std::shared_ptr<qx::filedao::File> source,
                                                  std::shared_ptr<qx::dao::Conveyor> conveyor) override;
    using DeviceFileDao::moveItem;
    std::shared_ptr<qx::filedao::File> moveItem(std::shared_ptr<qx::filedao::Folder> parent,
                                                std::shared_ptr<qx::filedao::File> file,
                                                std::shared_ptr<qx::filedao::File> source) override;
    // The same moves to a given place (a rename): a copy with its revisions;
    // a folder with the revisions of everything below it.
    std::shared_ptr<qx::filedao::File> moveItem(std::shared_ptr<qx::filedao::Folder> parent,
                                                std::shared_ptr<qx::filedao::File> file,
                                                const path& target) override;
    std::shared_ptr<qx::filedao::Folder> moveItem(std::shared_ptr<qx::filedao::Folder> parent,
                                                  std::shared_ptr<qx::filedao::Folder> folder,
                                                  const path& target) override;
    using DeviceFileDao::save;
    void save(std::shared_ptr<qx::filedao::File> file, TiXmlElement& element) const override;
    bool isTargetableFolder(const path& fullPath) const override;
    bool isTargetableFile(const path& fullPath) const override;

    // --- Own operations.
    virtual path makeRevisionPath(const path& fullPath) const;
    // Rebuilds the file's revision list from its revisions folder and reads
    // the file's attributes; leaves the dirty flag as it is.
    virtual void updateBoFromItem(qx::filedao::VirtualFile& file) const;
    // Deletes the oldest revisions beyond the number to keep (see above).
    virtual void pruneRevisions(std::shared_ptr<qx::filedao::VirtualFile> file) const;
    virtual void deleteItem(std::shared_ptr<qx::filedao::VirtualFile> file);

    // The revisions folder of a mirror copy.
    path revisionsFolderOf(const path& mirrorCopy) const;

    // The device's rule, as long as no copy's postfix is cut off the names.
    bool joinsIdsInFolders() const override;
    // This class itself, not a subclass (its leftovers go as its readings
    // remove them, see DeviceFileDao::listedChildrenJudged).
    bool readsFoldersAsListed() const override;

  private:
    // The cache, writable from the const readings (as the base's is).
    Repository& cache() const { return const_cast<VersionnedDeviceFileDao*>(this)->getBORepository(); }

    const path m_revisionsRoot;
    unsigned long m_revisionsToKeep;
};

} // namespace diskfiledao
} // namespace qx
