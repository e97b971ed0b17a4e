/*
 * Keeps its own copy of an XML element, so the caller may change or destroy the original before
 * the event is saved.
 */
#include "app/GetChildrenInfoEvent.h"

namespace qx {
namespace app {

GetChildrenInfoEvent::GetChildrenInfoEvent(const TiXmlElement& element)
    : BasicEvent("get_children_info"), m_element(element)
{
}

GetChildrenInfoEvent::~GetChildrenInfoEvent() = default;

void GetChildrenInfoEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    element.InsertEndChild(m_element);
}

} // namespace app
} // namespace qx
