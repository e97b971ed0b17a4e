#pragma once
// The cipher handle of the data-access layer: an in-place encrypter, an
// in-place decrypter and the chunk size both work on. Catalogues call them on
// one chunk at a time. A cipher may also offer whole-buffer forms, which take
// any whole number of chunks in one call and treat each chunk exactly as the
// one-chunk form does (so the stored bytes are the same); enciphered streams
// use them when they are there, to pay one call per buffer instead of one
// per chunk. A copying whole-buffer encrypter (from one buffer into another,
// or in place when both are the same) spares the enciphered output streams
// their copy of every byte into a buffer of their own.

#include <boost/function.hpp>

namespace qx {
namespace dao {

class ICypher {
  public:
    typedef boost::function<void(unsigned char*, unsigned long)> ChunkFunction;
    // (from, to, length): `to` holds `length` bytes and is `from` or does not overlap it.
    typedef boost::function<void(const unsigned char*, unsigned char*, unsigned long)> CopyingChunkFunction;

    virtual ~ICypher() {}

    virtual unsigned long getChunkSize() const = 0;
    virtual ChunkFunction getEncrypter() const = 0;
    virtual ChunkFunction getDecrypter() const = 0;
    // The whole-buffer forms; empty when the cipher has none.
    virtual ChunkFunction getWholeEncrypter() const { return ChunkFunction(); }
    virtual ChunkFunction getWholeDecrypter() const { return ChunkFunction(); }
    // The copying whole-buffer encrypter; empty when the cipher has none.
    virtual CopyingChunkFunction getCopyingEncrypter() const { return CopyingChunkFunction(); }
};

} // namespace dao
} // namespace qx
