#include "api/Documents.h"

#include "api/Export.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

#include <tinyxml.h>

#include <stdexcept>

namespace qx {
namespace api {

void parseArgument(TiXmlDocument& document, const std::wstring& xml)
{
    tools::TiXmlTools::parseText(document, tools::narrow(xml));
    // TinyXML keeps what it read before the fault: half a document must
    // never pass for a whole one.
    if (document.Error())
        throw BadArgument("the XML document is not well-formed");
}

void declare(TiXmlDocument& document, bool standalone)
{
    document.Clear();
    document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", standalone ? "yes" : ""));
}

std::wstring print(const TiXmlNode& node)
{
    TiXmlPrinter printer;
    node.Accept(&printer);
    const std::wstring text = tools::widen(printer.Str());
    if (text == L"???" && printer.Str() != "???")
        throw std::runtime_error("the printed answer is not UTF-8");
    return text;
}

} // namespace api
} // namespace qx
