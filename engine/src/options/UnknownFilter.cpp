/*
 * Passes every item without reading its properties or value; word and value both start as NOP.
 */
#include "options/UnknownFilter.h"

namespace qx {
namespace options {

UnknownFilter::UnknownFilter() : AbstractSimpleFilter("NOP")
{
    m_value = L"NOP";
}

UnknownFilter::~UnknownFilter() = default;

bool UnknownFilter::matches(const FilterProperties&) const
{
    return true;
}

} // namespace options
} // namespace qx
