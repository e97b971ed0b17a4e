#include "options/AbstractSimpleFilter.h"

#include "options/XmlForm.h"
#include "tools/Strings.h"

namespace qx {
namespace options {

AbstractSimpleFilter::AbstractSimpleFilter(const std::string& type) : m_type(type) {}

AbstractSimpleFilter::~AbstractSimpleFilter() = default;

void AbstractSimpleFilter::load(const TiXmlElement& element)
{
    m_type = XmlForm::getAttribute(element, "type", "");
    m_value = XmlForm::getWideText(element);
}

void AbstractSimpleFilter::save(TiXmlElement& element) const
{
    element.SetAttribute("type", m_type);
    XmlForm::setText(element, m_value);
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
