#include "options/HostProperties.h"

#include "tools/TiXmlTools.h"

#include <tinyxml.h>

namespace qx {
namespace options {

HostProperties::HostProperties() = default;

HostProperties::~HostProperties() = default;

void HostProperties::load(const TiXmlElement& element)
{
    clear();
    for (const TiXmlElement* child = element.FirstChildElement("property"); child;
         child = child->NextSiblingElement("property")) {
        HostProperty property("", L"");
        property.load(*child);
        setProperty(property.getKey(), property.getValue());
    }
}

void HostProperties::save(TiXmlElement& element) const
{
    tools::serialize_shared_ptr_list(m_properties, "property", &element);
}

void HostProperties::clear()
{
    m_properties.clear();
}

void HostProperties::setProperty(const std::string& key, const std::wstring& value)
{
    for (const auto& property : m_properties) {
        if (property->getKey() == key) {
            property->setValue(value);
            return;
        }
    }
    m_properties.push_back(std::make_shared<HostProperty>(key, value));
}

std::wstring HostProperties::getProperty(const std::string& key) const
{
    for (const auto& property : m_properties) {
        if (property->getKey() == key) {
            return property->getValue();
        }
    }
    return std::wstring();
}

const HostProperties::Properties& HostProperties::getProperties() const
{
    return m_properties;
}

} // namespace options
} // namespace qx
