/*
 * Gathers written bytes in page-aligned buffers, filters the chunks they complete and sends the
 * result to the sink in runs that end on block boundaries. write() feeds take(), which stores and
 * filters, then calls ship(), which either passes the run to the sink itself or queues the buffer
 * for the writer thread and carries on in another. Buffers travel from m_current through m_queue
 * to m_free and back, under m_mutex, and m_changed wakes whichever side is waiting. Only close()
 * sends the unfinished chunk and the incomplete block, so it has to follow the last write.
 */
#include "dao/FilteredOutputStream.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace qx {
namespace dao {

FilteredOutputStream::FilteredOutputStream(std::shared_ptr<IOutputStream> sink, unsigned long chunkSize,
                                           ChunkFunction function)
    : FilteredOutputStream(std::move(sink), chunkSize, std::move(function), ChunkFunction(), Options())
{
}

FilteredOutputStream::FilteredOutputStream(std::shared_ptr<IOutputStream> sink, unsigned long chunkSize,
                                           ChunkFunction function, ChunkFunction whole)
    : FilteredOutputStream(std::move(sink), chunkSize, std::move(function), std::move(whole), Options())
{
}

FilteredOutputStream::FilteredOutputStream(std::shared_ptr<IOutputStream> sink, unsigned long chunkSize,
                                           ChunkFunction function, ChunkFunction whole, const Options& options)
    : m_sink(std::move(sink))
    , m_chunkSize(chunkSize)
    , m_function(std::move(function))
    , m_whole(std::move(whole))
    , m_copying(options.copying)
    , m_blockSize(options.blockSize == 0 ? chunkSize : options.blockSize)
    , m_bufferCount(options.buffers < 2 ? 0 : options.buffers)
    , m_wipe(options.wipe)
{
    if (!m_sink || m_chunkSize == 0 || !m_function)
        throw std::invalid_argument("FilteredOutputStream needs a sink, a chunk size and a function");
    if (m_blockSize % m_chunkSize != 0)
        throw std::invalid_argument("FilteredOutputStream needs a block size that is a whole number of chunks");
    if (m_bufferCount > 0) {
        // A block, what a write may add past it, and the unfinished chunk
        // before it all fit, so a write of up to a block is filtered in one call.
        grow(m_current, 2 * m_blockSize + m_chunkSize);
        // m_current counts as one of the m_bufferCount buffers; ship() allocates the others when
        // it first needs them.
        m_allocated = 1;
        try {
            startWriter();
        } catch (const std::system_error&) {
            m_bufferCount = 0; // no thread to be had: the writing thread does it all
        }
    } else if (options.scratch) {
        // The buffer is moved out and the capacity zeroed with it, so the Scratch reads as empty
        // while this stream holds its memory.
        m_scratch = options.scratch;
        m_current.data = std::move(m_scratch->m_data);
        m_current.capacity = m_current.data ? m_scratch->m_capacity : 0;
        m_scratch->m_capacity = 0;
    }
}

FilteredOutputStream::~FilteredOutputStream()
{
    // The thread is joined first because it puts used buffers into m_free until it ends; wiping
    // earlier would race with it.
    endWriter();
    if (m_wipe) {
        wipe(m_current);
        for (Buffer& buffer : m_free)
            wipe(buffer);
    }
    if (m_scratch && m_current.data) {
        m_scratch->m_data = std::move(m_current.data);
        m_scratch->m_capacity = m_current.capacity;
    }
}

void FilteredOutputStream::wipe(Buffer& buffer) const
{
    // OPENSSL_cleanse() is not optimised away, as a plain memset before a free may be.
    if (buffer.data && buffer.touched > 0)
        OPENSSL_cleanse(buffer.data.get(), std::min(buffer.touched, buffer.capacity));
    buffer.touched = 0;
}

namespace {
const std::align_val_t kPage{4096};
}

// Memory from the aligned operator new[] in grow() has to be released with the same alignment.
void FilteredOutputStream::PageFree::operator()(char* data) const
{
    ::operator delete[](data, kPage);
}

void FilteredOutputStream::grow(Buffer& buffer, std::size_t capacity)
{
    if (capacity <= buffer.capacity)
        return;
    std::unique_ptr<char[], PageFree> bigger(static_cast<char*>(::operator new[](capacity, kPage)));
    if (buffer.size > 0)
        std::memcpy(bigger.get(), buffer.data.get(), buffer.size);
    // The assignment below frees the old memory, so this is the last chance to wipe it.
    if (m_wipe)
        wipe(buffer);
    buffer.data = std::move(bigger);
    buffer.capacity = capacity;
    // Only the copied bytes were written to the new memory, so a later wipe need go no further.
    buffer.touched = buffer.size;
}

void FilteredOutputStream::pass(const char* data, std::size_t size)
{
    while (size > 0) {
        // The sink takes an int count, so a longer run goes out in several pieces.
        const int piece = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
        const int taken = m_sink->write(data, piece);
        if (taken <= 0)
            throw std::runtime_error("FilteredOutputStream Sink refused the data");
        data += taken;
        size -= static_cast<std::size_t>(taken);
    }
}

void FilteredOutputStream::filter(Buffer& buffer)
{
    // With chunks of 16, 50 unfiltered bytes give 48 here; the last 2 stay behind ready until more
    // data or close() arrives.
    const std::size_t whole = (buffer.size - buffer.ready) / m_chunkSize * m_chunkSize;
    if (whole == 0)
        return;
    unsigned char* at = reinterpret_cast<unsigned char*>(buffer.data.get() + buffer.ready);
    if (m_whole)
        m_whole(at, whole);
    else
        for (std::size_t done = 0; done < whole; done += m_chunkSize)
            m_function(at + done, m_chunkSize);
    buffer.ready += whole;
}

void FilteredOutputStream::take(const char* data, std::size_t size)
{
    Buffer& buffer = m_current;
    if (!m_copying) {
        std::memcpy(buffer.data.get() + buffer.size, data, size);
        buffer.size += size;
        filter(buffer);
        return;
    }
    const auto bytes = [](const char* p) { return reinterpret_cast<const unsigned char*>(p); };
    const auto at = [&buffer](std::size_t offset) {
        return reinterpret_cast<unsigned char*>(buffer.data.get() + offset);
    };
    // A chunk begun by an earlier write is completed here and enciphered in place.
    if (buffer.size > buffer.ready) {
        // With chunks of 16, 5 bytes pending and 40 arriving, 11 complete the old chunk, 16 of the
        // remaining 29 are filtered straight from the caller's data, and 13 are stored as the new
        // unfinished chunk.
        const std::size_t fill = std::min(size, m_chunkSize - (buffer.size - buffer.ready));
        std::memcpy(buffer.data.get() + buffer.size, data, fill);
        buffer.size += fill;
        data += fill;
        size -= fill;
        if (buffer.size - buffer.ready < m_chunkSize)
            return;
        // Source and target are the same address here, so the copying function must be able to
        // work in place.
        m_copying(at(buffer.ready), at(buffer.ready), m_chunkSize);
        buffer.ready = buffer.size;
    }
    const std::size_t whole = size / m_chunkSize * m_chunkSize;
    if (whole > 0) {
        // ready equals size at this point, so the output joins the filtered bytes without a gap.
        m_copying(bytes(data), at(buffer.size), whole);
        buffer.size += whole;
        buffer.ready = buffer.size;
    }
    std::memcpy(buffer.data.get() + buffer.size, data + whole, size - whole);
    buffer.size += size - whole;
}

void FilteredOutputStream::ship(std::size_t length)
{
    if (length == 0)
        return;
    if (m_bufferCount == 0) {
        try {
            pass(m_current.data.get(), length);
        } catch (...) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Kept so that later writes and close() throw the same error again instead of sending
            // data after a gap.
            m_failure = std::current_exception();
            throw;
        }
    } else {
        Buffer next;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Waits for a returned buffer or for leave to allocate another. A failure ends the
            // wait too, so that it is thrown below.
            m_changed.wait(lock, [this] { return m_failure || !m_free.empty() || m_allocated < m_bufferCount; });
            if (m_failure)
                std::rethrow_exception(m_failure);
            if (!m_free.empty()) {
                next = std::move(m_free.back());
                m_free.pop_back();
            } else {
                ++m_allocated;
            }
        }
        // A new buffer gets its memory here, a recycled one already has it. This and the copying
        // run without the lock, so the writer thread is not held up.
        grow(next, m_current.capacity);
        // With blocks of 4096 and chunks of 16, a first write of 5000 bytes has ready at 4992 and
        // ships 4096; the next buffer starts with size 904 and ready 896.
        next.size = m_current.size - length;
        // A recycled buffer may still hold older bytes beyond the new size, so its mark must not
        // go down.
        next.touched = std::max(next.touched, next.size);
        next.ready = m_current.ready > length ? m_current.ready - length : 0;
        std::memcpy(next.data.get(), m_current.data.get() + length, next.size);
        m_current.ship = length;
        m_current.ready = std::min(m_current.ready, length);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(std::move(m_current));
        }
        m_changed.notify_all();
        // Moving m_current into the queue left its counters behind; this replaces them together
        // with the data pointer.
        m_current = std::move(next);
        m_shipped += length;
        return;
    }
    m_current.size -= length;
    m_current.ready -= length;
    // The rest may be longer than the shipped part, so the two ranges can overlap, which memcpy
    // does not allow.
    std::memmove(m_current.data.get(), m_current.data.get() + length, m_current.size);
    m_shipped += length;
}

