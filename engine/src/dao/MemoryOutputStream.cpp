/*
 * Collects written bytes at the end of a string the caller owns, so earlier content stays in
 * front.
 */
#include "dao/MemoryOutputStream.h"

namespace qx {
namespace dao {

MemoryOutputStream::MemoryOutputStream(std::string& buffer) : m_buffer(buffer) {}

MemoryOutputStream::~MemoryOutputStream() = default;

int MemoryOutputStream::write(const char* data, int count)
{
    // Keeps a negative count from becoming a huge length in the cast below.
    if (count <= 0)
        return 0;
    m_buffer.append(data, static_cast<std::string::size_type>(count));
    return count;
}

void MemoryOutputStream::stop() {}

std::string MemoryOutputStream::getLastStreamSHA256() const
{
    return std::string();
}

std::string MemoryOutputStream::getLastStreamMD5() const
{
    return std::string();
}

} // namespace dao
} // namespace qx
