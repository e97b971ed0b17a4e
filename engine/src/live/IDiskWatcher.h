#pragma once
// A source of folder events of live backup (DiskEventFolder): it watches
// folders on a thread of its own and hands each report to its observers on
// that thread.
//
// Contract for every implementation: observers are added before run();
// run, stop and join may be called from any thread, in any order, any
// number of times; stop() before run() does nothing, and after stop() the
// watcher's thread ends soon (join() waits for it). A later run() after
// join() starts watching again.

#include "events/IObserver.h"
#include "live/IDiskEvent.h"

#include <memory>

namespace qx {
namespace live {

class IDiskWatcher {
  public:
    virtual ~IDiskWatcher() = default;
    virtual void run() = 0;
    virtual void stop() = 0;
    virtual void join() = 0;
    virtual void addObserver(std::shared_ptr<qx::events::IObserver<IDiskEvent>> observer) = 0;
};

} // namespace live
} // namespace qx
