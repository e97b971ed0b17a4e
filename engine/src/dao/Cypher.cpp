/*
 * Keeps a cipher's chunk size together with its encrypting and decrypting functions and hands them
 * out through getters. Nothing here runs the functions or checks the size, so a mismatched pair
 * shows only in use.
 */
#include "dao/Cypher.h"

namespace qx {
namespace dao {

// Sets neither the whole functions nor the copying one: their getters then return what those
// members hold by default.
Cypher::Cypher(const ChunkFunction& encrypter, const ChunkFunction& decrypter, unsigned long chunkSize)
    : m_encrypter(encrypter), m_decrypter(decrypter), m_chunkSize(chunkSize)
{
}

Cypher::Cypher(const ChunkFunction& encrypter, const ChunkFunction& decrypter, unsigned long chunkSize,
               const ChunkFunction& wholeEncrypter, const ChunkFunction& wholeDecrypter)
    : m_encrypter(encrypter), m_decrypter(decrypter), m_chunkSize(chunkSize), m_wholeEncrypter(wholeEncrypter),
      m_wholeDecrypter(wholeDecrypter)
{
}

// The first four functions share one type, so arguments given in the wrong order still compile.
Cypher::Cypher(const ChunkFunction& encrypter, const ChunkFunction& decrypter, unsigned long chunkSize,
               const ChunkFunction& wholeEncrypter, const ChunkFunction& wholeDecrypter,
               const CopyingChunkFunction& copyingEncrypter)
    : m_encrypter(encrypter), m_decrypter(decrypter), m_chunkSize(chunkSize), m_wholeEncrypter(wholeEncrypter),
      m_wholeDecrypter(wholeDecrypter), m_copyingEncrypter(copyingEncrypter)
{
}

Cypher::~Cypher() = default;

unsigned long Cypher::getChunkSize() const
{
    return m_chunkSize;
}

ICypher::ChunkFunction Cypher::getEncrypter() const
{
    return m_encrypter;
}

ICypher::ChunkFunction Cypher::getDecrypter() const
{
    return m_decrypter;
}

ICypher::ChunkFunction Cypher::getWholeEncrypter() const
{
    return m_wholeEncrypter;
}

ICypher::ChunkFunction Cypher::getWholeDecrypter() const
{
    return m_wholeDecrypter;
}

// Of the constructors here, only the six-argument one sets this.
ICypher::CopyingChunkFunction Cypher::getCopyingEncrypter() const
{
    return m_copyingEncrypter;
}

} // namespace dao
} // namespace qx
