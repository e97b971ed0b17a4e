#pragma once
// HMAC (RFC 2104) over OpenSSL's EVP interface. The key and the text are
// taken as bytes; the result is the raw digest (20 bytes for SHA-1).
// Static, stateless: any thread. Never traces: keys and signed texts are
// secrets of their callers.

#include <string>

namespace qx {
namespace tools {

class Hmac {
  public:
    Hmac() = delete;

    // Throws std::runtime_error when OpenSSL refuses (out of memory, a
    // library without SHA-1).
    static std::string sha1(const std::string& key, const std::string& text);
};

} // namespace tools
} // namespace qx
