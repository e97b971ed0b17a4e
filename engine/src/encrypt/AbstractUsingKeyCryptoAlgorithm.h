#pragma once
// The length check shared by keyed chunk ciphers: crypt and decrypt accept
// exactly getChunkSize() bytes (not a multiple, not less) and otherwise throw
// CryptoExceptionInvalidArgument before touching the buffer or the output;
// a chunk of the right size goes to the matching doCrypt / doDecrypt.

#include "encrypt/IChunkCryptoAlgorithm.h"

namespace qx {
namespace encrypt {

class AbstractUsingKeyCryptoAlgorithm : public IChunkCryptoAlgorithm {
  public:
    ~AbstractUsingKeyCryptoAlgorithm() override;

    void crypt(const unsigned char* input, unsigned long length, std::string& output) override;
    void crypt(unsigned char* buffer, unsigned long length) override;
    void decrypt(const unsigned char* input, unsigned long length, std::string& output) override;
    void decrypt(unsigned char* buffer, unsigned long length) override;
    unsigned long getChunkSize() const override = 0;

  protected:
    virtual void doCrypt(const unsigned char* input, unsigned long length, std::string& output) = 0;
    virtual void doCrypt(unsigned char* buffer, unsigned long length) = 0;
    virtual void doDecrypt(const unsigned char* input, unsigned long length, std::string& output) = 0;
    virtual void doDecrypt(unsigned char* buffer, unsigned long length) = 0;

  private:
    void checkCrypt(unsigned long length) const;
    void checkDecrypt(unsigned long length) const;
};

} // namespace encrypt
} // namespace qx
