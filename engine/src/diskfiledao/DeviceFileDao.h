#pragma once
// A DAO whose items lie below a root folder on the backup device, under the
// paths that the same items have on the computer (a mirror): the computer's
// /Users/bob/a.txt lies at <root>/Users/bob/a.txt and has the same item id
// on both sides, which is what lets a backup run match the two. The base of
// the revision-keeping backup DAO (VersionnedDeviceFileDao); not built on its
// own by the application.
//
// Paths. A path belongs to the root only when it begins with the root's
// text by whole components, letter case counting ("/V/FILES2/x" and
// "/v/files/x" are not below "/V/FILES"):
// - makeDaoPath(/a/b) = <root>/a/b;
// - unMakeDaoPath(<root>/a/b) = /a/b, (<root>) = /, of any other path the
//   empty path;
// - getIdFromFullPath(<root>/a/b) = the id of /a/b (<root> itself gives
//   "/"); a path not below the root keeps the base's id of its own text.
//
// Listing the root:
// - The entries of the root folder first: folders and files (never a link,
//   never a leftover of an interrupted update; an entry whose item cannot
//   be made is left out).
// - A root folder that does not exist lists nothing from the device (a
//   profile before its first backup). Any other failure to list it is
//   thrown (the listing is read again next time): a device that cannot be
//   read must never look like an empty backup.
// - Then, for each included target of the sync rule, the folder that holds
//   it in the mirror (the target's own folder, or the parent of a target
//   that is a regular file on the computer) is made on the device with its
//   missing parents, and cached; the topmost made folders that lie directly
//   under the root are added to the listing. A folder that cannot be made
//   (a device mounted read-only, a full device, a link on the way) is
//   traced and left out, and the listing goes on: a read-only device can
//   still be browsed and restored from.
//
// Leftovers: what a copy cut off left in a folder (the temporary of
// PartialFileName) is removed when the folder is listed (a run walks every
// folder of the mirror): it is never an item, so never kept as a revision.
//
// Targetable entries: a folder or regular file of the mirror whose name is
// not one of the file systems' bookkeeping names (".DS_Store", ".Trashes",
// ... of qx::tools::UserFolders::refusedEntries). The computer's rule also
// refuses what is the same file as one of the system's own folders; nothing
// in a mirror is, and that test costs two status reads per system folder
// and entry, so the device's listings leave it out.
//
// The device: the profile folder (the mirror root's parent) is never made by
// this DAO, nor a root (the mirror's, a subclass's) once seen; a device gone
// (the profile folder missing, or on another volume than when the DAO was
// made or a run last started) fails the write that needed a folder with
// FileException code 6 and makes nothing (DeviceFolders). isDeviceGone
// tells the run.
//
// Links: a symbolic link in the mirror is never an item (the driver lists no
// link) and nothing is read or written through one: the storage stack holds
// a LinkFreeDriver with the mirror's root (and the roots that subclasses add),
// so an operation on a path below a link fails with FileException code 5
// before it touches anything.
//
// Everything else (walks visit every item, writes, descriptions) is
// DiskFileDao's and AbstractFileDao's, with their rules: createFile never
// replaces a file (17), nothing is written below an unreadable folder, a
// stopped copy ends with FileException code 4.
//
// Threads and locks: those of AbstractFileDao; getIdFromFullPath and
// readChildren take the DAO's lock.

#include "diskfiledao/DiskFileDao.h"

namespace qx {
namespace diskfiledao {

class DeviceFileDao : public DiskFileDao {
  public:
    DeviceFileDao(const path& rootPath, const qx::dao::DaoId& id,
                  std::shared_ptr<const qx::options::SyncRule> rule, bool digest,
                  std::shared_ptr<qx::dao::ICypher> cypher);
    ~DeviceFileDao() override;

    std::string getIdFromFullPath(const path& fullPath) const override;
    // Every item is visited (no target filter).
    qx::dao::DaoIterator newIterator(std::list<lazy_item> roots) const override;
    using DiskFileDao::readChildren;
    std::list<std::string> readChildren(std::shared_ptr<RootItem> root) const override;
    std::list<std::string> readChildren(std::shared_ptr<qx::filedao::Folder> folder) const override;
    // As the reading of the folder: the leftovers its entries showed go
    // once they were judged.
    void listedChildrenJudged(const std::shared_ptr<qx::filedao::Folder>& folder) const override;
    path makeDaoPath(const path& hostPath) const override;
    path unMakeDaoPath(const path& daoPath) const override;

    // The rule of the device's driver (see Targetable entries).
    static bool isTargetableOnDevice(const path& fullPath);

    // Notes the device that holds the backup now (a run, when it starts),
    // and whether it holds it no more (DeviceFolders remember, isGone, and
    // the cheap form asked before each write, isGoneAtAGlance).
    void rememberDevice();
    bool isDeviceGone() const;
    bool isDeviceGoneAtAGlance() const;
    // The device DAO a DAO is, or decorates (the catalogue of an enciphered
    // backup is looked through); empty for any other store.
    static std::shared_ptr<DeviceFileDao> under(const std::shared_ptr<qx::dao::IDao>& dao);

  protected:
    // The base's rule below the root: names of a folder map alike unless
    // volumes are renamed.
    bool joinsIdsInFolders() const override;

    // For subclasses that keep more folders beside the mirror: their roots
    // join the mirror's root in the LinkFreeDriver and in the folders.
    DeviceFileDao(const path& rootPath, const qx::dao::DaoId& id,
                  std::shared_ptr<const qx::options::SyncRule> rule, bool digest,
                  std::shared_ptr<qx::dao::ICypher> cypher, std::list<path> otherRoots);

  private:
    DeviceFileDao(const path& rootPath, const qx::dao::DaoId& id,
                  std::shared_ptr<const qx::options::SyncRule> rule, bool digest,
                  std::shared_ptr<qx::dao::ICypher> cypher, const std::list<path>& roots,
                  std::shared_ptr<DeviceFolders> folders);

    const std::shared_ptr<DeviceFolders> m_folders;
};

} // namespace diskfiledao
} // namespace qx
