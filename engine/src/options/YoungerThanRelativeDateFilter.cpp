#include "options/YoungerThanRelativeDateFilter.h"

#include "options/YoungerThanAbsoluteDateFilter.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/optional.hpp>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace qx {
namespace options {

namespace {
// The whole text as a decimal integer (an optional sign, then digits);
// none when it is not one or does not fit.
boost::optional<std::int64_t> readDays(const std::wstring& text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) {
        negative = text[i] == L'-';
        ++i;
    }
    if (i == text.size()) {
        return boost::none;
    }
    std::int64_t days = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9' || days > (std::numeric_limits<std::int64_t>::max() - 9) / 10) {
            return boost::none;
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
    // The file's date first (a part that is not a number lets the file
    // pass; a short or impossible date is an error), then the value: one
    // that is not a decimal integer lets the file pass.
    boost::optional<boost::gregorian::date> modified =
        YoungerThanAbsoluteDateFilter::modificationDate(properties);
    if (!modified) {
        return true;
    }
    const boost::gregorian::date today = m_today();
    const boost::optional<std::int64_t> maxAge = readDays(m_value);
    if (!maxAge) {
        return true;
    }
    return (today - *modified).days() <= *maxAge;
}

} // namespace options
} // namespace qx
