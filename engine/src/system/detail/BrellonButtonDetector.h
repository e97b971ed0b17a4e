#pragma once
// The worker behind BrellonButtonListener. On this platform no device carries
// the backup button, so once started its thread reports that the button is not
// available: it pushes one "button_not_implemented" event at the back of the
// event queue and ends. Exactly one event per detector, however long it lives.
//
// Threads: run, stop and the destructor are called by the owner's thread;
// the event is pushed on the detector's own boost::thread (so a host callback
// set on the queue runs there). stop, and so destruction, waits for that
// thread, which only pushes one event. Nothing here throws to its caller.

#include <boost/thread/thread.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace qx {
namespace events {
class EventQueue;
}

namespace system {
namespace detail {

// Identifies a kind of device for searchDevice.
struct DEVICEGUID_T {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};

class BrellonButtonDetector {
  public:
    // Keeps the device text (the drive's serial number; unused here) and the
    // queue that receives the events. No thread yet.
    BrellonButtonDetector(const std::wstring& device, std::shared_ptr<events::EventQueue> queue);
    virtual ~BrellonButtonDetector();

    BrellonButtonDetector(const BrellonButtonDetector&) = delete;
    BrellonButtonDetector& operator=(const BrellonButtonDetector&) = delete;

    // Starts the thread, unless one was started already.
    void run();
    // Waits until the thread has ended, when there is one.
    void stop();
    // The path of the device of that kind: always empty on this platform.
    std::wstring searchDevice(const DEVICEGUID_T& kind) const;
    // The thread's body.
    void operator()();
    // Reports a failure to open the device: a trace line and an event
    // "button_createfile_error: <message>".
    void dumpEventError(const std::wstring& message);

  private:
    std::wstring m_device;
    std::shared_ptr<events::EventQueue> m_queue;
    std::shared_ptr<boost::thread> m_thread;
};

} // namespace detail
} // namespace system
} // namespace qx