int FilteredOutputStream::write(const char* data, int count)
{
    if (count <= 0 || data == nullptr)
        return count < 0 ? 0 : count;
    rethrowFailure();
    std::size_t left = static_cast<std::size_t>(count);
    while (left > 0) {
        std::size_t n = left;
        // Pipelined buffers are not enlarged, so a long write takes several rounds. There is room
        // each time: after a round less than a block of filtered bytes and less than a chunk of
        // raw ones remain, in a capacity of two blocks and a chunk.
        if (m_bufferCount > 0)
            n = std::min(left, m_current.capacity - m_current.size);
        else if (m_current.size + n > m_current.capacity)
            grow(m_current, std::max(m_current.size + n, 2 * m_current.capacity));
        take(data, n);
        m_current.touched = std::max(m_current.touched, m_current.size);
        data += n;
        left -= n;
        // Up to the last block boundary that the enciphered bytes reach.
        const unsigned long long end = m_shipped + m_current.ready;
        // With blocks of 4096, 4096 bytes shipped and 9008 ready, end is 13104 and the boundary
        // 12288, so 8192 bytes go out and 816 filtered ones wait.
        const unsigned long long boundary = end / m_blockSize * m_blockSize;
        if (boundary > m_shipped)
            ship(static_cast<std::size_t>(boundary - m_shipped));
    }
    return count;
}

