/*
 * Passes the message to std::invalid_argument, so what() returns it and handlers for
 * std::exception catch it too.
 */
#include "encrypt/CryptoExceptionInvalidArgument.h"

namespace qx {
namespace encrypt {

CryptoExceptionInvalidArgument::CryptoExceptionInvalidArgument(const std::string& message)
    : std::invalid_argument(message)
{
}

CryptoExceptionInvalidArgument::~CryptoExceptionInvalidArgument() = default;

} // namespace encrypt
} // namespace qx
