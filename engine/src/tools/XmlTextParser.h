#pragma once
// Turns XML text that comes from outside the engine (profile files found on a
// device, documents handed over by the GUI) into a TinyXML document without
// letting the text choose how deep TinyXML recurses: TinyXML parses nested
// elements by recursion, so a document nested deeply enough would exhaust the
// stack. Text whose elements nest deeper than kMaxNestingDepth is refused
// before TinyXML sees it; no document of the system comes near that depth.
//
// The scan follows TinyXML's own reading closely enough never to see fewer
// levels than TinyXML will recurse into: comments, CDATA sections, the XML
// declaration, other "<!" and "<?" items, quoted attribute values and end
// tags are read as TinyXML reads them, and wherever TinyXML would stop with
// a syntax error the scan may count more, never less. Text whose UTF-8 lead
// bytes are not followed by their continuation bytes is parsed byte by byte
// (TinyXML's legacy encoding): TinyXML's UTF-8 reading would step over the
// markup after such a byte and see a structure the scan did not.
//
// Stateless; any thread.

#include <string>

class TiXmlDocument;

namespace qx {
namespace tools {

class XmlTextParser {
  public:
    XmlTextParser() = delete;

    static const int kMaxNestingDepth = 256;
    // The code of the refusal (an input/output error, as for a file that
    // cannot be read).
    static const int kRefusedCode = 5;

    // Empties the document, then refuses text nested deeper than
    // kMaxNestingDepth with a SerializableException (kRefusedCode) or parses
    // it as UTF-8. A syntax error is not thrown: the document keeps TinyXML's
    // error state (Error(), ErrorDesc()). TinyXML reads up to the first NUL.
    static void parse(TiXmlDocument& document, const std::string& text);
    // How deeply TinyXML would nest the elements of the text (never less);
    // the scan stops once it passes `limit`.
    static int nestingDepth(const std::string& text, int limit);
};

} // namespace tools
} // namespace qx
