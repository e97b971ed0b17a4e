/*
 * Hands written bytes on to the next stream while a running SHA-256 takes them in, until the
 * digest getter finishes it.
 */
#include "dao/ShaOutputStream.h"

#include <stdexcept>

namespace qx {
namespace dao {

ShaOutputStream::ShaOutputStream(std::shared_ptr<IOutputStream> next, unsigned long size)
    : m_next(next), m_size(size), m_digest(EvpDigest::sha256())
{
    if (!m_next)
        throw std::invalid_argument("ShaOutputStream needs a stream to write to");
}

ShaOutputStream::~ShaOutputStream() = default;

int ShaOutputStream::write(const char* data, int count)
{
    // A negative count cast to size_t would become a huge length, so only positive counts reach
    // the digest.
    if (count > 0)
        m_digest.update(data, static_cast<std::size_t>(count));
    return m_next->write(data, count);
}

void ShaOutputStream::stop() {}

std::string ShaOutputStream::getLastStreamSHA256() const
{
    return m_digest.finish();
}

std::string ShaOutputStream::getLastStreamMD5() const
{
    return std::string();
}

void ShaOutputStream::close() {}

} // namespace dao
} // namespace qx
