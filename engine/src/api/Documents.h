#pragma once
// XML at the boundary of the exported functions: an argument document is
// narrowed and parsed through the engine's depth-guarded parse; an answer is
// printed by TinyXML's printer (four blanks per level, a line feed after each
// line) and widened. Pure functions; any thread.

#include <string>

class TiXmlDocument;
class TiXmlNode;

namespace qx {
namespace api {

// Empties the document and parses the text into it. A document nested too
// deeply throws (SerializableException); a text that is not a well-formed
// document (a syntax error, a truncated or an empty text) throws
// BadArgument, so that nothing is ever done with the part TinyXML read.
void parseArgument(TiXmlDocument& document, const std::wstring& xml);
// A new document holding only the declaration of version "1.0", encoding
// "UTF-8", with standalone "yes" when asked.
void declare(TiXmlDocument& document, bool standalone = true);
// The node printed and widened. Printed text that is not UTF-8 throws
// std::runtime_error rather than answering a replacement text.
std::wstring print(const TiXmlNode& node);

} // namespace api
} // namespace qx
