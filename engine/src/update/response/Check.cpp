/*
 * Copies the children of one answer element into wide texts, through a single helper so that they
 * share the same treatment.
 */
#include "update/response/Check.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace update {
namespace response {

namespace {

// Fixes the two choices common to the fields: an empty text as the default for a missing child,
// and trimming, switched on by the last argument.
std::wstring childText(const TiXmlElement* element, const char* name)
{
    return tools::TiXmlTools::GetElementSimpleElementValue(element, name, std::wstring(), true);
}

} // namespace

Check::Check() = default;

Check::~Check() = default;

void Check::load(const TiXmlElement* check)
{
    protocol_ = childText(check, "protocol");
    product_ = childText(check, "product");
    version_ = childText(check, "version");
    serial_ = childText(check, "serial");
    vid_ = childText(check, "vid");
    pid_ = childText(check, "pid");
    launcher_ = childText(check, "launcher");
    totalSpace_ = childText(check, "totalSpace");
    freeSpace_ = childText(check, "freeSpace");
    language_ = childText(check, "language");
}

} // namespace response
} // namespace update
} // namespace qx
