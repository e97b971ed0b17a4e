#pragma once
// Calls its callback for every event of one type that passes an event queue
// (the type compared byte for byte). Runs on the pushing thread, after the
// queue has released its lock.

#include "events/EventQueueMsg.h"
#include "events/IEvent.h"
#include "events/IObserver.h"

#include <functional>
#include <string>

namespace qx {
namespace app {

class EventsObserver : public events::IObserver<events::EventQueueMsg> {
  public:
    EventsObserver(const std::string& type, std::function<void()> callback)
        : m_type(type), m_callback(std::move(callback))
    {
    }

    void notify(std::shared_ptr<events::EventQueueMsg> message) override
    {
        if (message && message->getEvent() && message->getEvent()->getType() == m_type && m_callback)
            m_callback();
    }

  private:
    std::string m_type;
    std::function<void()> m_callback;
};

} // namespace app
} // namespace qx
