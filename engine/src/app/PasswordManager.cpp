/*
 * Derives a user key from a password, enciphers a profile's master key and a fixed text under it,
 * and tests passwords by deciphering that text. A password passes through utf8Password,
 * deriveUserKey and the crypto factory; cryptKey and decryptKey then work with the resulting
 * cipher. A manager made from a password alone yields a master key only after
 * loadEncryptedMasterKey has accepted the stored keys. The enciphered keys, the derivation and the
 * cipher belong together and, once the manager is shared, are replaced under m_mutex as one set.
 */
#include "app/PasswordManager.h"

#include "coreres/CoreRes.h"
#include "encrypt/IChunkCryptoAlgorithm.h"
#include "platform/SecureRandom.h"
#include "tools/Strings.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <algorithm>
#include <stdexcept>

namespace qx {
namespace app {

using encrypt::SecretBytes;

namespace {

const char kHexDigits[] = "0123456789abcdef";

// Lower-case hexadecimal of the bytes, written into a holder of its own.
SecretBytes toHex(const unsigned char* bytes, std::size_t count)
{
    SecretBytes hex(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        // High half first: the byte 0xa7 becomes 'a' and then '7'. No closing zero is written.
        hex.data()[2 * i] = kHexDigits[bytes[i] >> 4];
        hex.data()[2 * i + 1] = kHexDigits[bytes[i] & 0x0f];
    }
    return hex;
}

// The password's UTF-8 bytes. Text that cannot be converted would give the
// same replacement for every such password, so it is refused.
SecretBytes utf8Password(const std::wstring& password)
{
    if (password.empty())
        throw std::invalid_argument("PasswordManager: the password is empty");
    std::string bytes = tools::narrow(password);
    SecretBytes held(bytes);
    const bool replaced = bytes == "???" && password != L"???";
    OPENSSL_cleanse(&bytes[0], bytes.size());
    if (replaced)
        throw std::invalid_argument("PasswordManager: the password is not valid text");
    return held;
}

void checkFactory(const PasswordManager::CryptoFactory& factory)
{
    if (!factory)
        throw std::invalid_argument("PasswordManager: no crypto factory");
}

void checkIterations(std::uint32_t iterations)
{
    if (iterations == 0 || iterations > PasswordManager::kMaxIterations)
        throw std::invalid_argument("PasswordManager: iterations must be from 1 to " +
                                    std::to_string(PasswordManager::kMaxIterations));
}

} // namespace

PasswordManager::PasswordManager(const std::wstring& password, CryptoFactory factory)
{
    checkFactory(factory);
    SecretBytes utf8 = utf8Password(password);
    // makeCipher reads m_factory, so the factory is stored first. m_derivation still has its
    // default value; loadEncryptedMasterKey reuses this cipher if the profile has that same
    // derivation.
    m_factory = std::move(factory);
    m_cryptoAlgorithm = makeCipher(deriveUserKey(utf8, m_derivation));
    m_password = std::move(utf8);
}

PasswordManager::PasswordManager(const std::wstring& password, const SecretBytes& masterKey,
                                 CryptoFactory factory)
{
    checkFactory(factory);
    if (masterKey.empty())
        throw std::invalid_argument("PasswordManager: the master key is empty");
    const SecretBytes utf8 = utf8Password(password);
    m_factory = std::move(factory);
    // Each step needs the one before: derivation, cipher, enciphered keys. m_password stays empty,
    // so this manager can later load only keys stored with its current derivation.
    m_derivation = newKeyDerivation();
    m_cryptoAlgorithm = makeCipher(deriveUserKey(utf8, m_derivation));
    m_encryptedMasterKey = cryptKey(masterKey.str(), *m_cryptoAlgorithm);
    m_encryptedSentenceKey = cryptKey(getSentenceKey(), *m_cryptoAlgorithm);
}

PasswordManager::~PasswordManager() = default;

// Turns a null answer of the factory into an exception, so the other methods can dereference
// m_cryptoAlgorithm without a test. It reads m_factory without locking: once the manager is
// shared, the caller must hold m_mutex, as loadEncryptedMasterKey does.
PasswordManager::CipherPtr PasswordManager::makeCipher(const SecretBytes& userKey) const
{
    CipherPtr cipher = m_factory(userKey.str());
    if (!cipher)
        throw std::invalid_argument("PasswordManager: the crypto factory made no cipher");
    return cipher;
}

std::string PasswordManager::getEncryptedMasterKey() const
{
    boost::mutex::scoped_lock lock(m_mutex);
    return m_encryptedMasterKey;
}

std::string PasswordManager::getEncryptedSentenceKey() const
{
    boost::mutex::scoped_lock lock(m_mutex);
    return m_encryptedSentenceKey;
}

KeyDerivation PasswordManager::getKeyDerivation() const
{
    boost::mutex::scoped_lock lock(m_mutex);
    return m_derivation;
}

PasswordManager::CipherPtr PasswordManager::getCryptoAlgorithm() const
{
    boost::mutex::scoped_lock lock(m_mutex);
    return m_cryptoAlgorithm;
}

const std::string& PasswordManager::getSentenceKey()
{
    // Chosen once; every stored "controlTest" enciphers these 64 bytes.
    static const std::string sentence("Profile key check: this text deciphers under the right password.");
    return sentence;
}

SecretBytes PasswordManager::getDecryptedMasterKey() const
{
    boost::mutex::scoped_lock lock(m_mutex);
    // With no keys held the text is empty, no chunk is deciphered and the result is empty, which
    // callers take as "not opened". The lock covers the use of the cipher too.
    return decryptKey(m_encryptedMasterKey, *m_cryptoAlgorithm);
}

PasswordManager::CipherPtr PasswordManager::createMasterKeyCipher(const CryptoFactory& factory) const
{
    checkFactory(factory);
    // This call takes and releases m_mutex itself. Locking it here as well would block for ever,
    // as boost::mutex is not recursive; the factory below therefore runs without the lock.
    const SecretBytes masterKey = getDecryptedMasterKey();
    if (masterKey.empty())
        throw std::logic_error("PasswordManager: no master key is held (the profile was not opened)");
    CipherPtr cipher = factory(masterKey.prefix(kUserKeySize).str());
    if (!cipher)
        throw std::invalid_argument("PasswordManager: the crypto factory made no cipher");
    return cipher;
}

SecretBytes PasswordManager::deriveContentDigestKey() const
{
    static const std::size_t kDigestKeySize = 32;
    // Fixed for ever: it names what the derived key is for (stored digests
    // depend on it).
    static const char kLabel[] = "qxBackup catalogue content digest v1";
    const SecretBytes masterKey = getDecryptedMasterKey();
    if (masterKey.empty())
        throw std::logic_error("PasswordManager: no master key is held (the profile was not opened)");
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    EVP_KDF_CTX* context = kdf ? EVP_KDF_CTX_new(kdf) : nullptr;
    // The context holds its own reference to the algorithm, so the fetched one can go at once;
    // freeing null does nothing.
    EVP_KDF_free(kdf);
    if (!context)
        throw std::runtime_error("PasswordManager: no HKDF in the cryptographic library");
    char digest[] = "SHA256";
    // The parameters hold pointers, not copies, so digest, masterKey and kLabel must live until
    // the derivation returns. Length 0 lets OpenSSL measure the digest name; sizeof kLabel - 1
    // leaves out the closing zero, which would otherwise give a different key.
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char*>(masterKey.data()), masterKey.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(kLabel), sizeof kLabel - 1),
        OSSL_PARAM_construct_end(),
    };
    SecretBytes key(kDigestKeySize);
    const int done = EVP_KDF_derive(context, reinterpret_cast<unsigned char*>(key.data()), key.size(), params);
    EVP_KDF_CTX_free(context);
    if (done != 1)
        throw std::runtime_error("PasswordManager: HKDF failed");
    return key;
}

