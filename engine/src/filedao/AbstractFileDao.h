#pragma once
// The base of every file DAO (computer, device, backup with revisions,
// vault, online storage): a root path, a DAO identifier, a sync rule, the
// target flag and a file operator, with an item cache (BORepository) that
// it fills from the store as items are asked for.
//
// Ids. An item's id is its path of the computer in UTF-8, normalised ("."
// and "name/.." removed, "/" doubled or not), with one "/" at the end; the
// letters a to z are upper-cased (nothing else: accented letters keep their
// case) only in the names that lie on a file system which ignores case
// (FAT, exFAT: daotools::idOfComputerPath), so that elsewhere "Makefile" and
// "makefile" are two items;
// the empty path is the root's empty id. So a folder's id is a prefix of the
// ids of everything beneath it, and the same file has the same id on the
// computer and in the backup (the backup DAOs cut their root off first).
// A path that is not valid UTF-8 has no id (FileException, code 5).
//
// Reading (readChildren, called by the cache on the first getChildren):
// - The root's children are the folders of the rule's top targets, the
//   targets that are single files, and the topmost folders made to reach a
//   target that is not a child of the root.
// - A folder lists its entries through the operator, keeping only the
//   targetable ones (and, with the target flag, those the rule includes).
//   Entries whose names differ only in letter case share an id: the one
//   already cached is kept, else the smallest name in byte order, so the
//   choice is the same on every run; each other one, and each entry whose
//   name is not UTF-8, becomes a RefusedItem. An entry that cannot be read
//   becomes a BadFolder.
// - A folder that no longer exists reads as empty. A folder whose listing
//   fails otherwise turns into a BadFolder carrying the listing's error
//   code: describing it fails with that code and nothing is created beneath
//   it. A listing that failed, or that was cut short by interrupt() or by a
//   stopped driver, is not taken for the folder's content: the folder is
//   read again the next time its children are asked for. A store found
//   damaged (drivers::DamagedStoreException) is no unreadable folder: it
//   leaves getChildren, so the walk that met it ends with it.
//
// Writing: the store is changed first (through the operator), the cache
// after it agreed. createItem never replaces an existing file (FileException
// code 17, the file stays); where the store ignores letter case and holds
// another name but for case (a FAT backup device), the message says so, and
// such a folder is refused with everything below it (a RefusedItem); the operator refuses a move or rename onto an
// existing path by answering false, and the move answers an empty pointer
// with the cache unchanged. A copy that fails or is stopped leaves neither a
// file nor a cache entry, and its error goes on (a stopped copy as
// FileException code 4, so the caller can report it as interrupted).
// BadFolders and RefusedItems are never written, nor written beneath.
// Broken invariants of the callers (a target path equal to the source, a
// parent that cannot be cached, ...) are std::logic_error.
//
// Description (save): child elements of the caller's element; "leaf" and
// "hasChildren" as "true"/"false", the target flags as "1"/"0". Describing
// a BadFolder or RefusedItem fails with its reason after the elements that
// need no loading.
//
// Threads and locks. The DAO has one recursive mutex (getMutex()). Every
// operation that reads or fills the cache, or loads an item, holds it for
// its whole run, so one DAO works on one item at a time, a copy included;
// the lock is recursive, so subclasses may call back into the base while
// holding it. Taking no DAO lock, callable from any thread at any time:
// stop() (stops the driver's running transfer; this is how a copy running
// under the lock on another thread is ended), interrupt() and isInterrupted()
// (an atomic flag that folder readings and walks test between entries),
// getRootId(), getRootPath(), useTarget(), getOperator(), getFileOperator(),
// setFileOperator() (atomic exchange), computeParentId(). The target tests
// (isTargetableFolder/File) and setNonTargetablePaths take no lock either:
// set the non-targetable paths before the DAO is used. Items have no lock;
// they load through updateBoFromItem, which takes the DAO's.
// retrieveItem, createItem, copyItem and the three-item moveItem ask the
// other DAO (its cache, its id rule) while holding this one's lock, so the
// DAOs of one run are used from one thread (the action queue's worker).
//
// Lifetime: items keep a reference to the DAO; the DAO must outlive them.
//
// Subclasses must:
// - implement isPathTargetable, newIterator, makeDaoPath and unMakeDaoPath;
// - make the root item in their constructor: a qx::dao::Root with the empty
//   id, added to getBORepository() under the parent id "<NOPARENT>".
// They commonly override getIdFromFullPath (backup DAOs cut their root off;
// getIdFromUri follows), readChildren(shared_ptr<Root>), begin, the file
// forms of createItem / updateItem / moveItem / deleteItem and save(File)
// (revisions), makeBoFromFile(path, parent) (the form that folder readings,
// createFile and moves call, so an override decides the items they make),
// isTargetableFolder/File.
// Most names are overloaded: a subclass that overrides one overload adds
// `using AbstractFileDao::name;` so the others stay visible.

