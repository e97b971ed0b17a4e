// The block cipher: the FIPS-197 examples, random blocks against OpenSSL's
// AES, Rijndael's 20- and 28-byte keys, and the refusals that leave the
// output alone.
#include "support/QxTest.h"

#include "core/BlockCipher.h"

#include <QByteArray>
#include <QTest>

#include <openssl/evp.h>

#include <random>

namespace {

// fromHex skips characters that are not hex digits, so a mistyped constant yields a shorter array
// and no error.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// The pointer refers to the array's own storage, so the array must outlive the call that receives
// it.
const unsigned char* bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// Sets up a fresh context for one block. A refusal comes back as text of 11 or 13 bytes, which
// cannot equal a 16-byte block, so the caller's comparison fails on it. `block` must hold 16
// bytes.
QByteArray encipher(const QByteArray& key, const QByteArray& block)
{
    aes_ctx context;
    if (aes_enc_key(bytes(key), key.size(), &context) != 1)
        return "key refused";
    QByteArray out(16, '\0');
    if (aes_enc_blk(bytes(block), reinterpret_cast<unsigned char*>(out.data()), &context) != 1)
        return "block refused";
    return out;
}

// The inverse of encipher, with its own key setup, because a context made by aes_enc_key does not
// decipher.
QByteArray decipher(const QByteArray& key, const QByteArray& block)
{
    aes_ctx context;
    if (aes_dec_key(bytes(key), key.size(), &context) != 1)
        return "key refused";
    QByteArray out(16, '\0');
    if (aes_dec_blk(bytes(block), reinterpret_cast<unsigned char*>(out.data()), &context) != 1)
        return "block refused";
    return out;
}

// One block through OpenSSL's AES in ECB mode without padding.
QByteArray opensslEncipher(const QByteArray& key, const QByteArray& block)
{
    // Any length other than 16 or 24 ends up as AES-256, so callers must pass only 16, 24 or 32
    // bytes.
    const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_ecb() : key.size() == 24 ? EVP_aes_192_ecb()
                                                                                      : EVP_aes_256_ecb();
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // EVP_EncryptUpdate may need room for one block more than its input, hence 32 bytes for a
    // 16-byte block.
    QByteArray out(32, '\0');
    int written = 0;
    int finished = 0;
    // The chain stops at the first failing call. With padding off, the update writes all 16 bytes
    // and the final call adds none; with padding on, a second block would follow and the
    // comparison with encipher would fail.
    const bool ok = EVP_EncryptInit_ex(context, cipher, nullptr, bytes(key), nullptr) == 1 &&
                    EVP_CIPHER_CTX_set_padding(context, 0) == 1 &&
                    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &written, bytes(block),
                                      16) == 1 &&
                    EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(out.data()) + written,
                                        &finished) == 1;
    EVP_CIPHER_CTX_free(context);
    return ok ? out.left(written + finished) : QByteArray("openssl failed");
}

// The generator is taken by reference so that successive calls continue one sequence. A copy would
// give the key and the block the same leading bytes.
QByteArray randomBytes(std::mt19937& random, int count)
{
    QByteArray data(count, '\0');
    for (char& c : data)
        c = static_cast<char>(random() & 0xFF);
    return data;
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot named with the suffix _data first, to
// supply the rows for its namesake.
class BlockCipherTest : public QObject {
    Q_OBJECT

  private slots:
    void fipsExamples_data();
    void fipsExamples();
    void inPlace();
    void randomBlocksAgainstOpenSsl();
    void rijndaelKeysRoundTrip();
    void bytesBeyondTheLastWholeWordAreIgnored();
    void refusedKeyLengths_data();
    void refusedKeyLengths();
    void aContextServesOneDirection();
};

void BlockCipherTest::fipsExamples_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("cipherText");
    QTest::newRow("AES-128") << hex("000102030405060708090a0b0c0d0e0f") << hex("69c4e0d86a7b0430d8cdb78070b4c55a");
    QTest::newRow("AES-192") << hex("000102030405060708090a0b0c0d0e0f1011121314151617")
                             << hex("dda97ca4864cdfe06eaf70a0ec0d7191");
    QTest::newRow("AES-256") << hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f")
                             << hex("8ea2b7ca516745bfeafc49904b496089");
}

void BlockCipherTest::fipsExamples()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, cipherText);
    const QByteArray plain = hex("00112233445566778899aabbccddeeff");
    QCOMPARE(encipher(key, plain).toHex(), cipherText.toHex());
    QCOMPARE(decipher(key, cipherText).toHex(), plain.toHex());
}

// Input and output are the same buffer here, so the cipher must have read the whole block before
// it overwrites any of it.
void BlockCipherTest::inPlace()
{
    const QByteArray key = hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    unsigned char block[16];
    const QByteArray plain = hex("00112233445566778899aabbccddeeff");
    memcpy(block, plain.constData(), 16);
    aes_ctx enc, dec;
    QCOMPARE(aes_enc_key(bytes(key), 32, &enc), 1);
    QCOMPARE(aes_dec_key(bytes(key), 32, &dec), 1);
    QCOMPARE(aes_enc_blk(block, block, &enc), 1);
    // The same key, plain text and result as the AES-256 row of fipsExamples_data.
    QCOMPARE(QByteArray(reinterpret_cast<char*>(block), 16).toHex(), QByteArray("8ea2b7ca516745bfeafc49904b496089"));
    QCOMPARE(aes_dec_blk(block, block, &dec), 1);
    QCOMPARE(QByteArray(reinterpret_cast<char*>(block), 16), plain);
}

