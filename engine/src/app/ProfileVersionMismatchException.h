#pragma once
// A profile file of a format version this engine does not read; callers
// report it as a need to update the engine.

#include <cstdint>
#include <stdexcept>

namespace qx {
namespace app {

class ProfileVersionMismatchException : public std::runtime_error {
  public:
    // Message: "Profile file version mismatch. File version= " and the version.
    explicit ProfileVersionMismatchException(std::uint32_t version);
    std::uint32_t getVersion() const { return m_version; }

  private:
    std::uint32_t m_version;
};

} // namespace app
} // namespace qx
