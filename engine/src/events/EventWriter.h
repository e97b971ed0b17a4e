#pragma once
// Writes XML text straight into a UTF-8 string, laid out and escaped byte
// for byte as TinyXML's printer writes the same nodes, so that an event can
// be written for the host without building (and freeing) a node per element,
// attribute and text. The layout it reproduces:
// - each element on its own line, indented four blanks per level, a line
//   feed after every line;
// - an element with no child closed as "<name />"; one whose only child is
//   one text on one line as "<name>text</name>"; any other mix of children
//   each on its own line;
// - attributes in the order written, each as name="value", or name='value'
//   when the value holds a double quote;
// - names printed as given; attribute names, attribute values and texts
//   escaped as the system's TinyXML escapes them (&amp; &lt; &gt; &quot;
//   &apos;, bytes below 32 as &#xHH;, an "&" that starts a reference
//   escaped like any other, every other byte, UTF-8 or not, unchanged), so
//   no byte 0 is ever written.
//
// Usage: open an element, write its attributes, then its children (text or
// elements), close it; close() chooses between " />", the one-line form and
// the many-line form. Misuse (an attribute after a child, a close with
// nothing open) throws std::logic_error and leaves the text unfinished.
//
// Thread: one writer per thread; it only appends to the string it was given.

#include <string>
#include <vector>

class TiXmlElement;
class TiXmlNode;

namespace qx {
namespace events {

class EventWriter {
  public:
    // Appends to out; the first element opened is indented for that depth.
    explicit EventWriter(std::string& out, int depth = 0);
    EventWriter(const EventWriter&) = delete;
    EventWriter& operator=(const EventWriter&) = delete;

    // The name is not copied: it must live until the element's close.
    void open(const char* name);
    void open(const std::string& name);
    // Only while the element just opened has no child yet.
    void attribute(const char* name, const std::string& value);
    void attribute(const std::string& name, const std::string& value);
    void text(const std::string& value);
    void close();
    // An element holding only the text (open, text, close).
    void element(const char* name, const std::string& value);

    // The element's attributes and children, as TinyXML prints them, into
    // the element open here (for content saved into TinyXML nodes).
    void contentOf(const TiXmlElement& element);
    // Any node (element, text, CDATA, comment, declaration, unknown) as
    // TinyXML prints it at this place.
    void node(const TiXmlNode& node);

    // True when every opened element was closed.
    bool finished() const { return m_open.empty(); }
    // Drops what was written from that size of the string on, and every
    // element still open (after a write that failed midway).
    void rewind(std::string::size_type size);

    // The text escaped as TinyXML escapes a text or an attribute, appended.
    static void escape(const std::string& text, std::string& out);
    static void escape(const char* text, std::size_t length, std::string& out);

  private:
    enum class State { Open, OneText, Children };
    struct Element {
        const char* name;
        std::size_t length;
        State state;
        std::string::size_type textAt; // where the one text starts (OneText)
    };

    void attribute(const char* name, std::size_t length, const std::string& value);
    void toChildren(Element& element);
    void indent(std::size_t depth);
    void lineChild();
    std::size_t depth() const { return m_depth + m_open.size(); }

    std::string& m_out;
    const std::size_t m_depth;
    std::vector<Element> m_open;
};

} // namespace events
} // namespace qx
