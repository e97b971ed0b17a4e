#pragma once
// One URI of a qxBackup_GetUriInclusionState request with the three answers
// computed for it: whether it is included, and whether an inclusion or an
// exclusion lies below it. Plain value; any thread.

#include <string>

class TiXmlElement;

namespace qx {
namespace api {

class UriNode {
  public:
    explicit UriNode(const std::wstring& uri) : uri(uri) {}

    // Sets "included", "hasChildrenIncluded", "hasChildrenExcluded" (in this
    // order, "true"/"false") and writes the URI as the element's text.
    void save(TiXmlElement& element) const;

    std::wstring uri;
    bool included = false;
    bool hasChildrenIncluded = false;
    bool hasChildrenExcluded = false;
};

} // namespace api
} // namespace qx
