/*
 * Computes an MD5 or SHA-256 digest piece by piece in one OpenSSL context that is used again and
 * again. The constructor and finish() both leave the context initialised, so update() may follow
 * either directly.
 */
#include "dao/EvpDigest.h"

#include <openssl/evp.h>
#include <stdexcept>

namespace qx {
namespace dao {

void EvpDigest::Free::operator()(EVP_MD_CTX* context) const
{
    EVP_MD_CTX_free(context);
}

EvpDigest EvpDigest::md5()
{
    return EvpDigest(EVP_md5());
}

EvpDigest EvpDigest::sha256()
{
    return EvpDigest(EVP_sha256());
}

EvpDigest::EvpDigest(const EVP_MD* type) : m_type(type), m_context(EVP_MD_CTX_new())
{
    // EVP_MD_CTX_new() reports failure with null, so this check has to come before start() uses
    // the context.
    if (!m_type || !m_context)
        throw std::runtime_error("Digest context could not be made");
    start();
}

void EvpDigest::start()
{
    if (EVP_DigestInit_ex(m_context.get(), m_type, nullptr) != 1)
        throw std::runtime_error("Digest could not be started");
}

void EvpDigest::update(const char* data, std::size_t length)
{
    if (length && EVP_DigestUpdate(m_context.get(), data, length) != 1)
        throw std::runtime_error("Digest could not be updated");
}

std::string EvpDigest::finish()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_context.get(), digest, &length) != 1)
        throw std::runtime_error("Digest could not be finished");
    // A finalised context takes no more data until it is initialised again.
    start();
    static const char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // The high half of the byte comes first: 0xa7 gives hex[10] and hex[7], "a7".
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0x0f];
    }
    return text;
}

} // namespace dao
} // namespace qx
