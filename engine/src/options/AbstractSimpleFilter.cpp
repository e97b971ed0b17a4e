#include "options/AbstractSimpleFilter.h"

#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

namespace qx {
namespace options {

AbstractSimpleFilter::AbstractSimpleFilter(const std::string& type) : m_type(type) {}

AbstractSimpleFilter::~AbstractSimpleFilter() = default;

void AbstractSimpleFilter::load(const TiXmlElement& element)
{
    m_type = tools::TiXmlTools::GetElementAttribute(&element, "type", "", true);
    m_value = tools::TiXmlTools::GetElementSimpleValue(&element, std::wstring(), true);
}

void AbstractSimpleFilter::save(TiXmlElement& element) const
{
    tools::TiXmlTools::SetElementAttribute(&element, "type", m_type);
    tools::TiXmlTools::SetElementSimpleValue(&element, m_value);
}

void AbstractSimpleFilter::setValue(const std::wstring& value)
{
    m_value = value;
}

std::string AbstractSimpleFilter::getType() const
{
    return m_type;
}

std::wstring AbstractSimpleFilter::getValue() const
{
    return m_value;
}

bool AbstractSimpleFilter::isLeafBO(const FilterProperties& properties)
{
    auto leaf = properties.find(L"leaf");
    return leaf != properties.end() && leaf->second.find(L"true") != std::wstring::npos;
}

} // namespace options
} // namespace qx
