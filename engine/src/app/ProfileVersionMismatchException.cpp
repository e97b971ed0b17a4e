/*
 * Puts the version into the message text and also keeps it as a number for callers.
 */
#include "app/ProfileVersionMismatchException.h"

#include <string>

namespace qx {
namespace app {

ProfileVersionMismatchException::ProfileVersionMismatchException(std::uint32_t version)
    : std::runtime_error("Profile file version mismatch. File version= " + std::to_string(version)),
      m_version(version)
{
}

} // namespace app
} // namespace qx
