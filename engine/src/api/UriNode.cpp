/*
 * Writes one URI with its answers into an element supplied by the caller; UrisRoot::save calls it
 * once for each node.
 */
#include "api/UriNode.h"

#include "tools/TiXmlTools.h"

#include <tinyxml.h>

namespace qx {
namespace api {

using tools::TiXmlTools;

void UriNode::save(TiXmlElement& element) const
{
    TiXmlTools::SetElementAttribute(&element, "included", included);
    TiXmlTools::SetElementAttribute(&element, "hasChildrenIncluded", hasChildrenIncluded);
    TiXmlTools::SetElementAttribute(&element, "hasChildrenExcluded", hasChildrenExcluded);
    TiXmlTools::SetElementSimpleValue(&element, uri);
}

} // namespace api
} // namespace qx
