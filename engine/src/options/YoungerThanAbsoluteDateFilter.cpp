#include "options/YoungerThanAbsoluteDateFilter.h"

#include "tools/Strings.h"

#include <stdexcept>

namespace qx {
namespace options {

namespace {
bool readNumber(const std::wstring& text, std::size_t from, std::size_t count, unsigned short& number)
{
    number = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < L'0' || text[i] > L'9') {
            return false;
        }
        number = static_cast<unsigned short>(number * 10 + (text[i] - L'0'));
    }
    return true;
}
} // namespace

YoungerThanAbsoluteDateFilter::YoungerThanAbsoluteDateFilter() : AbstractSimpleFilter("MIN_DATE") {}

YoungerThanAbsoluteDateFilter::~YoungerThanAbsoluteDateFilter() = default;

boost::optional<boost::gregorian::date> YoungerThanAbsoluteDateFilter::readDate(const std::wstring& text)
{
    if (text.size() < 8) {
        throw std::out_of_range("Date too short: \"" + tools::narrow(text) + "\"");
    }
    unsigned short year, month, day;
    if (!readNumber(text, 0, 4, year) || !readNumber(text, 4, 2, month) || !readNumber(text, 6, 2, day)) {
        return boost::none;
    }
    // boost's bad_year, bad_month and bad_day_of_month are std::out_of_range.
    return boost::gregorian::date(year, month, day);
}

boost::optional<boost::gregorian::date>
YoungerThanAbsoluteDateFilter::modificationDate(const FilterProperties& properties)
{
    auto modified = properties.find(L"lastModification");
    if (modified == properties.end()) {
        return boost::none;
    }
    return readDate(modified->second);
}

bool YoungerThanAbsoluteDateFilter::matches(const FilterProperties& properties) const
{
    if (!isLeafBO(properties)) {
        return true;
    }
    if (properties.find(L"lastModification") == properties.end()) {
        return true;
    }
    // The file's date first, then the filter's: a part that is not a number
    // lets the file pass, a text too short or a date that is not in the
    // calendar is an error.
    boost::optional<boost::gregorian::date> modified = modificationDate(properties);
    if (!modified) {
        return true;
    }
    boost::optional<boost::gregorian::date> limit = readDate(m_value);
    if (!limit) {
        return true;
    }
    return *modified >= *limit;
}

} // namespace options
} // namespace qx