std::string PasswordManager::getDecryptedSentenceKey() const
{
    boost::mutex::scoped_lock lock(m_mutex);
    return decryptKey(m_encryptedSentenceKey, *m_cryptoAlgorithm).str();
}

bool PasswordManager::verifySentenceKey(const std::string& text)
{
    const std::string& sentence = getSentenceKey();
    return text.size() == sentence.size() && CRYPTO_memcmp(text.data(), sentence.data(), text.size()) == 0;
}

bool PasswordManager::loadEncryptedMasterKey(const std::string& encryptedMasterKey,
                                             const std::string& encryptedSentenceKey,
                                             const KeyDerivation& derivation)
{
    if (derivation.isPbkdf2())
        checkIterations(derivation.iterations);
    boost::mutex::scoped_lock lock(m_mutex);
    CipherPtr cipher;
    // With an unchanged derivation the cipher at hand already fits, so even a manager that has
    // forgotten its password can load again. Any other derivation needs the password for a new
    // user key; without it the answer is false.
    if (derivation == m_derivation)
        cipher = m_cryptoAlgorithm;
    else if (!m_password.empty())
        cipher = makeCipher(deriveUserKey(m_password, derivation));
    else
        return false;
    // A wrong password still gives a working cipher; only the deciphered text shows the mistake.
    // An empty or shortened stored text deciphers to fewer than 64 bytes and fails too.
    if (!verifySentenceKey(decryptKey(encryptedSentenceKey, *cipher).str()))
        return false;
    m_encryptedMasterKey = encryptedMasterKey;
    m_encryptedSentenceKey = encryptedSentenceKey;
    m_derivation = derivation;
    m_cryptoAlgorithm = cipher;
    m_password.clear();
    return true;
}

