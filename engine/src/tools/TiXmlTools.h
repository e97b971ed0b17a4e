#pragma once
// Typed operations over TinyXML (standard-string mode: every name, text and
// attribute value is UTF-8). Wide text is written through narrow and read
// through widen, so text that cannot be converted becomes "???".
//
// Value forms: a boolean is "1"/"0" as element text and "true"/"false" as an
// attribute; numbers are plain decimal. Whitespace condensing of TinyXML is
// switched off process-wide when the library is loaded, so texts keep their
// spaces and line breaks; only readers asked to trim do so.
//
// All members are static and stateless; they touch only the nodes they are
// given, so a document must not be shared between threads while in use.
// Writers require a non-null element; readers answer their default for a
// null element.

#include <cstddef>
#include <map>
#include <string>
#include <type_traits>
#include <typeinfo>

#include <boost/lexical_cast.hpp>
#include <tinyxml.h>

namespace qx {
namespace tools {

class TiXmlTools {
    // Integer value types written and read as decimal text (bool and the
    // character types have their own forms).
    template <typename T, typename R = void>
    using IfNumber =
        typename std::enable_if<std::is_integral<T>::value && !std::is_same<T, bool>::value &&
                                    !std::is_same<T, char>::value && !std::is_same<T, wchar_t>::value,
                                R>::type;

  public:
    // --- Writers -----------------------------------------------------------

    // Appends a text node as the element's last child; existing text stays,
    // and an empty value still adds one (the element then prints as an
    // opening and a closing tag).
    static void SetElementSimpleValue(TiXmlElement* element, const char* value);
    static void SetElementSimpleValue(TiXmlElement* element, const std::string& value);
    static void SetElementSimpleValue(TiXmlElement* element, const wchar_t* value);
    static void SetElementSimpleValue(TiXmlElement* element, const std::wstring& value);
    static void SetElementSimpleValue(TiXmlElement* element, bool value); // "1" / "0"
    template <typename T> static IfNumber<T> SetElementSimpleValue(TiXmlElement* element, T value)
    {
        SetElementSimpleValue(element, std::to_string(value));
    }

    // Appends a new, empty child element of that name (even when one exists)
    // and answers it, so that the caller can fill it.
    static TiXmlElement* AddChildElement(TiXmlElement* element, const std::string& name);

    // Appends a new child element of that name (even when one exists) holding
    // the value as SetElementSimpleValue writes it; answers the new child.
    template <typename T>
    static TiXmlElement* AddElementSimpleElementValue(TiXmlElement* element, const std::string& name,
                                                      const T& value)
    {
        TiXmlElement* child = AddChildElement(element, name);
        SetElementSimpleValue(child, value);
        return child;
    }

    // Sets (or adds, after the existing ones) the attribute.
    static void SetElementAttribute(TiXmlElement* element, const std::string& name, const char* value);
    static void SetElementAttribute(TiXmlElement* element, const std::string& name, const std::string& value);
    static void SetElementAttribute(TiXmlElement* element, const std::string& name, const wchar_t* value);
    static void SetElementAttribute(TiXmlElement* element, const std::string& name,
                                    const std::wstring& value);
    static void SetElementAttribute(TiXmlElement* element, const std::string& name,
                                    bool value); // "true" / "false"
    template <typename T>
    static IfNumber<T> SetElementAttribute(TiXmlElement* element, const std::string& name, T value)
    {
        SetElementAttribute(element, name, std::to_string(value));
    }

    // --- Readers -----------------------------------------------------------

    // The default when the attribute is missing, else true for exactly "true".
    static bool GetElementAttribute(const TiXmlElement* element, const std::string& name, bool defaultValue);

    // The default when the attribute is missing; otherwise the whole value
    // must be a decimal number of the type (no spaces, nothing after it, no
    // minus sign for an unsigned type) or boost::bad_lexical_cast is thrown.
    template <typename T>
    static IfNumber<T, T> GetElementAttribute(const TiXmlElement* element, const std::string& name,
                                              T defaultValue)
    {
        const std::string* value = element ? element->Attribute(name) : nullptr;
        if (value == nullptr)
            return defaultValue;
        // lexical_cast would wrap "-1" round to the type's largest value.
        if (std::is_unsigned<T>::value && !value->empty() && (*value)[0] == '-')
            throw boost::bad_lexical_cast(typeid(std::string), typeid(T));
        return boost::lexical_cast<T>(*value);
    }

    // The attribute's value, or the default when missing; trimmed afterwards
    // (the default too) when asked.
    static std::string GetElementAttribute(const TiXmlElement* element, const std::string& name,
                                           const std::string& defaultValue, bool trim = false);
    static std::string GetElementAttribute(const TiXmlElement* element, const std::string& name,
                                           const char* defaultValue, bool trim = false);

    // The element's text (its first child when that is a text node), or the
    // default; trimmed afterwards (the default too) when asked.
    static std::string GetElementSimpleValue(const TiXmlElement* element, const std::string& defaultValue,
                                             bool trim = false);
    static std::wstring GetElementSimpleValue(const TiXmlElement* element, const std::wstring& defaultValue,
                                              bool trim = false);

    // GetElementSimpleValue of the first child of that name; the default,
    // untrimmed, when there is no such child.
    static std::string GetElementSimpleElementValue(const TiXmlElement* element, const std::string& childName,
                                                    const std::string& defaultValue, bool trim = false);
    static std::wstring GetElementSimpleElementValue(const TiXmlElement* element,
                                                     const std::string& childName,
                                                     const std::wstring& defaultValue, bool trim = false);

