/*
 * Assembles the driver stack of a file DAO and adds the care of leftovers to the base's listing
 * and writing. While a listing tests paths, isTargetableFile notes each leftover under the file it
 * was meant for; createFile and updateItem take that entry out and delete its files before the
 * base writes. The map of leftovers is shared by const methods too and is guarded by the DAO's
 * mutex, which is taken again in nested calls and so must let one thread lock it repeatedly.
 */
#include "diskfiledao/DiskFileDao.h"

#include "dao/DaoIterator.h"
#include "dao/ICypher.h"
#include "dbg/Log.h"
#include "diskfiledao/DiskFileDriver.h"
#include "diskfiledao/LinkFreeDriver.h"
#include "filedao/AbstractFileDaoIterator.h"
#include "filedao/EncyptionDecorator.h"
#include "filedao/File.h"
#include "filedao/FileOperator.h"
#include "filedao/PartialFileName.h"

#include <boost/filesystem/operations.hpp>

namespace qx {
namespace diskfiledao {

using qx::filedao::File;
using qx::filedao::PartialFileName;

// The default Storage lists links, has no link-free roots, uses the default targetable rule and
// makes folders without DeviceFolders.
DiskFileDao::DiskFileDao(const path& rootPath, const qx::dao::DaoId& id,
                         std::shared_ptr<const qx::options::SyncRule> rule, bool useTarget, bool md5,
                         bool digest, std::shared_ptr<qx::dao::ICypher> cypher)
    : DiskFileDao(rootPath, id, std::move(rule), useTarget, md5, digest, std::move(cypher), Storage())
{
}

// The base starts with a null operator, and the body sets the real one once the stack is complete.
// From the bottom up that is the disk driver, the optional link-free driver, the optional
// encryption and the operator, so the lower drivers are handed what the encryption has already
// processed.
DiskFileDao::DiskFileDao(const path& rootPath, const qx::dao::DaoId& id,
                         std::shared_ptr<const qx::options::SyncRule> rule, bool useTarget, bool md5,
                         bool digest, std::shared_ptr<qx::dao::ICypher> cypher, const Storage& storage)
    : AbstractFileDao(rootPath, id, std::move(rule), useTarget,
                      std::shared_ptr<qx::filedao::IFileOperator>()),
      m_cypher(std::move(cypher))
{
    const auto disk = std::make_shared<DiskFileDriver>(
        md5, storage.targetable ? storage.targetable : DiskFileDriver::defaultTargetableRule(), storage.listLinks);
    // Done while the pointer still has its concrete type, before decorators hide it behind
    // IFileDriver.
    if (storage.folders)
        disk->makeFoldersWith(storage.folders);
    std::shared_ptr<qx::drivers::IFileDriver> driver = disk;
    if (!storage.linkFreeRoots.empty())
        driver = std::make_shared<LinkFreeDriver>(driver, storage.linkFreeRoots);
    // The member is read here because the parameter was moved from in the initializer list.
    if (m_cypher)
        driver = std::make_shared<qx::filedao::EncyptionDecorator>(driver, m_cypher, digest);
    setFileOperator(std::make_shared<qx::filedao::FileOperator>(driver));
    getBORepository().addNode("", std::make_shared<RootItem>(id.getId(), *this, ""), kNoParent);
}

DiskFileDao::~DiskFileDao() = default;

bool DiskFileDao::isCyphered() const
{
    return m_cypher != nullptr;
}

std::shared_ptr<qx::dao::ICypher> DiskFileDao::getCypher() const
{
    return m_cypher;
}

DiskFileDao::path DiskFileDao::makeDaoPath(const path& hostPath) const
{
    return hostPath;
}

DiskFileDao::path DiskFileDao::unMakeDaoPath(const path& daoPath) const
{
    return daoPath;
}

qx::dao::DaoIterator DiskFileDao::newIterator(std::list<lazy_item> roots) const
{
    return qx::dao::DaoIterator(std::make_shared<qx::filedao::AbstractFileDaoIterator>(*this, roots, true));
}

// A missing path is no folder and skips the probe. Constructing the iterator is enough to open the
// folder; no entry is walked.
bool DiskFileDao::isPathTargetable(const path& fullPath) const
{
    // A folder that cannot be listed fails here, with the file system's error.
    if (boost::filesystem::is_directory(fullPath))
        boost::filesystem::directory_iterator probe(fullPath);
    return getFileOperator()->isPathTargetable(fullPath);
}

// The test has a side effect: a leftover is recorded for the next write of its file, and the base
// is not asked about it.
bool DiskFileDao::isTargetableFile(const path& fullPath) const
{
    if (PartialFileName::isLeftover(fullPath)) {
        noteLeftover(fullPath);
        return false;
    }
    return AbstractFileDao::isTargetableFile(fullPath);
}

std::shared_ptr<File> DiskFileDao::createFile(const path& source, const path& target, item parent,
                                              std::shared_ptr<qx::dao::Conveyor> conveyor)
{
    // Held over both steps, so no other thread can note a leftover of the target between the
    // removal and the write.
    Lock lock(getMutex());
    removeLeftoversOf(target);
    return AbstractFileDao::createFile(source, target, parent, conveyor);
}

void DiskFileDao::updateItem(item from, item to, std::shared_ptr<qx::dao::Conveyor> conveyor) const
{
    Lock lock(getMutex());
    // Only a file updated from a file has leftovers to clear; the lookup goes by the path of the
    // item written to, not of its source.
    if (const auto file = std::dynamic_pointer_cast<File>(to))
        if (std::dynamic_pointer_cast<File>(from))
            removeLeftoversOf(file->getFullPath());
    AbstractFileDao::updateItem(from, to, conveyor);
}

void DiskFileDao::noteLeftover(const path& leftover) const
{
    Lock lock(getMutex());
    // The first leftover of a destination creates its list; the loop below keeps a repeated
    // listing from adding the same path twice.
    std::vector<path>& known = m_leftovers[PartialFileName::destinationOf(leftover)];
    for (const path& p : known)
        if (p == leftover)
            return;
    known.push_back(leftover);
}

void DiskFileDao::removeLeftoversOf(const path& destination) const
{
    Lock lock(getMutex());
    if (m_leftovers.empty())
        return;
    // The keys were made by destinationOf, so stemOf must give the same path for the file, or its
    // leftovers are not found.
    const auto found = m_leftovers.find(PartialFileName::stemOf(destination));
    if (found == m_leftovers.end())
        return;
    // A copy, since erasing the entry destroys the vector that found points to.
    const std::vector<path> leftovers = found->second;
    m_leftovers.erase(found);
    removeLeftovers(leftovers);
}

// Takes only destinations directly in the folder: for "/V/FILES" the key "/V/FILES/a" matches,
// "/V/FILES/b/c" does not. The key's parent has no separator at its end, so the folder must be
// given without one.
void DiskFileDao::removeLeftoversIn(const path& folder) const
{
    Lock lock(getMutex());
    std::vector<path> leftovers;
    for (auto it = m_leftovers.begin(); it != m_leftovers.end();) {
        if (it->first.parent_path() == folder) {
            leftovers.insert(leftovers.end(), it->second.begin(), it->second.end());
            // erase answers the next entry, so only the other branch advances the iterator.
            it = m_leftovers.erase(it);
        } else {
            ++it;
        }
    }
    removeLeftovers(leftovers);
}

void DiskFileDao::removeLeftovers(const std::vector<path>& leftovers) const
{
    for (const path& leftover : leftovers) {
        // Only what still has the shape: the name is all we go by.
        if (!PartialFileName::isLeftover(leftover))
            continue;
        // Caught for each file, so one that cannot be removed neither keeps the others from being
        // tried nor fails the write that follows.
        try {
            getFileOperator()->removeFile(leftover);
        } catch (const std::exception& e) {
            QX_LOG_FUNCTION(log);
            // The exception's text may hold the path too, so with a cypher it is left out along
            // with the name.
            if (tracesNames())
                log << "leftover kept: " << leftover.string() << ": " << e.what();
            else
                log << "leftover kept: " << qx::dbg::redacted(leftover);
        }
    }
}

} // namespace diskfiledao
} // namespace qx
