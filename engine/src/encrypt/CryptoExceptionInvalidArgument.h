#pragma once
// The chunk cipher's error for a key or a chunk of the wrong size. A plain
// standard invalid-argument error (no code, no XML form): the engine's
// boundaries treat it like any other standard exception.

#include <stdexcept>
#include <string>

namespace qx {
namespace encrypt {

class CryptoExceptionInvalidArgument : public std::invalid_argument {
  public:
    explicit CryptoExceptionInvalidArgument(const std::string& message);
    ~CryptoExceptionInvalidArgument() override;
};

} // namespace encrypt
} // namespace qx
