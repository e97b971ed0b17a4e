/*
 * Compares an item's size with the limit, parsing both numbers anew on each call. Items without a
 * size to compare pass before either number is parsed.
 */
#include "options/SmallerThanSizeFilter.h"

#include <cstdint>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace qx {
namespace options {

namespace {
std::int64_t readSize(const std::wstring& text)
{
    std::wistringstream stream(text);
    // The classic locale has no digit grouping, so "1,000" reads as 1 whatever the global locale
    // is.
    stream.imbue(std::locale::classic());
    std::int64_t size = 0;
    if (!(stream >> size)) {
        throw std::runtime_error("Invalid Size Filter");
    }
    return size;
}
} // namespace

SmallerThanSizeFilter::SmallerThanSizeFilter() : AbstractSimpleFilter("MAX_SIZE") {}

SmallerThanSizeFilter::~SmallerThanSizeFilter() = default;

bool SmallerThanSizeFilter::matches(const FilterProperties& properties) const
{
    if (!isLeafBO(properties)) {
        // The limit is not read here, so an unreadable one raises no error for such items.
        return true;
    }
    auto size = properties.find(L"size");
    if (size == properties.end()) {
        return true;
    }
    return readSize(size->second) < readSize(m_value);
}

} // namespace options
} // namespace qx
