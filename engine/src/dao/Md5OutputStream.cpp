/*
 * Passes written bytes on to another stream while feeding them to an MD5 digest, which is read out
 * at the end.
 */
#include "dao/Md5OutputStream.h"

#include <stdexcept>

namespace qx {
namespace dao {

Md5OutputStream::Md5OutputStream(std::shared_ptr<IOutputStream> next, unsigned long size)
    : m_next(next), m_size(size), m_digest(EvpDigest::md5())
{
    if (!m_next)
        throw std::invalid_argument("Md5OutputStream needs a stream to write to");
}

Md5OutputStream::~Md5OutputStream() = default;

int Md5OutputStream::write(const char* data, int count)
{
    // A negative count must not reach the cast: -1 would become a huge length. The next stream
    // still gets the call and its answer is returned.
    if (count > 0)
        m_digest.update(data, static_cast<std::size_t>(count));
    return m_next->write(data, count);
}

void Md5OutputStream::stop() {}

std::string Md5OutputStream::getLastStreamSHA256() const
{
    return std::string();
}

std::string Md5OutputStream::getLastStreamMD5() const
{
    return m_digest.finish();
}

void Md5OutputStream::close() {}

} // namespace dao
} // namespace qx