#include "dao/AbstractLazyBusinessObject.h"
#include "dao/BORepository.h"
#include "dao/MountPoint.h"
#include "dao/Root.h"
#include "filedao/File.h"
#include "filedao/IFileDao.h"
#include "drivers/IFileDriver.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TiXmlElement;

namespace qx {
namespace dao {
class AbstractBusinessObject;
}

namespace filedao {

class BadFolder;
class File;
class Folder;
class IFileOperator;

class AbstractFileDao : public IFileDao {
  public:
    typedef qx::dao::AbstractLazyBusinessObject<IFileDao> LazyItem;
    typedef std::shared_ptr<LazyItem> lazy_item;
    typedef qx::dao::Root<IFileDao> RootItem;
    typedef qx::dao::MountPoint<IFileDao> MountPointItem;
    typedef qx::dao::BORepository<IFileDao> Repository;

    // The parent id under which subclasses add their root item.
    static const char* const kNoParent; // "<NOPARENT>"

    AbstractFileDao(const path& rootPath, const qx::dao::DaoId& id,
                    std::shared_ptr<const qx::options::SyncRule> rule, bool filterByTargets,
                    std::shared_ptr<IFileOperator> fileOperator);
    ~AbstractFileDao() override;

    AbstractFileDao(const AbstractFileDao&) = delete;
    AbstractFileDao& operator=(const AbstractFileDao&) = delete;

    // --- IDao ---------------------------------------------------------------
    std::shared_ptr<const qx::options::SyncRule> getSyncRule() const override;
    // An iterator over the included targets' items (the root's children are
    // read first); a DAO without a rule or targets walks nothing.
    qx::dao::DaoIterator begin() const override;
    qx::dao::DaoIterator end() const override;
    // std::invalid_argument "Unknown id: <id>" for an id not cached.
    std::string getFullId(const std::string& id) const override;
    void save(const std::string& id, TiXmlElement& element) const override;
    const qx::dao::DaoId& getRootId() const override;
    // Dispatches on the source's class: BadFolder (refused), Folder, File;
    // anything else answers an empty pointer.
    item createItem(item source, std::shared_ptr<qx::dao::Conveyor> conveyor) override;
    // std::invalid_argument when the item's parent is not a folder (the root).
    item renameItem(item target, const std::wstring& newName) override;
    void deleteItem(item target) override;
    item getItem(const std::string& id) const override;
    void updateBoFromItem(qx::dao::IBusinessObject& target) const override;
    void updateItem(item from, item to, std::shared_ptr<qx::dao::Conveyor> conveyor) const override;
    item retrieveItem(item other) override;
    std::list<std::string> readChildren(const std::string& id) const override;
    // The three-item move: newParent (a folder of this DAO), the item of this
    // DAO to move, and the item of another DAO whose place gives the new
    // place; items of different kinds answer an empty pointer.
    item moveItem(item newParent, item target, item externItem) override;
    item copyItem(item source, item destParentBo, std::shared_ptr<qx::dao::Conveyor> conveyor) override;
    item moveItem(item newParentFolder, item target) override;
    item getParent(const std::string& id) const override;
    std::string getParentId(const std::string& id) const override;
    std::list<item> getChildren(const std::string& id) const override;
    void loadChildren(const std::string& id) const override;
    std::shared_ptr<qx::dao::IOperator> getOperator() const override;
    path getRealUri(item target) const override;
    void interrupt() override;
    bool isInterrupted() const override;
    // Stops the operator's driver (its running transfer, and until clearStop its
    // listings); also marks the DAO stopped, so that listings read from now
    // on are not taken as complete. No lock.
    void stop() override;
    // Clears the stopped mark and the driver's stop (a backup run clears
    // what its own stop set when the run ends). No lock.
    void clearStop() override;
    // Drops a cached File (revisions and virtual files included) and leaves
    // its folder to be read again; anything else stays.
    void forgetFile(const std::string& id) override;
    // The file operator's.
    std::shared_ptr<void> holdReads() const override;

