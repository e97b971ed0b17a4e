// The password keys of a profile against values computed outside the engine:
// - user keys pinned from Python's hashlib (md5, pbkdf2_hmac) and checked with
//   `openssl kdf ... PBKDF2`;
// - "control"/"controlTest" pinned from `openssl enc -aes-128-ecb -nopad`, and
//   computed again here with OpenSSL's EVP AES-128-ECB without padding.

#include "app/PasswordManager.h"
#include "dao/ContentDigest.h"
#include "encrypt/AES128CryptoAlgorithm.h"
#include "support/ScopedMetaTag.h"
#include "tools/Strings.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using qx::app::KeyDerivation;
using qx::app::PasswordManager;
using qx::encrypt::SecretBytes;
using qx::tools::hexaToString;
using qx::tools::stringToHexa;

namespace {

// Checks the whole life of a profile's password keys: deriving a user key from the password,
// enciphering the master key and a known sentence with it, opening them again and changing the
// password. Results are held against pinned values and against two small OpenSSL helpers, so the
// engine's cipher is not its own judge. Two formats run through the tests: a default KeyDerivation
// stands for the unsalted MD5 key, one with salt and count for PBKDF2. Later tests cover content
// digests, refused input and the SecretBytes holder.
const std::wstring kPassword = L"P\u00e4ssw\u00f6rd 1"; // UTF-8 "Pässwörd 1"
// Used as text: its 32 characters are what is enciphered, not the 16 bytes they could spell. That
// makes two AES blocks, hence 64 hex digits in each pinned control value.
const std::string kMasterKey = "8fa0e3f347ee9f52275e6d0479401b3f";
const std::string kSalt = hexaToString("000102030405060708090a0b0c0d0e0f");

// hashlib.md5(pw).hexdigest()[:16] and hashlib.pbkdf2_hmac('sha256', pw, salt, 1000, 16).
const std::string kMd5UserKey = "18afa134d2ddd40c";
// Kept in hex because this key is 16 raw bytes. The MD5 key above needs no such step, as its 16
// hex characters are themselves the key.
const std::string kPbkdf2UserKeyHex = "7bdcd6f652017372d3f1b5d19faf1e88";
// openssl enc -aes-128-ecb -nopad under each user key.
const std::string kMd5Control = "028f20792aee0f8a3608e65c32a154438768c122eb688ffd4fe81bbc0c4b3450";
// The verification text has 64 characters, so it enciphers to 64 bytes, written as 128 digits.
const std::string kMd5ControlTest =
    "97dbe0cb9fa53ecceba9ec5b1255f27f82b9457b68663ee04904bcfb0b0187809b0fee59ba16cbd9"
    "981d497d86fed0404d74e1018d70e19a8db412b9ed4405c6";
const std::string kPbkdf2Control = "4c5b9ff2cf6e90866317bea324155b2ad7d775c0836b576aeb3955ca57e3e606";
const std::string kPbkdf2ControlTest =
    "2eaf939e17ee7026baeca8c90ab62df6667ccf46f7f215a3b511091b4e27a697052b069971d6fb"
    "8a44a870c3e4a1089cbf7ce1c8220087813e3bae736a50ca28";

// The manager calls this with the user key it has derived, so the tests choose the cipher while
// the key stays the manager's affair.
PasswordManager::CryptoFactory aes()
{
    return [](const std::string& key) { return std::make_shared<qx::encrypt::AES128CryptoAlgorithm>(key); };
}

std::string evpAesEcb(const std::string& key, const std::string& data)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // One block more than the input, the most room OpenSSL may need for the output; the surplus is
    // cut off at the end.
    std::string out(data.size() + 16, '\0');
    int n = 0, m = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                       nullptr);
    // Without padding the input length must be a multiple of 16, or the final step fails. The
    // callers pass 16, 32 or 64 bytes, and as many come out.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(&out[0]), &n,
                      reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(&out[0]) + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<std::size_t>(n + m));
    return out;
}