void BlockCipherTest::randomBlocksAgainstOpenSsl()
{
    // A fixed seed makes mt19937 deliver the same keys and blocks on every run, so a failure can
    // be repeated.
    std::mt19937 random(20110305);
    for (const int keyLength : {16, 24, 32}) {
        for (int i = 0; i < 200; ++i) {
            const QByteArray key = randomBytes(random, keyLength);
            const QByteArray block = randomBytes(random, 16);
            const QByteArray expected = opensslEncipher(key, block);
            QCOMPARE(encipher(key, block).toHex(), expected.toHex());
            // Deciphers OpenSSL's result, not our own, so matching errors in the two directions
            // cannot cancel out.
            QCOMPARE(decipher(key, expected).toHex(), block.toHex());
        }
    }
}

// AES has no 20- or 28-byte keys, so OpenSSL's AES gives no reference. The test checks instead
// that the block comes back and that the full key length matters.
void BlockCipherTest::rijndaelKeysRoundTrip()
{
    std::mt19937 random(7);
    for (const int keyLength : {20, 28}) {
        for (int i = 0; i < 50; ++i) {
            const QByteArray key = randomBytes(random, keyLength);
            const QByteArray block = randomBytes(random, 16);
            const QByteArray enciphered = encipher(key, block);
            // Rules out the refusal texts of encipher, which would pass the inequality checks
            // below.
            QCOMPARE(enciphered.size(), 16);
            QVERIFY(enciphered != block);
            // Neither the shorter nor the longer standard key gives the same.
            QVERIFY(enciphered != encipher(key.left(16), block));
            // For 28 bytes this is the 24-byte prefix, so a key setup that rounded 28 down to 24
            // would fail here. For 20 bytes it is the 16-byte prefix again.
            QVERIFY(enciphered != encipher(key.left(keyLength - 4), block));
            QCOMPARE(decipher(key, enciphered).toHex(), block.toHex());
        }
    }
}

// A key length counts in whole words of 4 bytes: 17 and 19 act as 16, 26 as 24 and 35 as 32.
void BlockCipherTest::bytesBeyondTheLastWholeWordAreIgnored()
{
    std::mt19937 random(17);
    const QByteArray block = randomBytes(random, 16);
    const QByteArray key = randomBytes(random, 35);
    QCOMPARE(encipher(key.left(17), block).toHex(), encipher(key.left(16), block).toHex());
    QCOMPARE(encipher(key.left(19), block).toHex(), encipher(key.left(16), block).toHex());
    QCOMPARE(encipher(key.left(35), block).toHex(), encipher(key.left(32), block).toHex());
    QCOMPARE(decipher(key.left(26), block).toHex(), decipher(key.left(24), block).toHex());
}

// The bounds follow from counting whole words: 15 bytes hold only three words, while 36 is the
// first length with a ninth. 35 is still accepted, as the test above shows.
void BlockCipherTest::refusedKeyLengths_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("0") << 0;
    QTest::newRow("15") << 15;
    QTest::newRow("36") << 36;
    QTest::newRow("64") << 64;
}

void BlockCipherTest::refusedKeyLengths()
{
    QFETCH(int, length);
    // As long as the largest length in the rows, so even a key setup that read all of it would
    // stay inside the array.
    const QByteArray key(64, '\x5A');
    const QByteArray in(16, '\x11');
    aes_ctx enc, dec;
    // A known fill makes the outcome independent of what the stack held before.
    memset(&enc, 0xA5, sizeof enc);
    memset(&dec, 0xA5, sizeof dec);
    QCOMPARE(aes_enc_key(bytes(key), length, &enc), 0);
    QCOMPARE(aes_dec_key(bytes(key), length, &dec), 0);
    unsigned char out[16];
    memset(out, 0xEE, sizeof out);
    // A context whose key was refused must refuse blocks in both directions, so all four
    // combinations are tried on the one output buffer.
    for (const aes_ctx* context : {&enc, &dec}) {
        QCOMPARE(aes_enc_blk(bytes(in), out, context), 0);
        QCOMPARE(aes_dec_blk(bytes(in), out, context), 0);
    }
    // The 0xEE fill must survive, which shows that a refused call writes nothing.
    QCOMPARE(QByteArray(reinterpret_cast<char*>(out), 16), QByteArray(16, '\xEE'));
}

// Both key setups succeed, so the refusals below come only from using each context in the other
// direction.
void BlockCipherTest::aContextServesOneDirection()
{
    const QByteArray key = hex("000102030405060708090a0b0c0d0e0f");
    const QByteArray in = hex("00112233445566778899aabbccddeeff");
    aes_ctx enc, dec;
    QCOMPARE(aes_enc_key(bytes(key), 16, &enc), 1);
    QCOMPARE(aes_dec_key(bytes(key), 16, &dec), 1);
    unsigned char out[16];
    memset(out, 0xEE, sizeof out);
    QCOMPARE(aes_enc_blk(bytes(in), out, &dec), 0);
    QCOMPARE(aes_dec_blk(bytes(in), out, &enc), 0);
    QCOMPARE(QByteArray(reinterpret_cast<char*>(out), 16), QByteArray(16, '\xEE'));
}

QX_TEST_CLASS(BlockCipherTest)
#include "BlockCipherTest.moc"
