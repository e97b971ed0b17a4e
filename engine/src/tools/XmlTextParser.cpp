#include "tools/XmlTextParser.h"

#include "tools/SerializableException.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>

namespace qx {
namespace tools {

namespace {

typedef const unsigned char* Pos;

bool isSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// TinyXML's letters: ASCII letters and every byte from 127 up.
bool isNameStart(unsigned char c)
{
    return c >= 127 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNameChar(unsigned char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

// Whether every lead byte is followed by as many continuation bytes as
// TinyXML's UTF-8 length table gives it (0xC2..0xDF two, 0xE0..0xEF three,
// 0xF0..0xF4 four; any other byte stands alone).
bool stepsCleanly(Pos p, Pos end)
{
    while (p < end) {
        const unsigned char c = *p;
        const std::ptrdiff_t step = c < 0xC2 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 1;
        if (end - p < step)
            return false;
        for (std::ptrdiff_t i = 1; i < step; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += step;
    }
    return true;
}

class Scan {
  public:
    Scan(Pos begin, Pos end) : m_p(begin), m_end(end) {}

    int run(int limit)
    {
        int depth = 0;
        int deepest = 0;
        while (m_p < m_end && deepest <= limit) {
            if (*m_p != '<') {
                const void* next = std::memchr(m_p, '<', static_cast<std::size_t>(m_end - m_p));
                m_p = next ? static_cast<Pos>(next) : m_end;
                continue;
            }
            if (startsWith(m_p, "<?xml", true)) {
                if (!skipDeclaration())
                    break;
            } else if (startsWith(m_p, "<!--", false)) {
                skipPast(m_p + 4, "-->");
            } else if (startsWith(m_p, "<![CDATA[", false)) {
                skipPast(m_p + 9, "]]>");
            } else if (m_p + 1 < m_end && m_p[1] == '/') {
                if (depth > 0)
                    --depth;
                skipPast(m_p + 2, ">");
            } else if (m_p + 1 < m_end && isNameStart(m_p[1])) {
                // TinyXML is one level deeper from the "<" on, even for an
                // empty or broken tag.
                deepest = std::max(deepest, depth + 1);
                bool selfClosed = false;
                if (!skipStartTag(selfClosed))
                    break;
                if (!selfClosed)
                    ++depth;
            } else {
                // "<!DOCTYPE", other "<!" and "<?" items, a stray "<".
                skipPast(m_p + 1, ">");
            }
        }
        return deepest;
    }

  private:
    bool startsWith(Pos p, const char* literal, bool ignoreCase) const
    {
        const std::size_t n = std::strlen(literal);
        if (static_cast<std::size_t>(m_end - p) < n)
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

    void skipPast(Pos from, const char* literal)
    {
        const std::size_t n = std::strlen(literal);
        for (Pos p = from; p + n <= m_end; ++p) {
            if (std::memcmp(p, literal, n) == 0) {
                m_p = p + n;
                return;
            }
        }
        m_p = m_end;
    }

    Pos skipSpace(Pos p) const
    {
        while (p < m_end && isSpace(*p))
            ++p;
        return p;
    }

    // From "<name" past the ">" or "/>" that ends the tag. A quote that is
    // not an attribute value's is a syntax error for TinyXML, so every quote
    // may be taken as a value's start. False where TinyXML stops.
    bool skipStartTag(bool& selfClosed)
    {
        for (Pos p = m_p + 1; p < m_end;) {
            const unsigned char c = *p;
            if (c == '"' || c == '\'') {
                const void* close = std::memchr(p + 1, c, static_cast<std::size_t>(m_end - p - 1));
                if (!close)
                    return false;
                p = static_cast<Pos>(close) + 1;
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

    // One attribute of the declaration as TinyXML reads it.
    bool skipAttribute(Pos& p) const
    {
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
            p = static_cast<Pos>(close) + 1;
            return true;
        }
        while (p < m_end && !isSpace(*p) && *p != '/' && *p != '>') {
            if (*p == '"' || *p == '\'')
                return false;
            ++p;
        }
        return true;
    }

    // From "<?xml" past its end: quotes count only in the values of
    // "version", "encoding" and "standalone", as for TinyXML.
    bool skipDeclaration()
    {
        Pos p = m_p + 5;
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
            if (startsWith(p, "version", true) || startsWith(p, "encoding", true) ||
                startsWith(p, "standalone", true)) {
                if (!skipAttribute(p))
                    return false;
            } else {
                while (p < m_end && *p != '>' && !isSpace(*p))
                    ++p;
            }
        }
    }

    Pos m_p;
    Pos m_end;
};

// TinyXML reads the text up to its first NUL.
Pos textEnd(const std::string& text)
{
    Pos begin = reinterpret_cast<Pos>(text.c_str());
    return begin + std::strlen(text.c_str());
}

} // namespace

int XmlTextParser::nestingDepth(const std::string& text, int limit)
{
    return Scan(reinterpret_cast<Pos>(text.c_str()), textEnd(text)).run(limit);
}

void XmlTextParser::parse(TiXmlDocument& document, const std::string& text)
{
    document.Clear();
    document.ClearError();
    if (nestingDepth(text, kMaxNestingDepth) > kMaxNestingDepth)
        throw SerializableException("The XML document nests its elements deeper than " +
                                        std::to_string(kMaxNestingDepth) + " levels",
                                    kRefusedCode);
    const bool clean = stepsCleanly(reinterpret_cast<Pos>(text.c_str()), textEnd(text));
    document.Parse(text.c_str(), nullptr, clean ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY);
}

} // namespace tools
} // namespace qx
