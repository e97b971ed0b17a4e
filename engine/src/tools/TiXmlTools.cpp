#include "tools/TiXmlTools.h"

#include "dbg/Log.h"
#include "tools/FileSystemTools.h"
#include "tools/SerializableException.h"
#include "tools/Strings.h"
#include "tools/findNodeRecusivelyVisitor.h"

#include <boost/algorithm/string/trim.hpp>

#include <algorithm>
#include <cstring>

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
    TiXmlTools::parseText(document, narrow(xml), TIXML_ENCODING_UTF8);
    return document;
}

// --- What TinyXML will make of a text ----------------------------------------
//
// The nesting scan below must never see fewer levels than TinyXML's parser
// will recurse into. It follows TinyXML's own reading of a text: which "<"
// opens what, where comments, CDATA sections, declarations, other "<!" and
// "<?" items, quoted attribute values and end tags stop. Wherever TinyXML
// would stop with a syntax error, the scan stops too: nothing after it is
// ever parsed.
//
// TinyXML reads UTF-8 by the length its lead byte announces, so a lead byte
// followed by too few continuation bytes swallows the "<" or quote after it
// (and one at the very end makes it read past the text). A text that does
// not step cleanly is therefore handed to TinyXML as a single-byte (legacy)
// text, which it reads byte by byte like the scan.

