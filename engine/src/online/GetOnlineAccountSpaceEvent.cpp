/*
 * Carries two space figures as texts and writes them into the event's XML element after the base
 * class part.
 */
#include "online/GetOnlineAccountSpaceEvent.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace online {

using tools::TiXmlTools;

GetOnlineAccountSpaceEvent::GetOnlineAccountSpaceEvent(const std::wstring& used, const std::wstring& total)
    : BasicEvent("online_space"), m_used(used), m_total(total)
{
}

GetOnlineAccountSpaceEvent::~GetOnlineAccountSpaceEvent() = default;

void GetOnlineAccountSpaceEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    // The texts go out as they were given: nothing here parses them or compares used with total.
    TiXmlTools::AddElementSimpleElementValue(&element, "usedonlinespace", m_used);
    TiXmlTools::AddElementSimpleElementValue(&element, "totalonlinespace", m_total);
}

} // namespace online
} // namespace qx
