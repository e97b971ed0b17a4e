/*
 * Presents the user's folders and the drives as children of one root and starts walks over them.
 * readChildren makes an item for each and answers the ids; begin fetches the root's children,
 * keeps those that can be walked lazily and passes them to newIterator. Both take the DAO's mutex
 * first.
 */
#include "diskfiledao/LocalHostFileDao.h"

#include "dao/DaoIterator.h"
#include "dbg/Log.h"
#include "filedao/AbstractFileDaoIterator.h"
#include "filedao/Folder.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

namespace qx {
namespace diskfiledao {

using qx::tools::FileSystemTools;

LocalHostFileDao::LocalHostFileDao(const qx::dao::DaoId& id)
    : DiskFileDao(path(), id, std::shared_ptr<const qx::options::SyncRule>(), false, false, false,
                  std::shared_ptr<qx::dao::ICypher>())
{
}

LocalHostFileDao::~LocalHostFileDao() = default;

qx::dao::DaoIterator LocalHostFileDao::newIterator(std::list<lazy_item> roots) const
{
    return qx::dao::DaoIterator(std::make_shared<qx::filedao::AbstractFileDaoIterator>(*this, roots, false));
}

std::list<std::string> LocalHostFileDao::readChildren(std::shared_ptr<RootItem> root) const
{
    Lock lock(getMutex());
    QX_LOG_FUNCTION(log);
    std::list<std::string> result;
    for (const FileSystemTools::LogicalFolder& folder : FileSystemTools::getLogicalFolders())
        result.push_back(makeBoFromMountPoint(qx::tools::narrow(folder.key), folder.displayName,
                                              path(qx::tools::narrowPath(folder.path)), root)
                             ->getId());
    const std::vector<FileSystemTools::LogicalDrive> drives = FileSystemTools::getDriveNodes();
    // Drives come after the folders: two folders and one drive give three ids, the drive's last.
    for (const FileSystemTools::LogicalDrive& drive : drives)
        result.push_back(
            makeBoFromFolder(path(qx::tools::narrowPath(drive.path)), drive.name, item(root))->getId());
    return result;
}

qx::dao::DaoIterator LocalHostFileDao::begin() const
{
    Lock lock(getMutex());
    const lazy_item root = getLazyItem(std::string());
    // Tested before root->getId() below, which would go through an empty pointer.
    if (!root)
        return end();
    const std::list<item> children = getChildren(root->getId());
    if (children.empty())
        return end();
    std::list<lazy_item> roots;
    // A child that is not a LazyItem fails the cast and is left out of the walk without an error.
    for (const item& child : children)
        if (const auto lazy = std::dynamic_pointer_cast<LazyItem>(child))
            roots.push_back(lazy);
    return newIterator(roots);
}

} // namespace diskfiledao
} // namespace qx
