/*
 * Copies one campaign element into texts, the language from an attribute and the rest from child
 * elements.
 */
#include "update/response/Campaign.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace update {
namespace response {

Campaign::Campaign() = default;

Campaign::~Campaign() = default;

void Campaign::load(const TiXmlElement* campain)
{
    using tools::TiXmlTools;
    // Each member is assigned whether or not its source exists, so a repeated load keeps nothing
    // from the campaign before.
    language_ = TiXmlTools::GetElementAttribute(campain, "langCampain", std::string(), true);
    id_ = TiXmlTools::GetElementSimpleElementValue(campain, "idCampain", std::wstring(), true);
    url_ = TiXmlTools::GetElementSimpleElementValue(campain, "urlCampain", std::wstring(), true);
    title_ = TiXmlTools::GetElementSimpleElementValue(campain, "titleCampain", std::wstring(), true);
}

} // namespace response
} // namespace update
} // namespace qx
