#pragma once
// The keys that protect one profile with a password. A profile's backups are
// enciphered under a master key that never changes for the life of the
// profile; the profile file keeps only that master key enciphered under the
// user key (its "control") and a fixed 64-byte verification text enciphered
// under the same user key (its "controlTest"), so a password is checked
// without the master key ever being stored in the clear.
//
// Keys and formats (bit-exact with stored profiles):
// - user key: 16 bytes derived from the password's UTF-8 bytes as
//   KeyDerivation says: PBKDF2-HMAC-SHA-256 with a 16-byte random salt for
//   every key made here (new profiles, changed passwords; iterations from
//   the setting "PASSWORD_KEY_ITERATIONS"), the designed MD5 derivation
//   only to open a profile whose file holds no salt;
// - the cipher: the crypto factory applied to the user key (in the engine:
//   AES-128 on 16-byte chunks, each enciphered on its own, no chaining);
// - cryptKey/decryptKey: the text cut into chunks of the cipher's size, each
//   enciphered on its own; a last partial chunk is padded with random
//   decimal digits when enciphering and ignored when deciphering. The master
//   key (32 bytes) and the verification text (64 bytes) are whole chunks.
//
// Secrets: the clear password is kept only by a manager made to open a
// profile, and only until loadEncryptedMasterKey has accepted the stored keys
// (until then the profile's derivation is unknown). User keys and deciphered
// keys live in SecretBytes, which wipe themselves; the clear master key leaves
// only as SecretBytes (getDecryptedMasterKey). Verification compares in
// constant time. Nothing here is traced.
//
// Errors: an empty password throws std::invalid_argument (no password would
// open that profile), and so does a password that is not valid text, an
// empty master key, an empty factory or one that answers no cipher. A factory
// that refuses the key passes its exception on (nothing changed then). A
// wrong password is no error: loadEncryptedMasterKey answers false.
//
// Who uses what: a profile made with a manager, and every update of a
// profile through the store, copy getEncryptedMasterKey,
// getEncryptedSentenceKey and getKeyDerivation into the record's "control",
// "controlTest" and salt/iterations; the loading action passes the record's
// three back to loadEncryptedMasterKey; the data-access factories key their
// cipher with createMasterKeyCipher and their content digests with
// deriveContentDigestKey.
//
// Threads: shared by the profile, the loading action and the application;
// every operation may be called from any thread: one internal mutex
// serialises them (the cipher is not safe for concurrent use). The mutex is
// held while a key is derived and while the crypto factory runs, so a PBKDF2
// derivation (a fraction of a second at the default count) delays the
// manager's other callers, and a factory must not call back into the
// manager. The cipher
// that getCryptoAlgorithm hands out is not guarded: its users serialise
// their own calls.

#include "app/KeyDerivation.h"
#include "encrypt/SecretBytes.h"

#include <boost/thread/mutex.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qx {
namespace encrypt {
class IChunkCryptoAlgorithm;
}

namespace app {

class PasswordManager {
  public:
    typedef std::shared_ptr<encrypt::IChunkCryptoAlgorithm> CipherPtr;
    // Makes the chunk cipher keyed with the given key bytes.
    typedef std::function<CipherPtr(const std::string& key)> CryptoFactory;

    static const std::size_t kUserKeySize = 16;
    static const std::size_t kSaltSize = 16;
    static const std::size_t kMasterKeySize = 32;
    // Iterations accepted from a file or the setting: more would let a
    // profile file found on a device hold the main worker for minutes.
    static const std::uint32_t kMaxIterations = 10000000;
    static const std::uint32_t kDefaultIterations = 600000;