    // --- IFileDao -----------------------------------------------------------
    void setNonTargetablePaths(const std::list<path>& paths) override;
    const path& getRootPath() const override;
    void setFileOperator(std::shared_ptr<IFileOperator> fileOperator) override;
    std::string getIdFromUri(const std::wstring& uri) const override;
    std::string getIdFromFullPath(const path& fullPath) const override;
    item makeBoFromFile(const path& fullPath, item parent) const override;
    item makeBoFromFolder(const path& fullPath, item parent) const override;
    void moveBoFromItem(item target, const std::wstring& newPlace) override;
    path computeTargetPathForCreateItem(item source) const override;

    // --- Builders: cache an item under a cached parent, or answer the one
    // cached under the id when it is of the right class (another class is
    // replaced). All take the lock.
    virtual lazy_item makeBoFromMountPoint(const std::string& id, const std::wstring& name,
                                           const path& fullPath, lazy_item parent) const;
    virtual std::shared_ptr<Folder> makeBoFromFolder(const path& fullPath, const std::wstring& name,
                                                     item parent) const;
    virtual std::shared_ptr<Folder> makeBoFromFolder(const path& fullPath, const std::string& id,
                                                     const std::wstring& name, item parent) const;
    virtual std::shared_ptr<File> makeBoFromFile(const path& fullPath, const std::string& id,
                                                 item parent) const;
    virtual std::shared_ptr<Folder> makeBoFromBadFolder(const path& fullPath, lazy_item parent) const;
    // A plain file this DAO listed and then forgot (forgetFile), cached
    // again under its folder as the listing left it; the item cached under
    // the id instead, when the folder was read again meanwhile.
    std::shared_ptr<File> cacheListedFile(const path& fullPath, const std::string& id,
                                          const std::string& parentId, const File::Listed& listed) const;

    // Whether a path of the store may be backed up (the live backup asks).
    virtual bool isPathTargetable(const path& fullPath) const = 0;
    virtual qx::dao::DaoIterator newIterator(std::list<lazy_item> roots) const = 0;

    // --- Lazy attributes (under the lock).
    virtual void updateBoFromItem(Folder& folder) const;
    // Attributes through the operator; an unreadable size is 0, times that
    // do not convert are "not-a-date-time".
    virtual void updateBoFromItem(File& file) const;
    // Gives the file the attributes its listing carried (as updateBoFromItem
    // would have read them then), so that its attribute getters need not
    // load; the file stays dirty for what else a load brings (revisions).
    void takeListedAttributes(File& file, const qx::drivers::FileAttributes& attributes) const;

    // --- Reading children (see the header comment).
    virtual std::list<std::string> readChildren(std::shared_ptr<RootItem> root) const;
    virtual std::list<std::string> readChildren(std::shared_ptr<MountPointItem> mountPoint) const;
    virtual std::list<std::string> readChildren(std::shared_ptr<Folder> folder) const;
    // Empty; files are cached as leaves (BORepository::addLeaf), so the cache
    // asks this only of a file replaced under a known id.
    virtual std::list<std::string> readChildren(std::shared_ptr<File> file) const;

    // --- Writing.
    virtual std::shared_ptr<Folder> createItem(std::shared_ptr<Folder> source);
    virtual std::shared_ptr<File> createItem(std::shared_ptr<File> source,
                                             std::shared_ptr<qx::dao::Conveyor> conveyor);
    virtual std::shared_ptr<File> createFile(const path& source, const path& target, item parent,
                                             std::shared_ptr<qx::dao::Conveyor> conveyor);
    virtual std::shared_ptr<Folder> createFolder(const path& source, const path& target, item parent);
    virtual void deleteItem(std::shared_ptr<Folder> folder);
    virtual void deleteItem(std::shared_ptr<File> file);
    virtual std::shared_ptr<File> moveItem(std::shared_ptr<Folder> newParent, std::shared_ptr<File> target,
                                           std::shared_ptr<File> externItem);
    virtual std::shared_ptr<Folder> moveItem(std::shared_ptr<Folder> newParent,
                                             std::shared_ptr<Folder> target,
                                             std::shared_ptr<Folder> externItem);
    // Empty pointer, cache unchanged, when the store refuses the move.
    virtual std::shared_ptr<File> moveItem(std::shared_ptr<Folder> newParent, std::shared_ptr<File> target,
                                           const path& targetPath);
    virtual std::shared_ptr<Folder> moveItem(std::shared_ptr<Folder> newParent,
                                             std::shared_ptr<Folder> target, const path& targetPath);

