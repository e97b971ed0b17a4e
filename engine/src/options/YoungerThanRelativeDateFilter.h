#pragma once
// "MAX_AGE": a file passes when it was modified at most the value's number
// of days before today (local date).

#include "options/AbstractSimpleFilter.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <functional>

namespace qx {
namespace options {

class YoungerThanRelativeDateFilter : public AbstractSimpleFilter {
public:
    typedef std::function<boost::gregorian::date()> Clock;

    // Today is the local clock's date.
    YoungerThanRelativeDateFilter();
    // Today is what the given clock answers (tests pin the date).
    explicit YoungerThanRelativeDateFilter(Clock today);
    ~YoungerThanRelativeDateFilter() override;

    // Throws std::runtime_error "Invalid Age Filter" when the value is not a
    // decimal integer, and the date library's out-of-range error for a
    // modification time that is not a calendar date.
    bool matches(const FilterProperties& properties) const override;

private:
    Clock m_today;
};

} // namespace options
} // namespace qx