void FilteredOutputStream::close()
{
    // The pipeline first: what is left is less than a block and a chunk,
    // filtered and written here.
    drain();
    // This sets m_bufferCount to 0, so the ship() below writes to the sink on this thread and its
    // error reaches the caller of close(). If drain() throws instead, the thread is left for the
    // destructor to join.
    endWriter();
    filter(m_current);
    if (m_current.size > m_current.ready) {
        m_function(reinterpret_cast<unsigned char*>(m_current.data.get() + m_current.ready),
                   m_current.size - m_current.ready);
        m_current.ready = m_current.size;
    }
    ship(m_current.size);
}

void FilteredOutputStream::stop()
{
}

std::string FilteredOutputStream::getLastStreamSHA256() const
{
    // Without this the sink could be asked for its digest while the writer thread is still inside
    // its write().
    drain();
    return m_sink->getLastStreamSHA256();
}

std::string FilteredOutputStream::getLastStreamMD5() const
{
    drain();
    return m_sink->getLastStreamMD5();
}

void FilteredOutputStream::startWriter()
{
    m_writer = std::thread([this] { writerLoop(); });
}

void FilteredOutputStream::writerLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || !m_queue.empty(); });
        // Quitting takes precedence over queued buffers, which is why close() drains before it
        // ends the thread.
        if (m_quit)
            return;
        Buffer buffer = std::move(m_queue.front());
        m_queue.pop_front();
        // After a failure the queued buffers are only recycled: nothing is written past the gap,
        // and the queue still empties so that drain() can return.
        if (!m_failure) {
            // While the lock is released this buffer is in neither m_queue nor m_free; the flag
            // tells drain() that it is still under way.
            m_writing = true;
            lock.unlock();
            std::exception_ptr failure;
            try {
                pass(buffer.data.get(), buffer.ship);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            m_writing = false;
            if (failure && !m_failure)
                m_failure = failure;
        }
        // touched is left alone, because the old bytes are still in the memory and a later wipe
        // has to reach them.
        buffer.size = buffer.ready = buffer.ship = 0;
        m_free.push_back(std::move(buffer));
        m_changed.notify_all();
    }
}

void FilteredOutputStream::drain() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_bufferCount > 0)
        m_changed.wait(lock, [this] { return m_queue.empty() && !m_writing; });
    if (m_failure)
        std::rethrow_exception(m_failure);
}

void FilteredOutputStream::rethrowFailure() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_failure)
        std::rethrow_exception(m_failure);
}

void FilteredOutputStream::endWriter()
{
    // Lets close() and the destructor both call this, also when no thread was started.
    if (!m_writer.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex, so the writer cannot miss it between testing its condition and
        // going to sleep.
        m_quit = true;
        // clear() frees the queued buffers, so they are wiped here. The one being written returns
        // to m_free, where the destructor wipes it.
        if (m_wipe)
            for (Buffer& buffer : m_queue)
                wipe(buffer);
        m_queue.clear();
    }
    m_changed.notify_all();
    m_writer.join();
    // Later writes (after a close) go to the sink from the writing thread.
    m_bufferCount = 0;
}

} // namespace dao
} // namespace qx
