#pragma once
// What an event queue hands its observers for each pushed event (a new
// message per push).

#include "events/IEvent.h"

#include <memory>

namespace qx {
namespace events {

class EventQueueMsg {
  public:
    explicit EventQueueMsg(std::shared_ptr<IEvent> event) : m_event(std::move(event)) {}

    const std::shared_ptr<IEvent>& getEvent() const { return m_event; }

  private:
    std::shared_ptr<IEvent> m_event;
};

} // namespace events
} // namespace qx