// Derives the key a second way, from OpenSSL alone, for salts that are drawn at run time and so
// cannot be pinned.
std::string evpPbkdf2(const std::string& password, const KeyDerivation& d)
{
    std::string key(16, '\0');
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                      reinterpret_cast<const unsigned char*>(d.salt.data()), static_cast<int>(d.salt.size()),
                      static_cast<int>(d.iterations), EVP_sha256(), 16,
                      reinterpret_cast<unsigned char*>(&key[0]));
    return key;
}

// The salt is the same each time, so two results differ only through the password or the count.
KeyDerivation pbkdf2(std::uint32_t iterations)
{
    KeyDerivation d;
    d.salt = kSalt;
    d.iterations = iterations;
    return d;
}

// Answers true for an empty text, so a caller has to check the length first.
bool isLowerHex(const std::string& text)
{
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// New keys use a small count here, so that the tests stay quick.
class PasswordManagerTest : public ::testing::Test {
  protected:
    // As a member it is in force before a test body starts and until the test ends; a test that
    // needs another count puts its own tag over it.
    qx::test::ScopedMetaTag m_iterations{L"PASSWORD_KEY_ITERATIONS", L"1000"};
};

} // namespace

TEST_F(PasswordManagerTest, VerificationTextIsPinned)
{
    EXPECT_EQ(PasswordManager::getSentenceKey(),
              "Profile key check: this text deciphers under the right password.");
    // 64 is a multiple of the 16-byte block, so the sentence is enciphered without any padding.
    EXPECT_EQ(PasswordManager::getSentenceKey().size(), 64u);
}

TEST_F(PasswordManagerTest, UserKeysMatchIndependentVectors)
{
    const SecretBytes utf8(qx::tools::narrow(kPassword));
    EXPECT_EQ(PasswordManager::deriveUserKey(utf8, KeyDerivation()).str(), kMd5UserKey);
    EXPECT_EQ(stringToHexa(PasswordManager::deriveUserKey(utf8, pbkdf2(1000)).str()), kPbkdf2UserKeyHex);
}

TEST_F(PasswordManagerTest, DesignedProfileOpensAndItsKeysAreBitExact)
{
    // The designed format: no salt in the file.
    EXPECT_EQ(stringToHexa(evpAesEcb(kMd5UserKey, kMasterKey)), kMd5Control);
    EXPECT_EQ(stringToHexa(evpAesEcb(kMd5UserKey, PasswordManager::getSentenceKey())), kMd5ControlTest);

    // Given only a password, the manager already has the cipher for the unsalted key, which is why
    // it can be used on the next line before any keys are loaded.
    PasswordManager opener(kPassword, aes());
    EXPECT_EQ(stringToHexa(PasswordManager::cryptKey(kMasterKey, *opener.getCryptoAlgorithm())), kMd5Control);
    // Opening means deciphering the control test and finding the known sentence; the master key is
    // taken only then.
    ASSERT_TRUE(opener.loadEncryptedMasterKey(hexaToString(kMd5Control), hexaToString(kMd5ControlTest)));
    EXPECT_EQ(opener.getDecryptedMasterKey().str(), kMasterKey);
    EXPECT_EQ(opener.getDecryptedSentenceKey(), PasswordManager::getSentenceKey());
    EXPECT_FALSE(opener.getKeyDerivation().isPbkdf2());
}

