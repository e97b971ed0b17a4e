#pragma once
// Turns the system's volume notifications into application events: a
// handler registers on a SystemEventsListener for the two volume keys and
// reports into an event queue.
//
// Promises:
// - No notification reaches a handler that is stopped or being destroyed:
//   the callbacks are registered through a gate that stop() and the
//   destructor close after removing them from the listener. Closing waits
//   for a notification that is running in the handler at that moment.
// - An exception out of a notification is written to the trace and goes no
//   further (the notifier's thread must survive it).
//
// Requires of a derived handler: it calls listen() last in its constructor
// (so no notification meets a half-made object) and unlisten() first in
// its destructor (so none meets its members on their way out).
//
// Threads: notifications run on the listener's delivery thread; stop and
// destruction on the owner's. Closing the gate from inside a notification
// on the same thread does not deadlock (the gate's lock is recursive).

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qx {
namespace events {
class EventQueue;
}
namespace system {
class SystemEventsListener;
}
namespace tools {
class LogicalDrive;
}

namespace application {

class AbstractSystemEventsHandler {
  public:
    AbstractSystemEventsHandler(std::shared_ptr<system::SystemEventsListener> listener,
                                std::shared_ptr<events::EventQueue> queue);
    virtual ~AbstractSystemEventsHandler();
    AbstractSystemEventsHandler(const AbstractSystemEventsHandler&) = delete;
    AbstractSystemEventsHandler& operator=(const AbstractSystemEventsHandler&) = delete;

    virtual void systemMessageLogicalVolumeAdded() = 0;
    virtual void systemMessageLogicalVolumeRemoved() = 0;
    // Removes both callbacks from the listener and closes the gate.
    virtual void stop();

  protected:
    void listen();
    // Idempotent.
    void unlisten();
    const std::shared_ptr<events::EventQueue>& getEventQueue() const { return m_queue; }
    // Whether one of the drives has that path.
    static bool holds(const std::vector<tools::LogicalDrive>& drives, const std::wstring& path);

  private:
    struct Gate {
        std::recursive_mutex mutex;
        AbstractSystemEventsHandler* handler = nullptr;
    };
    static void pass(const std::shared_ptr<Gate>& gate, bool added);

    std::shared_ptr<events::EventQueue> m_queue;
    std::shared_ptr<system::SystemEventsListener> m_listener;
    std::shared_ptr<Gate> m_gate;
};

} // namespace application
} // namespace qx
