/*
 * Fixes all but the message of the base FileException: both wide texts are empty, the code is kIo.
 */
#include "drivers/DamagedStoreException.h"

#include "platform/ErrorCodes.h"

namespace qx {
namespace drivers {

DamagedStoreException::DamagedStoreException(const std::string& message)
    : qx::tools::FileException(message, std::wstring(), std::wstring(), qx::platform::ErrorCodes::kIo)
{
}

DamagedStoreException::~DamagedStoreException() = default;

} // namespace drivers
} // namespace qx
