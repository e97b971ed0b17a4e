/*
 * Stores a URI with an include flag, converts both to and from XML, and tests by text prefix
 * whether a key falls under the URI. The flag plays no part in that test; TargetCollection
 * combines the two.
 */
#include "options/Target.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace options {

namespace {
std::wstring withSlash(const std::wstring& uri)
{
    // Both "/a" and "/a/" give "/a/", so the two spellings compare as equal.
    return (!uri.empty() && uri.back() == L'/') ? uri : uri + L'/';
}
} // namespace

Target::Target(const std::wstring& uri, bool include) : m_uri(uri), m_include(include) {}

Target::Target(const Target& other) = default;

Target& Target::operator=(const Target& other) = default;

Target::~Target() = default;

void Target::load(const TiXmlElement& element)
{
    m_include = tools::TiXmlTools::GetElementAttribute(&element, "include", true);
    m_uri = tools::TiXmlTools::GetElementSimpleValue(&element, std::wstring(), true);
}

void Target::save(TiXmlElement& element) const
{
    // Omitted for an inclusion because load takes a missing attribute as true.
    if (!m_include) {
        tools::TiXmlTools::SetElementAttribute(&element, "include", false);
    }
    tools::TiXmlTools::SetElementSimpleValue(&element, m_uri);
}

void Target::setUri(const std::wstring& uri)
{
    m_uri = uri;
}

const std::wstring& Target::getUri() const
{
    return m_uri;
}

bool Target::isInclude() const
{
    return m_include;
}

Target& Target::setInclude(bool include)
{
    m_include = include;
    return *this;
}

bool Target::contains(const std::wstring& key) const
{
    if (m_uri.empty()) {
        return true;
    }
    // Without this test an empty key would become "/" and count as lying under the target "/".
    if (key.empty()) {
        return false;
    }
    const std::wstring uri = withSlash(m_uri);
    // For the target "/a", the key "/a/b" becomes "/a/b/" and begins with "/a/", while "/ab"
    // becomes "/ab/" and does not.
    return withSlash(key).compare(0, uri.size(), uri) == 0;
}

} // namespace options
} // namespace qx
