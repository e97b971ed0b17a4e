#pragma once
// Listens for the backup button of a device. Listening starts at construction
// (a BrellonButtonDetector thread); on this platform it yields exactly one
// "button_not_implemented" event in the given queue. Destruction waits for the
// detector's thread, so the event is in the queue once the listener is gone.
//
// Threads: construct and destroy on the owner's thread. Never throws past
// construction's allocation.

#include <memory>
#include <string>

namespace qx {
namespace events {
class EventQueue;
}

namespace system {

class BrellonButtonListener {
  public:
    class BrellonButtonListenerImpl;

    BrellonButtonListener(const std::wstring& device, std::shared_ptr<events::EventQueue> queue);
    virtual ~BrellonButtonListener();

    BrellonButtonListener(const BrellonButtonListener&) = delete;
    BrellonButtonListener& operator=(const BrellonButtonListener&) = delete;

  private:
    std::shared_ptr<BrellonButtonListenerImpl> m_impl;
};

} // namespace system
} // namespace qx
