/*
 * Turns the end of a read into XML: the base class writes its part into the caller's element
 * first, then the parent id is set as an attribute.
 */
#include "app/ReadItemsEndEvent.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace app {

ReadItemsEndEvent::ReadItemsEndEvent(const std::string& parentId)
    : BasicEvent("read_item_end"), m_parentId(parentId)
{
}

ReadItemsEndEvent::~ReadItemsEndEvent() = default;

void ReadItemsEndEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    tools::TiXmlTools::SetElementAttribute(&element, "parentId", m_parentId);
}

} // namespace app
} // namespace qx
