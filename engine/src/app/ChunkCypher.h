#pragma once
// The data layer's cipher handle over a chunk cipher: its one-chunk forms,
// and over AES also the whole-buffer ones the enciphered streams use (one
// call per buffer, the encrypter also from the writer's buffer into the
// stream's). The handle's functions keep the cipher alive.

#include "dao/ICypher.h"
#include "encrypt/IChunkCryptoAlgorithm.h"

#include <memory>

namespace qx {
namespace app {

std::shared_ptr<dao::ICypher> chunkCypher(const std::shared_ptr<encrypt::IChunkCryptoAlgorithm>& cipher);

} // namespace app
} // namespace qx
