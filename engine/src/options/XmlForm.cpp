/*
 * Turns TinyXML nodes into plain values and back. Narrow text is the base form: the wide reader
 * and writer convert and go through the narrow ones. The attribute readers take the default only
 * when the attribute is absent, so one that is present but empty counts as a value. New nodes are
 * linked to their parent, which then owns and deletes them.
 */
#include "options/XmlForm.h"

#include "tools/Strings.h"

#include <limits>
#include <stdexcept>

namespace qx {
namespace options {

namespace {
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

std::string XmlForm::trim(const std::string& text)
{
    std::string::size_type begin = 0;
    std::string::size_type end = text.size();
    while (begin < end && isSpace(text[begin])) {
        ++begin;
    }
    // The bound on begin ends this loop at once when the text is all white space, which leaves an
    // empty result.
    while (end > begin && isSpace(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

std::string XmlForm::getText(const TiXmlElement& element)
{
    // GetText answers null when the first child is not a text node, and a std::string must not be
    // built from null.
    const char* text = element.GetText();
    return text ? trim(text) : std::string();
}

std::wstring XmlForm::getWideText(const TiXmlElement& element)
{
    return tools::widen(getText(element));
}

void XmlForm::setText(TiXmlElement& element, const std::string& text)
{
    element.LinkEndChild(new TiXmlText(text));
}

void XmlForm::setText(TiXmlElement& element, const std::wstring& text)
{
    setText(element, tools::narrow(text));
}

TiXmlElement& XmlForm::addChild(TiXmlElement& parent, const std::string& name)
{
    return *parent.LinkEndChild(new TiXmlElement(name))->ToElement();
}

std::string XmlForm::getAttribute(const TiXmlElement& element, const std::string& name,
                                  const std::string& defaultValue)
{
    const std::string* value = element.Attribute(name);
    return trim(value ? *value : defaultValue);
}

bool XmlForm::getFlag(const TiXmlElement& element, const std::string& name, bool defaultValue)
{
    const std::string* value = element.Attribute(name);
    // The value is compared untrimmed, so " true" or "TRUE" gives false even when the default is
    // true.
    return value ? *value == "true" : defaultValue;
}

std::uint32_t XmlForm::getUnsigned(const TiXmlElement& element, const std::string& name,
                                   std::uint32_t defaultValue)
{
    const std::string* value = element.Attribute(name);
    if (!value) {
        return defaultValue;
    }
    std::uint64_t number = 0;
    bool valid = !value->empty();
    for (char c : *value) {
        if (c < '0' || c > '9') {
            valid = false;
            break;
        }
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so the 64-bit product cannot overflow however long the text
        // is: 4294967295 is accepted, 4294967296 throws.
        if (number > std::numeric_limits<std::uint32_t>::max()) {
            valid = false;
            break;
        }
    }
    if (!valid) {
        throw std::invalid_argument("attribute \"" + name + "\" of \"" + element.ValueStr() +
                                    "\" is not a decimal number: \"" + *value + "\"");
    }
    return static_cast<std::uint32_t>(number);
}

void XmlForm::setFlag(TiXmlElement& element, const std::string& name, bool value)
{
    element.SetAttribute(name, value ? "true" : "false");
}

void XmlForm::setUnsigned(TiXmlElement& element, const std::string& name, std::uint64_t value)
{
    element.SetAttribute(name, std::to_string(value));
}

} // namespace options
} // namespace qx
