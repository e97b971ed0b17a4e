#pragma once
// A cipher that works on chunks of one fixed size: every call takes exactly
// getChunkSize() bytes.

#include "encrypt/ICryptoAlgorithm.h"

namespace qx {
namespace encrypt {

class IChunkCryptoAlgorithm : public ICryptoAlgorithm {
  public:
    ~IChunkCryptoAlgorithm() override {}

    void crypt(const unsigned char* input, unsigned long length, std::string& output) override = 0;
    void crypt(unsigned char* buffer, unsigned long length) override = 0;
    void decrypt(const unsigned char* input, unsigned long length, std::string& output) override = 0;
    void decrypt(unsigned char* buffer, unsigned long length) override = 0;
    virtual unsigned long getChunkSize() const = 0;
};

} // namespace encrypt
} // namespace qx
