/*
 * Maps paths to ids and keeps the business objects by id in m_repository. A path becomes an id
 * through getIdFromFullPath; a builder then returns the cached node or makes one below its parent,
 * so parents must be cached first, which createFolderHierarchy does for a whole chain. Attributes
 * are filled in separately, by updateBoFromItem or straight from a listing. The repository is
 * guarded by m_mutex, which nested calls take again, so it must be re-entrant. The operator is
 * swapped atomically outside that mutex, and the interrupt and stop flags are set without it.
 */
#include "filedao/AbstractFileDao.h"

#include "drivers/IDriver.h"
#include "filedao/BadFolder.h"
#include "filedao/File.h"
#include "filedao/FileDaoTools.h"
#include "filedao/Folder.h"
#include "filedao/IFileOperator.h"
#include "filedao/RefusedItem.h"
#include "options/SyncRule.h"
#include "tools/FileException.h"
#include "tools/FileName.h"
#include "tools/InitWpath.h"
#include "tools/Strings.h"
#include "tools/VolumeToSerialManager.h"

#include <boost/date_time/c_local_time_adjustor.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <stdexcept>

// The construction, accessors, ids, builders, lazy attributes and target
// tests of the file DAO base; reading, writing and description have their
// own sources.

namespace qx {
namespace filedao {

using namespace daotools;

const char* const AbstractFileDao::kNoParent = "<NOPARENT>";

namespace {

// Built during static initialization for the effect of its constructor; nothing below reads it.
const qx::tools::InitWpath initWpath;

} // namespace

AbstractFileDao::AbstractFileDao(const path& rootPath, const qx::dao::DaoId& id,
                                 std::shared_ptr<const qx::options::SyncRule> rule, bool filterByTargets,
                                 std::shared_ptr<IFileOperator> fileOperator)
    : m_rootPath(rootPath), m_rootId(id), m_fileOperator(std::move(fileOperator)),
      m_syncRule(std::move(rule)), m_filterByTargets(filterByTargets), m_interrupted(false), m_stopped(false)
{
}

AbstractFileDao::~AbstractFileDao() = default;

// --- Accessors -------------------------------------------------------------

std::shared_ptr<const qx::options::SyncRule> AbstractFileDao::getSyncRule() const
{
    Lock lock(m_mutex);
    return m_syncRule;
}

const qx::dao::DaoId& AbstractFileDao::getRootId() const
{
    return m_rootId;
}

const AbstractFileDao::path& AbstractFileDao::getRootPath() const
{
    return m_rootPath;
}

std::shared_ptr<qx::dao::IOperator> AbstractFileDao::getOperator() const
{
    return getFileOperator();
}

std::shared_ptr<IFileOperator> AbstractFileDao::getFileOperator() const
{
    // The caller gets a shared pointer of its own, so an operator replaced by setFileOperator
    // meanwhile stays alive until that caller is done. Take it once per operation to work with a
    // single operator throughout.
    return std::atomic_load(&m_fileOperator);
}

void AbstractFileDao::setFileOperator(std::shared_ptr<IFileOperator> fileOperator)
{
    std::atomic_store(&m_fileOperator, std::move(fileOperator));
}

bool AbstractFileDao::useTarget() const
{
    return m_filterByTargets;
}

void AbstractFileDao::setNonTargetablePaths(const std::list<path>& paths)
{
    m_nonTargetablePaths = paths;
    std::lock_guard<std::mutex> lock(m_exclusionsMutex);
    // Drops the subset worked out from the former paths; exclusionsForFiles builds it again at its
    // next call.
    m_exclusionsForFiles.reset();
}

std::string AbstractFileDao::getFullId(const std::string& id) const
{
    Lock lock(m_mutex);
    const lazy_item found = getLazyItem(id);
    // An unknown id throws here, whereas getItem and getLazyItem hand back what the repository
    // gives.
    if (!found)
        throw std::invalid_argument("Unknown id: " + id);
    return found->getFullId();
}

AbstractFileDao::item AbstractFileDao::getItem(const std::string& id) const
{
    Lock lock(m_mutex);
    return m_repository.getNode(id);
}

AbstractFileDao::lazy_item AbstractFileDao::getLazyItem(const std::string& id) const
{
    Lock lock(m_mutex);
    return m_repository.getNode(id);
}

AbstractFileDao::item AbstractFileDao::getParent(const std::string& id) const
{
    Lock lock(m_mutex);
    return m_repository.getParentNode(id);
}

std::string AbstractFileDao::getParentId(const std::string& id) const
{
    Lock lock(m_mutex);
    return m_repository.getParentNodeId(id);
}

std::list<AbstractFileDao::item> AbstractFileDao::getChildren(const std::string& id) const
{
    Lock lock(m_mutex);
    return m_repository.childrenAs<item>(id);
}

void AbstractFileDao::loadChildren(const std::string& id) const
{
    Lock lock(m_mutex);
    m_repository.loadChildren(id);
}

void AbstractFileDao::forgetFile(const std::string& id)
{
    Lock lock(m_mutex);
    // The predicate accepts File items only, so an id that belongs to a folder does not match it.
    m_repository.forgetNode(id,
                            [](const lazy_item& item) { return dynamic_cast<const File*>(item.get()) != nullptr; });
}

std::shared_ptr<void> AbstractFileDao::holdReads() const
{
    const std::shared_ptr<IFileOperator> fileOperator = getFileOperator();
    // Null when no operator is set, so callers must accept an empty pointer.
    return fileOperator ? fileOperator->holdReads() : nullptr;
}

AbstractFileDao::path AbstractFileDao::getRealUri(item target) const
{
    // Needs a non-null target and an operator already set; neither is checked.
    return getFileOperator()->getRealUri(path(target->getUri()));
}

void AbstractFileDao::interrupt()
{
    // Raises only this flag; unlike stop(), it does not reach the driver.
    m_interrupted = true;
}

bool AbstractFileDao::isInterrupted() const
{
    return m_interrupted;
}

// Takes no m_mutex, so it can be called while another thread holds that mutex during a long read.
// The operator and its driver may both be absent; then only the flag is raised.
void AbstractFileDao::stop()
{
    // Raised before the driver is stopped, so code that fails because of the driver's stop already
    // finds the flag set.
    m_stopped = true;
    if (const std::shared_ptr<IFileOperator> op = getFileOperator())
        if (const std::shared_ptr<qx::drivers::IDriver> driver = op->getDriver())
            driver->stop();
}

void AbstractFileDao::clearStop()
{
    // The reverse order of stop(): the driver is released first and the flag falls last.
    // m_interrupted is left as it was.
    if (const std::shared_ptr<IFileOperator> op = getFileOperator())
        if (const std::shared_ptr<qx::drivers::IDriver> driver = op->getDriver())
            driver->clearStop();
    m_stopped = false;
}

// --- Ids -------------------------------------------------------------------

std::string AbstractFileDao::getIdFromFullPath(const path& fullPath) const
{
    Lock lock(m_mutex);
    const std::string& bytes = fullPath.string();
    // An empty path has the empty id; createFolderHierarchy relies on that id for the level above
    // the topmost folders.
    if (bytes.empty())
        return std::string();
    const std::shared_ptr<qx::tools::VolumeToSerialManager> volumes =
        qx::tools::VolumeToSerialManager::getInstance();
    // Every entry of a walk comes here: a mapping that changes nothing costs
    // no conversion, only the check the conversion made.
    if (volumes->isIdentity()) {
        // The other branch meets bad bytes while converting to wide text; this one converts
        // nothing, so it has to refuse them itself.
        if (!daotools::isUtf8(bytes))
            throw qx::tools::FileException("The name is not valid UTF-8 text", std::wstring());
        return idOfComputerPath(bytes, std::string());
    }
    const std::wstring wide = qx::tools::widenPath(bytes);
    const std::wstring mapped = volumes->replaceVolumeNameBySerial(wide);
    // An empty second argument means the mapping changed nothing, as in the identity branch; the
    // narrow text is made only when the path did change.
    return idOfComputerPath(bytes, mapped == wide ? std::string() : qx::tools::narrowPath(mapped));
}

std::string AbstractFileDao::getIdFromUri(const std::wstring& uri) const
{
    return getIdFromFullPath(pathOfUri(uri));
}

// The id up to its second-to-last "/", which it keeps.
std::string AbstractFileDao::computeParentId(const std::string& id) const
{
    // Only an id closed by "/" has a parent here: "a/b" gives an empty string, and so does "/"
    // alone.
    if (id.size() < 2 || id.back() != '/')
        return std::string();
    // Starting at size - 2 steps over the closing slash: for "/a/b/" (size 5) the search starts at
    // 3, finds the slash at 2 and the result is "/a/"; "/a/" gives "/".
    const std::string::size_type at = id.rfind('/', id.size() - 2);
    if (at == std::string::npos)
        return std::string();
    return id.substr(0, at + 1);
}

// --- Builders --------------------------------------------------------------

std::shared_ptr<File> AbstractFileDao::makeBoFromFile(const path& fullPath, const std::string& id,
                                                      item parent) const
{
    Lock lock(m_mutex);
    // The lookup and the insertion below happen under one lock, so two threads asking for the same
    // id get the same File. A node of another type fails the cast and does not count as cached.
    if (const auto cached = std::dynamic_pointer_cast<File>(m_repository.getNode(id)))
        return cached;
    // Checked only after the cache lookup: a null parent is accepted for a file already cached.
    if (!parent)
        throw std::logic_error("AbstractFileDao::makeBoFromFile needs a cached parent");
    auto made = std::make_shared<File>(qx::tools::widen(qx::tools::fileNameOf(fullPath)),
                                       const_cast<AbstractFileDao&>(*this), id, fullPath);
    // readChildren(File) reads nothing: a walk asks every file.
    m_repository.addLeaf(id, made, parent->getId());
    return made;
}

std::shared_ptr<File> AbstractFileDao::cacheListedFile(const path& fullPath, const std::string& id,
                                                       const std::string& parentId,
                                                       const File::Listed& listed) const
{
    Lock lock(m_mutex);
    // A file already cached is returned as it is; the data in listed is then ignored.
    if (const auto cached = std::dynamic_pointer_cast<File>(m_repository.getNode(id)))
        return cached;
    auto made = std::make_shared<File>(qx::tools::widen(qx::tools::fileNameOf(fullPath)),
                                       const_cast<AbstractFileDao&>(*this), id, fullPath);
    // Given before the item enters the repository, so whoever finds it there finds its listing
    // data too.
    made->setListed(listed);
    m_repository.addNode(id, made, parentId);
    return made;
}

AbstractFileDao::item AbstractFileDao::makeBoFromFile(const path& fullPath, item parent) const
{
    return makeBoFromFile(fullPath, getIdFromFullPath(fullPath), parent);
}

std::shared_ptr<Folder> AbstractFileDao::makeBoFromFolder(const path& fullPath, const std::string& id,
                                                          const std::wstring& name, item parent) const
{
    Lock lock(m_mutex);
    if (const auto cached = std::dynamic_pointer_cast<Folder>(m_repository.getNode(id)))
        return cached;
    if (!parent)
        throw std::logic_error("AbstractFileDao::makeBoFromFolder needs a cached parent");
    auto made = std::make_shared<Folder>(name, const_cast<AbstractFileDao&>(*this), id, fullPath);
    m_repository.addNode(id, made, parent->getId());
    return made;
}

std::shared_ptr<Folder> AbstractFileDao::makeBoFromFolder(const path& fullPath, const std::wstring& name,
                                                          item parent) const
{
    return makeBoFromFolder(fullPath, getIdFromFullPath(fullPath), name, parent);
}

AbstractFileDao::item AbstractFileDao::makeBoFromFolder(const path& fullPath, item parent) const
{
    return makeBoFromFolder(fullPath, displayName(fullPath), parent);
}

std::shared_ptr<Folder> AbstractFileDao::makeBoFromBadFolder(const path& fullPath, lazy_item parent) const
{
    Lock lock(m_mutex);
    const std::string id = getIdFromFullPath(fullPath);
    // Tests for any Folder, not just a BadFolder: a folder cached earlier as readable is returned
    // unchanged.
    if (const auto cached = std::dynamic_pointer_cast<Folder>(m_repository.getNode(id)))
        return cached;
    if (!parent)
        throw std::logic_error("AbstractFileDao::makeBoFromBadFolder needs a cached parent");
    // Stored like any folder; updateBoFromItem recognises the type and throws the reason instead
    // of filling it in.
    auto made = std::make_shared<BadFolder>(qx::tools::widen(leafName(fullPath)),
                                            const_cast<AbstractFileDao&>(*this), id, fullPath);
    m_repository.addNode(id, made, parent->getId());
    return made;
}

AbstractFileDao::lazy_item AbstractFileDao::makeBoFromMountPoint(const std::string& id,
                                                                 const std::wstring& name,
                                                                 const path& fullPath, lazy_item parent) const
{
    Lock lock(m_mutex);
    if (const lazy_item cached = getLazyItem(id))
        return cached;
    if (!parent)
        throw std::logic_error("AbstractFileDao::makeBoFromMountPoint needs a cached parent");
    const std::string targetId = getIdFromFullPath(fullPath);
    // The item is constructed with its target, so the target's node must be in the cache first.
    lazy_item target = getLazyItem(targetId);
    if (!target) {
        createFolderHierarchy(targetId, fullPath);
        // createFolderHierarchy returns ids, not items, hence the second lookup.
        target = getLazyItem(targetId);
    }
    auto made =
        std::make_shared<MountPointItem>(name, const_cast<AbstractFileDao&>(*this), id, fullPath, target);
    m_repository.addNode(id, made, parent->getId());
    return made;
}

AbstractFileDao::lazy_item AbstractFileDao::makeRefusedItem(const path& shownPath, const std::string& id,
                                                            const std::string& reason, int errorCode,
                                                            const std::shared_ptr<Folder>& parent) const
{
    Lock lock(m_mutex);
    // Once an item is refused, its first reason and error code stay; those of a later call are not
    // stored.
    if (const auto cached = std::dynamic_pointer_cast<RefusedItem>(m_repository.getNode(id)))
        return cached;
    auto made =
        std::make_shared<RefusedItem>(qx::tools::widen(shownPath.filename().string()),
                                      const_cast<AbstractFileDao&>(*this), id, shownPath, reason, errorCode);
    // The parent is needed whenever the item is not cached yet, and must not be null.
    m_repository.addNode(id, made, parent->getId());
    return made;
}

// Makes the missing folders from the outermost inwards and returns the ids in that order. With
// "/a" cached and the root elsewhere, asking for "/a/b/c" first recurses for "/a/b", which stops
// at "/a", then makes "/a/b" and finally "/a/b/c": two ids.
std::list<std::string> AbstractFileDao::createFolderHierarchy(const std::string& id,
                                                              const path& fullPath) const
{
    Lock lock(m_mutex);
    // Ends the recursion, at a folder already cached or at the empty id.
    if (id.empty() || getLazyItem(id))
        return std::list<std::string>();
    const path folderPath = trimmed(fullPath);
    const path parentPath = folderPath.parent_path();
    std::string parentId;
    std::wstring name;
    // Directly below the root path, or where the parent has no parent itself, parentId stays
    // empty: the folder is topmost, and its name may come from a logical drive.
    if (parentPath.has_parent_path() && parentPath.string() != m_rootPath.string()) {
        parentId = getIdFromFullPath(parentPath);
    } else {
        const std::wstring wide = qx::tools::widen(fullPath.string());
        // The untrimmed path is compared, so it must equal the drive's path to the character,
        // closing slash included.
        for (const qx::tools::LogicalDrive& drive : getFileOperator()->getLogicalDrives())
            if (drive.path == wide) {
                name = drive.name;
                break;
            }
    }
    // Covers inner folders, a topmost folder that matches no drive, and a drive without a name.
    if (name.empty())
        name = displayName(fullPath);
    std::list<std::string> made = createFolderHierarchy(parentId, parentPath);
    // With an empty parentId the recursion has made nothing, so an item must already be cached
    // under the empty id; otherwise this throws.
    const lazy_item parent = getLazyItem(parentId);
    if (!parent)
        throw std::logic_error("AbstractFileDao::createFolderHierarchy: no cached item for " + parentId);
    made.push_back(makeBoFromFolder(fullPath, name, parent)->getId());
    return made;
}

// --- Lazy attributes -------------------------------------------------------

void AbstractFileDao::updateBoFromItem(qx::dao::IBusinessObject& target) const
{
    Lock lock(m_mutex);
    // Must come before the Folder test: a BadFolder is a Folder too and would be filled in as a
    // readable one.
    if (const auto* bad = dynamic_cast<const BadFolder*>(&target))
        throw reasonOf(*bad);
    // Items of other types, such as a RefusedItem, pass through unchanged.
    if (auto* folder = dynamic_cast<Folder*>(&target))
        updateBoFromItem(*folder);
    else if (auto* file = dynamic_cast<File*>(&target))
        updateBoFromItem(*file);
}

void AbstractFileDao::updateBoFromItem(Folder& folder) const
{
    Lock lock(m_mutex);
    // Claimed without looking: the operator is not asked, so a folder without subfolders gets true
    // as well.
    folder.setHasContainers(true);
}

void AbstractFileDao::updateBoFromItem(File& file) const
{
    Lock lock(m_mutex);
    // The operator is asked while m_mutex is held, so other users of the repository wait for this
    // read.
    setAttributes(file, getFileOperator()->getFileAttributes(file.getFullPath()));
}

void AbstractFileDao::takeListedAttributes(File& file, const qx::drivers::FileAttributes& attributes) const
{
    setAttributes(file, attributes);
    // Marked known last, once the values are in place; nothing is asked of the operator on this
    // path.
    file.setAttributesKnown();
}

void AbstractFileDao::setAttributes(File& file, const qx::drivers::FileAttributes& attributes)
{
    try {
        file.setSize(attributes.size);
    } catch (const std::exception&) {
        // A size that setSize refuses becomes 0, and the dates and MD5 are still set.
        file.setSize(0);
    }
    // When setTimes accepts the raw times, no date text is built; when it returns false, the texts
    // are made below. The MD5 is set on both paths.
    if (file.setTimes(attributes.lastWriteTime, attributes.lastAccessTime, attributes.creationTime)) {
        file.setMd5(attributes.md5);
        return;
    }
    try {
        using boost::posix_time::from_time_t;
        const boost::posix_time::ptime utc = from_time_t(attributes.lastWriteTime);
        const boost::posix_time::ptime local =
            boost::date_time::c_local_adjustor<boost::posix_time::ptime>::utc_to_local(utc);
        // The modification date is stored in UTC and in the machine's local time; the access and
        // creation dates in UTC only.
        file.setLastModificationDate(isoText(utc), isoText(local));
        file.setLastAccessTime(isoText(from_time_t(attributes.lastAccessTime)));
        file.setCreationTime(isoText(from_time_t(attributes.creationTime)));
    } catch (const std::exception&) {
        // A time outside the range of the date library throws. All the dates are then replaced
        // together, so none set before the failure remains beside an invalid one.
        const std::string none = isoText(boost::posix_time::ptime(boost::posix_time::not_a_date_time));
        file.setLastModificationDate(none, none);
        file.setCreationTime(none);
        file.setLastAccessTime(none);
    }
    file.setMd5(attributes.md5);
}

void AbstractFileDao::updateFullHierarchyBoFromItem(item target)
{
    // Goes through the whole subtree depth first and changes no item itself; the effect is that of
    // getChildren on each one. The lock is taken anew for each item, so other threads can work in
    // between.
    for (const item& child : getChildren(target->getId()))
        updateFullHierarchyBoFromItem(child);
}

// --- Targets ---------------------------------------------------------------

namespace {

// Points to a path owned by the caller of JudgedByListing, which must outlive that object. Being
// per thread, it does not affect the verdicts of other threads.
thread_local const boost::filesystem::path* t_judgedByListing = nullptr;

} // namespace

// Remembers the former path so that scopes can nest; they must end in reverse order, on the thread
// that began them.
AbstractFileDao::JudgedByListing::JudgedByListing(const path* file) : m_previous(t_judgedByListing)
{
    t_judgedByListing = file;
}

AbstractFileDao::JudgedByListing::~JudgedByListing()
{
    t_judgedByListing = m_previous;
}

bool AbstractFileDao::JudgedByListing::covers(const path& file)
{
    // The address is compared first, which spares the path comparison when the very same object is
    // passed on. Outside a scope the pointer is null and nothing is covered.
    return t_judgedByListing && (t_judgedByListing == &file || *t_judgedByListing == file);
}

bool AbstractFileDao::isTargetableFolder(const path& fullPath) const
{
    const std::shared_ptr<IFileOperator> op = getFileOperator();
    // The listing examined the entry itself with the same rule a moment ago,
    // and found it a file.
    const bool listedFile = JudgedByListing::covers(fullPath);
    // A path not covered by a listing must pass the operator's rule, then differ from every
    // excluded path; a covered one goes straight to the shorter list of exclusions.
    if (!listedFile && !op->isPathTargetable(fullPath))
        return false;
    if (!listedFile) {
        for (const path& excluded : m_nonTargetablePaths)
            if (op->isPathEquivalent(fullPath, excluded))
                return false;
        return true;
    }
    // A file is never the same as a folder: it is compared only with the
    // paths that are not folders (the paths are folders, the data folder and
    // a profile's, so a walk no longer stats every file's path against them).
    const std::shared_ptr<const std::list<path>> notFolders = exclusionsForFiles(op);
    for (const path& excluded : *notFolders)
        if (op->isPathEquivalent(fullPath, excluded))
            return false;
    return true;
}

std::shared_ptr<const std::list<AbstractFileDao::path>>
AbstractFileDao::exclusionsForFiles(const std::shared_ptr<const IFileOperator>& op) const
{
    std::lock_guard<std::mutex> lock(m_exclusionsMutex);
    // Asked of the operator that compares, once: asked at the first file a
    // walk lists, when the store is open (never earlier, which would open a
    // catalogue before its run).
    if (m_exclusionsForFiles && m_exclusionsJudgedBy == op)
        return m_exclusionsForFiles;
    auto notFolders = std::make_shared<std::list<path>>();
    for (const path& excluded : m_nonTargetablePaths) {
        bool folder = false;
        try {
            folder = op->isDirectory(excluded);
        } catch (const std::exception&) {
            // Not there (or not to be looked at): compared as before.
        }
        if (!folder)
            notFolders->push_back(excluded);
    }
    m_exclusionsForFiles = std::move(notFolders);
    m_exclusionsJudgedBy = op;
    return m_exclusionsForFiles;
}

bool AbstractFileDao::isTargetableFile(const path& fullPath) const
{
    return isTargetableFolder(fullPath);
}

} // namespace filedao
} // namespace qx
