#pragma once
// AES-128 (FIPS 197) on one 16-byte chunk per call, on Crypto++'s Rijndael.
//
// Known property of the stored format: every chunk is enciphered on its own,
// with no chaining, no initialisation vector and no padding, so equal chunks
// under one key give equal enciphered chunks and the layout of repeated data
// shows through. Stored vaults and catalogues are written this way and must
// stay readable, so the format is kept; whoever cuts data into chunks decides
// what happens to a last partial chunk.
//
// The key must be exactly 16 bytes (zero bytes count like any other);
// otherwise construction throws CryptoExceptionInvalidArgument. The key
// schedule of each direction is computed once, here. Not changed after
// construction; Crypto++ does not promise that one transformation object may
// run on several threads at once, so callers sharing one across threads
// serialise their calls.

#include "encrypt/AbstractUsingKeyCryptoAlgorithm.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace CryptoPP {
class BlockTransformation;
}

namespace qx {
namespace encrypt {

class AES128CryptoAlgorithm : public AbstractUsingKeyCryptoAlgorithm {
  public:
    explicit AES128CryptoAlgorithm(const std::string& key);
    ~AES128CryptoAlgorithm() override;

    unsigned long getChunkSize() const override;

    // Each 16-byte chunk of the buffer on its own, as crypt/decrypt do one
    // chunk, in one call (OpenSSL's AES-128-ECB, with the processor's
    // parallel AES where it has one; safe to call from several threads).
    // The length must be a whole number of chunks, else
    // CryptoExceptionInvalidArgument.
    void cryptChunks(unsigned char* buffer, unsigned long length);
    void decryptChunks(unsigned char* buffer, unsigned long length);
    // The same from one buffer into another (`to` is `from` or does not
    // overlap it): one pass over the bytes instead of a copy and a cipher.
    void cryptChunks(const unsigned char* from, unsigned char* to, unsigned long length);

  protected:
    void doCrypt(const unsigned char* input, unsigned long length, std::string& output) override;
    void doCrypt(unsigned char* buffer, unsigned long length) override;
    void doDecrypt(const unsigned char* input, unsigned long length, std::string& output) override;
    void doDecrypt(unsigned char* buffer, unsigned long length) override;

  private:
    // A set-up context of the direction, taken from the pool (or made) and
    // given back after the call: a set-up per call cost as much as
    // enciphering a few kilobytes, and the catalogue's names are a few
    // chunks each. The pool's contexts are freed (their key schedules
    // wiped) with the object.
    EVP_CIPHER_CTX* takeContext(bool encrypt);
    void giveBack(bool encrypt, EVP_CIPHER_CTX* context);
    void ecb(bool encrypt, const unsigned char* from, unsigned char* to, unsigned long length);

    std::string m_key;
    std::mutex m_poolMutex;
    std::vector<EVP_CIPHER_CTX*> m_pool[2]; // deciphering, enciphering
    std::shared_ptr<CryptoPP::BlockTransformation> m_encryption;
    std::shared_ptr<CryptoPP::BlockTransformation> m_decryption;
};

} // namespace encrypt
} // namespace qx