    // Child element name -> its text (empty when none), in document order;
    // for a repeated name the first child wins.
    static std::map<std::wstring, std::wstring> getStringMapFromXML(const TiXmlElement* element);

    // --- Documents and nodes -----------------------------------------------

    // How deeply elements may nest in a document read from text. TinyXML
    // parses nested elements by recursion, so a deeper document could
    // exhaust the stack; no document of the system comes near this.
    static const int kMaxNestingDepth = 256;

    // The one way the engine turns text into a document: every parse of a
    // file, a wide XML text or an answer from outside comes through here.
    // Empties the document, then refuses text whose elements nest deeper
    // than kMaxNestingDepth with a SerializableException (code 5) before
    // TinyXML sees it; otherwise parses it. A syntax error is not thrown:
    // the document keeps TinyXML's error state (Error(), ErrorDesc()).
    // TinyXML reads the text up to its first NUL. A text whose UTF-8 lead
    // bytes are not followed by their continuation bytes is read byte by
    // byte (TinyXML's legacy encoding), as TinyXML's UTF-8 reading would
    // step over the markup after such a byte.
    static void parseText(TiXmlDocument& document, const std::string& text,
                          TiXmlEncoding encoding = TIXML_ENCODING_UTF8);
    // How deeply TinyXML would nest the elements of the text, as parseText
    // checks it; the scan stops once it passes `limit`. Never less than
    // the depth of the document TinyXML makes of the text.
    static int nestingDepth(const std::string& text, TiXmlEncoding encoding, int limit);

    // Writes the document, printed with four spaces of indentation per level
    // and line feeds, as the whole content of the file. The file is replaced
    // as a whole (FileSystemTools::setFileContent): when writing fails, a
    // FileException reaches the caller and the old file is left as it was.
    static void saveFile(const TiXmlDocument& document, const std::wstring& path);
    // Empties the document and parses the file's bytes into it (parseText),
    // TinyXML detecting the encoding. A syntax error is not thrown: the
    // document keeps TinyXML's error state (Error(), ErrorDesc()); a document
    // nested too deeply is refused (SerializableException). A file that
    // cannot be read throws FileException (FileSystemTools::getFileContent)
    // and leaves the document untouched.
    static void loadFile(const std::wstring& path, TiXmlDocument& document);

    // Canonical text of a node: printed, parsed again and printed again, so
    // the formatting between elements no longer matters.
    static std::string parse(const TiXmlNode* node);
    // parse(a) == parse(b), byte for byte (attribute order counts).
    static bool equivalent(const TiXmlNode* a, const TiXmlNode* b);

    // A copy of the document in which the first element of that name, in
    // document order, is replaced by a copy of the given element, or removed
    // when the given element's name is empty; an unchanged copy when no
    // element has that name.
    static TiXmlDocument replaceXmlElement(const TiXmlDocument& document, const std::wstring& name,
                                           const TiXmlElement& element);
    // The same for a document given as XML text (syntax errors are not
    // reported; whatever TinyXML built is used; a text nested too deeply is
    // refused as by parseText).
    static TiXmlDocument replaceXmlElement(const std::wstring& documentXml, const std::wstring& name,
                                           const TiXmlElement& element);
    // The replacement is the first element of an XML text; an empty text
    // removes the element, a text holding no element changes nothing.
    static TiXmlDocument replaceXmlElement(const std::wstring& documentXml, const std::wstring& name,
                                           const std::wstring& elementXml);

    // A copy of the document in which the first element of that name gets
    // the attribute set to the value.
    static TiXmlDocument replaceAttributeElement(const TiXmlDocument& document, const std::wstring& name,
                                                 const std::wstring& attribute, const std::wstring& value);
    static TiXmlDocument replaceAttributeElement(const std::wstring& documentXml, const std::wstring& name,
                                                 const std::wstring& attribute, const std::wstring& value);

    // The first element of that name in depth-first order, starting with the
    // element itself; null when nothing matches or no element is given.
    static const TiXmlElement* findNodeRecusively(const TiXmlElement* element, const std::wstring& name);
    static TiXmlElement* findNodeRecusively(TiXmlElement* element, const std::wstring& name);
};

namespace detail {
// An object saves itself through save(TiXmlElement&) or save(TiXmlElement*).
template <typename Pointer>
auto saveInto(const Pointer& object, TiXmlElement& element, int) -> decltype(object->save(element), void())
{
    object->save(element);
}
template <typename Pointer>
auto saveInto(const Pointer& object, TiXmlElement& element, long) -> decltype(object->save(&element), void())
{
    object->save(&element);
}
} // namespace detail

// Appends, for each object of the list in order, an element of the given
// name as the last child of parent and lets the object write itself into it
// through its save. The list holds shared (or other smart) pointers; an
// empty one is skipped rather than dereferenced. Requires a non-null parent.
template <typename List>
void serialize_shared_ptr_list(const List& list, const std::string& name, TiXmlElement* parent)
{
    for (const auto& object : list) {
        if (!object)
            continue;
        TiXmlElement* child = parent->InsertEndChild(TiXmlElement(name))->ToElement();
        detail::saveInto(object, *child, 0);
    }
}

} // namespace tools
} // namespace qx
