/*
 * Implements the text part of a filter, a type word and a value, both of which pass through
 * OptionText on their way in from the constructor, load or setValue. Judging an item is left to
 * derived classes; the leaf test here is static and looks only at the properties handed to it.
 */
#include "options/AbstractSimpleFilter.h"

#include "options/OptionText.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

namespace qx {
namespace options {

AbstractSimpleFilter::AbstractSimpleFilter(const std::string& type)
    : m_type(OptionText::accept(type, "filter type"))
{
}

AbstractSimpleFilter::~AbstractSimpleFilter() = default;

void AbstractSimpleFilter::load(const TiXmlElement& element)
{
    // The type waits in a local until the value is accepted too, so a refusal of either leaves
    // both members unchanged.
    std::string type =
        OptionText::accept(tools::TiXmlTools::GetElementAttribute(&element, "type", ""), "filter type");
    const std::string value = tools::TiXmlTools::GetElementSimpleValue(&element, std::string());
    m_value = OptionText::accept(tools::widen(OptionText::accept(value, "filter value")), "filter value");
    m_type.swap(type);
}

void AbstractSimpleFilter::save(TiXmlElement& element) const
{
    tools::TiXmlTools::SetElementAttribute(&element, "type", m_type);
    tools::TiXmlTools::SetElementSimpleValue(&element, m_value);
}

void AbstractSimpleFilter::setValue(const std::wstring& value)
{
    m_value = OptionText::accept(value, "filter value");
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
    // The text need only contain "true", in lower case; a missing entry counts as not a file.
    return leaf != properties.end() && leaf->second.find(L"true") != std::wstring::npos;
}

} // namespace options
} // namespace qx
