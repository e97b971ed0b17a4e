#pragma once
// Keeps copies of an encrypter, a decrypter and their chunk size, and hands
// out copies. Usually built over an AES128CryptoAlgorithm:
//     boost::shared_ptr<AES128CryptoAlgorithm> aes(new AES128CryptoAlgorithm(key));
//     Cypher cypher(boost::bind(&AES128CryptoAlgorithm::crypt, aes, _1, _2), ...);
// (the in-place overloads), where the bound callbacks keep the algorithm
// alive. Not changed after construction.

#include "dao/ICypher.h"

namespace qx {
namespace dao {

class Cypher : public ICypher {
  public:
    Cypher(const ChunkFunction& encrypter, const ChunkFunction& decrypter, unsigned long chunkSize);
    // With whole-buffer forms (each takes any whole number of chunks).
    Cypher(const ChunkFunction& encrypter, const ChunkFunction& decrypter, unsigned long chunkSize,
           const ChunkFunction& wholeEncrypter, const ChunkFunction& wholeDecrypter);
    // And a copying whole-buffer encrypter.
    Cypher(const ChunkFunction& encrypter, const ChunkFunction& decrypter, unsigned long chunkSize,
           const ChunkFunction& wholeEncrypter, const ChunkFunction& wholeDecrypter,
           const CopyingChunkFunction& copyingEncrypter);
    ~Cypher() override;

    unsigned long getChunkSize() const override;
    ChunkFunction getEncrypter() const override;
    ChunkFunction getDecrypter() const override;
    ChunkFunction getWholeEncrypter() const override;
    ChunkFunction getWholeDecrypter() const override;
    CopyingChunkFunction getCopyingEncrypter() const override;

  private:
    ChunkFunction m_encrypter;
    ChunkFunction m_decrypter;
    unsigned long m_chunkSize;
    ChunkFunction m_wholeEncrypter;
    ChunkFunction m_wholeDecrypter;
    CopyingChunkFunction m_copyingEncrypter;
};

} // namespace dao
} // namespace qx
