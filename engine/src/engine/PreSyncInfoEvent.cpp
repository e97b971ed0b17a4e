/*
 * Carries a count and puts it out in two forms that must stay alike, a TinyXML element or text
 * through an EventWriter.
 */
#include "engine/PreSyncInfoEvent.h"

#include "events/EventWriter.h"
#include "tools/TiXmlTools.h"

#include <string>
#include <tinyxml.h>

namespace qx {
namespace engine {

PreSyncInfoEvent::PreSyncInfoEvent(std::uint32_t count) : BasicEvent("presync_info"), m_count(count) {}

PreSyncInfoEvent::~PreSyncInfoEvent() = default;

void PreSyncInfoEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    qx::tools::TiXmlTools::AddElementSimpleElementValue(&element, "count", std::to_string(m_count));
}

void PreSyncInfoEvent::write(qx::events::EventWriter& writer) const
{
    // The attribute belongs to the start tag, so it has to come before the child element.
    writer.attribute("type", getType());
    writer.element("count", std::to_string(m_count));
}

} // namespace engine
} // namespace qx
