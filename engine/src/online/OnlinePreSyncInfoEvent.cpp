/*
 * Writes the number of items met so far as decimal text in "count", after the base class's part; a
 * new count needs a new event.
 */
#include "online/OnlinePreSyncInfoEvent.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace online {

OnlinePreSyncInfoEvent::OnlinePreSyncInfoEvent(std::uint32_t count) : BasicEvent("online_pre_sync_info"), m_count(count)
{
}

OnlinePreSyncInfoEvent::~OnlinePreSyncInfoEvent() = default;

void OnlinePreSyncInfoEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    tools::TiXmlTools::AddElementSimpleElementValue(&element, "count", std::to_string(m_count));
}

} // namespace online
} // namespace qx
