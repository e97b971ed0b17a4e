/*
 * Keeps the connection state as a flag and turns it into text only when saved.
 */
#include "app/InternetConnectionStatusEvent.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace app {

InternetConnectionStatusEvent::InternetConnectionStatusEvent(bool active)
    : BasicEvent("internet_connection_status"), m_active(active)
{
}

InternetConnectionStatusEvent::~InternetConnectionStatusEvent() = default;

void InternetConnectionStatusEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    TiXmlElement* internet = tools::TiXmlTools::AddChildElement(&element, "internet");
    // Set through the pointer AddChildElement returned, since the status must land on the child
    // inside the tree.
    tools::TiXmlTools::SetElementAttribute(internet, "status", m_active ? "active" : "inactive");
}

} // namespace app
} // namespace qx
