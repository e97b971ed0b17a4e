#pragma once
// Watches the data path on a thread of its own: once a second it checks that
// the path still exists and still lies on the volume it lay on when the
// watcher was made (device number and mount, wherever that volume is
// mounted: a device unmounted, even lazily, leaves its bare mount point on
// another volume), and on a mounted volume (a device folder under a media
// root or /mnt whose volume went away counts as gone, although the empty
// folder stays). A data path that lay on the volume of the system's root
// is not held to its volume (a device mounted over it later is no unplug).
// When it is gone, "unplugged_device" is pushed at the front of the event
// queue and the callback given is called (the owner stops its runs), once,
// and the watch ends.
//
// run, interrupt and join come from the owner's thread; the destructor
// interrupts and joins. An interruption ends the watch without an event;
// any other exception is traced and ends it. The callback runs on the
// watcher's thread.

#include "platform/FileSystem.h"

#include <boost/thread/thread.hpp>

#include <functional>
#include <memory>
#include <string>

namespace qx {
namespace events {
class EventQueue;
}

namespace app {

class UnplugThread {
  public:
    UnplugThread(std::wstring path, std::shared_ptr<events::EventQueue> eventQueue,
                 std::function<void()> onGone = std::function<void()>());
    virtual ~UnplugThread();
    UnplugThread(const UnplugThread&) = delete;
    UnplugThread& operator=(const UnplugThread&) = delete;

    void run();
    void interrupt();
    void join();
    void operator()();

    // The watched path exists, on its volume, and on a mounted volume.
    bool isPresent() const;

  private:
    std::wstring path_;
    std::shared_ptr<events::EventQueue> eventQueue_;
    std::function<void()> onGone_;
    bool identified_ = false;
    platform::VolumeIdentity volume_;
    std::shared_ptr<boost::thread> thread_;
};

} // namespace app
} // namespace qx
