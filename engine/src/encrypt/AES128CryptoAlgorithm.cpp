#include "encrypt/AES128CryptoAlgorithm.h"

#include "encrypt/CryptoExceptionInvalidArgument.h"

#include <cryptopp/aes.h>

#include <algorithm>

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
    volatile char* key = m_key.empty() ? nullptr : &m_key[0];
    for (std::size_t i = 0; i < m_key.size(); ++i)
        key[i] = 0;
}

unsigned long AES128CryptoAlgorithm::getChunkSize() const
{
    return CHUNK_SIZE;
}

void AES128CryptoAlgorithm::cryptChunks(unsigned char* buffer, unsigned long length)
{
    if (length % CHUNK_SIZE != 0)
        throw CryptoExceptionInvalidArgument(
            "qx::encrypt::AES128CryptoAlgorithm::cryptChunks -> Not a whole number of chunks.");
    if (length > 0)
        m_encryption->AdvancedProcessBlocks(buffer, nullptr, buffer, length, 0);
}

void AES128CryptoAlgorithm::decryptChunks(unsigned char* buffer, unsigned long length)
{
    if (length % CHUNK_SIZE != 0)
        throw CryptoExceptionInvalidArgument(
            "qx::encrypt::AES128CryptoAlgorithm::decryptChunks -> Not a whole number of chunks.");
    if (length > 0)
        m_decryption->AdvancedProcessBlocks(buffer, nullptr, buffer, length, 0);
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
