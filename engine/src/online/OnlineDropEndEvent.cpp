/*
 * Writes the end of a drop upload as XML: the base class's part, then the status as a number, so
 * COMPLETE becomes "0".
 */
#include "online/OnlineDropEndEvent.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace online {

OnlineDropEndEvent::OnlineDropEndEvent(BackupEndStatus status) : BasicEvent("online_drop_end"), m_status(status) {}

OnlineDropEndEvent::~OnlineDropEndEvent() = default;

void OnlineDropEndEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    tools::TiXmlTools::AddElementSimpleElementValue(&element, "status", std::to_string(static_cast<int>(m_status)));
}

} // namespace online
} // namespace qx
