/*
 * Reports one step of a dropped item's upload as XML, the base class's part coming before the path
 * and status.
 */
#include "online/OnlineDropItemEvent.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace online {

using tools::TiXmlTools;

OnlineDropItemEvent::OnlineDropItemEvent(const std::string& uri, engine::AbstractSyncItemEvent::Status status)
    : BasicEvent("online_drop_item_event"), m_uri(uri), m_status(status)
{
}

OnlineDropItemEvent::~OnlineDropItemEvent() = default;

void OnlineDropItemEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    TiXmlTools::AddElementSimpleElementValue(&element, "uri", m_uri);
    // The word comes from AbstractSyncItemEvent, so drop items and sync items share one set of
    // status words.
    TiXmlTools::AddElementSimpleElementValue(&element, "status",
                                             engine::AbstractSyncItemEvent::getStatusStringEvent(m_status));
}

} // namespace online
} // namespace qx
