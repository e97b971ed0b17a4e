/*
 * Reads the uri children of an element into nodes and writes nodes back as such children, in the
 * same order. The caller fills in the answers between the two steps.
 */
#include "api/UrisRoot.h"

#include "tools/Strings.h"

#include <tinyxml.h>

#include <stdexcept>

namespace qx {
namespace api {

void UrisRoot::load(const TiXmlElement& element)
{
    nodes.clear();
    try {
        for (const TiXmlElement* uri = element.FirstChildElement(); uri != nullptr && uri->ValueStr() == "uri";
             uri = uri->NextSiblingElement()) {
            const char* text = uri->GetText();
            const std::wstring value = text != nullptr ? tools::widen(text) : std::wstring();
            if (value == L"???" && std::string(text) != "???")
                throw std::invalid_argument("a uri is not UTF-8");
            nodes.emplace_back(value);
        }
    } catch (const std::exception&) {
        // What was read stays.
    }
}

void UrisRoot::save(TiXmlElement& element) const
{
    for (const UriNode& node : nodes) {
        TiXmlElement uri("uri");
        node.save(uri);
        element.InsertEndChild(uri);
    }
}

} // namespace api
} // namespace qx
