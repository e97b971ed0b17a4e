/*
 * Stores the four flags as given; described streams stay off until setStreamsDescribed() turns
 * them on.
 */
#include "drivers/DriverCapabilities.h"

namespace qx {
namespace drivers {

DriverCapabilities::DriverCapabilities(bool directCopy, bool streaming, bool streamUser, bool transaction)
    : m_directCopy(directCopy), m_streaming(streaming), m_streamUser(streamUser), m_transaction(transaction)
{
}

} // namespace drivers
} // namespace qx
