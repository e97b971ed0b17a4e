/*
 * Parses a written list of extensions into a set and judges files by looking up their own
 * extension in it. The constructor with a value, load and setValue all go through the same
 * parsing, and getValue rebuilds the text from the set, so what is saved is the tidied form and
 * not the original wording. Extensions are held as lower-case UTF-8, and names are brought to that
 * form before the lookup.
 */
#include "options/IncludeExtensionFilter.h"

#include "options/AbstractSimpleFilter.h"
#include "options/OptionText.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

#include <boost/algorithm/string/trim.hpp>

namespace qx {
namespace options {

namespace {
// The process runs in the "C" locale: only A to Z have a lower case here,
// and the bytes of other UTF-8 characters stay as they are.
std::string lowerCase(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}
} // namespace

IncludeExtensionFilter::IncludeExtensionFilter() = default;

IncludeExtensionFilter::IncludeExtensionFilter(const std::wstring& value)
{
    setValue(value);
}

IncludeExtensionFilter::~IncludeExtensionFilter() = default;

void IncludeExtensionFilter::load(const TiXmlElement& element)
{
    const std::string value = tools::TiXmlTools::GetElementSimpleValue(&element, std::string());
    setValue(tools::widen(OptionText::accept(value, "filter value")));
}

void IncludeExtensionFilter::save(TiXmlElement& element) const
{
    tools::TiXmlTools::SetElementAttribute(&element, "type", getType());
    tools::TiXmlTools::SetElementSimpleValue(&element, getValue());
}

void IncludeExtensionFilter::setValue(const std::wstring& value)
{
    static const std::string separators = "-,;|*.";
    const std::string text = tools::narrow(OptionText::accept(value, "filter value"));
    std::set<std::string> extensions;
    std::string::size_type begin = 0;
    // The test includes begin equal to the size, so empty text or a trailing separator gives one
    // last empty piece; begin then becomes size + 1 and the loop ends.
    while (begin <= text.size()) {
        std::string::size_type end = text.find_first_of(separators, begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        // "doc, pdf" means doc and pdf, as it does once saved and loaded.
        const std::string extension = boost::algorithm::trim_copy(text.substr(begin, end - begin));
        // Empty pieces are dropped: "*.DOC; *.pdf" is cut at each "*", "." and ";", leaving only
        // doc and pdf, which getValue writes as "doc,pdf".
        if (!extension.empty()) {
            extensions.insert(lowerCase(extension));
        }
        begin = end + 1;
    }
    // The set is replaced only after the whole value has been parsed, so an exception before this
    // keeps the old extensions.
    m_extensions.swap(extensions);
}

std::string IncludeExtensionFilter::getType() const
{
    return "EXTENSION";
}

std::wstring IncludeExtensionFilter::getValue() const
{
    std::string joined;
    for (const std::string& extension : m_extensions) {
        // No stored extension is empty, so joined is empty only before the first one.
        if (!joined.empty()) {
            joined += ',';
        }
        joined += extension;
    }
    return tools::widen(joined);
}

bool IncludeExtensionFilter::extensionOf(const FilterProperties& properties, std::string& extension)
{
    auto name = properties.find(L"name");
    if (name == properties.end()) {
        return false;
    }
    std::wstring::size_type dot = name->second.rfind(L'.');
    if (dot == std::wstring::npos) {
        return false;
    }
    // Only the last dot counts: "a.tar.GZ" gives "gz". A name ending in a dot gives an empty
    // extension, which is still reported as found but equals no entry.
    extension = lowerCase(tools::narrow(name->second.substr(dot + 1)));
    return true;
}

bool IncludeExtensionFilter::matches(const FilterProperties& properties) const
{
    if (!AbstractSimpleFilter::isLeafBO(properties)) {
        return true;
    }
    std::string extension;
    // The set is tested first, so an empty filter rejects the file without reading its name.
    if (m_extensions.empty() || !extensionOf(properties, extension)) {
        return false;
    }
    return m_extensions.count(extension) != 0;
}

std::list<std::wstring> IncludeExtensionFilter::getExtensions() const
{
    std::list<std::wstring> extensions;
    for (const std::string& extension : m_extensions) {
        extensions.push_back(tools::widen(extension));
    }
    return extensions;
}

} // namespace options
} // namespace qx