    // --- Description.
    virtual void saveBasics(std::shared_ptr<qx::dao::AbstractBusinessObject> target,
                            TiXmlElement& element) const;
    virtual void save(std::shared_ptr<MountPointItem> mountPoint, TiXmlElement& element) const;
    virtual void save(std::shared_ptr<Folder> folder, TiXmlElement& element) const;
    virtual void save(std::shared_ptr<File> file, TiXmlElement& element) const;

    // The path in this DAO's store of a path of the computer, and back.
    virtual path makeDaoPath(const path& hostPath) const = 0;
    virtual path unMakeDaoPath(const path& daoPath) const = 0;

    // Drops the item and its subtree from the cache (the store is untouched).
    virtual void removeBo(item target);
    // Reads the whole subtree below the item into the cache.
    virtual void updateFullHierarchyBoFromItem(item target);
    // Caches the folder of this id and path and its missing ancestors (the
    // cache only, never the store); answers the ids made, topmost first.
    virtual std::list<std::string> createFolderHierarchy(const std::string& id, const path& fullPath) const;

    // Targetable: the operator says so and no non-targetable path is the
    // same file.
    virtual bool isTargetableFolder(const path& fullPath) const;
    virtual bool isTargetableFile(const path& fullPath) const;
    virtual bool useTarget() const;
    // The id without its last element ("/A/B/" -> "/A/", "/A/" -> "/",
    // "/" and "" -> ""). Pure.
    virtual std::string computeParentId(const std::string& id) const;

    // --- Non-virtual.
    Repository& getBORepository() { return m_repository; }
    const Repository& getBORepository() const { return m_repository; }
    // The item of one entry of a folder, found or made; empty when the entry
    // is not targetable. An entry of known kind was judged by its listing:
    // its kind is not asked again, nor is a file's targetability asked of
    // the operator again (the DAO's own rules still apply).
    lazy_item readChild(std::shared_ptr<Folder> parent, const path& entry) const;
    lazy_item readChild(std::shared_ptr<Folder> parent, const qx::drivers::ListedEntry& entry) const;
    // The same, with the entry's id (getIdFromFullPath of its path) known.
    lazy_item readChild(std::shared_ptr<Folder> parent, const qx::drivers::ListedEntry& entry,
                        const std::string& id) const;
    std::shared_ptr<IFileOperator> getFileOperator() const;

    // --- A folder's entries before their items are made (a walk that
    // compares two listings makes only the items it needs).
    // One entry of a folder's listing, judged as a reading of the folder
    // judges it: its id, and whether it is refused (a name that is not
    // UTF-8, a clash of letter case) and why.
    struct ListedChild {
        enum Kind { kPlain, kClash, kBadName };
        qx::drivers::ListedEntry entry;
        std::string name;
        std::string id;
        path shown; // for refused entries
        Kind kind;
    };
    // The entries of a cached folder whose children were never cached, as a
    // reading of it would take them (the same listing, filters and ids, in
    // listing order), without making an item: false, and nothing changed
    // (the cache, the folder's state), when the folder has cached children,
    // is no plain readable folder, or its listing fails or comes back
    // incomplete (a reading of it then does what a failed reading does).
    // Only for a DAO that reads its folders as listChildren and
    // makeListedChild together do (readsFoldersAsListed).
    // idOrder: the indices of the plain entries (ListedChild::kPlain, ids
    // all different) in id order.
    virtual bool listChildren(const std::shared_ptr<Folder>& folder, std::vector<ListedChild>& children,
                              std::vector<std::size_t>& idOrder) const;
    // Whether this DAO's folders are read as this base reads them, so that
    // listChildren may stand for a reading: no class says so but for itself
    // (a subclass may read otherwise), none by default.
    virtual bool readsFoldersAsListed() const { return false; }
    // The item of one such entry, made and cached as the folder's reading
    // makes it (empty when it is not targetable); never throws for the
    // entry (an entry that cannot be read becomes a BadFolder).
    lazy_item makeListedChild(const std::shared_ptr<Folder>& folder, const ListedChild& child) const;
    // Whether a reading of the folder would make a plain File of the entry
    // (a plain name, listed as a file with its attributes, targetable) with
    // exactly the size and times the listing gave (times the items keep as
    // numbers): what a walk may compare from the records.
    bool isListedPlainFile(const ListedChild& child) const;
    // Told once the caller of listChildren judged and made what it needed of
    // the folder's entries: what a reading does after its items (a store's
    // clean-up of what they showed) is done now. Nothing by default.
    virtual void listedChildrenJudged(const std::shared_ptr<Folder>& folder) const { (void)folder; }