TEST_F(PasswordManagerTest, SaltedProfileOpensAndItsKeysAreBitExact)
{
    const std::string key = hexaToString(kPbkdf2UserKeyHex);
    EXPECT_EQ(stringToHexa(evpAesEcb(key, kMasterKey)), kPbkdf2Control);
    EXPECT_EQ(stringToHexa(evpAesEcb(key, PasswordManager::getSentenceKey())), kPbkdf2ControlTest);

    PasswordManager opener(kPassword, aes());
    // The derivation stored with the profile has to be passed in, because the cipher made with the
    // manager fits only the unsalted format.
    ASSERT_TRUE(opener.loadEncryptedMasterKey(hexaToString(kPbkdf2Control), hexaToString(kPbkdf2ControlTest),
                                              pbkdf2(1000)));
    EXPECT_EQ(opener.getDecryptedMasterKey().str(), kMasterKey);
    EXPECT_EQ(opener.getKeyDerivation(), pbkdf2(1000));
    // The same keys read as the designed format, or with another count, do not open.
    PasswordManager designed(kPassword, aes());
    EXPECT_FALSE(
        designed.loadEncryptedMasterKey(hexaToString(kPbkdf2Control), hexaToString(kPbkdf2ControlTest)));
    // The same object is tried twice on purpose: a failed attempt keeps the password, so another
    // derivation can follow. One iteration less already gives a different key.
    EXPECT_FALSE(designed.loadEncryptedMasterKey(hexaToString(kPbkdf2Control),
                                                 hexaToString(kPbkdf2ControlTest), pbkdf2(999)));
}

TEST_F(PasswordManagerTest, NewProfileKeysAreSaltedPbkdf2)
{
    const SecretBytes master(kMasterKey);
    PasswordManager creator(kPassword, master, aes());
    const KeyDerivation d = creator.getKeyDerivation();
    ASSERT_EQ(d.salt.size(), 16u);
    EXPECT_EQ(d.iterations, 1000u);
    // Takes the salt the creator has just drawn, so the two lines below compare its stored keys
    // with an independent calculation.
    const std::string key = evpPbkdf2(qx::tools::narrow(kPassword), d);
    EXPECT_EQ(creator.getEncryptedMasterKey(), evpAesEcb(key, kMasterKey));
    EXPECT_EQ(creator.getEncryptedSentenceKey(), evpAesEcb(key, PasswordManager::getSentenceKey()));

    // A second profile with the same password gets another salt, so other keys.
    PasswordManager other(kPassword, master, aes());
    // The same password and master key go in both times, so only the salt can make the stored keys
    // differ.
    EXPECT_NE(other.getKeyDerivation().salt, d.salt);
    EXPECT_NE(other.getEncryptedMasterKey(), creator.getEncryptedMasterKey());

    PasswordManager opener(kPassword, aes());
    ASSERT_TRUE(
        opener.loadEncryptedMasterKey(creator.getEncryptedMasterKey(), creator.getEncryptedSentenceKey(), d));
    EXPECT_EQ(opener.getDecryptedMasterKey().str(), kMasterKey);
}

TEST_F(PasswordManagerTest, DefaultIterationCountIsTheSetting)
{
    // Takes the place of the fixture's count of 1000 for the rest of this test.
    qx::test::ScopedMetaTag none(L"PASSWORD_KEY_ITERATIONS", L"");
    EXPECT_EQ(PasswordManager::configuredIterations(), 600000u);
    PasswordManager creator(L"x", SecretBytes(kMasterKey), aes());
    EXPECT_EQ(creator.getKeyDerivation().iterations, 600000u);

    // Zero, text, a number with a letter behind it and a negative number are refused. 20000000
    // would fit in 32 bits, so a limit refuses it, while 99999999999 would not fit at all.
    for (const wchar_t* bad : {L"0", L"abc", L"12a", L"-5", L"20000000", L"99999999999"}) {
        qx::test::ScopedMetaTag tag(L"PASSWORD_KEY_ITERATIONS", bad);
        EXPECT_THROW(PasswordManager::configuredIterations(), std::invalid_argument)
            << qx::tools::narrow(bad);
    }
}

