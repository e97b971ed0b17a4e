#include "live/IDiskEvent.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

namespace qx {
namespace live {

IDiskEvent::IDiskEvent(std::uint8_t countdownStart, const path& p)
    : m_countdown(countdownStart), m_time(boost::posix_time::second_clock::universal_time()), m_path(p)
{
}

IDiskEvent::~IDiskEvent() = default;

std::string IDiskEvent::quoted(const path& p)
{
    // On this system a path's native form is its UTF-8 text.
    return "\"" + p.native() + "\"";
}

} // namespace live
} // namespace qx
