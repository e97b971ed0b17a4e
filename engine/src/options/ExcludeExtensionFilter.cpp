/*
 * Lets a file through unless its extension is in the set that the base class parsed and stored.
 * Loading, saving and cutting the value are inherited; the inherited save writes this class's type
 * word because getType is virtual.
 */
#include "options/ExcludeExtensionFilter.h"

#include "options/AbstractSimpleFilter.h"

namespace qx {
namespace options {

ExcludeExtensionFilter::ExcludeExtensionFilter() = default;

ExcludeExtensionFilter::ExcludeExtensionFilter(const std::wstring& value) : IncludeExtensionFilter(value) {}

ExcludeExtensionFilter::~ExcludeExtensionFilter() = default;

std::string ExcludeExtensionFilter::getType() const
{
    return "EXCLUDE_EXTENSION";
}

bool ExcludeExtensionFilter::matches(const FilterProperties& properties) const
{
    if (!AbstractSimpleFilter::isLeafBO(properties)) {
        return true;
    }
    std::string extension;
    // Both cases pass here, while the base class rejects them.
    if (m_extensions.empty() || !extensionOf(properties, extension)) {
        return true;
    }
    return m_extensions.count(extension) == 0;
}

} // namespace options
} // namespace qx
