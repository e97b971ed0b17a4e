// unity-build: off (a source of its own, so that the batches of the others stay as they were)
#include "events/EventWriter.h"

#include <tinyxml.h>

#include <algorithm>
#include <stdexcept>

namespace qx {
namespace events {

namespace {

const char kHex[] = "0123456789ABCDEF";
const char kBlanks[] = "                                                                ";

// The bytes the escaping looks at; every other byte is copied as it is.
struct Special {
    // Indexed by the byte as unsigned char. Bytes from 128 up, such as those of UTF-8 sequences,
    // stay false and are copied unchanged.
    bool byte[256] = {};
    Special()
    {
        for (int c = 0; c < 32; ++c)
            byte[c] = true;
        for (unsigned char c : {'&', '<', '>', '"', '\''})
            byte[c] = true;
    }
};
const Special kSpecial;

} // namespace

EventWriter::EventWriter(std::string& out, int depth) : m_out(out), m_depth(depth < 0 ? 0 : depth)
{
    m_open.reserve(4);
}

void EventWriter::escape(const std::string& text, std::string& out)
{
    escape(text.data(), text.size(), out);
}

// Copies runs of plain bytes in one go and replaces only the special ones. For a<b, the byte at 1
// makes it append "a" and then the entity; plain becomes 2, and the append after the loop adds
// "b".
void EventWriter::escape(const char* const s, const std::size_t n, std::string& out)
{
    std::size_t plain = 0; // start of the bytes copied as they are
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (!kSpecial.byte[c])
            continue;
        out.append(s + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '&': out.append("&amp;", 5); break;
        case '<': out.append("&lt;", 4); break;
        case '>': out.append("&gt;", 4); break;
        case '"': out.append("&quot;", 6); break;
        case '\'': out.append("&apos;", 6); break;
        default: {
            // Control bytes become a two-digit hexadecimal reference: a line feed, byte 10, has
            // high half 0 and low half 10, which gives &#x0A;.
            const char reference[] = {'&', '#', 'x', kHex[c >> 4], kHex[c & 15], ';'};
            out.append(reference, sizeof reference);
        }
        }
    }
    out.append(s + plain, n - plain);
}

void EventWriter::indent(std::size_t depth)
{
    // Four blanks a level, appended in pieces because a deep level may need more than kBlanks
    // holds.
    for (std::size_t left = depth * 4; left > 0;) {
        const std::size_t part = std::min(left, sizeof kBlanks - 1);
        m_out.append(kBlanks, part);
        left -= part;
    }
}

// The open element gets a child that stands on its own line(s).
void EventWriter::toChildren(Element& element)
{
    if (element.state == State::Open) {
        m_out.append(">\n", 2);
    } else if (element.state == State::OneText) {
        // The text is not the only child after all: it moves to its own line.
        const std::string::size_type end = m_out.size();
        // With <a>hi written at the top level and a child arriving, the line feed and four blanks
        // are appended after hi, then rotated in front of it, starting at textAt. The text is
        // already escaped and is only moved, so it is not escaped twice.
        m_out += '\n';
        indent(depth());
        // The line feed and the blanks just appended go before the text.
        std::rotate(m_out.begin() + static_cast<std::ptrdiff_t>(element.textAt),
                    m_out.begin() + static_cast<std::ptrdiff_t>(end), m_out.end());
        m_out += '\n';
    }
    // From here on a further child finds this state and adds nothing to the start tag; close then
    // puts the end tag on its own line.
    element.state = State::Children;
}

void EventWriter::lineChild()
{
    if (!m_open.empty())
        toChildren(m_open.back());
}

// The start tag is left without its closing bracket, so that attributes can follow; the first
// child, text or close completes it. The name is kept as a pointer for the end tag, so its
// characters must stay alive and unchanged until the matching close, also when it comes from a
// std::string.
void EventWriter::open(const char* name)
{
    lineChild();
    indent(depth());
    const std::size_t length = std::char_traits<char>::length(name);
    m_out += '<';
    m_out.append(name, length);
    m_open.push_back(Element{name, length, State::Open, 0});
}

void EventWriter::open(const std::string& name)
{
    // TinyXML prints an element's name as a C string.
    open(name.c_str());
}

void EventWriter::attribute(const char* name, const std::string& value)
{
    attribute(name, std::char_traits<char>::length(name), value);
}

void EventWriter::attribute(const std::string& name, const std::string& value)
{
    attribute(name.data(), name.size(), value);
}

void EventWriter::attribute(const char* name, std::size_t length, const std::string& value)
{
    if (m_open.empty() || m_open.back().state != State::Open)
        throw std::logic_error("an attribute after the element's children");
    m_out += ' ';
    escape(name, length, m_out);
    // The same choice as TinyXML's own printing: single quotes around a value that holds a double
    // quote. Both kinds are escaped inside the value anyway, so neither can end it early.
    const char quote = value.find('"') == std::string::npos ? '"' : '\'';
    m_out += '=';
    m_out += quote;
    escape(value, m_out);
    m_out += quote;
}

void EventWriter::text(const std::string& value)
{
    if (m_open.empty())
        throw std::logic_error("a text outside any element");
    Element& element = m_open.back();
    // A first text stays on the line of its start tag, and textAt remembers where it begins in
    // case a sibling follows. An empty text counts too: the element then closes as <a></a>, not as
    // <a />.
    if (element.state == State::Open) {
        m_out += '>';
        element.textAt = m_out.size();
        element.state = State::OneText;
        escape(value, m_out);
        return;
    }
    toChildren(element);
    indent(depth());
    escape(value, m_out);
    m_out += '\n';
}

void EventWriter::close()
{
    if (m_open.empty())
        throw std::logic_error("a close with no element open");
    Element& element = m_open.back();
    switch (element.state) {
    case State::Open:
        m_out.append(" />\n", 4);
        break;
    case State::OneText:
        m_out.append("</", 2);
        m_out.append(element.name, element.length);
        m_out.append(">\n", 2);
        break;
    case State::Children:
        // One level less than the children, which lines the end tag up with its start tag.
        indent(depth() - 1);
        m_out.append("</", 2);
        m_out.append(element.name, element.length);
        m_out.append(">\n", 2);
        break;
    }
    m_open.pop_back();
}

void EventWriter::element(const char* name, const std::string& value)
{
    open(name);
    text(value);
    close();
}

// Forgets every open element even when nothing is cut, so the size should be one noted while no
// element was open; otherwise the elements begun before it never get their end tags.
void EventWriter::rewind(std::string::size_type size)
{
    if (size < m_out.size())
        m_out.resize(size);
    m_open.clear();
}

// Attributes must come before any child, so the element has to be freshly opened if it has some.
// This and node call each other, one round for each level of the tree.
void EventWriter::contentOf(const TiXmlElement& element)
{
    for (const TiXmlAttribute* a = element.FirstAttribute(); a != nullptr; a = a->Next())
        attribute(a->NameTStr(), a->ValueStr());
    for (const TiXmlNode* child = element.FirstChild(); child != nullptr; child = child->NextSibling())
        node(*child);
}

void EventWriter::node(const TiXmlNode& node)
{
    if (const TiXmlElement* element = node.ToElement()) {
        open(element->Value());
        contentOf(*element);
        close();
        return;
    }
    if (const TiXmlText* text = node.ToText()) {
        // Ordinary text goes through text() for escaping and for the one-line form. A CDATA
        // section is written raw on its own line, since references are not expanded inside it.
        if (!text->CDATA()) {
            this->text(text->ValueTStr());
            return;
        }
        lineChild();
        indent(depth());
        m_out.append("<![CDATA[");
        m_out.append(text->Value());
        m_out.append("]]>\n");
        return;
    }
    // The remaining kinds take a line of their own and are written without escaping, as their
    // content is markup rather than text.
    lineChild();
    indent(depth());
    if (const TiXmlComment* comment = node.ToComment()) {
        m_out.append("<!--");
        m_out.append(comment->Value());
        m_out.append("-->");
    } else if (const TiXmlDeclaration* declaration = node.ToDeclaration()) {
        // With a null file, TinyXML prints only into the string.
        declaration->Print(nullptr, 0, &m_out);
    } else if (const TiXmlUnknown* unknown = node.ToUnknown()) {
        m_out += '<';
        m_out.append(unknown->Value());
        m_out += '>';
    }
    m_out += '\n';
}

} // namespace events
} // namespace qx
