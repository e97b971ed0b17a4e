/*
 * Saves one batch of read items as XML, after the base class's own part.
 */
#include "app/ReadItemsInfoEvent.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace app {

ReadItemsInfoEvent::ReadItemsInfoEvent(const TiXmlElement& items, const std::string& parentId)
    : BasicEvent("read_item_info"), m_items(items), m_parentId(parentId)
{
}

ReadItemsInfoEvent::~ReadItemsInfoEvent() = default;

void ReadItemsInfoEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    // InsertEndChild adds a clone, so m_items stays with the event and save can run again on
    // another element.
    element.InsertEndChild(m_items);
    tools::TiXmlTools::SetElementAttribute(&element, "parentId", m_parentId);
}

} // namespace app
} // namespace qx
