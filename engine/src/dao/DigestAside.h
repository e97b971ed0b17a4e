#pragma once
// A digest computed on a thread of its own while its caller goes on with the
// next block (the copy writes, the read-back reads), so that a large
// content's digest costs the caller nothing but the hand-over of each block.
//
// - Made for a content of `size` bytes with the digest's update function:
//   from `from` bytes on, and while a processor is free
//   (CypheredStreamFactory::pipelines), the bytes are digested, in order,
//   on the thread; otherwise at once, on the caller's thread.
// - Two ways to give it bytes, not mixed on one object:
//   - add(data, size) copies them into the thread's buffers;
//   - next() lends the caller a buffer of `block` bytes, aligned for a
//     direct transfer (platform::FileSystem::kDirectAlignment), which the
//     caller fills (a read straight from a file) and hands back with
//     digest(n): no copy. The buffer is the caller's until digest() and
//     must not be touched after it. At most kAsideBuffers are in flight; a
//     caller that is ahead waits in next() for a free one. Without the
//     thread the same single buffer is lent every time and digested at
//     once.
// - finish() returns once every byte given is in the digest (the thread
//   ended); an error of the update function is thrown by the next add(),
//   next(), digest() or by finish(). Only after finish() may the digest be
//   read.
// - The buffers are wiped before they are freed (they may hold a vault's
//   plain content). The destructor without finish() discards what was not
//   digested yet and joins the thread.
// One thread at a time (besides its own).

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace qx {
namespace dao {

class DigestAside {
public:
    typedef std::function<void(const char* data, std::size_t size)> Update;

    static const std::uint64_t kFrom = 1024 * 1024;
    static constexpr std::size_t kBlock = 256 * 1024;
    static constexpr std::size_t kAsideBuffers = 4;

    DigestAside(Update update, std::uint64_t size, std::uint64_t from = kFrom, std::size_t block = kBlock);
    ~DigestAside();
    DigestAside(const DigestAside&) = delete;
    DigestAside& operator=(const DigestAside&) = delete;

    void add(const char* data, std::size_t size);
    char* next();
    void digest(std::size_t n);
    std::size_t blockSize() const { return m_block; }
    // While the digest runs aside, each block handed over with digest() is
    // also given to `write`, on a third thread, in order (both only read
    // it); false, and nothing changes, otherwise: the caller writes. An
    // error of `write` is kept and thrown like the digest's; the writer is
    // never more than the block last handed over behind (next() waits), so
    // that its error ends the caller's work within a block. Before the
    // first next().
    bool writeAside(Update write);
    void finish();
    // Whether the digest runs on the thread.
    bool isAside() const { return m_thread.joinable(); }
    // Whether one made now for `size` bytes would have the thread (for a
    // caller with a road of its own for the others).
    static bool wouldRunAside(std::uint64_t size, std::uint64_t from = kFrom);

private:
    struct Filled {
        char* data;
        std::size_t size;
    };
    char* allocate();
    void run(std::deque<Filled>& queue, const Update& work);
    // One of the block's users is done with it (under m_mutex).
    void done(char* buffer);
    bool writerCaughtUp() const;
    void rethrow();
    void stopThread();

    Update m_update;
    const std::size_t m_block;
    // Every buffer made (at most kAsideBuffers), freed wiped.
    std::vector<char*> m_buffers;
    char* m_lent = nullptr;
    // Shared with the thread, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Filled> m_filled;
    std::deque<Filled> m_toWrite;
    std::vector<std::pair<char*, int>> m_users; // blocks in flight, users left
    std::size_t m_pending = 0; // blocks handed over, not done with yet
    std::uint64_t m_writesHanded = 0, m_writesDone = 0;
    std::vector<char*> m_free;
    std::exception_ptr m_error;
    bool m_closing = false;
    // Partly filled buffer of add().
    char* m_adding = nullptr;
    std::size_t m_added = 0;
    Update m_write;
    std::thread m_thread;
    std::thread m_writer;
};

} // namespace dao
} // namespace qx
