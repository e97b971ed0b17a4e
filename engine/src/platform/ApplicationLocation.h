#pragma once
// Where the running program's executable lies, as the system reports it.
// Thread-safe, stateless.

#include <string>

namespace qx {
namespace platform {

class ApplicationLocation {
  public:
    virtual ~ApplicationLocation() = default;

    // Absolute byte path of the running executable with every link resolved;
    // empty when it cannot be had.
    virtual std::string executablePath() = 0;
};

} // namespace platform
} // namespace qx
