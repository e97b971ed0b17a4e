#pragma once
// A cipher that transforms a block of bytes, either into an output string or
// in place. Implementations say which lengths they accept and throw
// CryptoExceptionInvalidArgument for any other.

#include <string>

namespace qx {
namespace encrypt {

class ICryptoAlgorithm {
  public:
    virtual ~ICryptoAlgorithm() {}

    virtual void crypt(const unsigned char* input, unsigned long length, std::string& output) = 0;
    virtual void crypt(unsigned char* buffer, unsigned long length) = 0;
    virtual void decrypt(const unsigned char* input, unsigned long length, std::string& output) = 0;
    virtual void decrypt(unsigned char* buffer, unsigned long length) = 0;
};

} // namespace encrypt
} // namespace qx
