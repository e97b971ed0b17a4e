#pragma once
// The watchers of live backup: one FolderDiskWatcher over the whole list, so
// one stream of file-system events serves every folder. Holds nothing; any
// thread.

#include "live/IWatcherFactory.h"

namespace qx {
namespace live {

class DiskWatcherFactory : public IWatcherFactory {
  public:
    std::list<std::shared_ptr<IDiskWatcher>> create(const std::list<boost::filesystem::path>& paths) override;
};

} // namespace live
} // namespace qx
