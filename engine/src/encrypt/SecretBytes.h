#pragma once
// Bytes that must not outlive their use: passwords, keys derived from them
// and deciphered master keys. The buffer is wiped (OPENSSL_cleanse) whenever
// its content is released or replaced: on destruction, clear(), assignment
// and moves (a moved-from holder is wiped and empty). The holder never grows
// once filled, so no copy of the bytes is left behind by a reallocation.
//
// What it cannot do: bytes that were copied out of str() or data() by the
// caller are the caller's to wipe; a caller that only needs to key a cipher
// passes str() by reference (the ciphers copy the key into memory that they
// wipe themselves).
//
// One holder is used by one thread at a time; distinct holders are
// independent. Never written to a trace (see dbg/Redacted.h).

#include <cstddef>
#include <string>

namespace qx {
namespace encrypt {

class SecretBytes {
  public:
    SecretBytes();
    // A copy of the bytes; the source stays the caller's to wipe.
    SecretBytes(const char* data, std::size_t size);
    explicit SecretBytes(const std::string& bytes);
    // `size` zero bytes, to be filled through data().
    explicit SecretBytes(std::size_t size);
    SecretBytes(const SecretBytes& other);
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(const SecretBytes& other);
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    ~SecretBytes();

    const std::string& str() const { return m_bytes; }
    const char* data() const { return m_bytes.data(); }
    char* data() { return &m_bytes[0]; }
    std::size_t size() const { return m_bytes.size(); }
    bool empty() const { return m_bytes.empty(); }

    // The first n bytes (all of them when there are fewer).
    SecretBytes prefix(std::size_t n) const;
    // Wipes and empties.
    void clear();

    // Same length and same bytes; the time taken depends on the length only.
    bool equals(const char* data, std::size_t size) const;
    bool operator==(const SecretBytes& other) const { return equals(other.data(), other.size()); }
    bool operator!=(const SecretBytes& other) const { return !(*this == other); }

  private:
    void wipe() noexcept;

    std::string m_bytes;
};

} // namespace encrypt
} // namespace qx
