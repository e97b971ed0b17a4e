#pragma once
// How a profile's user key was derived from its password. Plain value; any
// thread.
// - No salt (the designed format, and every profile written before salts
//   were kept): the first 16 characters of the lower-case hexadecimal MD5 of
//   the password's UTF-8 bytes.
// - A salt: PBKDF2-HMAC-SHA-256 of the UTF-8 bytes with that salt and
//   `iterations` rounds, 16 bytes long.
// The profile file keeps salt and iterations as the attributes "salt"
// (hexadecimal) and "iterations" of its element "encryption".

#include <cstdint>
#include <string>

namespace qx {
namespace app {

struct KeyDerivation {
    std::string salt; // bytes; empty for the designed derivation
    std::uint32_t iterations = 0;

    bool isPbkdf2() const { return !salt.empty(); }
    bool operator==(const KeyDerivation& other) const
    {
        return salt == other.salt && (salt.empty() || iterations == other.iterations);
    }
    bool operator!=(const KeyDerivation& other) const { return !(*this == other); }
};

} // namespace app
} // namespace qx
