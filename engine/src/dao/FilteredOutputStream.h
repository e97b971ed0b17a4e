#pragma once
// An output stream that applies a chunk function (an encipherer) to every
// fixed-size chunk written through it and passes the chunks to its sink.
//
// - write(data, count) answers count. The chunks a write completes go
//   through the chunk function at once, on the writing thread: from the
//   writer's bytes into the stream's buffer with the copying form
//   (Options::copying) when there is one (a chunk begun by an earlier write
//   is completed in the buffer and enciphered there by the same form), else
//   copied into the buffer and enciphered there (all of them in one call of
//   the whole-buffer form when there is one); the rest (fewer than one
//   chunk) is held back.
// - Sink writes end on multiples of the block size (Options::blockSize, a
//   multiple of the chunk size; the chunk size by default) counted from the
//   first byte of the stream, so that a store whose first bytes are a short
//   header still writes whole pages. Bytes short of the next multiple are
//   held back until a write completes it, or until close().
// - close() passes everything held: the whole chunks as they are, a last
//   piece shorter than a chunk through the chunk function with its own
//   length, and ends the stream's thread (below). A framed stream that
//   received exactly its announced size calls close() itself (see
//   CypheredStreamFactory), because its writers never close it.
// - Pipelined (Options::buffers of 2 or more): a thread of the stream's own
//   writes each enciphered block to the sink while the writing thread
//   enciphers the next one (the sink's write, which copies the block into
//   the system's cache, is the larger share of the work). The chunk
//   functions only ever run on the writing thread. At most `buffers` blocks
//   are in memory; a writer that is ahead waits for a free one (when no
//   thread can be started, the stream works unpipelined). An error of the
//   sink is kept and thrown, as it was thrown, by the next write or close()
//   (and by every later one); close() returns only once every byte reached
//   the sink, so a stream that was closed without an error stored all it
//   was given. The destructor discards what was not written yet and joins
//   the thread (it waits for at most the block under way). With
//   Options::wipe every buffer is wiped before it is freed.
// - A sink that takes fewer bytes than given is called again with the rest;
//   one that takes none is an error (std::runtime_error "FilteredOutputStream
//   Sink refused the data"), never an endless loop.
// - stop() does nothing (a transfer is stopped through the driver that owns
//   the sink, whose refusal then ends the stream as any sink error does).
// - The digests are the sink's, so they describe the bytes as stored; they
//   are asked once the pending sink writes are done (the held-back bytes are
//   not in them before close()).
// The sink is neither closed nor stopped. One thread at a time (apart from
// the stream's own writing thread); stop() from any thread.

#include "dao/ICypher.h"
#include "dao/IOutputStream.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qx {
namespace dao {

class FilteredOutputStream : public IOutputStream {
    // Buffers start on a page: the sink's copy of a block into the system's
    // cache runs much slower from a buffer that does not.
    struct PageFree {
        void operator()(char* data) const;
    };

public:
    typedef ICypher::ChunkFunction ChunkFunction;

    // A buffer kept from one stream for the next (Options::scratch), so a
    // thread that makes stream after stream does not allocate one each time.
    class Scratch {
    public:
        std::size_t capacity() const { return m_capacity; }

    private:
        friend class FilteredOutputStream;
        std::unique_ptr<char[], PageFree> m_data;
        std::size_t m_capacity = 0;
    };

    struct Options {
        // Sink writes end on multiples of this many bytes (0: the chunk size).
        std::size_t blockSize = 0;
        // Blocks in memory when pipelined; 0 or 1: no thread, the sink is
        // written by the writing thread.
        std::size_t buffers = 0;
        // The copying whole-buffer form (may be empty).
        ICypher::CopyingChunkFunction copying;
        // The buffers are wiped before they go back to the heap (a stream
        // that is given plain content it must not leave behind).
        bool wipe = false;
        // An unpipelined stream starts with this buffer and leaves its own
        // in it when it goes (wiped first with `wipe`). One stream at a time.
        std::shared_ptr<Scratch> scratch;
    };

    FilteredOutputStream(std::shared_ptr<IOutputStream> sink, unsigned long chunkSize, ChunkFunction function);
    // `whole` (may be empty) takes every whole number of chunks of a write in
    // one call; the held-back last piece still goes through `function`.
    FilteredOutputStream(std::shared_ptr<IOutputStream> sink, unsigned long chunkSize, ChunkFunction function,
                         ChunkFunction whole);
    // A block size that is not a multiple of the chunk size is refused
    // (std::invalid_argument).
    FilteredOutputStream(std::shared_ptr<IOutputStream> sink, unsigned long chunkSize, ChunkFunction function,
                         ChunkFunction whole, const Options& options);
    ~FilteredOutputStream() override;

    int write(const char* data, int count) override;
    void stop() override;
    std::string getLastStreamSHA256() const override;
    std::string getLastStreamMD5() const override;
    virtual void close();

private:
    // Stored bytes: [0, ready) filtered, [ready, size) an unfinished chunk.
    struct Buffer {
        std::unique_ptr<char[], PageFree> data;
        std::size_t capacity = 0;
        std::size_t size = 0;
        std::size_t ready = 0;
        std::size_t ship = 0; // how many go to the sink (queued buffers)
        std::size_t touched = 0; // how far it was ever filled (wiped up to there)
    };

    void filter(Buffer& buffer);
    // Appends `size` bytes to the current buffer (which has room for them),
    // enciphering every chunk they complete.
    void take(const char* data, std::size_t size);
    // Hands [0, length) of the current buffer to the sink and keeps the rest.
    void ship(std::size_t length);
    void pass(const char* data, std::size_t size);
    void grow(Buffer& buffer, std::size_t capacity);
    void startWriter();
    void writerLoop();
    // Waits until the writing thread has written everything queued; throws
    // its error, if any.
    void drain() const;
    void rethrowFailure() const;
    void endWriter();
    void wipe(Buffer& buffer) const;

    std::shared_ptr<IOutputStream> m_sink;
    unsigned long m_chunkSize;
    ChunkFunction m_function;
    ChunkFunction m_whole;
    ICypher::CopyingChunkFunction m_copying;
    std::size_t m_blockSize;
    std::size_t m_bufferCount;
    bool m_wipe;
    // Stored bytes handed to the sink (or queued for it) so far.
    unsigned long long m_shipped = 0;
    Buffer m_current;
    std::shared_ptr<Scratch> m_scratch;

    // Pipelined: shared with the writing thread under m_mutex.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::deque<Buffer> m_queue;
    std::vector<Buffer> m_free;
    std::size_t m_allocated = 0;
    bool m_writing = false;
    bool m_quit = false;
    std::exception_ptr m_failure;
    std::thread m_writer;
};

} // namespace dao
} // namespace qx
