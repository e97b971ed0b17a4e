/*
 * Stores an event's type name once, at construction, and writes it as an XML attribute through the
 * virtual getter, so an override is honoured.
 */
#include "events/BasicEvent.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace events {

BasicEvent::BasicEvent(const std::string& type) : m_type(type) {}

BasicEvent::~BasicEvent() = default;

const std::string& BasicEvent::getType() const
{
    return m_type;
}

void BasicEvent::save(TiXmlElement& element) const
{
    qx::tools::TiXmlTools::SetElementAttribute(&element, "type", getType());
}

} // namespace events
} // namespace qx
