/*
 * Hands filled blocks from the caller to a digest thread and, if asked for, a writer thread, each
 * with its own queue and both running the same loop. A buffer goes round from next() to digest(),
 * into the queues, and back to the free list once its last user is done. One mutex and one
 * condition variable guard and signal this, and the first error is kept for the caller. Without a
 * digest thread, blocks are digested within the call.
 */
#include "dao/DigestAside.h"

#include "dao/CypheredStreamFactory.h"
#include "platform/FileSystem.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

namespace qx {
namespace dao {

bool DigestAside::wouldRunAside(std::uint64_t size, std::uint64_t from)
{
    return CypheredStreamFactory::pipelines(size, from);
}

DigestAside::DigestAside(Update update, std::uint64_t size, std::uint64_t from, std::size_t block)
    : m_update(std::move(update))
    , m_block(block)
{
    if (!wouldRunAside(size, from))
        return;
    try {
        m_thread = std::thread([this] { run(m_filled, m_update); });
    } catch (const std::system_error&) {
        // No thread to be had: digested at once.
    }
}

DigestAside::~DigestAside()
{
    // The threads are joined before the buffers are wiped, since they may still be reading them.
    stopThread();
    for (char* buffer : m_buffers) {
        OPENSSL_cleanse(buffer, m_block);
        std::free(buffer);
    }
}

void DigestAside::stopThread()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex, so that a thread between testing its wait condition and going to
        // sleep cannot miss the notification.
        m_closing = true;
    }
    m_changed.notify_all();
    m_thread.join();
    if (m_writer.joinable())
        m_writer.join();
}

char* DigestAside::allocate()
{
    void* made = nullptr;
    if (::posix_memalign(&made, qx::platform::FileSystem::kDirectAlignment, m_block) != 0)
        throw std::bad_alloc();
    m_buffers.push_back(static_cast<char*>(made));
    return static_cast<char*>(made);
}

void DigestAside::rethrow()
{
    if (m_error)
        std::rethrow_exception(m_error);
}

char* DigestAside::next()
{
    if (!isAside()) {
        if (m_buffers.empty())
            allocate();
        m_lent = m_buffers.front();
        return m_lent;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    rethrow();
    // The writer is at most the block just handed over behind: its error (a
    // stop, a full disk) ends the copy before another block is read.
    m_changed.wait(lock, [this] { return writerCaughtUp() || m_error; });
    rethrow();
    // Buffers are made only as needed, up to the limit; the lock can go because m_buffers is
    // touched by the caller's thread alone.
    if (m_free.empty() && m_buffers.size() < kAsideBuffers) {
        lock.unlock();
        m_lent = allocate();
        return m_lent;
    }
    m_changed.wait(lock, [this] { return (!m_free.empty() && writerCaughtUp()) || m_error; });
    rethrow();
    m_lent = m_free.back();
    m_free.pop_back();
    return m_lent;
}

void DigestAside::digest(std::size_t n)
{
    char* const lent = m_lent;
    m_lent = nullptr;
    if (!isAside()) {
        if (n > 0)
            m_update(lent, n);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_error) {
            m_free.push_back(lent);
            rethrow();
        }
        m_filled.push_back(Filled{lent, n});
        // A block with a writer has two users and returns to m_free only when both are done,
        // whichever is last.
        int users = 1;
        if (m_writer.joinable()) {
            m_toWrite.push_back(Filled{lent, n});
            ++m_writesHanded;
            users = 2;
        }
        m_users.push_back(std::make_pair(lent, users));
        ++m_pending;
    }
    m_changed.notify_all();
}

bool DigestAside::writeAside(Update write)
{
    if (!isAside() || m_writer.joinable())
        return false;
    m_write = std::move(write);
    try {
        m_writer = std::thread([this] { run(m_toWrite, m_write); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool DigestAside::writerCaughtUp() const
{
    // With 3 blocks handed over and 2 written the difference is 1 and next() goes on; with 1
    // written it is 2 and next() waits.
    return m_writesHanded - m_writesDone <= 1;
}

void DigestAside::done(char* buffer)
{
    for (auto it = m_users.begin(); it != m_users.end(); ++it) {
        if (it->first != buffer)
            continue;
        if (--it->second == 0) {
            m_users.erase(it);
            m_free.push_back(buffer);
            --m_pending;
        }
        return;
    }
}

void DigestAside::add(const char* data, std::size_t size)
{
    if (!isAside()) {
        m_update(data, size);
        return;
    }
    while (size > 0) {
        if (!m_adding) {
            m_adding = next();
            m_added = 0;
        }
        const std::size_t part = std::min(size, m_block - m_added);
        std::memcpy(m_adding + m_added, data, part);
        m_added += part;
        data += part;
        size -= part;
        if (m_added == m_block) {
            m_adding = nullptr;
            digest(m_added);
        }
    }
}

void DigestAside::run(std::deque<Filled>& queue, const Update& work)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this, &queue] { return !queue.empty() || m_closing; });
        // Closing with blocks still queued: the owner went without finish().
        if (m_closing)
            return;
        const Filled filled = queue.front();
        queue.pop_front();
        // After an error the remaining blocks are still taken and released but not worked on, so
        // the counts that next() and finish() wait for keep moving.
        if (!m_error) {
            // The work runs unlocked, so the caller and the other thread can go on meanwhile.
            lock.unlock();
            try {
                if (filled.size > 0)
                    work(filled.data, filled.size);
                lock.lock();
            } catch (...) {
                lock.lock();
                if (!m_error)
                    m_error = std::current_exception();
            }
        }
        if (&queue == &m_toWrite)
            ++m_writesDone;
        done(filled.data);
        m_changed.notify_all();
    }
}

void DigestAside::finish()
{
    if (!isAside())
        return;
    // A last block that add() filled only partly has not been queued yet.
    if (m_adding) {
        m_adding = nullptr;
        digest(m_added);
    }
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The thread digests what is queued before it ends.
        m_changed.wait(lock, [this] { return m_pending == 0 || m_error; });
    }
    // Joining comes before rethrowing, so no thread is left running when an error leaves here.
    stopThread();
    rethrow();
}

} // namespace dao
} // namespace qx
