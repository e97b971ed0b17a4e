/*
 * Reserves a cell's full width before its content, then seeks past it on destruction.
 */
#include "dbg/Row.h"

namespace qx {
namespace dbg {

Row::Row(std::ostream& stream, unsigned width, const std::string& separator, char fill)
    : m_stream(stream), m_end(-1)
{
    const std::streamoff start = m_stream.tellp();
    m_stream << std::string(width, fill) << separator;
    m_end = m_stream.tellp();
    m_stream.seekp(start < 0 ? 0 : start);
}

Row::~Row()
{
    // tellp answers -1 on a failed stream, which leaves no end to seek to.
    if (m_end >= 0)
        m_stream.seekp(m_end);
}

} // namespace dbg
} // namespace qx
