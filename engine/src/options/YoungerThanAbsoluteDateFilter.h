#pragma once
// "MIN_DATE": a file passes when its modification date is on or after the
// value's date (YYYYMMDD; only the first eight characters count).

#include "options/AbstractSimpleFilter.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/optional.hpp>

namespace qx {
namespace options {

class YoungerThanAbsoluteDateFilter : public AbstractSimpleFilter {
public:
    YoungerThanAbsoluteDateFilter();
    ~YoungerThanAbsoluteDateFilter() override;

    // Folders, and files without "lastModification", pass. The file's date
    // is read first, then the value's: when a year, month or day part of
    // either is not a number the file passes (a value such as 2008/01/01
    // lets every file through). A modification time or value shorter than
    // eight characters (an empty value among them) and a date that is not
    // in the calendar (month or day 00, ...) throw std::out_of_range (the
    // date library's bad year, month or day).
    bool matches(const FilterProperties& properties) const override;

    // The date made of the first eight characters (year 4, month 2, day 2):
    // none when a part is not all digits; throws std::out_of_range when the
    // text is shorter or the numbers make no calendar date.
    static boost::optional<boost::gregorian::date> readDate(const std::wstring& text);
    // The modification date of a file: none when the properties have no
    // "lastModification" or one of its parts is not a number.
    static boost::optional<boost::gregorian::date> modificationDate(const FilterProperties& properties);
};

} // namespace options
} // namespace qx
