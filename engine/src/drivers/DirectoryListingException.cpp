/*
 * Hands the message to std::invalid_argument, where what() finds it, and keeps the code unchecked
 * beside it.
 */
#include "drivers/DirectoryListingException.h"

namespace qx {
namespace drivers {

DirectoryListingException::DirectoryListingException(const std::string& message, int errorCode)
    : std::invalid_argument(message), m_errorCode(errorCode)
{
}

DirectoryListingException::~DirectoryListingException() = default;

} // namespace drivers
} // namespace qx
