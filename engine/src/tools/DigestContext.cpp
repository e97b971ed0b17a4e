/*
 * Computes a digest in steps: the constructor starts it, update and updateFrom feed it in order,
 * and finish closes it, after which no more data may be added. File reading goes through readEach,
 * which knows nothing of digests and hands each block to a callback. An OpenSSL step that reports
 * failure throws instead of leaving a wrong digest.
 */
#include "tools/DigestContext.h"

#include "platform/ErrorCodes.h"
#include "tools/FileException.h"

#include <openssl/evp.h>

#include <cerrno>
#include <new>
#include <stdexcept>
#include <unistd.h>

namespace qx {
namespace tools {

DigestContext::DigestContext(const EVP_MD* md) : m_ctx(EVP_MD_CTX_new())
{
    if (!m_ctx)
        throw std::bad_alloc();
    if (EVP_DigestInit_ex(m_ctx, md, nullptr) != 1) {
        // The destructor does not run when the constructor throws, so the context must be freed
        // here.
        EVP_MD_CTX_free(m_ctx);
        throw std::runtime_error("Digest initialisation failed");
    }
}

DigestContext::~DigestContext()
{
    EVP_MD_CTX_free(m_ctx);
}

void DigestContext::update(const void* data, std::size_t size)
{
    if (size > 0 && EVP_DigestUpdate(m_ctx, data, size) != 1)
        throw std::runtime_error("Digest update failed");
}

void DigestContext::updateFrom(boost::iostreams::file_descriptor_source& stream)
{
    char buf[kBufferSize];
    readEach(stream, buf, sizeof buf, [this](const char* data, std::size_t size) { update(data, size); });
}

void DigestContext::readEach(boost::iostreams::file_descriptor_source& stream, char* buf, std::size_t size,
                             const std::function<void(const char*, std::size_t)>& take)
{
    const int fd = stream.handle();
    for (;;) {
        // Read on the descriptor itself: the stream device would report an
        // error as the end of the data, and a digest of a short read would
        // pass for the file's.
        const ssize_t n = ::read(fd, buf, size);
        if (n < 0) {
            // A signal interrupted the read before it delivered any data, so it is tried again.
            if (errno == EINTR)
                continue;
            throw FileException("Failed to read file", std::wstring(), std::wstring(),
                                platform::ErrorCodes::fromErrno(errno));
        }
        if (n == 0)
            return;
        // A read may fill only part of buf and the next one overwrites it, so the callback gets
        // the real length and must use the bytes before returning.
        take(buf, static_cast<std::size_t>(n));
    }
}

unsigned int DigestContext::finish(unsigned char* out)
{
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(m_ctx, out, &len) != 1)
        throw std::runtime_error("Digest finalisation failed");
    return len;
}

std::string DigestContext::toHex(const unsigned char* bytes, std::size_t count)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        // High four bits first: 0xA7 splits into 10 and 7, giving "a7".
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 15];
    }
    return out;
}

} // namespace tools
} // namespace qx
