#include "encrypt/SecretBytes.h"

#include <openssl/crypto.h>

#include <algorithm>

namespace qx {
namespace encrypt {

SecretBytes::SecretBytes() = default;

SecretBytes::SecretBytes(const char* data, std::size_t size) : m_bytes(data, size) {}

SecretBytes::SecretBytes(const std::string& bytes) : m_bytes(bytes) {}

SecretBytes::SecretBytes(std::size_t size) : m_bytes(size, '\0') {}

SecretBytes::SecretBytes(const SecretBytes& other) : m_bytes(other.m_bytes) {}

// A std::string move would leave the bytes of a short value in the source's
// inline buffer, so moving is a copy followed by wiping the source.
SecretBytes::SecretBytes(SecretBytes&& other) noexcept : m_bytes(other.m_bytes)
{
    other.wipe();
}

SecretBytes& SecretBytes::operator=(const SecretBytes& other)
{
    if (this != &other) {
        wipe();
        m_bytes.assign(other.m_bytes);
    }
    return *this;
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept
{
    if (this != &other) {
        wipe();
        m_bytes.assign(other.m_bytes);
        other.wipe();
    }
    return *this;
}

SecretBytes::~SecretBytes()
{
    wipe();
}

SecretBytes SecretBytes::prefix(std::size_t n) const
{
    return SecretBytes(m_bytes.data(), std::min(n, m_bytes.size()));
}

void SecretBytes::clear()
{
    wipe();
}

bool SecretBytes::equals(const char* data, std::size_t size) const
{
    return size == m_bytes.size() && (size == 0 || CRYPTO_memcmp(data, m_bytes.data(), size) == 0);
}

void SecretBytes::wipe() noexcept
{
    // Growing to the capacity zero-fills the tail that earlier, longer
    // values may have used; then every byte of the buffer is cleansed.
    m_bytes.resize(m_bytes.capacity());
    if (!m_bytes.empty())
        OPENSSL_cleanse(&m_bytes[0], m_bytes.size());
    m_bytes.clear();
}

} // namespace encrypt
} // namespace qx
