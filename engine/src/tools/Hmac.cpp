#include "tools/Hmac.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace qx {
namespace tools {

std::string Hmac::sha1(const std::string& key, const std::string& text)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    size_t length = 0;
    // An empty key is a valid HMAC key; OpenSSL wants a non-null pointer for it.
    static const unsigned char none = 0;
    const unsigned char* keyBytes = key.empty() ? &none : reinterpret_cast<const unsigned char*>(key.data());
    if (!EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA1", nullptr, keyBytes, key.size(),
                   reinterpret_cast<const unsigned char*>(text.data()), text.size(), out, sizeof out, &length))
        throw std::runtime_error("HMAC-SHA1 failed");
    return std::string(reinterpret_cast<const char*>(out), length);
}

} // namespace tools
} // namespace qx
