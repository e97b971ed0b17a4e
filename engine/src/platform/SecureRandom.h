#pragma once
// The system's cryptographically secure random source, for keys, salts and
// identifiers. On Linux it is the kernel's generator (getrandom), which blocks
// only until it has been seeded once after boot.
//
// Any thread, any number at once; no state of its own.

#include <cstddef>

namespace qx {
namespace platform {

class SecureRandom {
  public:
    SecureRandom() = delete;

    // Fills `size` bytes. Throws std::system_error when the source fails
    // (the buffer then holds no meaning); never answers with fewer bytes.
    static void fill(unsigned char* out, std::size_t size);
};

} // namespace platform
} // namespace qx
