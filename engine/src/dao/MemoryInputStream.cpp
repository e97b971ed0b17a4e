/*
 * Serves a referenced string as a stream, with one read position that read advances and getSize
 * measures the remainder from.
 */
#include "dao/MemoryInputStream.h"

#include <cstring>

namespace qx {
namespace dao {

MemoryInputStream::MemoryInputStream(const std::string& text) : m_text(text), m_position(0) {}

MemoryInputStream::~MemoryInputStream() = default;

int MemoryInputStream::read(char* buffer, int count)
{
    if (count <= 0 || m_position >= m_text.size())
        return 0;
    // Cannot wrap below zero, as the check above returned once the position reached the end.
    const std::string::size_type available = m_text.size() - m_position;
    // The smaller of the two: with 10 bytes, position 8 and count 5, 2 are copied.
    const std::string::size_type taken =
        static_cast<std::string::size_type>(count) < available ? static_cast<std::string::size_type>(count)
                                                               : available;
    std::memcpy(buffer, m_text.data() + m_position, taken);
    m_position += taken;
    return static_cast<int>(taken);
}

unsigned long MemoryInputStream::getSize() const
{
    return m_position < m_text.size() ? static_cast<unsigned long>(m_text.size() - m_position) : 0;
}

} // namespace dao
} // namespace qx
