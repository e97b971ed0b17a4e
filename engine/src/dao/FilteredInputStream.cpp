#include "dao/FilteredInputStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace qx {
namespace dao {

namespace {
const std::size_t kChunksAhead = 10000;
// A buffer larger than this goes back to the heap, not to the next stream.
const std::size_t kKeptBufferBytes = 4u << 20;

// The buffer the last stream of this thread left: a restore makes one stream
// per file, and a fresh buffer was allocated and zeroed for each.
std::vector<char>& spareBuffer()
{
    static thread_local std::vector<char> spare;
    return spare;
}
} // namespace

FilteredInputStream::FilteredInputStream(std::shared_ptr<IInputStream> source, unsigned long chunkSize,
                                         ChunkFunction function)
    : m_source(std::move(source))
    , m_chunkSize(chunkSize)
    , m_function(std::move(function))
    , m_sourceEnded(false)
    , m_begin(0)
    , m_ready(0)
    , m_end(0)
{
    if (!m_source || m_chunkSize == 0 || !m_function)
        throw std::invalid_argument("FilteredInputStream needs a source, a chunk size and a function");
    m_buffer.swap(spareBuffer());
    reserve(m_chunkSize * kChunksAhead);
}

FilteredInputStream::FilteredInputStream(std::shared_ptr<IInputStream> source, unsigned long chunkSize,
                                         ChunkFunction function, ChunkFunction whole)
    : FilteredInputStream(std::move(source), chunkSize, std::move(function))
{
    m_whole = std::move(whole);
}

FilteredInputStream::~FilteredInputStream()
{
    // What it holds is the content it deciphered: wiped before the next
    // stream of the thread takes it (or the heap does).
    std::fill(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(std::min(m_used, m_buffer.size())), '\0');
    if (m_buffer.size() <= kKeptBufferBytes && spareBuffer().empty())
        m_buffer.swap(spareBuffer());
}

void FilteredInputStream::reserve(std::size_t needed)
{
    if (needed <= m_buffer.size())
        return;
    try {
        m_buffer.resize(needed);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("FilteredInputStream Bad memory allocation");
    } catch (const std::length_error&) {
        throw std::runtime_error("FilteredInputStream Bad memory allocation");
    }
}

void FilteredInputStream::fill(std::size_t count)
{
    const std::size_t request = (count + m_chunkSize - 1) / m_chunkSize * m_chunkSize;
    const std::size_t askable = std::min<std::size_t>(request, std::numeric_limits<int>::max() / m_chunkSize * m_chunkSize);
    while (!m_sourceEnded && m_ready - m_begin < count) {
        // Held bytes go to the front so the buffer does not grow with every read.
        if (m_begin > 0) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
            m_ready -= m_begin;
            m_end -= m_begin;
            m_begin = 0;
        }
        if (m_buffer.size() < m_end + askable)
            reserve(m_end + askable + m_buffer.size());
        const int n = m_source->read(m_buffer.data() + m_end, static_cast<int>(askable));
        if (n <= 0) {
            m_sourceEnded = true;
            if (m_end > m_ready) {
                m_function(reinterpret_cast<unsigned char*>(m_buffer.data() + m_ready), m_end - m_ready);
                m_ready = m_end;
            }
            break;
        }
        m_end += static_cast<std::size_t>(n);
        m_used = std::max(m_used, m_end);
        const std::size_t whole = (m_end - m_ready) / m_chunkSize * m_chunkSize;
        if (m_whole && whole > 0) {
            m_whole(reinterpret_cast<unsigned char*>(m_buffer.data() + m_ready), whole);
            m_ready += whole;
        }
        while (m_end - m_ready >= m_chunkSize) {
            m_function(reinterpret_cast<unsigned char*>(m_buffer.data() + m_ready), m_chunkSize);
            m_ready += m_chunkSize;
        }
    }
}

int FilteredInputStream::read(char* buffer, int count)
{
    if (count <= 0 || buffer == nullptr)
        return -1;
    const std::size_t wanted = static_cast<std::size_t>(count);
    if (m_ready - m_begin < wanted)
        fill(wanted);
    const std::size_t m = std::min(m_ready - m_begin, wanted);
    if (m == 0)
        return -1;
    std::memcpy(buffer, m_buffer.data() + m_begin, m);
    m_begin += m;
    return static_cast<int>(m);
}

unsigned long FilteredInputStream::getSize() const
{
    return m_source->getSize();
}

void FilteredInputStream::close()
{
}

} // namespace dao
} // namespace qx
