#include "tools/TimeTools.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/thread/thread.hpp>

#include <cstdint>
#include <limits>

namespace qx {
namespace tools {

std::time_t to_time_t(const boost::posix_time::ptime& time)
{
    if (time.is_not_a_date_time())
        return static_cast<std::time_t>(-1);
    if (time.is_neg_infinity())
        return std::numeric_limits<std::time_t>::min();
    if (time.is_pos_infinity())
        return std::numeric_limits<std::time_t>::max();
    static const boost::posix_time::ptime epoch(boost::gregorian::date(1970, 1, 1));
    // Integer division truncates toward zero, so 23:59:59.5 on the eve of
    // the epoch is 0, not -1.
    return static_cast<std::time_t>((time - epoch).total_microseconds() / 1000000);
}

std::time_t to_time_t(const std::string& isoTime)
{
    return qx::tools::to_time_t(boost::posix_time::from_iso_string(isoTime));
}

void sleep(unsigned int milliseconds)
{
    // 64-bit microseconds: no count of milliseconds can overflow.
    boost::this_thread::sleep(
        boost::posix_time::microseconds(static_cast<boost::int64_t>(milliseconds) * 1000));
}

} // namespace tools
} // namespace qx
