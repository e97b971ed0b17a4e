#pragma once
// Makes the watchers of live backup for a list of folders. The disk monitor
// is the user; tests give it their own factory (watchers that report what the
// test says).

#include "live/IDiskWatcher.h"

#include <boost/filesystem/path.hpp>

#include <list>
#include <memory>

namespace qx {
namespace live {

class IWatcherFactory {
  public:
    virtual ~IWatcherFactory() = default;
    virtual std::list<std::shared_ptr<IDiskWatcher>> create(const std::list<boost::filesystem::path>& paths) = 0;
};

} // namespace live
} // namespace qx
