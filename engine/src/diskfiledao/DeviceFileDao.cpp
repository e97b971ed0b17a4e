/*
 * Keeps a mirror of the computer's items below a root folder by translating paths both ways and
 * leaving the rest of the work to DiskFileDao. Ids are taken from the path with the root cut off,
 * so an item in the mirror and its original get the same one. Reading the root's children lists
 * what the device holds, then makes the folders for the included targets, then clears leftovers.
 * One DeviceFolders object is shared by the storage stack and this class, so the device noted at
 * the start of a run is the one that later folder making is held to.
 */
#include "diskfiledao/DeviceFileDao.h"

#include "dao/DaoIterator.h"
#include "dbg/Log.h"
#include "diskfiledao/DeviceFolders.h"
#include "diskfiledao/DevicePaths.h"
#include "filedao/AbstractFileDaoDecorator.h"
#include "filedao/AbstractFileDaoIterator.h"
#include "filedao/FileDaoTools.h"
#include "filedao/Folder.h"
#include "filedao/IFileOperator.h"
#include "options/SyncRule.h"
#include "options/TargetCollection.h"
#include "tools/FileName.h"
#include "tools/ListedStatus.h"
#include "tools/Strings.h"
#include "tools/UserFolders.h"
#include "tools/VolumeToSerialManager.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <sys/stat.h>
#include <unordered_set>

