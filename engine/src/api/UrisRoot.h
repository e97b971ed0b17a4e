#pragma once
// The ordered URIs of a qxBackup_GetUriInclusionState request ("uris" with
// "uri" children) and their answers. Plain value; any thread.

#include "api/UriNode.h"

#include <vector>

class TiXmlElement;

namespace qx {
namespace api {

class UrisRoot {
  public:
    // Empties the list, then takes the child elements from the first on as
    // long as each is named "uri" (the first other name ends the reading):
    // each gives a node whose URI is the element's whole text, not trimmed
    // (none: the empty URI). A standard exception while reading keeps what
    // was read.
    void load(const TiXmlElement& element);
    // Appends one "uri" element per node, in order.
    void save(TiXmlElement& element) const;

    std::vector<UriNode> nodes;
};

} // namespace api
} // namespace qx
