#pragma once
// The forms in which the backup options read and write their XML: flags as
// "true"/"false" (true only for exactly "true"), texts trimmed on reading,
// integers in strict decimal. Stateless; any thread, on nodes it owns.

#include <tinyxml.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace qx {
namespace options {

class XmlForm {
public:
    // Removes leading and trailing white space (space, \t, \n, \v, \f, \r).
    static std::string trim(const std::string& text);

    // The element's text (empty when it has none), trimmed.
    static std::string getText(const TiXmlElement& element);
    static std::wstring getWideText(const TiXmlElement& element);
    // Appends a text node, also for an empty text, so the element keeps
    // an opening and a closing tag.
    static void setText(TiXmlElement& element, const std::string& text);
    static void setText(TiXmlElement& element, const std::wstring& text);
    // Appends a child element of the given name and returns it.
    static TiXmlElement& addChild(TiXmlElement& parent, const std::string& name);

    // The attribute's value trimmed, or the default when it is absent.
    static std::string getAttribute(const TiXmlElement& element, const std::string& name,
                                    const std::string& defaultValue);
    static bool getFlag(const TiXmlElement& element, const std::string& name, bool defaultValue);
    // Throws std::invalid_argument naming the attribute when its whole text
    // is not a decimal number that fits in 32 unsigned bits.
    static std::uint32_t getUnsigned(const TiXmlElement& element, const std::string& name,
                                     std::uint32_t defaultValue);
    static void setFlag(TiXmlElement& element, const std::string& name, bool value);
    static void setUnsigned(TiXmlElement& element, const std::string& name, std::uint64_t value);
};

// Appends one child of the given name per object, in list order, and lets
// the object save itself into it.
template <class T>
void serialize_list(const std::list<std::shared_ptr<T>>& objects, const std::string& name, TiXmlElement& parent)
{
    for (const auto& object : objects) {
        object->save(XmlForm::addChild(parent, name));
    }
}

} // namespace options
} // namespace qx
