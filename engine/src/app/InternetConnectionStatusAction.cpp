/*
 * Asks the platform whether the route to a configured probe address is up and pushes the answer as
 * one event. The check is a static method, so the answer can also be had without a queue.
 */
#include "app/InternetConnectionStatusAction.h"

#include "app/InternetConnectionStatusEvent.h"
#include "coreres/CoreRes.h"
#include "dbg/Log.h"
#include "events/EventQueue.h"
#include "platform/Env.h"
#include "platform/NetworkStatus.h"
#include "tools/Strings.h"

#include <stdexcept>

namespace qx {
namespace app {

InternetConnectionStatusAction::InternetConnectionStatusAction(
    const std::shared_ptr<events::EventQueue>& eventQueue)
    : m_eventQueue(eventQueue)
{
    // Refused at construction, so execute can use the queue without checking it.
    if (!m_eventQueue)
        throw std::invalid_argument("InternetConnectionStatusAction: no event queue");
}

InternetConnectionStatusAction::~InternetConnectionStatusAction() = default;

bool InternetConnectionStatusAction::isConnectionActive()
{
    QX_LOG_FUNCTION(log);
    try {
        const std::string probe = tools::narrow(coreres::CoreRes::translate(L"CONNECTION_PROBE_ADDRESS"));
        const bool active = platform::Env::networkStatus()->isRouteUp(probe);
        log << "probe = " << probe << ", active = " << active;
        return active;
    } catch (const std::exception& e) {
        // A failed lookup or route query counts as inactive, so execute still has an answer to
        // push.
        log << e.what();
        return false;
    }
}

void InternetConnectionStatusAction::execute()
{
    m_eventQueue->push(std::make_shared<InternetConnectionStatusEvent>(isConnectionActive()));
}

} // namespace app
} // namespace qx
