#include "api/ErrorChannel.h"

#include "tools/Strings.h"

#include <tinyxml.h>

namespace qx {
namespace api {

ErrorChannel& ErrorChannel::application()
{
    // Lives from the library's load to its unload, like the answers it holds.
    static ErrorChannel channel;
    return channel;
}

void ErrorChannel::set(const std::wstring& code, const std::wstring& criticity, const std::wstring& message)
{
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));
    TiXmlElement* error = new TiXmlElement("error");
    error->SetAttribute("code", tools::narrow(code));
    error->SetAttribute("criticity", tools::narrow(criticity));
    error->LinkEndChild(new TiXmlText(tools::narrow(message)));
    document.LinkEndChild(error);
    TiXmlPrinter printer;
    document.Accept(&printer);
    m_text = tools::widen(printer.Str());
}

void ErrorChannel::clear()
{
    m_text.clear();
}

} // namespace api
} // namespace qx
