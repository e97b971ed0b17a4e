#pragma once
// An input stream that applies a chunk function (a decipherer) to every
// fixed-size chunk read from its source.
//
// - read(buffer, count) answers up to count filtered bytes, or -1 when there
//   are none left (and for a count of 0 or less or a null buffer, without
//   reading anything). It asks its source for the request rounded up to
//   whole chunks and keeps what it does not hand out (a read-ahead buffer of
//   10000 chunks to start with), so large copies call the source and the
//   chunk function on long runs.
// - The chunk function sees whole chunks only; a last piece shorter than a
//   chunk is passed with its own length once the source has ended (a
//   cipher that insists on whole chunks then throws, as it should for a
//   damaged stream). A source that hands out pieces that are not whole
//   chunks is therefore fine.
// - Once the source gave nothing (0 or -1), it is not asked again.
// - The buffer is wiped as far as it was filled when the stream ends, and
//   handed to the next stream of the same thread (one per file of a
//   restore: each allocated and zeroed its own).
// - getSize() is the source's size; close() does nothing. The source is
//   neither closed nor stopped.
// Failures: std::runtime_error "FilteredInputStream Bad memory allocation"
// when the buffer cannot be had; errors of the source and of the chunk
// function pass through. One thread at a time; no lock.

#include "dao/ICypher.h"
#include "dao/IInputStream.h"

#include <memory>
#include <vector>

namespace qx {
namespace dao {

class FilteredInputStream : public IInputStream {
public:
    typedef ICypher::ChunkFunction ChunkFunction;

    FilteredInputStream(std::shared_ptr<IInputStream> source, unsigned long chunkSize, ChunkFunction function);
    // `whole` (may be empty) takes every whole number of chunks read at once
    // in one call; a last short piece still goes through `function`.
    FilteredInputStream(std::shared_ptr<IInputStream> source, unsigned long chunkSize, ChunkFunction function,
                        ChunkFunction whole);
    ~FilteredInputStream() override;

    int read(char* buffer, int count) override;
    unsigned long getSize() const override;
    virtual void close();
    // The status of the stored file its source opened (its openedStatus,
    // sizes and all as stored): not this stream's, whose content differs.
    const struct stat* sourceStatus() const { return m_source->openedStatus(); }

protected:
    unsigned long getChunkSize() const { return m_chunkSize; }

private:
    // Reads from the source until `count` filtered bytes are held or it ends.
    void fill(std::size_t count);
    void reserve(std::size_t needed);

    std::shared_ptr<IInputStream> m_source;
    unsigned long m_chunkSize;
    ChunkFunction m_function;
    ChunkFunction m_whole;
    bool m_sourceEnded;
    std::vector<char> m_buffer;
    // Filtered bytes ready: [m_begin, m_ready); raw bytes of an unfinished
    // chunk follow: [m_ready, m_end).
    std::size_t m_begin;
    std::size_t m_ready;
    std::size_t m_end;
    // How far the buffer was ever filled (wiped up to there at the end).
    std::size_t m_used = 0;
};

} // namespace dao
} // namespace qx