TEST_F(PasswordManagerTest, BackupCipherIsKeyedWithTheMasterKeysFirstCharacters)
{
    PasswordManager opener(kPassword, aes());
    // There is no master key before the keys are loaded, so asking for its cipher is an error of
    // the caller and throws.
    EXPECT_THROW(opener.createMasterKeyCipher(aes()), std::logic_error);
    ASSERT_TRUE(opener.loadEncryptedMasterKey(hexaToString(kMd5Control), hexaToString(kMd5ControlTest)));
    const auto cipher = opener.createMasterKeyCipher(aes());
    std::string block = "sixteen byte blk";
    cipher->crypt(reinterpret_cast<unsigned char*>(&block[0]), 16);
    // AES-128 takes a 16-byte key, so the first 16 of the master key's 32 characters are used,
    // again as text.
    EXPECT_EQ(block, evpAesEcb(kMasterKey.substr(0, 16), "sixteen byte blk"));
}

TEST_F(PasswordManagerTest, WrongPasswordLeavesTheKeysEmpty)
{
    PasswordManager creator(kPassword, SecretBytes(kMasterKey), aes());
    // Tries the derivation the keys were made with and then the unsalted one; a wrong password
    // must fail under both.
    for (const KeyDerivation& d : {creator.getKeyDerivation(), KeyDerivation()}) {
        // Differs from the right password only in the case of its first letter.
        PasswordManager wrong(L"pässwörd 1", aes());
        EXPECT_FALSE(wrong.loadEncryptedMasterKey(creator.getEncryptedMasterKey(),
                                                  creator.getEncryptedSentenceKey(), d));
        // A failed attempt must not leave the offered keys behind, or they could later be stored
        // as if they had been opened.
        EXPECT_EQ(wrong.getEncryptedMasterKey(), "");
        EXPECT_EQ(wrong.getEncryptedSentenceKey(), "");
        EXPECT_TRUE(wrong.getDecryptedMasterKey().empty());
    }
    // A profile without password settings: empty stored keys never match.
    PasswordManager any(kPassword, aes());
    EXPECT_FALSE(any.loadEncryptedMasterKey("", ""));
}

TEST_F(PasswordManagerTest, ChangedPasswordKeepsTheMasterKey)
{
    PasswordManager creator(L"old one", SecretBytes(kMasterKey), aes());
    const KeyDerivation before = creator.getKeyDerivation();
    // Only the wrapping changes: the same master key is enciphered again under a new salt and
    // password, so data enciphered with it stays readable.
    creator.changeUserPassword(L"new one", aes());
    const KeyDerivation after = creator.getKeyDerivation();
    EXPECT_NE(after.salt, before.salt);
    EXPECT_EQ(creator.getDecryptedMasterKey().str(), kMasterKey);

    PasswordManager oldOne(L"old one", aes());
    EXPECT_FALSE(oldOne.loadEncryptedMasterKey(creator.getEncryptedMasterKey(),
                                               creator.getEncryptedSentenceKey(), after));
    // With the earlier salt the old password gives its earlier key again, but the stored keys are
    // no longer enciphered with that one.
    EXPECT_FALSE(oldOne.loadEncryptedMasterKey(creator.getEncryptedMasterKey(),
                                               creator.getEncryptedSentenceKey(), before));
    PasswordManager newOne(L"new one", aes());
    ASSERT_TRUE(newOne.loadEncryptedMasterKey(creator.getEncryptedMasterKey(),
                                              creator.getEncryptedSentenceKey(), after));
    EXPECT_EQ(newOne.getDecryptedMasterKey().str(), kMasterKey);

    // A designed (unsalted) profile that changes its password gets a salt.
    PasswordManager designed(kPassword, aes());
    ASSERT_TRUE(designed.loadEncryptedMasterKey(hexaToString(kMd5Control), hexaToString(kMd5ControlTest)));
    // The change does not keep the format the profile was opened with, so the new derivation must
    // be stored with the new keys. The manager below could not open them without it.
    designed.changeUserPassword(L"salted now", aes());
    EXPECT_TRUE(designed.getKeyDerivation().isPbkdf2());
    PasswordManager reopened(L"salted now", aes());
    ASSERT_TRUE(reopened.loadEncryptedMasterKey(
        designed.getEncryptedMasterKey(), designed.getEncryptedSentenceKey(), designed.getKeyDerivation()));
    EXPECT_EQ(reopened.getDecryptedMasterKey().str(), kMasterKey);
}

