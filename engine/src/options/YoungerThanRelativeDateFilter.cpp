#include "options/YoungerThanRelativeDateFilter.h"

#include "options/YoungerThanAbsoluteDateFilter.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace qx {
namespace options {

namespace {
std::int64_t readDays(const std::wstring& text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) {
        negative = text[i] == L'-';
        ++i;
    }
    if (i == text.size()) {
        throw std::runtime_error("Invalid Age Filter");
    }
    std::int64_t days = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9' || days > (std::numeric_limits<std::int64_t>::max() - 9) / 10) {
            throw std::runtime_error("Invalid Age Filter");
        }
        days = days * 10 + (text[i] - L'0');
    }
    return negative ? -days : days;
}
} // namespace

YoungerThanRelativeDateFilter::YoungerThanRelativeDateFilter()
    : YoungerThanRelativeDateFilter([] { return boost::gregorian::day_clock::local_day(); })
{
}

YoungerThanRelativeDateFilter::YoungerThanRelativeDateFilter(Clock today)
    : AbstractSimpleFilter("MAX_AGE"), m_today(std::move(today))
{
}

YoungerThanRelativeDateFilter::~YoungerThanRelativeDateFilter() = default;

bool YoungerThanRelativeDateFilter::matches(const FilterProperties& properties) const
{
    if (!isLeafBO(properties)) {
        return true;
    }
    if (properties.find(L"lastModification") == properties.end()) {
        return true;
    }
    std::int64_t maxAge = readDays(m_value);
    boost::optional<boost::gregorian::date> modified =
        YoungerThanAbsoluteDateFilter::modificationDate(properties);
    if (!modified) {
        return true;
    }
    return (m_today() - *modified).days() <= maxAge;
}

} // namespace options
} // namespace qx
