#include "dao/ConveyorCheckException.h"

namespace qx {
namespace dao {

ConveyorCheckException::ConveyorCheckException(const std::string& message)
    : std::runtime_error(message)
{
}

ConveyorCheckException::~ConveyorCheckException() = default;

} // namespace dao
} // namespace qx
