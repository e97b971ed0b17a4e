#pragma once
// Remembers that a password was right without keeping it: a random 16-byte
// salt and the PBKDF2-HMAC-SHA256 digest of the password's UTF-8 bytes
// (kIterations rounds). matches() digests the typed text the same way and
// compares in constant time. An empty verifier, or an empty typed text,
// never matches; clear() forgets salt and digest.
//
// The vault's re-entry page asks it, so that no clear password has to stay
// in memory while the vault is hidden.
//
// Threads: any, one object per thread.

#include <QByteArray>
#include <QString>

namespace qx {
namespace core {

class PasswordVerifier {
  public:
    static const int kIterations = 100000;

    // False (and the verifier empty) for an empty password or when the
    // system's random source fails.
    bool set(const QString& password);
    bool matches(const QString& typed) const;
    bool isSet() const { return !m_digest.isEmpty(); }
    void clear();

  private:
    static QByteArray digest(const QString& password, const QByteArray& salt);

    QByteArray m_salt;
    QByteArray m_digest;
};

} // namespace core
} // namespace qx
