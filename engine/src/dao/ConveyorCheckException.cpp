/*
 * Stores the flag by which Conveyor::changedWhileCopied tells a source that changed from a bad
 * copy.
 */
#include "dao/ConveyorCheckException.h"

namespace qx {
namespace dao {

ConveyorCheckException::ConveyorCheckException(const std::string& message, bool sourceChanged)
    : std::runtime_error(message), m_sourceChanged(sourceChanged)
{
}

ConveyorCheckException::~ConveyorCheckException() = default;

} // namespace dao
} // namespace qx
