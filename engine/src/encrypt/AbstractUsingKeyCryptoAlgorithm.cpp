/*
 * Puts a length check in front of each public crypt and decrypt overload, then hands the same
 * arguments to the protected virtual that does the work. The checks ask the derived class for
 * getChunkSize() on each call, so no size is stored here.
 */
#include "encrypt/AbstractUsingKeyCryptoAlgorithm.h"

#include "encrypt/CryptoExceptionInvalidArgument.h"

namespace qx {
namespace encrypt {

AbstractUsingKeyCryptoAlgorithm::~AbstractUsingKeyCryptoAlgorithm() = default;

void AbstractUsingKeyCryptoAlgorithm::checkCrypt(unsigned long length) const
{
    // With the 16-byte chunks of AES128CryptoAlgorithm, 16 passes, while 0, 15 and 32 throw.
    if (length != getChunkSize())
        throw CryptoExceptionInvalidArgument(
            "qx::encrypt::AbstractUsingKeyCryptoAlgorithm::crypt -> Invalid chunk size to be crypted.");
}

void AbstractUsingKeyCryptoAlgorithm::checkDecrypt(unsigned long length) const
{
    if (length != getChunkSize())
        throw CryptoExceptionInvalidArgument(
            "qx::encrypt::AbstractUsingKeyCryptoAlgorithm::decrypt -> Invalid chunk size to be decrypted.");
}

void AbstractUsingKeyCryptoAlgorithm::crypt(const unsigned char* input, unsigned long length,
                                            std::string& output)
{
    // Must come first: AES128CryptoAlgorithm's doCrypt sizes the output by length yet writes a
    // full 16-byte block, so a shorter length would overrun it.
    checkCrypt(length);
    doCrypt(input, length, output);
}

void AbstractUsingKeyCryptoAlgorithm::crypt(unsigned char* buffer, unsigned long length)
{
    checkCrypt(length);
    doCrypt(buffer, length);
}

void AbstractUsingKeyCryptoAlgorithm::decrypt(const unsigned char* input, unsigned long length,
                                              std::string& output)
{
    checkDecrypt(length);
    doDecrypt(input, length, output);
}

void AbstractUsingKeyCryptoAlgorithm::decrypt(unsigned char* buffer, unsigned long length)
{
    checkDecrypt(length);
    doDecrypt(buffer, length);
}

} // namespace encrypt
} // namespace qx
