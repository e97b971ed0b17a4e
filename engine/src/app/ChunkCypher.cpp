/*
 * Adapts a chunk cipher to the data layer's handle by wrapping its calls in function objects.
 */
#include "app/ChunkCypher.h"

#include "dao/Cypher.h"
#include "encrypt/AES128CryptoAlgorithm.h"

namespace qx {
namespace app {

std::shared_ptr<dao::ICypher> chunkCypher(const std::shared_ptr<encrypt::IChunkCryptoAlgorithm>& cipher)
{
    dao::ICypher::ChunkFunction wholeCrypt, wholeDecrypt;
    dao::ICypher::CopyingChunkFunction copyingCrypt;
    // For a cipher of another class the cast gives null and the three whole-buffer functions are
    // passed on empty, leaving the one-chunk forms.
    if (const auto aes = std::dynamic_pointer_cast<encrypt::AES128CryptoAlgorithm>(cipher)) {
        wholeCrypt = [aes](unsigned char* p, unsigned long n) { aes->cryptChunks(p, n); };
        wholeDecrypt = [aes](unsigned char* p, unsigned long n) { aes->decryptChunks(p, n); };
        copyingCrypt = [aes](const unsigned char* from, unsigned char* to, unsigned long n) {
            aes->cryptChunks(from, to, n);
        };
    }
    // The chunk size is read once, here, so cipher must not be null.
    return std::make_shared<dao::Cypher>([cipher](unsigned char* p, unsigned long n) { cipher->crypt(p, n); },
                                         [cipher](unsigned char* p, unsigned long n) { cipher->decrypt(p, n); },
                                         cipher->getChunkSize(), wholeCrypt, wholeDecrypt, copyingCrypt);
}

} // namespace app
} // namespace qx
