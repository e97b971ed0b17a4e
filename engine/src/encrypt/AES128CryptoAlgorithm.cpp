#include "encrypt/AES128CryptoAlgorithm.h"

#include "encrypt/CryptoExceptionInvalidArgument.h"

#include <cryptopp/aes.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>

namespace qx {
namespace encrypt {

namespace {

const unsigned long CHUNK_SIZE = 16;
const std::size_t KEY_SIZE = 16;

const CryptoPP::byte* bytes(const std::string& text)
{
    return reinterpret_cast<const CryptoPP::byte*>(text.data());
}

} // namespace

AES128CryptoAlgorithm::AES128CryptoAlgorithm(const std::string& key) : m_key(key)
{
    if (m_key.size() != KEY_SIZE) {
        std::fill(m_key.begin(), m_key.end(), '\0');
        throw CryptoExceptionInvalidArgument(
            "qx::encrypt::AES128CryptoAlgorithm::AES128CryptoAlgorithm -> Invalid key size.");
    }
    m_encryption.reset(new CryptoPP::AES::Encryption(bytes(m_key), KEY_SIZE));
    m_decryption.reset(new CryptoPP::AES::Decryption(bytes(m_key), KEY_SIZE));
}

AES128CryptoAlgorithm::~AES128CryptoAlgorithm()
{
    // The key schedules wipe themselves (Crypto++ secure blocks); the copy of
    // the key is ours to wipe.
    for (std::vector<EVP_CIPHER_CTX*>& pool : m_pool)
        for (EVP_CIPHER_CTX* context : pool)
            EVP_CIPHER_CTX_free(context);
    volatile char* key = m_key.empty() ? nullptr : &m_key[0];
    for (std::size_t i = 0; i < m_key.size(); ++i)
        key[i] = 0;
}

unsigned long AES128CryptoAlgorithm::getChunkSize() const
{
    return CHUNK_SIZE;
}

namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// The cipher fetched from its provider once for the process (it is never
// released: contexts of every thread use it until the end); passing the
// built-in EVP_aes_128_ecb() instead looks it up again at every set-up.
const EVP_CIPHER* aes128Ecb()
{
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
    if (!cipher)
        throw std::runtime_error("qx::encrypt::AES128CryptoAlgorithm: the cipher could not be set up");
    return cipher;
}

} // namespace

// Whole buffers go through OpenSSL's AES-128-ECB: the same cipher on each
// 16-byte chunk on its own (so the same stored bytes), several chunks in
// flight at once, several times the speed of the one-chunk-at-a-time path.
// Each call takes a context of its own from the pool, so one algorithm
// object stays usable from several threads. Without padding and with whole
// chunks a context holds nothing between calls but its key schedule.
EVP_CIPHER_CTX* AES128CryptoAlgorithm::takeContext(bool encrypt)
{
    {
        std::lock_guard<std::mutex> lock(m_poolMutex);
        std::vector<EVP_CIPHER_CTX*>& pool = m_pool[encrypt ? 1 : 0];
        if (!pool.empty()) {
            EVP_CIPHER_CTX* const context = pool.back();
            pool.pop_back();
            return context;
        }
    }
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    if (!context ||
        EVP_CipherInit_ex(context.get(), aes128Ecb(), nullptr, reinterpret_cast<const unsigned char*>(m_key.data()),
                          nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1)
        throw std::runtime_error("qx::encrypt::AES128CryptoAlgorithm: the cipher could not be set up");
    return context.release();
}

void AES128CryptoAlgorithm::giveBack(bool encrypt, EVP_CIPHER_CTX* context)
{
    std::lock_guard<std::mutex> lock(m_poolMutex);
    m_pool[encrypt ? 1 : 0].push_back(context);
}

void AES128CryptoAlgorithm::ecb(bool encrypt, const unsigned char* from, unsigned char* to, unsigned long length)
{
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(takeContext(encrypt));
    while (length > 0) {
        // EVP counts in int: pieces of at most INT_MAX rounded down to whole chunks.
        const int piece = static_cast<int>(std::min<unsigned long>(length, INT_MAX / CHUNK_SIZE * CHUNK_SIZE));
        int written = 0;
        if (EVP_CipherUpdate(context.get(), to, &written, from, piece) != 1 || written != piece)
            throw std::runtime_error("qx::encrypt::AES128CryptoAlgorithm: the cipher failed"); // the context goes
        from += piece;
        to += piece;
        length -= static_cast<unsigned long>(piece);
    }
    giveBack(encrypt, context.release());
}


void AES128CryptoAlgorithm::cryptChunks(unsigned char* buffer, unsigned long length)
{
    cryptChunks(buffer, buffer, length);
}

void AES128CryptoAlgorithm::cryptChunks(const unsigned char* from, unsigned char* to, unsigned long length)
{
    if (length % CHUNK_SIZE != 0)
        throw CryptoExceptionInvalidArgument(
            "qx::encrypt::AES128CryptoAlgorithm::cryptChunks -> Not a whole number of chunks.");
    if (length > 0)
        ecb(true, from, to, length);
}

void AES128CryptoAlgorithm::decryptChunks(unsigned char* buffer, unsigned long length)
{
    if (length % CHUNK_SIZE != 0)
        throw CryptoExceptionInvalidArgument(
            "qx::encrypt::AES128CryptoAlgorithm::decryptChunks -> Not a whole number of chunks.");
    if (length > 0)
        ecb(false, buffer, buffer, length);
}

void AES128CryptoAlgorithm::doCrypt(const unsigned char* input, unsigned long length, std::string& output)
{
    output.assign(length, '\0');
    m_encryption->ProcessAndXorBlock(input, nullptr, reinterpret_cast<CryptoPP::byte*>(&output[0]));
}

void AES128CryptoAlgorithm::doCrypt(unsigned char* buffer, unsigned long)
{
    m_encryption->ProcessBlock(buffer);
}

void AES128CryptoAlgorithm::doDecrypt(const unsigned char* input, unsigned long length, std::string& output)
{
    output.assign(length, '\0');
    m_decryption->ProcessAndXorBlock(input, nullptr, reinterpret_cast<CryptoPP::byte*>(&output[0]));
}

void AES128CryptoAlgorithm::doDecrypt(unsigned char* buffer, unsigned long)
{
    m_decryption->ProcessBlock(buffer);
}

} // namespace encrypt
} // namespace qx
