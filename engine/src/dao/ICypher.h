#pragma once
// The cipher handle of the data-access layer: an in-place encrypter, an
// in-place decrypter and the chunk size both work on. Enciphered streams and
// catalogues call them on one chunk at a time.

#include <boost/function.hpp>

namespace qx {
namespace dao {

class ICypher {
  public:
    typedef boost::function<void(unsigned char*, unsigned long)> ChunkFunction;

    virtual ~ICypher() {}

    virtual unsigned long getChunkSize() const = 0;
    virtual ChunkFunction getEncrypter() const = 0;
    virtual ChunkFunction getDecrypter() const = 0;
};

} // namespace dao
} // namespace qx