bool isSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// TinyXML's letters: ASCII letters, and every byte from 127 up.
bool isNameStart(unsigned char c)
{
    return c >= 127 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNameChar(unsigned char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

// Whether every UTF-8 lead byte is followed by as many continuation bytes
// as TinyXML's length table gives it (0xC2..0xDF: 2, 0xE0..0xEF: 3,
// 0xF0..0xF4: 4; every other byte counts alone).
bool stepsCleanly(const unsigned char* p, const unsigned char* end)
{
    while (p < end) {
        const unsigned char c = *p;
        const std::ptrdiff_t step = c < 0xC2 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 1;
        if (end - p < step)
            return false;
        for (std::ptrdiff_t i = 1; i < step; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
        }
        p += step;
    }
    return true;
}

class NestingScan {
  public:
    NestingScan(const unsigned char* text, const unsigned char* end, TiXmlEncoding encoding)
        : m_p(text), m_end(end), m_encoding(encoding)
    {
        if (m_encoding == TIXML_ENCODING_UNKNOWN && m_end - m_p >= 3 && m_p[0] == 0xEF && m_p[1] == 0xBB &&
            m_p[2] == 0xBF)
            m_encoding = TIXML_ENCODING_UTF8;
    }

    // The deepest nesting, scanning no further once it passes `limit`.
    int run(int limit)
    {
        int depth = 0;
        int deepest = 0;
        while (m_p < m_end && deepest <= limit) {
            if (*m_p != '<') {
                const void* next = std::memchr(m_p, '<', static_cast<std::size_t>(m_end - m_p));
                m_p = next ? static_cast<const unsigned char*>(next) : m_end;
                continue;
            }
            if (startsWith(m_p, "<?xml", true)) {
                std::string encodingValue;
                if (!skipDeclaration(encodingValue))
                    break;
                // TinyXML takes its encoding from the first declaration of
                // the document level when it was not told one.
                if (depth == 0 && m_encoding == TIXML_ENCODING_UNKNOWN) {
                    if (encodingValue.find('&') != std::string::npos)
                        throw SerializableException("The XML declaration names its encoding through an entity",
                                                    kCode);
                    m_encoding = encodingValue.empty() || startsWith(reinterpret_cast<const unsigned char*>(
                                                                         encodingValue.c_str()),
                                                                     "utf-8", true, encodingValue.size()) ||
                                         startsWith(reinterpret_cast<const unsigned char*>(encodingValue.c_str()),
                                                    "utf8", true, encodingValue.size())
                                     ? TIXML_ENCODING_UTF8
                                     : TIXML_ENCODING_LEGACY;
                }
            } else if (startsWith(m_p, "<!--", false)) {
                skipPast(m_p + 4, "-->");
            } else if (startsWith(m_p, "<![CDATA[", false)) {
                skipPast(m_p + 9, "]]>");
            } else if (m_p + 1 < m_end && m_p[1] == '/') {
                // An end tag (a wrong one ends the parse; nothing is lost
                // by counting it anyway).
                if (depth > 0)
                    --depth;
                skipPast(m_p + 2, ">");
            } else if (m_p + 1 < m_end && isNameStart(m_p[1])) {
                // The element counts from its "<": TinyXML is one level
                // deeper while it reads the tag, even an empty or broken one.
                deepest = std::max(deepest, depth + 1);
                bool selfClosed = false;
                if (!skipStartTag(selfClosed))
                    break;
                if (!selfClosed)
                    ++depth;
            } else {
                // "<!DOCTYPE", other "<!" and "<?" items, a stray "<": up
                // to the first ">".
                skipPast(m_p + 1, ">");
            }
        }
        return deepest;
    }

    static const int kCode = 5;

  private:
    bool startsWith(const unsigned char* p, const char* literal, bool ignoreCase,
                    std::size_t available = std::string::npos) const
    {
        const std::size_t n = std::strlen(literal);
        if (available == std::string::npos)
            available = static_cast<std::size_t>(m_end - p);
        if (available < n)
            return false;
        for (std::size_t i = 0; i < n; ++i) {
            unsigned char c = p[i];
            if (ignoreCase && c >= 'A' && c <= 'Z')
                c = static_cast<unsigned char>(c - 'A' + 'a');
            if (c != static_cast<unsigned char>(literal[i]))
                return false;
        }
        return true;
    }

    void skipPast(const unsigned char* from, const char* literal)
    {
        const std::size_t n = std::strlen(literal);
        const unsigned char* p = from;
        while (p + n <= m_end) {
            const void* hit = std::memchr(p, literal[0], static_cast<std::size_t>(m_end - p));
            if (!hit)
                break;
            p = static_cast<const unsigned char*>(hit);
            if (p + n <= m_end && std::memcmp(p, literal, n) == 0) {
                m_p = p + n;
                return;
            }
            ++p;
        }
        m_p = m_end;
    }

    // TinyXML's white space; in UTF-8 it also skips the byte-order marks.
    const unsigned char* skipSpace(const unsigned char* p) const
    {
        while (p < m_end) {
            if (m_encoding == TIXML_ENCODING_UTF8 && m_end - p >= 3 && p[0] == 0xEF &&
                ((p[1] == 0xBB && p[2] == 0xBF) || (p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)))) {
                p += 3;
                continue;
            }
            if (!isSpace(*p))
                break;
            ++p;
        }
        return p;
    }

    // From "<name": up to and past the ">" or "/>" that ends the tag,
    // honouring quoted values. False where TinyXML stops with an error.
    bool skipStartTag(bool& selfClosed)
    {
        const unsigned char* p = m_p + 1;
        while (p < m_end) {
            const unsigned char c = *p;
            if (c == '"' || c == '\'') {
                // A quote anywhere but after "=" is an error for TinyXML, so
                // taking every quote as a value's start loses nothing.
                const void* close = std::memchr(p + 1, c, static_cast<std::size_t>(m_end - p - 1));
                if (!close)
                    return false;
                p = static_cast<const unsigned char*>(close) + 1;
            } else if (c == '>') {
                m_p = p + 1;
                return true;
            } else if (c == '/') {
                if (p + 1 < m_end && p[1] == '>') {
                    selfClosed = true;
                    m_p = p + 2;
                    return true;
                }
                return false;
            } else {
                ++p;
            }
        }
        return false;
    }

    // One attribute of a declaration, as TinyXML reads it: name, "=", and a
    // quoted or bare value. False where TinyXML stops with an error.
    bool readAttribute(const unsigned char*& p, std::string& value) const
    {
        p = skipSpace(p);
        if (p >= m_end || !isNameStart(*p))
            return false;
        while (p < m_end && isNameChar(*p))
            ++p;
        p = skipSpace(p);
        if (p >= m_end || *p != '=')
            return false;
        p = skipSpace(p + 1);
        if (p >= m_end)
            return false;
        if (*p == '"' || *p == '\'') {
            const void* close = std::memchr(p + 1, *p, static_cast<std::size_t>(m_end - p - 1));
            if (!close)
                return false;
            const unsigned char* q = static_cast<const unsigned char*>(close);
            value.assign(p + 1, q);
            p = q + 1;
            return p < m_end;
        }
        const unsigned char* start = p;
        while (p < m_end && !isSpace(*p) && *p != '/' && *p != '>') {
            if (*p == '"' || *p == '\'')
                return false;
            ++p;
        }
        value.assign(start, p);
        return true;
    }

    // From "<?xml": past the declaration's end as TinyXML finds it (quotes
    // count only in its version, encoding and standalone attributes).
    bool skipDeclaration(std::string& encodingValue)
    {
        const unsigned char* p = m_p + 5;
        for (;;) {
            if (p >= m_end)
                return false;
            if (*p == '>') {
                m_p = p + 1;
                return true;
            }
            p = skipSpace(p);
            if (p >= m_end)
                return false;
            std::string value;
            if (startsWith(p, "version", true) || startsWith(p, "standalone", true)) {
                if (!readAttribute(p, value))
                    return false;
            } else if (startsWith(p, "encoding", true)) {
                if (!readAttribute(p, value))
                    return false;
                encodingValue = value;
            } else {
                while (p < m_end && *p != '>' && !isSpace(*p))
                    ++p;
            }
        }
    }

    const unsigned char* m_p;
    const unsigned char* m_end;
    TiXmlEncoding m_encoding;
};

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

// The nodes are made where they go (LinkEndChild): InsertEndChild of a
// temporary made a copy of it and freed the temporary, which the events'
// documents paid for every element of every event.
void TiXmlTools::SetElementSimpleValue(TiXmlElement* element, const char* value)
{
    element->LinkEndChild(new TiXmlText(value ? value : ""));
}

void TiXmlTools::SetElementSimpleValue(TiXmlElement* element, const std::string& value)
{
    element->LinkEndChild(new TiXmlText(value));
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
    return element->LinkEndChild(new TiXmlElement(name))->ToElement();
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

namespace {

// Prints a document exactly as TiXmlPrinter does with its defaults (four
// spaces per level, line feeds), but hands the text on in pieces of about
// kPiece bytes instead of keeping all of it: a large document is written
// without a second copy of itself in memory.
class StreamingPrinter : public TiXmlVisitor {
  public:
    explicit StreamingPrinter(const FileSystemTools::ContentSink& sink) : m_sink(sink)
    {
        m_buffer.reserve(kPiece + 4096);
    }

    bool VisitEnter(const TiXmlElement& element, const TiXmlAttribute* firstAttribute) override
    {
        indent();
        m_buffer += '<';
        m_buffer += element.ValueStr();
        for (const TiXmlAttribute* attribute = firstAttribute; attribute; attribute = attribute->Next()) {
            m_buffer += ' ';
            attribute->Print(nullptr, 0, &m_buffer);
        }
        if (!element.FirstChild()) {
            m_buffer += " />";
            lineBreak();
        } else {
            m_buffer += '>';
            const TiXmlText* text = element.FirstChild()->ToText();
            if (text && element.LastChild() == element.FirstChild() && !text->CDATA())
                m_simpleText = true; // the text follows on the same line
            else
                lineBreak();
        }
        ++m_depth;
        return true;
    }

    bool VisitExit(const TiXmlElement& element) override
    {
        --m_depth;
        if (element.FirstChild()) {
            if (m_simpleText)
                m_simpleText = false;
            else
                indent();
            m_buffer += "</";
            m_buffer += element.ValueStr();
            m_buffer += '>';
            lineBreak();
        }
        return true;
    }

    bool Visit(const TiXmlText& text) override
    {
        if (text.CDATA()) {
            indent();
            m_buffer += "<![CDATA[";
            m_buffer += text.ValueStr();
            m_buffer += "]]>";
            lineBreak();
        } else if (m_simpleText) {
            std::string encoded;
            TiXmlBase::EncodeString(text.ValueTStr(), &encoded);
            m_buffer += encoded;
            passOn();
        } else {
            indent();
            std::string encoded;
            TiXmlBase::EncodeString(text.ValueTStr(), &encoded);
            m_buffer += encoded;
            lineBreak();
        }
        return true;
    }

    bool Visit(const TiXmlDeclaration& declaration) override
    {
        indent();
        declaration.Print(nullptr, 0, &m_buffer);
        lineBreak();
        return true;
    }

    bool Visit(const TiXmlComment& comment) override
    {
        indent();
        m_buffer += "<!--";
        m_buffer += comment.ValueStr();
        m_buffer += "-->";
        lineBreak();
        return true;
    }

    bool Visit(const TiXmlUnknown& unknown) override
    {
        indent();
        m_buffer += '<';
        m_buffer += unknown.ValueStr();
        m_buffer += '>';
        lineBreak();
        return true;
    }

    void finish()
    {
        if (!m_buffer.empty())
            m_sink(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }

  private:
    static const std::size_t kPiece = 1 << 16;

    void indent()
    {
        for (int i = 0; i < m_depth; ++i)
            m_buffer += "    ";
    }

    void lineBreak()
    {
        m_buffer += '\n';
        passOn();
    }

    void passOn()
    {
        if (m_buffer.size() >= kPiece) {
            m_sink(m_buffer.data(), m_buffer.size());
            m_buffer.clear();
        }
    }

    const FileSystemTools::ContentSink& m_sink;
    std::string m_buffer;
    int m_depth = 0;
    bool m_simpleText = false;
};

} // namespace

void TiXmlTools::saveFile(const TiXmlDocument& document, const std::wstring& path)
{
    QX_LOG_FUNCTION(log);
    FileSystemTools::setFileContent(
        [&document](const FileSystemTools::ContentSink& sink) {
            StreamingPrinter printer(sink);
            document.Accept(&printer);
            printer.finish();
        },
        path);
}

void TiXmlTools::loadFile(const std::wstring& path, TiXmlDocument& document)
{
    QX_LOG_FUNCTION(log);
    std::string bytes;
    FileSystemTools::getFileContent(path, bytes);
    // Like TinyXML's own loading: the document holds this file only.
    parseText(document, bytes, TIXML_DEFAULT_ENCODING);
}

namespace {

// The text as TinyXML will be given it: up to its first NUL, and in the
// encoding it will be read in.
struct PreparedText {
    const unsigned char* begin;
    const unsigned char* end;
    TiXmlEncoding encoding;
};

PreparedText prepare(const std::string& text, TiXmlEncoding encoding)
{
    PreparedText prepared;
    prepared.begin = reinterpret_cast<const unsigned char*>(text.c_str());
    prepared.end = prepared.begin + std::strlen(text.c_str());
    prepared.encoding = encoding;
    if (encoding != TIXML_ENCODING_LEGACY && !stepsCleanly(prepared.begin, prepared.end)) {
        // Read byte by byte (see above); a leading byte-order mark, which
        // TinyXML skips only in UTF-8, is stepped over here.
        if (prepared.end - prepared.begin >= 3 && prepared.begin[0] == 0xEF && prepared.begin[1] == 0xBB &&
            prepared.begin[2] == 0xBF)
            prepared.begin += 3;
        prepared.encoding = TIXML_ENCODING_LEGACY;
    }
    return prepared;
}

} // namespace

int TiXmlTools::nestingDepth(const std::string& text, TiXmlEncoding encoding, int limit)
{
    const PreparedText prepared = prepare(text, encoding);
    return NestingScan(prepared.begin, prepared.end, prepared.encoding).run(limit);
}

void TiXmlTools::parseText(TiXmlDocument& document, const std::string& text, TiXmlEncoding encoding)
{
    document.Clear();
    const PreparedText prepared = prepare(text, encoding);
    if (NestingScan(prepared.begin, prepared.end, prepared.encoding).run(kMaxNestingDepth) > kMaxNestingDepth)
        throw SerializableException("The XML document nests its elements deeper than " +
                                        std::to_string(kMaxNestingDepth) + " levels",
                                    NestingScan::kCode);
    document.Parse(reinterpret_cast<const char*>(prepared.begin), nullptr, prepared.encoding);
}

std::string TiXmlTools::parse(const TiXmlNode* node)
{
    if (node == nullptr)
        return std::string();
    TiXmlPrinter first;
    node->Accept(&first);
    TiXmlDocument reparsed;
    parseText(reparsed, first.Str(), TIXML_ENCODING_UTF8);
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
