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

    // Folders, and files without "lastModification", pass. When a part of
    // the file's date is not a number, or the value is not a decimal integer
    // (an optional sign, then digits, nothing else), the file passes. A
    // modification time shorter than eight characters or not in the
    // calendar throws std::out_of_range (the date library's error).
    bool matches(const FilterProperties& properties) const override;

private:
    Clock m_today;
};

} // namespace options
} // namespace qx