    // The non-targetable paths a listed file may be the same file as (see
    // isTargetableFolder), judged by op once.
    std::shared_ptr<const std::list<path>>
    exclusionsForFiles(const std::shared_ptr<const IFileOperator>& op) const;

    // The DAO's lock, for subclasses that must hold it themselves.
    std::recursive_mutex& getMutex() const { return m_mutex; }

  protected:
    typedef std::lock_guard<std::recursive_mutex> Lock;

    lazy_item getLazyItem(const std::string& id) const;
    // Whether stop() was called: listings read since are not complete.
    bool isStopped() const { return m_stopped; }
    // Whether, within one folder, getIdFromFullPath maps every name (valid
    // UTF-8, not "." nor "..") alike: either each entry's id is the folder's
    // id, its name and "/", or the rule rewrites names there (folds their
    // case) and an entry with a letter a-z shows it. A folder reading then
    // asks the rule until one entry proves the first case and joins the
    // rest. A DAO whose rule looks at the name itself (a suffix it cuts, a
    // mapping of some names) answers false, the default.
    virtual bool joinsIdsInFolders() const { return false; }
    // Throws the reason of the first BadFolder among the item and its cached
    // ancestors: nothing may be written in or beneath such a folder.
    void refuseBelowBadFolder(const item& parent) const;

  private:
    typedef ListedChild Entry;
    // Sets the size and times of the file from attributes read from the store.
    static void setAttributes(File& file, const qx::drivers::FileAttributes& attributes);
    // Marks, on this thread and while it lives, the file whose listing
    // already judged it targetable, while readChild asks the DAO's own rules
    // (isTargetableFile and its overrides) about it.
    class JudgedByListing {
      public:
        explicit JudgedByListing(const path* file);
        ~JudgedByListing();
        JudgedByListing(const JudgedByListing&) = delete;
        JudgedByListing& operator=(const JudgedByListing&) = delete;
        static bool covers(const path& file);

      private:
        const path* m_previous;
    };

    std::list<std::string> readEntries(const std::shared_ptr<Folder>& folder,
                                       std::list<qx::drivers::ListedEntry> entries, bool& complete) const;
    // The filters, ids and clashes of readEntries; false when the rule
    // includes nothing of the folder.
    bool judgeEntries(const std::shared_ptr<Folder>& folder, std::list<qx::drivers::ListedEntry> listed,
                      std::vector<Entry>& entries, std::vector<std::size_t>* idOrder = nullptr) const;
    lazy_item makeRefusedItem(const path& shownPath, const std::string& id, const std::string& reason,
                              int errorCode, const std::shared_ptr<Folder>& parent) const;
    void markUnreadable(const std::shared_ptr<Folder>& folder, int errorCode) const;
    void markReadable(const std::shared_ptr<Folder>& folder) const;

    mutable std::recursive_mutex m_mutex;
    const path m_rootPath;
    const qx::dao::DaoId m_rootId;
    std::shared_ptr<IFileOperator> m_fileOperator; // atomic access only
    const std::shared_ptr<const qx::options::SyncRule> m_syncRule;
    mutable Repository m_repository;
    std::list<path> m_nonTargetablePaths;
    // Those of them that were no folder as the operator that judged them saw
    // them: what a listed file is compared with. Guarded by
    // m_exclusionsMutex (the target tests take no DAO lock).
    mutable std::mutex m_exclusionsMutex;
    mutable std::shared_ptr<const std::list<path>> m_exclusionsForFiles;
    mutable std::shared_ptr<const IFileOperator> m_exclusionsJudgedBy;
    const bool m_filterByTargets;
    mutable std::atomic<bool> m_interrupted;
    std::atomic<bool> m_stopped;
};

} // namespace filedao
} // namespace qx
