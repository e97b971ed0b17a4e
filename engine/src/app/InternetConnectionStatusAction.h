#pragma once
// The engine's one connection check, queued when the engine starts: asks the
// system, passively and without any traffic, whether the route towards the
// probe address (the setting "CONNECTION_PROBE_ADDRESS", a literal public
// IPv4 address) leaves through an interface that is up and running
// (platform::NetworkStatus), and pushes one "internet_connection_status"
// event at the back of the queue. Any failure, a probe that is not a literal
// IPv4 address included, answers "inactive"; execute never throws.
//
// Threads: executed once on the worker of the queue it was pushed on.

#include "actions/IAction.h"

#include <memory>

namespace qx {
namespace events {
class EventQueue;
}

namespace app {

class InternetConnectionStatusAction : public actions::IAction {
  public:
    explicit InternetConnectionStatusAction(const std::shared_ptr<events::EventQueue>& eventQueue);
    ~InternetConnectionStatusAction() override;

    std::shared_ptr<events::EventQueue> getEventQueue() const { return m_eventQueue; }
    void execute() override;

    // The answer alone, without an event.
    static bool isConnectionActive();

  private:
    std::shared_ptr<events::EventQueue> m_eventQueue;
};

} // namespace app
} // namespace qx
