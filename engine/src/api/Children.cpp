/*
 * Writes a list of ids as child elements and reads it back, replacing the list held before.
 */
#include "api/Children.h"

#include <tinyxml.h>

#include <exception>

namespace qx {
namespace api {

void Children::save(TiXmlElement& element) const
{
    for (const std::string& id : m_ids) {
        // InsertEndChild stores a copy, so this local element may end with each turn of the loop.
        TiXmlElement child("id");
        child.InsertEndChild(TiXmlText(id));
        element.InsertEndChild(child);
    }
}

void Children::load(const TiXmlElement& element)
{
    m_ids.clear();
    try {
        for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
            if (child->ValueStr() != "id")
                break;
            const char* text = child->GetText();
            m_ids.push_back(text ? text : "");
        }
    } catch (const std::exception&) {
        // What was read stays.
    }
}

} // namespace api
} // namespace qx
