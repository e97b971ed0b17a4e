#pragma once
// A verified copy whose destination does not hold what was copied (the
// SHA-256 digests differ). Callers that copy items catch it to try again.

#include <stdexcept>
#include <string>

namespace qx {
namespace dao {

class ConveyorCheckException : public std::runtime_error {
public:
    explicit ConveyorCheckException(const std::string& message);
    ~ConveyorCheckException() override;
};

} // namespace dao
} // namespace qx