void PasswordManager::changeUserPassword(const std::wstring& password, CryptoFactory factory)
{
    checkFactory(factory);
    const SecretBytes utf8 = utf8Password(password);
    boost::mutex::scoped_lock lock(m_mutex);
    if (m_encryptedMasterKey.empty())
        throw std::logic_error("PasswordManager: no keys to encipher again (the profile was not opened)");
    const SecretBytes masterKey = decryptKey(m_encryptedMasterKey, *m_cryptoAlgorithm);
    // If the cipher did not fit the held keys, masterKey would be garbage, and enciphering it
    // again would keep that garbage under a password that verifies. This test stops that before
    // any field changes.
    if (!verifySentenceKey(decryptKey(m_encryptedSentenceKey, *m_cryptoAlgorithm).str()))
        throw std::logic_error("PasswordManager: the held keys do not match the user key");
    // Everything is made before anything is replaced, so a failure changes
    // nothing.
    const KeyDerivation derivation = newKeyDerivation();
    // The given factory is called directly, because makeCipher would use m_factory, which is still
    // the old one at this point.
    CipherPtr cipher = factory(deriveUserKey(utf8, derivation).str());
    if (!cipher)
        throw std::invalid_argument("PasswordManager: the crypto factory made no cipher");
    std::string encryptedMasterKey = cryptKey(masterKey.str(), *cipher);
    std::string encryptedSentenceKey = cryptKey(getSentenceKey(), *cipher);
    m_encryptedMasterKey.swap(encryptedMasterKey);
    m_encryptedSentenceKey.swap(encryptedSentenceKey);
    m_derivation = derivation;
    m_cryptoAlgorithm = cipher;
    m_factory = std::move(factory);
    m_password.clear();
}

std::string PasswordManager::cryptKey(const std::string& text, encrypt::IChunkCryptoAlgorithm& cipher)
{
    const std::size_t n = cipher.getChunkSize();
    // whole counts the bytes in full chunks, total the padded length. With chunks of 16, a text of
    // 20 bytes gives 16 and 32, so bytes 20 to 31 are padding; 32 bytes give 32 for both and no
    // padding. The chunk size must not be 0.
    const std::size_t whole = text.size() / n * n;
    const std::size_t total = text.size() == whole ? whole : whole + n;
    // Each chunk is copied into place and enciphered there, so the clear
    // text never lingers in the result.
    std::string out(total, '\0');
    unsigned char* buffer = reinterpret_cast<unsigned char*>(&out[0]);
    if (total > text.size()) {
        unsigned char random[64];
        for (std::size_t i = text.size(); i < total; ++i) {
            if ((i - text.size()) % sizeof random == 0)
                platform::SecureRandom::fill(random, sizeof random);
            out[i] = static_cast<char>('0' + random[(i - text.size()) % sizeof random] % 10);
        }
    }
    if (!text.empty())
        std::copy(text.begin(), text.end(), out.begin());
    for (std::size_t offset = 0; offset < total; offset += n)
        cipher.crypt(buffer + offset, n);
    return out;
}

