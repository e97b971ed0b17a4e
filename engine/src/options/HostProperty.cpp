/*
 * Stores one key and its wide value and converts them to and from an XML element. The key changes
 * only through load; setValue replaces just the value, which lets a container index the property
 * by key.
 */
#include "options/HostProperty.h"

#include "options/OptionText.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

#include <tinyxml.h>

namespace qx {
namespace options {

HostProperty::HostProperty(const std::string& key, const std::wstring& value)
    : m_key(OptionText::accept(key, "property key")), m_value(OptionText::accept(value, "property value"))
{
}

HostProperty::~HostProperty() = default;

void HostProperty::load(const TiXmlElement& element)
{
    std::string key =
        OptionText::accept(tools::TiXmlTools::GetElementAttribute(&element, "key", ""), "property key");
    // The key is still in a local here, so a refused value leaves the old key and value together.
    const std::string value = tools::TiXmlTools::GetElementSimpleValue(&element, std::string());
    // The narrow text is accepted before widening, and the wide result is accepted again before it
    // is stored.
    m_value = OptionText::accept(tools::widen(OptionText::accept(value, "property value")), "property value");
    m_key.swap(key);
}

void HostProperty::save(TiXmlElement& element) const
{
    tools::TiXmlTools::SetElementAttribute(&element, "key", m_key);
    tools::TiXmlTools::SetElementSimpleValue(&element, m_value);
}

void HostProperty::setValue(const std::wstring& value)
{
    m_value = OptionText::accept(value, "property value");
}

std::wstring HostProperty::getValue() const
{
    return m_value;
}

std::string HostProperty::getKey() const
{
    return m_key;
}

} // namespace options
} // namespace qx
