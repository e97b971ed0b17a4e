#pragma once
// An error answer of the storage service ("StorageError", or an HTTP status
// outside 2xx): the method word, a blank, and what the service said.

#include <stdexcept>
#include <string>

namespace qx {
namespace orbeli {

class BrivekRawDriverException : public std::logic_error {
  public:
    explicit BrivekRawDriverException(const std::string& message);
    ~BrivekRawDriverException() override;
};

} // namespace orbeli
} // namespace qx
