#pragma once
// An output stream that applies a chunk function (an encipherer) to every
// fixed-size chunk written through it and passes the chunks to its sink.
//
// - write(data, count) answers count; every completed chunk reaches the sink
//   at once, the rest (fewer than one chunk) is held back.
// - close() passes held-back bytes through the chunk function with their own
//   length and writes them once. A framed stream that received exactly its
//   announced size holds nothing back and needs no closing.
// - A sink that takes fewer bytes than given is called again with the rest;
//   one that takes none is an error (std::runtime_error "FilteredOutputStream
//   Sink refused the data"), never an endless loop.
// - stop() does nothing (a transfer is stopped through the driver that owns
//   the sink); the digests are the sink's, so they describe the bytes as
//   stored.
// The sink is neither closed nor stopped. One thread at a time; no lock.

#include "dao/ICypher.h"
#include "dao/IOutputStream.h"

#include <memory>
#include <vector>

namespace qx {
namespace dao {

class FilteredOutputStream : public IOutputStream {
public:
    typedef ICypher::ChunkFunction ChunkFunction;

    FilteredOutputStream(std::shared_ptr<IOutputStream> sink, unsigned long chunkSize, ChunkFunction function);
    // `whole` (may be empty) takes every whole number of chunks of a write in
    // one call; the held-back last piece still goes through `function`.
    FilteredOutputStream(std::shared_ptr<IOutputStream> sink, unsigned long chunkSize, ChunkFunction function,
                         ChunkFunction whole);
    ~FilteredOutputStream() override;

    int write(const char* data, int count) override;
    void stop() override;
    std::string getLastStreamSHA256() const override;
    std::string getLastStreamMD5() const override;
    virtual void close();

private:
    void pass(char* data, std::size_t size);

    std::shared_ptr<IOutputStream> m_sink;
    unsigned long m_chunkSize;
    ChunkFunction m_function;
    ChunkFunction m_whole;
    std::vector<char> m_held;
    std::vector<char> m_work;
};

} // namespace dao
} // namespace qx
