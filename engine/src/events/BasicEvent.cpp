#include "events/BasicEvent.h"

#include <tinyxml.h>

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
    element.SetAttribute("type", getType());
}

} // namespace events
} // namespace qx
