#include "dao/FilteredOutputStream.h"

#include <climits>
#include <cstring>
#include <stdexcept>

namespace qx {
namespace dao {

FilteredOutputStream::FilteredOutputStream(std::shared_ptr<IOutputStream> sink, unsigned long chunkSize,
                                           ChunkFunction function)
    : m_sink(std::move(sink))
    , m_chunkSize(chunkSize)
    , m_function(std::move(function))
{
    if (!m_sink || m_chunkSize == 0 || !m_function)
        throw std::invalid_argument("FilteredOutputStream needs a sink, a chunk size and a function");
    m_held.reserve(m_chunkSize);
}

FilteredOutputStream::FilteredOutputStream(std::shared_ptr<IOutputStream> sink, unsigned long chunkSize,
                                           ChunkFunction function, ChunkFunction whole)
    : FilteredOutputStream(std::move(sink), chunkSize, std::move(function))
{
    m_whole = std::move(whole);
}

FilteredOutputStream::~FilteredOutputStream() = default;

void FilteredOutputStream::pass(char* data, std::size_t size)
{
    while (size > 0) {
        const int piece = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
        const int taken = m_sink->write(data, piece);
        if (taken <= 0)
            throw std::runtime_error("FilteredOutputStream Sink refused the data");
        data += taken;
        size -= static_cast<std::size_t>(taken);
    }
}

int FilteredOutputStream::write(const char* data, int count)
{
    if (count <= 0 || data == nullptr)
        return count < 0 ? 0 : count;
    const std::size_t total = m_held.size() + static_cast<std::size_t>(count);
    const std::size_t whole = total / m_chunkSize * m_chunkSize;
    if (whole == 0) {
        m_held.insert(m_held.end(), data, data + count);
        return count;
    }
    m_work.resize(whole);
    const std::size_t fromHeld = m_held.size();
    std::memcpy(m_work.data(), m_held.data(), fromHeld);
    std::memcpy(m_work.data() + fromHeld, data, whole - fromHeld);
    if (m_whole)
        m_whole(reinterpret_cast<unsigned char*>(m_work.data()), whole);
    else
        for (std::size_t at = 0; at < whole; at += m_chunkSize)
            m_function(reinterpret_cast<unsigned char*>(m_work.data() + at), m_chunkSize);
    m_held.assign(data + (whole - fromHeld), data + count);
    pass(m_work.data(), whole);
    return count;
}

void FilteredOutputStream::stop()
{
}

std::string FilteredOutputStream::getLastStreamSHA256() const
{
    return m_sink->getLastStreamSHA256();
}

std::string FilteredOutputStream::getLastStreamMD5() const
{
    return m_sink->getLastStreamMD5();
}

void FilteredOutputStream::close()
{
    if (m_held.empty())
        return;
    std::vector<char> last;
    last.swap(m_held);
    m_function(reinterpret_cast<unsigned char*>(last.data()), last.size());
    pass(last.data(), last.size());
}

} // namespace dao
} // namespace qx