SecretBytes PasswordManager::decryptKey(const std::string& text, encrypt::IChunkCryptoAlgorithm& cipher)
{
    const std::size_t n = cipher.getChunkSize();
    // 40 bytes with chunks of 16 give 32. Padding from cryptKey is not removed: a 20-byte text
    // comes back as 32 bytes, so only texts of whole chunks survive the round trip unchanged.
    const std::size_t whole = text.size() / n * n;
    SecretBytes out(text.data(), whole);
    unsigned char* buffer = reinterpret_cast<unsigned char*>(out.data());
    for (std::size_t offset = 0; offset < whole; offset += n)
        cipher.decrypt(buffer + offset, n);
    return out;
}

SecretBytes PasswordManager::generateMasterKey()
{
    unsigned char bytes[kMasterKeySize / 2];
    platform::SecureRandom::fill(bytes, sizeof bytes);
    SecretBytes key = toHex(bytes, sizeof bytes);
    OPENSSL_cleanse(bytes, sizeof bytes);
    return key;
}

SecretBytes PasswordManager::deriveUserKey(const SecretBytes& utf8, const KeyDerivation& derivation)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    if (!derivation.isPbkdf2()) {
        unsigned int size = 0;
        if (EVP_Digest(utf8.data(), utf8.size(), digest, &size, EVP_md5(), nullptr) != 1)
            throw std::runtime_error("PasswordManager: MD5 failed");
        // Only the first 8 of MD5's 16 bytes are used; as hexadecimal they fill the 16 bytes of
        // the key. Profiles without a salt open only with exactly this form.
        SecretBytes key = toHex(digest, kUserKeySize / 2);
        OPENSSL_cleanse(digest, sizeof digest);
        return key;
    }
    checkIterations(derivation.iterations);
    SecretBytes key(kUserKeySize);
    if (PKCS5_PBKDF2_HMAC(utf8.data(), static_cast<int>(utf8.size()),
                          reinterpret_cast<const unsigned char*>(derivation.salt.data()),
                          static_cast<int>(derivation.salt.size()), static_cast<int>(derivation.iterations),
                          EVP_sha256(), static_cast<int>(kUserKeySize),
                          reinterpret_cast<unsigned char*>(key.data())) != 1)
        throw std::runtime_error("PasswordManager: PBKDF2 failed");
    return key;
}

KeyDerivation PasswordManager::newKeyDerivation()
{
    KeyDerivation derivation;
    derivation.iterations = configuredIterations();
    derivation.salt.assign(kSaltSize, '\0');
    platform::SecureRandom::fill(reinterpret_cast<unsigned char*>(&derivation.salt[0]), kSaltSize);
    return derivation;
}

std::uint32_t PasswordManager::configuredIterations()
{
    const std::string text = tools::narrow(coreres::CoreRes::translate(L"PASSWORD_KEY_ITERATIONS"));
    std::uint64_t value = 0;
    // Nine digits are one more than kMaxIterations has, so "000600000" is accepted as 600000 and
    // no accepted text can overflow the sum. A longer text is already invalid, whatever the loop
    // adds up.
    bool valid = !text.empty() && text.size() <= 9;
    for (char c : text) {
        if (c < '0' || c > '9') {
            valid = false;
            break;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (!valid || value == 0 || value > kMaxIterations)
        throw std::invalid_argument("the setting PASSWORD_KEY_ITERATIONS is not a number from 1 to " +
                                    std::to_string(kMaxIterations));
    return static_cast<std::uint32_t>(value);
}

} // namespace app
} // namespace qx