    // To open an existing profile: keeps the password until
    // loadEncryptedMasterKey; the cipher is the designed one until then.
    // Both enciphered keys are empty.
    PasswordManager(const std::wstring& password, CryptoFactory factory);
    // To create a profile: a new salt, the user key, and both keys enciphered
    // under it. The password is not kept.
    PasswordManager(const std::wstring& password, const encrypt::SecretBytes& masterKey,
                    CryptoFactory factory);
    ~PasswordManager();
    PasswordManager(const PasswordManager&) = delete;
    PasswordManager& operator=(const PasswordManager&) = delete;

    // What the profile file keeps as "control", "controlTest" and the
    // "salt"/"iterations" of "encryption" (empty until created or loaded).
    std::string getEncryptedMasterKey() const;
    std::string getEncryptedSentenceKey() const;
    KeyDerivation getKeyDerivation() const;
    CipherPtr getCryptoAlgorithm() const;

    // The fixed verification text, 64 bytes.
    static const std::string& getSentenceKey();
    // The master key, deciphered; empty while no keys are held.
    encrypt::SecretBytes getDecryptedMasterKey() const;
    // The cipher of the enciphered backups: the factory applied to the
    // master key's first 16 characters, with no clear copy left behind.
    // Throws std::logic_error while no keys are held (there is no master
    // key), std::invalid_argument for an empty factory or no cipher.
    CipherPtr createMasterKeyCipher(const CryptoFactory& factory) const;
    // The key under which the enciphered backups keep their content digests
    // (dao::ContentDigest): 32 bytes of HKDF-SHA-256 of the whole master key
    // with a fixed label, so it stays with the master key through password
    // changes. std::logic_error while no keys are held.
    encrypt::SecretBytes deriveContentDigestKey() const;
    std::string getDecryptedSentenceKey() const;
    // Same length and bytes as the verification text, in constant time.
    static bool verifySentenceKey(const std::string& text);

    // Checks the password against a profile's stored keys, derived as the
    // profile says. True: the manager keeps both keys and that user key, and
    // forgets the password. False (wrong password, keys of another password,
    // empty keys, or a salted derivation asked of a manager that no longer
    // holds the password): nothing changes. A derivation whose iterations
    // are 0 or above kMaxIterations throws std::invalid_argument.
    bool loadEncryptedMasterKey(const std::string& encryptedMasterKey,
                                const std::string& encryptedSentenceKey,
                                const KeyDerivation& derivation = KeyDerivation());
    // Enciphers the held master key and verification text again under a new
    // user key (new salt, PBKDF2) of the new password. The old password is not
    // asked for; the manager must hold the keys (created, or loaded), else
    // std::logic_error and nothing changes. The master key stays the same.
    void changeUserPassword(const std::wstring& password, CryptoFactory factory);

    static std::string cryptKey(const std::string& text, encrypt::IChunkCryptoAlgorithm& cipher);
    static encrypt::SecretBytes decryptKey(const std::string& text, encrypt::IChunkCryptoAlgorithm& cipher);

    // A new master key: 16 bytes of the system's secure random source as 32
    // lower-case hexadecimal characters.
    static encrypt::SecretBytes generateMasterKey();
    // The user key of a UTF-8 password under the derivation (16 bytes).
    static encrypt::SecretBytes deriveUserKey(const encrypt::SecretBytes& utf8Password,
                                              const KeyDerivation& derivation);
    // A new random salt with the configured iterations.
    static KeyDerivation newKeyDerivation();
    // The setting "PASSWORD_KEY_ITERATIONS": a decimal number from 1 to
    // kMaxIterations, else std::invalid_argument.
    static std::uint32_t configuredIterations();

  private:
    CipherPtr makeCipher(const encrypt::SecretBytes& userKey) const;

    mutable boost::mutex m_mutex; // guards everything below
    std::string m_encryptedMasterKey;
    std::string m_encryptedSentenceKey;
    KeyDerivation m_derivation;
    CipherPtr m_cryptoAlgorithm;
    CryptoFactory m_factory;
    encrypt::SecretBytes m_password; // UTF-8; only while a profile is being opened
};

} // namespace app
} // namespace qx
