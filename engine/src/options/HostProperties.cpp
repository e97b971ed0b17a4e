/*
 * Keeps properties in a list for their order and in a map for finding them by key, both pointing
 * to the same objects. load and outside callers add through setProperty, which keeps the two in
 * step, and save walks the list.
 */
#include "options/HostProperties.h"

#include "options/OptionText.h"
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
    // The map must be emptied with the list, or setProperty would update a property that is no
    // longer saved.
    m_byKey.clear();
}

void HostProperties::setProperty(const std::string& key, const std::wstring& value)
{
    // Keys are kept as a property takes them (trimmed), so that one key
    // written with spaces around it is still one property.
    const auto found = m_byKey.find(OptionText::accept(key, "property key"));
    if (found != m_byKey.end()) {
        // The list shares this object, so it sees the new value and the position stays the same.
        found->second->setValue(value);
        return;
    }
    auto property = std::make_shared<HostProperty>(key, value);
    m_properties.push_back(property);
    // The map takes the key from the property, already trimmed; the raw argument could miss on the
    // next lookup.
    m_byKey.emplace(property->getKey(), property);
}

std::wstring HostProperties::getProperty(const std::string& key) const
{
    const auto found = m_byKey.find(key);
    return found == m_byKey.end() ? std::wstring() : found->second->getValue();
}

const HostProperties::Properties& HostProperties::getProperties() const
{
    return m_properties;
}

} // namespace options
} // namespace qx
