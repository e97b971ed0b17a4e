#include "options/HostProperty.h"

#include "tools/TiXmlTools.h"

#include <tinyxml.h>

namespace qx {
namespace options {

HostProperty::HostProperty(const std::string& key, const std::wstring& value) : m_key(key), m_value(value) {}

HostProperty::~HostProperty() = default;

void HostProperty::load(const TiXmlElement& element)
{
    m_key = tools::TiXmlTools::GetElementAttribute(&element, "key", "", true);
    m_value = tools::TiXmlTools::GetElementSimpleValue(&element, std::wstring(), true);
}

void HostProperty::save(TiXmlElement& element) const
{
    tools::TiXmlTools::SetElementAttribute(&element, "key", m_key);
    tools::TiXmlTools::SetElementSimpleValue(&element, m_value);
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
