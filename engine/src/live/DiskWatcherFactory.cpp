/*
 * Wraps the whole path list in a single watcher and returns a one-element list, even when no path
 * is given.
 */
#include "live/DiskWatcherFactory.h"

#include "live/FolderDiskWatcher.h"

namespace qx {
namespace live {

std::list<std::shared_ptr<IDiskWatcher>> DiskWatcherFactory::create(const std::list<boost::filesystem::path>& paths)
{
    return std::list<std::shared_ptr<IDiskWatcher>>(1, std::make_shared<FolderDiskWatcher>(paths));
}

} // namespace live
} // namespace qx