namespace qx {
namespace diskfiledao {

using namespace qx::filedao::daotools;

namespace {

// Takes the list by value, so the caller's own list stays as it was and can be passed a second
// time. The mirror's root always comes first.
std::list<boost::filesystem::path> rootsOf(const boost::filesystem::path& root,
                                           std::list<boost::filesystem::path> others)
{
    others.push_front(root);
    return others;
}

} // namespace

DeviceFileDao::DeviceFileDao(const path& rootPath, const qx::dao::DaoId& id,
                             std::shared_ptr<const qx::options::SyncRule> rule, bool digest,
                             std::shared_ptr<qx::dao::ICypher> cypher)
    : DeviceFileDao(rootPath, id, std::move(rule), digest, std::move(cypher), std::list<path>())
{
}

// The root's text is cleaned before parent_path is asked: for "/V/P/FILES/" the parent would
// otherwise be "/V/P/FILES" itself and not the profile folder "/V/P". The same list of roots goes
// to the storage and to the folders, so both watch over the same places.
DeviceFileDao::DeviceFileDao(const path& rootPath, const qx::dao::DaoId& id,
                             std::shared_ptr<const qx::options::SyncRule> rule, bool digest,
                             std::shared_ptr<qx::dao::ICypher> cypher, std::list<path> otherRoots)
    : DeviceFileDao(rootPath, id, std::move(rule), digest, std::move(cypher),
                    rootsOf(path(DevicePaths::rootText(rootPath)), otherRoots),
                    std::make_shared<DeviceFolders>(
                        path(DevicePaths::rootText(rootPath)).parent_path(),
                        rootsOf(path(DevicePaths::rootText(rootPath)), otherRoots)))
{
}

// The base is built before m_folders, so the lambda has copied the pointer into the storage by the
// time it is moved into the member. Moving it any earlier would hand the storage an empty pointer.
DeviceFileDao::DeviceFileDao(const path& rootPath, const qx::dao::DaoId& id,
                             std::shared_ptr<const qx::options::SyncRule> rule, bool digest,
                             std::shared_ptr<qx::dao::ICypher> cypher, const std::list<path>& roots,
                             std::shared_ptr<DeviceFolders> folders)
    // Without a separator at its end, so that the root's text is a parent's
    // text exactly where the base compares them.
    : DiskFileDao(path(DevicePaths::rootText(rootPath)), id, std::move(rule), false, false, digest,
                  std::move(cypher), [&] {
                      Storage storage;
                      storage.listLinks = false;
                      storage.targetable = &DeviceFileDao::isTargetableOnDevice;
                      storage.linkFreeRoots = roots;
                      storage.folders = folders;
                      return storage;
                  }()),
      m_folders(std::move(folders))
{
}

void DeviceFileDao::rememberDevice()
{
    m_folders->remember();
}

bool DeviceFileDao::isDeviceGone() const
{
    return m_folders->isGone();
}

bool DeviceFileDao::isDeviceGoneAtAGlance() const
{
    return m_folders->isGoneAtAGlance();
}

// Peels one decorator after another until a device DAO or some other store is reached. A null
// argument fails both casts and gives null. The answer shares ownership with the pointer it was
// found through, so it keeps the DAO alive by itself.
std::shared_ptr<DeviceFileDao> DeviceFileDao::under(const std::shared_ptr<qx::dao::IDao>& dao)
{
    // Asked of every item a run copies. A device DAO is never a decorator:
    // it is looked for first, since the mirror's DAO mostly is one itself.
    std::shared_ptr<qx::dao::IDao> inner = dao;
    for (;;) {
        if (auto* const device = dynamic_cast<DeviceFileDao*>(inner.get()))
            return std::shared_ptr<DeviceFileDao>(inner, device);
        const auto* const decorator = dynamic_cast<const qx::filedao::AbstractFileDaoDecorator*>(inner.get());
        if (!decorator)
            return nullptr;
        inner = decorator->getFileDao();
    }
}

DeviceFileDao::~DeviceFileDao() = default;

// Compares the last component of the path only, which is why refused entries that contain a slash
// are passed over. An entry whose status cannot be read is not targetable either.
bool DeviceFileDao::isTargetableOnDevice(const path& fullPath)
{
    // The refused bookkeeping names (those without a folder), gathered once.
    static const std::unordered_set<std::string> refusedNames = [] {
        std::unordered_set<std::string> names;
        for (const std::wstring& refused : qx::tools::UserFolders::refusedEntries())
            if (refused.find(L'/') == std::wstring::npos)
                names.insert(qx::tools::narrow(refused));
        return names;
    }();
    if (refusedNames.count(qx::tools::fileNameOf(fullPath)))
        return false;
    struct stat own;
    return qx::tools::ListedStatus::ownStatus(fullPath, own) == 0 && (S_ISDIR(own.st_mode) || S_ISREG(own.st_mode));
}

// Leading slashes of the host path are dropped so that exactly one separator joins the parts:
// "/a/b" under "/V/FILES" gives "/V/FILES/a/b". A root of "/" is a case of its own, as joining it
// the usual way would give "//a/b".
DeviceFileDao::path DeviceFileDao::makeDaoPath(const path& hostPath) const
{
    const std::string& host = hostPath.string();
    const std::string::size_type first = host.find_first_not_of('/');
    const std::string rest = first == std::string::npos ? std::string() : host.substr(first);
    const std::string root = getRootPath().string();
    return path(root == "/" ? "/" + rest : root + "/" + rest);
}

DeviceFileDao::path DeviceFileDao::unMakeDaoPath(const path& daoPath) const
{
    return DevicePaths::below(daoPath, getRootPath());
}

// Cuts the root off before the base makes the id: "/V/FILES/a/b" is handed on as "/a/b". Any other
// path goes to the base whole, so a host path can be given here as well.
std::string DeviceFileDao::getIdFromFullPath(const path& fullPath) const
{
    Lock lock(getMutex());
    if (DevicePaths::isUnder(fullPath, getRootPath()))
        return DiskFileDao::getIdFromFullPath(DevicePaths::below(fullPath, getRootPath()));
    return DiskFileDao::getIdFromFullPath(fullPath);
}

qx::dao::DaoIterator DeviceFileDao::newIterator(std::list<lazy_item> roots) const
{
    return qx::dao::DaoIterator(std::make_shared<qx::filedao::AbstractFileDaoIterator>(*this, roots, false));
}

// Builds the root's list in two passes, device entries first and target folders second, with each
// id kept once. It calls getIdFromFullPath while holding the DAO's lock, which that method takes
// again, so the mutex has to be one that a thread can lock twice.
std::list<std::string> DeviceFileDao::readChildren(std::shared_ptr<RootItem> root) const
{
    Lock lock(getMutex());
    QX_LOG_FUNCTION(log);
    const std::shared_ptr<qx::filedao::IFileOperator> op = getFileOperator();
    std::list<std::string> result;

    // The mirror's own top entries.
    std::list<path> entries;
    try {
        entries = op->listDirectory(getRootPath());
    } catch (const std::exception& e) {
        bool gone = false;
        try {
            // If even this question fails, gone stays false and the listing's own exception is
            // thrown on: doubt about the device counts as a failure, not as an empty mirror.
            gone = !op->find(getRootPath());
        } catch (const std::exception&) {
        }
        // Only a root that is not there yet is empty; any other failure
        // must not pass for an empty backup.
        if (!gone)
            throw;
        log << "no mirror folder yet";
    }
    if (isStopped())
        getBORepository().keepChildrenUnread(root->getId());
    for (const path& entry : entries) {
        // One try per entry, so an entry that fails costs only itself. A child left null was not
        // targetable.
        try {
            item child;
            if (op->isDirectory(entry)) {
                if (isTargetableFolder(entry))
                    child = makeBoFromFolder(entry, root);
            } else if (isTargetableFile(entry)) {
                child = makeBoFromFile(entry, root);
            }
            if (child && std::find(result.begin(), result.end(), child->getId()) == result.end())
                result.push_back(child->getId());
        } catch (const std::exception& e) {
            log << "entry left out: code " << codeOf(e);
        }
    }

    // The folders that hold the included targets, made on the device.
    std::list<std::string> made;
    if (const std::shared_ptr<const qx::options::SyncRule> rule = getSyncRule()) {
        for (const auto& target : rule->getTargetCollection()->getIncludedTargets()) {
            path folder;
            try {
                const path hostPath = pathOfUri(target->getUri());
                folder = makeDaoPath(hostPath);
                // A file needs only the folder around it: for the file /Users/bob/a.txt the folder
                // made is <root>/Users/bob, for the folder /Users/bob/docs it is
                // <root>/Users/bob/docs.
                if (boost::filesystem::is_regular_file(hostPath))
                    folder = folder.parent_path();
            } catch (const std::exception& e) {
                log << "target skipped: code " << codeOf(e);
                continue;
            }
            // A folder that already has an item is passed over, so several files chosen from one
            // folder lead to a single creation.
            const std::string id = getIdFromFullPath(folder);
            if (getItem(id))
                continue;
            try {
                op->createFolder(path(), folder);
            } catch (const std::exception& e) {
                // A device mounted read-only, full, or with a link on the
                // way: the backup still lists what it holds.
                log << "target folder not made: code " << codeOf(e);
                continue;
            }
            // Comes after the folder is on the disk, so that no item is cached for a folder that
            // could not be made.
            made.splice(made.end(), createFolderHierarchy(id, folder));
        }
    }
    // Only direct children of the root belong in the answer. If /Users, /Users/bob and
    // /Users/bob/docs were all new, just the id of /Users would be added, and not even that when
    // the first pass had listed it.
    for (const std::string& id : made)
        if (getBORepository().getParentNodeId(id) == root->getId() &&
            std::find(result.begin(), result.end(), id) == result.end())
            result.push_back(id);
    removeLeftoversIn(getRootPath());
    return result;
}

// The leftovers go only after the base has read the folder. If that reading throws, nothing is
// removed.
std::list<std::string> DeviceFileDao::readChildren(std::shared_ptr<qx::filedao::Folder> folder) const
{
    Lock lock(getMutex());
    std::list<std::string> children = DiskFileDao::readChildren(folder);
    removeLeftoversIn(folder->getFullPath());
    return children;
}

void DeviceFileDao::listedChildrenJudged(const std::shared_ptr<qx::filedao::Folder>& folder) const
{
    removeLeftoversIn(folder->getFullPath());
}

// Asks on each call instead of keeping the answer. When volumes are renamed, a child's id cannot
// be relied on to be its folder's id joined with its name.
bool DeviceFileDao::joinsIdsInFolders() const
{
    return qx::tools::VolumeToSerialManager::getInstance()->isIdentity();
}

} // namespace diskfiledao
} // namespace qx
