/*
 * Turns a type word into a new filter object of the matching class. Each call makes a separate
 * filter without a value, so the caller must still load it or set its value.
 */
#include "options/FilterFactory.h"

#include "options/ExcludeExtensionFilter.h"
#include "options/IncludeExtensionFilter.h"
#include "options/SmallerThanSizeFilter.h"
#include "options/UnknownFilter.h"
#include "options/YoungerThanAbsoluteDateFilter.h"
#include "options/YoungerThanRelativeDateFilter.h"

namespace qx {
namespace options {

FilterFactory::~FilterFactory() = default;

std::shared_ptr<IFilter> FilterFactory::newFilter(const std::string& type)
{
    if (type == "MAX_SIZE") {
        return std::make_shared<SmallerThanSizeFilter>();
    }
    if (type == "MIN_DATE") {
        return std::make_shared<YoungerThanAbsoluteDateFilter>();
    }
    if (type == "MAX_AGE") {
        return std::make_shared<YoungerThanRelativeDateFilter>();
    }
    if (type == "EXTENSION") {
        return std::make_shared<IncludeExtensionFilter>();
    }
    if (type == "EXCLUDE_EXTENSION") {
        return std::make_shared<ExcludeExtensionFilter>();
    }
    // The word itself is not handed on, so the new filter can learn it only from a later load.
    return std::make_shared<UnknownFilter>();
}

} // namespace options
} // namespace qx
