#include "options/HostProperty.h"

#include "options/XmlForm.h"

#include <tinyxml.h>

namespace qx {
namespace options {

HostProperty::HostProperty(const std::string& key, const std::wstring& value) : m_key(key), m_value(value) {}

HostProperty::~HostProperty() = default;

void HostProperty::load(const TiXmlElement& element)
{
    m_key = XmlForm::getAttribute(element, "key", "");
    m_value = XmlForm::getWideText(element);
}

void HostProperty::save(TiXmlElement& element) const
{
    element.SetAttribute("key", m_key);
    XmlForm::setText(element, m_value);
}

void HostProperty::setValue(const std::wstring& value)
{
    m_value = value;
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