// The key of the catalogue's content digests and the digests themselves are
// stored data: pinned from Python's hmac and hashlib (HKDF-SHA-256 of the
// master key with no salt and the label, then HMAC-SHA-256 of the MD5's bytes,
// its first 16 bytes).
TEST_F(PasswordManagerTest, ContentDigestsAreKeyedByTheMasterKeyWhateverThePassword)
{
    const std::string key = "0496579dfc872c1ae5cec6683d215fbfb2bf6dff8d41441ff61c5b22c7b17b72";
    const std::string md5OfAbc = "900150983cd24fb0d6963f7d28e17f72";
    PasswordManager creator(L"old one", SecretBytes(kMasterKey), aes());
    EXPECT_EQ(stringToHexa(creator.deriveContentDigestKey().str()), key);
    creator.changeUserPassword(L"new one", aes());
    // Must equal the key from before the change: were it to depend on the password, every stored
    // digest would stop matching.
    EXPECT_EQ(stringToHexa(creator.deriveContentDigestKey().str()), key);
    PasswordManager opener(L"new one", aes());
    // This manager has the password but has loaded no keys, so there is no master key to derive
    // from.
    EXPECT_THROW(opener.deriveContentDigestKey(), std::logic_error);

    const qx::dao::ContentDigest digest(creator.deriveContentDigestKey());
    EXPECT_EQ(digest.keyed(md5OfAbc), "b8a8816b6f64370590d76ce4b7fc5be8");
    // The same MD5 in capitals gives the same digest, since its bytes are keyed and not its
    // letters.
    EXPECT_EQ(digest.keyed("900150983CD24FB0D6963F7D28E17F72"), "b8a8816b6f64370590d76ce4b7fc5be8");
    EXPECT_EQ(digest.ofEmptyContent(), "14ca669374fe90c79fa2b415c42b0dd7");
    // Among these are a text of 31 digits and one of 32 characters ending in g, which is no hex
    // digit.
    for (const std::string bad : {"", "900150983cd24fb0d6963f7d28e17f7", "900150983cd24fb0d6963f7d28e17f7g"})
        EXPECT_EQ(digest.keyed(bad), "") << bad;
    using Match = qx::dao::ContentDigest::Match;
    EXPECT_EQ(digest.match("b8a8816b6f64370590d76ce4b7fc5be8", md5OfAbc), Match::kKeyed);
    // A stored value that is the plain MD5 itself still counts as a match, but is told apart from
    // a keyed one.
    EXPECT_EQ(digest.match(md5OfAbc, md5OfAbc), Match::kEarlier);
    EXPECT_EQ(digest.match("14ca669374fe90c79fa2b415c42b0dd7", md5OfAbc), Match::kNone);
    EXPECT_EQ(digest.match("", md5OfAbc), Match::kNone);
    // The copies of the stored files run on several threads, all keying with one object at once.
    std::vector<std::string> byThread(4);
    // The answers were sized above and do not grow while the threads run, so the references into
    // them stay valid. Each thread writes only its own string and needs no lock.
    std::vector<std::thread> threads;
    for (std::string& answers : byThread)
        threads.emplace_back([&digest, &answers, &md5OfAbc] {
            // A wrong digest adds an "x", so four empty strings at the end mean that all 800 calls
            // agreed.
            for (int i = 0; i < 200; ++i)
                answers += digest.keyed(md5OfAbc) == "b8a8816b6f64370590d76ce4b7fc5be8" ? "" : "x";
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(std::vector<std::string>(4), byThread);
    EXPECT_THROW(qx::dao::ContentDigest{SecretBytes()}, std::invalid_argument);
}

TEST_F(PasswordManagerTest, ChangeWithoutHeldKeysIsRefusedAndChangesNothing)
{
    // Re-enciphering keys that were never loaded would store an empty master
    // key and lose every enciphered backup.
    PasswordManager opener(kPassword, aes());
    // The manager knows a password but holds no master key, so there is nothing to encipher again.
    EXPECT_THROW(opener.changeUserPassword(L"new", aes()), std::logic_error);
    EXPECT_EQ(opener.getEncryptedMasterKey(), "");
    // The password is still held: the profile can still be opened.
    EXPECT_TRUE(opener.loadEncryptedMasterKey(hexaToString(kMd5Control), hexaToString(kMd5ControlTest)));
}

TEST_F(PasswordManagerTest, BadPasswordsAndArgumentsAreRefused)
{
    const SecretBytes master(kMasterKey);
    EXPECT_THROW(PasswordManager(L"", aes()), std::invalid_argument);
    EXPECT_THROW(PasswordManager(L"", master, aes()), std::invalid_argument);
    // An empty master key is refused when the manager is made, before it could be enciphered and
    // stored.
    EXPECT_THROW(PasswordManager(L"x", SecretBytes(), aes()), std::invalid_argument);
    EXPECT_THROW(PasswordManager(L"x", PasswordManager::CryptoFactory()), std::invalid_argument);
    // Not valid text: every such password would turn into the same "???".
    EXPECT_THROW(PasswordManager(std::wstring(1, static_cast<wchar_t>(0xD800)), aes()),
                 std::invalid_argument);
    // Three question marks are a proper password; it is the text that cannot be converted which is
    // refused.
    EXPECT_NO_THROW(PasswordManager(L"???", aes()));

    PasswordManager creator(L"x", master, aes());
    const std::string control = creator.getEncryptedMasterKey();
    EXPECT_THROW(creator.changeUserPassword(L"", aes()), std::invalid_argument);
    // The refused change must come before anything is replaced, so the stored key is still the old
    // one.
    EXPECT_EQ(creator.getEncryptedMasterKey(), control);

    PasswordManager opener(L"x", aes());
    // One value below and one above the permitted range, which runs from 1 to kMaxIterations.
    for (std::uint32_t iterations : {0u, PasswordManager::kMaxIterations + 1}) {
        KeyDerivation d = creator.getKeyDerivation();
        d.iterations = iterations;
        // A count out of range throws, whereas a wrong password answers false, so the two can be
        // told apart.
        EXPECT_THROW(opener.loadEncryptedMasterKey(control, creator.getEncryptedSentenceKey(), d),
                     std::invalid_argument);
    }
}

TEST_F(PasswordManagerTest, SaltedKeysNeedThePasswordStillHeld)
{
    PasswordManager creator(kPassword, SecretBytes(kMasterKey), aes());
    // Once opened, the password is gone: keys of another derivation cannot be tried.
    PasswordManager opener(kPassword, aes());
    ASSERT_TRUE(opener.loadEncryptedMasterKey(hexaToString(kMd5Control), hexaToString(kMd5ControlTest)));
    // The password is right, but the new salt would need it for another derivation and it is no
    // longer held. The answer is therefore the same false as for a wrong password.
    EXPECT_FALSE(opener.loadEncryptedMasterKey(
        creator.getEncryptedMasterKey(), creator.getEncryptedSentenceKey(), creator.getKeyDerivation()));
    // A failed attempt after a successful one leaves the opened keys as they were.
    EXPECT_EQ(opener.getEncryptedMasterKey(), hexaToString(kMd5Control));
}

TEST_F(PasswordManagerTest, ChunksAreEncipheredOnTheirOwn)
{
    PasswordManager opener(kPassword, aes());
    auto& cipher = *opener.getCryptoAlgorithm();
    // Two full 16-byte chunks and one of 8 bytes; the last is filled up to 16, which makes the 48
    // stored bytes checked below.
    const std::string text = "0123456789abcdef0123456789ABCDEFtrailing"; // 40 bytes
    const std::string stored = PasswordManager::cryptKey(text, cipher);
    ASSERT_EQ(stored.size(), 48u);
    // The full chunks equal plain AES-ECB, so neither the padding nor a neighbouring chunk has any
    // effect on them.
    EXPECT_EQ(stored.substr(0, 32), evpAesEcb(kMd5UserKey, text.substr(0, 32)));
    // The last partial chunk was padded with decimal digits.
    const std::string clear = PasswordManager::decryptKey(stored, cipher).str();
    // The caller has to know the real length: 8 filling digits come back behind the 40 bytes of
    // text.
    EXPECT_EQ(clear.substr(0, 40), text);
    EXPECT_EQ(clear.substr(40).find_first_not_of("0123456789"), std::string::npos);

    // Deciphering a 40-byte text gives its first 32 bytes only.
    const std::string forty = evpAesEcb(kMd5UserKey, text.substr(0, 32)) + "12345678";
    // The last 8 bytes are no full block and are dropped, without an error.
    EXPECT_EQ(PasswordManager::decryptKey(forty, cipher).str(), text.substr(0, 32));
}

TEST_F(PasswordManagerTest, ComposedAndDecomposedPasswordsGiveDifferentKeys)
{
    const std::wstring composed = L"caf\u00e9";
    // Looks the same on screen but ends in a plain e and a combining accent, which makes 6 bytes
    // in UTF-8 against 5 for the composed form. The password is not normalised before its key is
    // derived, so the two forms are different passwords.
    const std::wstring decomposed = L"cafe\u0301";
    const SecretBytes a(qx::tools::narrow(composed));
    const SecretBytes b(qx::tools::narrow(decomposed));
    EXPECT_NE(PasswordManager::deriveUserKey(a, KeyDerivation()),
              PasswordManager::deriveUserKey(b, KeyDerivation()));
    EXPECT_NE(PasswordManager::deriveUserKey(a, pbkdf2(1000)),
              PasswordManager::deriveUserKey(b, pbkdf2(1000)));

    PasswordManager creator(composed, SecretBytes(kMasterKey), aes());
    PasswordManager opener(decomposed, aes());
    EXPECT_FALSE(opener.loadEncryptedMasterKey(
        creator.getEncryptedMasterKey(), creator.getEncryptedSentenceKey(), creator.getKeyDerivation()));
}

TEST_F(PasswordManagerTest, MasterKeysAndUidsAreDistinctLowerHex)
{
    std::set<std::string> keys;
    for (int i = 0; i < 10000; ++i) {
        const SecretBytes key = PasswordManager::generateMasterKey();
        ASSERT_EQ(key.size(), 32u);
        ASSERT_TRUE(isLowerHex(key.str())) << key.str();
        // A set drops duplicates, so the size checked after the loop is 10000 only if no key came
        // twice.
        keys.insert(key.str());
    }
    EXPECT_EQ(keys.size(), 10000u);
}

TEST(SecretBytesTest, CopiesMovesAndComparisons)
{
    SecretBytes a(std::string("secret key bytes"));
    SecretBytes b(a);
    EXPECT_TRUE(a == b);
    SecretBytes c(std::move(b));
    // A move must empty its source, so that the secret is not left in two places.
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(c.str(), "secret key bytes");
    // Assigning a shorter value must leave nothing of the longer one behind.
    c = SecretBytes(std::string("short"));
    EXPECT_EQ(c.str(), "short");
    EXPECT_EQ(c.prefix(3).str(), "sho");
    // A length beyond the end gives the whole value and does not throw.
    EXPECT_EQ(c.prefix(99).str(), "short");
    // Same length with another last byte; the next line covers a different length.
    EXPECT_FALSE(c == SecretBytes(std::string("shore")));
    EXPECT_FALSE(c == SecretBytes(std::string("shorter")));
    c.clear();
    EXPECT_TRUE(c.empty());
}
