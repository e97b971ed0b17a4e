/*
 * Passes the message unchanged to std::logic_error, whose what() then returns the complete text.
 */
#include "orbeli/BrivekRawDriverException.h"

namespace qx {
namespace orbeli {

BrivekRawDriverException::BrivekRawDriverException(const std::string& message) : std::logic_error(message)
{
}

BrivekRawDriverException::~BrivekRawDriverException() = default;

} // namespace orbeli
} // namespace qx
