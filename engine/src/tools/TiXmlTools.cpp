#include "tools/TiXmlTools.h"

#include "dbg/Log.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"
#include "tools/findNodeRecusivelyVisitor.h"

#include <boost/algorithm/string/trim.hpp>

namespace qx {
namespace tools {

namespace {

// Texts read from any document keep their spaces and line breaks; this runs
// while the library loads, before any document is parsed.
struct WhiteSpaceKept {
    WhiteSpaceKept() { TiXmlBase::SetCondenseWhiteSpace(false); }
};
const WhiteSpaceKept s_whiteSpaceKept;

template <typename S> S trimmedIf(S text, bool trim)
{
    if (trim)
        boost::algorithm::trim(text);
    return text;
}

TiXmlDocument parseWide(const std::wstring& xml)
{
    TiXmlDocument document;
    document.Parse(narrow(xml).c_str(), nullptr, TIXML_ENCODING_UTF8);
    return document;
}

// First element of that name in document order (the root first).
TiXmlElement* findInDocument(TiXmlDocument& document, const std::wstring& name)
{
    TiXmlElement* element = document.RootElement();
    while (element != nullptr) {
        if (widen(element->ValueStr()) == name)
            return element;
        if (TiXmlElement* child = element->FirstChildElement()) {
            element = child;
            continue;
        }
        // Climb as far as needed: an element after the end of a deeply
        // nested branch is still found.
        while (element != nullptr) {
            if (TiXmlElement* sibling = element->NextSiblingElement()) {
                element = sibling;
                break;
            }
            TiXmlNode* parent = element->Parent();
            element = parent ? parent->ToElement() : nullptr;
        }
    }
    return nullptr;
}

} // namespace

void TiXmlTools::SetElementSimpleValue(TiXmlElement* element, const char* value)
{
    element->InsertEndChild(TiXmlText(value ? value : ""));
}

void TiXmlTools::SetElementSimpleValue(TiXmlElement* element, const std::string& value)
{
    element->InsertEndChild(TiXmlText(value));
}

void TiXmlTools::SetElementSimpleValue(TiXmlElement* element, const wchar_t* value)
{
    SetElementSimpleValue(element, narrow(value ? value : L""));
}

void TiXmlTools::SetElementSimpleValue(TiXmlElement* element, const std::wstring& value)
{
    SetElementSimpleValue(element, narrow(value));
}

void TiXmlTools::SetElementSimpleValue(TiXmlElement* element, bool value)
{
    SetElementSimpleValue(element, value ? "1" : "0");
}

TiXmlElement* TiXmlTools::AddChildElement(TiXmlElement* element, const std::string& name)
{
    return element->InsertEndChild(TiXmlElement(name))->ToElement();
}

void TiXmlTools::SetElementAttribute(TiXmlElement* element, const std::string& name, const char* value)
{
    element->SetAttribute(name, std::string(value ? value : ""));
}

void TiXmlTools::SetElementAttribute(TiXmlElement* element, const std::string& name, const std::string& value)
{
    element->SetAttribute(name, value);
}

void TiXmlTools::SetElementAttribute(TiXmlElement* element, const std::string& name, const wchar_t* value)
{
    element->SetAttribute(name, narrow(value ? value : L""));
}

void TiXmlTools::SetElementAttribute(TiXmlElement* element, const std::string& name,
                                     const std::wstring& value)
{
    element->SetAttribute(name, narrow(value));
}

void TiXmlTools::SetElementAttribute(TiXmlElement* element, const std::string& name, bool value)
{
    element->SetAttribute(name, std::string(value ? "true" : "false"));
}

bool TiXmlTools::GetElementAttribute(const TiXmlElement* element, const std::string& name, bool defaultValue)
{
    const std::string* value = element ? element->Attribute(name) : nullptr;
    if (value == nullptr)
        return defaultValue;
    return *value == "true";
}

std::string TiXmlTools::GetElementAttribute(const TiXmlElement* element, const std::string& name,
                                            const std::string& defaultValue, bool trim)
{
    const std::string* value = element ? element->Attribute(name) : nullptr;
    return trimmedIf(value ? *value : defaultValue, trim);
}

std::string TiXmlTools::GetElementAttribute(const TiXmlElement* element, const std::string& name,
                                            const char* defaultValue, bool trim)
{
    return GetElementAttribute(element, name, std::string(defaultValue ? defaultValue : ""), trim);
}

std::string TiXmlTools::GetElementSimpleValue(const TiXmlElement* element, const std::string& defaultValue,
                                              bool trim)
{
    const char* text = element ? element->GetText() : nullptr;
    return trimmedIf(text ? std::string(text) : defaultValue, trim);
}

std::wstring TiXmlTools::GetElementSimpleValue(const TiXmlElement* element, const std::wstring& defaultValue,
                                               bool trim)
{
    const char* text = element ? element->GetText() : nullptr;
    return trimmedIf(text ? widen(text) : defaultValue, trim);
}

std::string TiXmlTools::GetElementSimpleElementValue(const TiXmlElement* element,
                                                     const std::string& childName,
                                                     const std::string& defaultValue, bool trim)
{
    const TiXmlElement* child = element ? element->FirstChildElement(childName) : nullptr;
    return child ? GetElementSimpleValue(child, defaultValue, trim) : defaultValue;
}

std::wstring TiXmlTools::GetElementSimpleElementValue(const TiXmlElement* element,
                                                      const std::string& childName,
                                                      const std::wstring& defaultValue, bool trim)
{
    const TiXmlElement* child = element ? element->FirstChildElement(childName) : nullptr;
    return child ? GetElementSimpleValue(child, defaultValue, trim) : defaultValue;
}

std::map<std::wstring, std::wstring> TiXmlTools::getStringMapFromXML(const TiXmlElement* element)
{
    std::map<std::wstring, std::wstring> map;
    if (element == nullptr)
        return map;
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const char* text = child->GetText();
        map.emplace(widen(child->ValueStr()), text ? widen(text) : std::wstring()); // first one wins
    }
    return map;
}

void TiXmlTools::saveFile(const TiXmlDocument& document, const std::wstring& path)
{
    QX_LOG_FUNCTION(log);
    TiXmlPrinter printer;
    document.Accept(&printer);
    FileSystemTools::setFileContent(printer.Str(), path);
}

void TiXmlTools::loadFile(const std::wstring& path, TiXmlDocument& document)
{
    QX_LOG_FUNCTION(log);
    std::string bytes;
    FileSystemTools::getFileContent(path, bytes);
    // Like TinyXML's own loading: the document holds this file only.
    document.Clear();
    document.Parse(bytes.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
}

std::string TiXmlTools::parse(const TiXmlNode* node)
{
    if (node == nullptr)
        return std::string();
    TiXmlPrinter first;
    node->Accept(&first);
    TiXmlDocument reparsed;
    reparsed.Parse(first.CStr(), nullptr, TIXML_ENCODING_UTF8);
    TiXmlPrinter second;
    reparsed.Accept(&second);
    return second.Str();
}

bool TiXmlTools::equivalent(const TiXmlNode* a, const TiXmlNode* b)
{
    return parse(a) == parse(b);
}

TiXmlDocument TiXmlTools::replaceXmlElement(const TiXmlDocument& document, const std::wstring& name,
                                            const TiXmlElement& element)
{
    TiXmlDocument copy(document);
    TiXmlElement* found = findInDocument(copy, name);
    if (found == nullptr)
        return copy;
    TiXmlNode* parent = found->Parent();
    if (element.ValueStr().empty())
        parent->RemoveChild(found);
    else
        parent->ReplaceChild(found, element);
    return copy;
}

TiXmlDocument TiXmlTools::replaceXmlElement(const std::wstring& documentXml, const std::wstring& name,
                                            const TiXmlElement& element)
{
    return replaceXmlElement(parseWide(documentXml), name, element);
}

TiXmlDocument TiXmlTools::replaceXmlElement(const std::wstring& documentXml, const std::wstring& name,
                                            const std::wstring& elementXml)
{
    const TiXmlDocument document = parseWide(documentXml);
    if (elementXml.empty())
        return replaceXmlElement(document, name, TiXmlElement(""));
    const TiXmlDocument replacement = parseWide(elementXml);
    const TiXmlElement* first = replacement.RootElement();
    // A replacement that holds no element is a caller's mistake: keep the
    // element rather than lose it.
    if (first == nullptr)
        return document;
    return replaceXmlElement(document, name, *first);
}

TiXmlDocument TiXmlTools::replaceAttributeElement(const TiXmlDocument& document, const std::wstring& name,
                                                  const std::wstring& attribute, const std::wstring& value)
{
    TiXmlDocument copy(document);
    if (TiXmlElement* found = findInDocument(copy, name))
        found->SetAttribute(narrow(attribute), narrow(value));
    return copy;
}

TiXmlDocument TiXmlTools::replaceAttributeElement(const std::wstring& documentXml, const std::wstring& name,
                                                  const std::wstring& attribute, const std::wstring& value)
{
    return replaceAttributeElement(parseWide(documentXml), name, attribute, value);
}

const TiXmlElement* TiXmlTools::findNodeRecusively(const TiXmlElement* element, const std::wstring& name)
{
    if (element == nullptr)
        return nullptr;
    findNodeRecusivelyVisitor visitor(name);
    element->Accept(&visitor);
    return visitor.m_found;
}

TiXmlElement* TiXmlTools::findNodeRecusively(TiXmlElement* element, const std::wstring& name)
{
    // The visitor only sees const nodes; the element found lies in the
    // caller's non-const tree.
    return const_cast<TiXmlElement*>(findNodeRecusively(static_cast<const TiXmlElement*>(element), name));
}

} // namespace tools
} // namespace qx
