/*
 * Carries what is damaged and how on top of a file exception's code and path, takes an optional
 * count and item through chained setters, and writes whichever were given into an XML element.
 */
#include "tools/DamageException.h"

#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

namespace qx {
namespace tools {

DamageException::DamageException(const std::string& message, const std::string& store, const std::string& damage,
                                 int code, const std::wstring& path)
    : FileException(message, path, std::wstring(), code), m_store(store), m_damage(damage)
{
}

DamageException::~DamageException() = default;

// Returns the object itself, so withCount(3).withItem(name) fills in one exception.
DamageException& DamageException::withCount(long long count)
{
    m_count = count;
    return *this;
}

DamageException& DamageException::withItem(const std::string& item)
{
    m_item = item;
    return *this;
}

void DamageException::save(TiXmlElement* element) const
{
    if (!element)
        return;
    TiXmlTools::SetElementAttribute(element, "code", getErrorCode());
    TiXmlTools::SetElementAttribute(element, "store", m_store);
    TiXmlTools::SetElementAttribute(element, "damage", m_damage);
    if (!getPath1().empty())
        TiXmlTools::SetElementAttribute(element, "path", narrow(getPath1()));
    // The count starts at -1, meaning not given, so a count of 0 is still written.
    if (m_count >= 0)
        TiXmlTools::SetElementAttribute(element, "count", m_count);
    if (!m_item.empty())
        TiXmlTools::SetElementAttribute(element, "item", m_item);
    TiXmlTools::SetElementSimpleValue(element, what());
}

} // namespace tools
} // namespace qx
