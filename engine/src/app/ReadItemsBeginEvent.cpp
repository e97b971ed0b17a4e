/*
 * Marks the start of a read: save lets the base class write its part first, then adds the parent's
 * id to the same element.
 */
#include "app/ReadItemsBeginEvent.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace app {

ReadItemsBeginEvent::ReadItemsBeginEvent(const std::string& parentId)
    : BasicEvent("read_item_begin"), m_parentId(parentId)
{
}

ReadItemsBeginEvent::~ReadItemsBeginEvent() = default;

void ReadItemsBeginEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    tools::TiXmlTools::SetElementAttribute(&element, "parentId", m_parentId);
}

} // namespace app
} // namespace qx
