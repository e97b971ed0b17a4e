#pragma once
// Watches the data path on a thread of its own: once a second it checks that
// the path still exists and still lies on a mounted volume (a device folder
// under a media root or /mnt whose volume went away counts as gone, although
// the empty folder stays). When it is gone, "unplugged_device" is pushed at
// the front of the event queue, once, and the watch ends.
//
// run, interrupt and join come from the owner's thread; the destructor
// interrupts and joins. An interruption ends the watch without an event;
// any other exception is traced and ends it.

#include <boost/thread/thread.hpp>

#include <memory>
#include <string>

namespace qx {
namespace events {
class EventQueue;
}

namespace app {

class UnplugThread {
  public:
    UnplugThread(std::wstring path, std::shared_ptr<events::EventQueue> eventQueue);
    virtual ~UnplugThread();
    UnplugThread(const UnplugThread&) = delete;
    UnplugThread& operator=(const UnplugThread&) = delete;

    void run();
    void interrupt();
    void join();
    void operator()();

    // The watched path exists and lies on a mounted volume.
    static bool isPresent(const std::wstring& path);

  private:
    std::wstring path_;
    std::shared_ptr<events::EventQueue> eventQueue_;
    std::shared_ptr<boost::thread> thread_;
};

} // namespace app
} // namespace qx
