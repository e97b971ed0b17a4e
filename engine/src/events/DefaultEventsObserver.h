#pragma once
// Forwards the events emitted by actions and engines into an event queue
// (pushed at the back). Thread: notify may run on any thread; it takes only
// the queue's own locks.

#include "events/EventQueue.h"
#include "events/IEvent.h"
#include "events/IObserver.h"

#include <memory>

namespace qx {
namespace events {

class DefaultEventsObserver : public IObserver<IEvent> {
  public:
    explicit DefaultEventsObserver(std::shared_ptr<EventQueue> queue);
    ~DefaultEventsObserver() override;

    void notify(std::shared_ptr<IEvent> event) override;

  private:
    std::shared_ptr<EventQueue> m_queue;
};

} // namespace events
} // namespace qx
