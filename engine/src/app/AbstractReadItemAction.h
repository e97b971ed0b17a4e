#pragma once
// The event queue that a read-item action reports to.

#include "app/IReadItemAction.h"

#include <memory>
#include <stdexcept>

namespace qx {
namespace events {
class EventQueue;
}

namespace app {

class AbstractReadItemAction : public IReadItemAction {
  public:
    // Throws std::invalid_argument for an empty queue.
    explicit AbstractReadItemAction(const std::shared_ptr<events::EventQueue>& eventQueue)
        : m_eventQueue(eventQueue)
    {
        if (!m_eventQueue)
            throw std::invalid_argument("read-item action: no event queue");
    }

  protected:
    const std::shared_ptr<events::EventQueue>& eventQueue() const { return m_eventQueue; }

  private:
    std::shared_ptr<events::EventQueue> m_eventQueue;
};

} // namespace app
} // namespace qx
