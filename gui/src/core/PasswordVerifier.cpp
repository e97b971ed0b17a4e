/*
 * Derives a salted digest when a password is set and derives it again from typed text to compare.
 * An empty digest means both "nothing set" and "derivation failed", so each caller of digest()
 * must allow for it.
 */
#include "core/PasswordVerifier.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace qx {
namespace core {

namespace {

const int kSaltBytes = 16;
const int kDigestBytes = 32;

// Overwrites a buffer that held a secret before Qt frees it.
void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

} // namespace

QByteArray PasswordVerifier::digest(const QString& password, const QByteArray& salt)
{
    QByteArray secret = password.toUtf8();
    QByteArray out(kDigestBytes, '\0');
    const int done = PKCS5_PBKDF2_HMAC(secret.constData(), secret.size(),
                                       reinterpret_cast<const unsigned char*>(salt.constData()), salt.size(),
                                       kIterations, EVP_sha256(), out.size(),
                                       reinterpret_cast<unsigned char*>(out.data()));
    // Wiped before the result is examined, so the clear bytes go on failure too.
    wipe(secret);
    if (done != 1)
        out.clear();
    return out;
}

bool PasswordVerifier::set(const QString& password)
{
    // Clearing first means that a failed call leaves the verifier empty instead of keeping the
    // previous password.
    clear();
    if (password.isEmpty())
        return false;
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), salt.size()) != 1)
        return false;
    const QByteArray made = digest(password, salt);
    if (made.isEmpty())
        return false;
    // Salt and digest are stored together, only after both steps succeeded.
    m_salt = salt;
    m_digest = made;
    return true;
}

bool PasswordVerifier::matches(const QString& typed) const
{
    if (!isSet() || typed.isEmpty())
        return false;
    QByteArray candidate = digest(typed, m_salt);
    // The sizes are compared first because a failed derivation gives an empty candidate, and
    // CRYPTO_memcmp would read past its end.
    const bool same = candidate.size() == m_digest.size() &&
                      CRYPTO_memcmp(candidate.constData(), m_digest.constData(), m_digest.size()) == 0;
    wipe(candidate);
    return same;
}

void PasswordVerifier::clear()
{
    wipe(m_digest);
    m_salt.clear();
}

} // namespace core
} // namespace qx
