#include "dao/CypheredStreamFactory.h"

#include "dao/FilteredInputStream.h"
#include "dao/FilteredOutputStream.h"

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#include <stdexcept>
#include <string>

namespace {

const std::size_t kSinkBlock = 128 * 1024;
const std::uint64_t kPipelineFrom = 1024 * 1024;
const std::size_t kPipelineBuffers = 4;
// A pipeline hands blocks of twice the size to its thread: half the
// wake-ups, which on ext4 (where the sink's write costs little more than
// reading and enciphering) otherwise eat much of what the thread gains.
const std::size_t kPipelineBlock = 2 * kSinkBlock;

std::atomic<int> g_pipelining{
    static_cast<int>(qx::dao::CypheredStreamFactory::Pipelining::kWhenAProcessorIsFree)};

// The plain bytes a stored stream of `size` content bytes begins with: its
// header chunk and its padding.
std::string storedFrame(unsigned long chunk, std::uint64_t size)
{
    std::string frame = std::to_string(size) + " ";
    if (frame.size() > chunk)
        throw std::invalid_argument("CypheredStreamFactory: content too large for the stored format");
    frame.append(chunk - frame.size(), '$');
    frame.append(chunk - size % chunk, '$');
    return frame;
}

bool pipelined(std::uint64_t size, std::uint64_t from = kPipelineFrom)
{
    using Pipelining = qx::dao::CypheredStreamFactory::Pipelining;
    if (size < from)
        return false;
    switch (static_cast<Pipelining>(g_pipelining.load())) {
    case Pipelining::kAlways:
        return true;
    case Pipelining::kNever:
        return false;
    case Pipelining::kWhenAProcessorIsFree:
        break;
    }
    static const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    double load = 0;
    return processors > 1 && ::getloadavg(&load, 1) == 1 && load + 1.0 < static_cast<double>(processors);
}

// The input stream of the stored format: its size is the content's length
// from the header, not the stored length. Once framed, it delivers exactly
// that many bytes: a stored file cut short or with something appended is
// damaged, and reading it must fail rather than hand out a different file.
class SizedFilteredInputStream : public qx::dao::FilteredInputStream {
public:
    using FilteredInputStream::FilteredInputStream;

    int read(char* buffer, int count) override
    {
        const int n = FilteredInputStream::read(buffer, count);
        if (!m_framed || count <= 0 || buffer == nullptr)
            return n;
        if (n < 0) {
            if (m_delivered != m_size)
                throw std::runtime_error(
                    "CypheredStreamFactory: stored content is shorter than its header says");
            return n;
        }
        m_delivered += static_cast<std::uint64_t>(n);
        if (m_delivered > m_size)
            throw std::runtime_error("CypheredStreamFactory: stored content is longer than its header says");
        return n;
    }
    unsigned long getSize() const override { return static_cast<unsigned long>(m_size); }
    // From now on reads deliver the content, counted against `size`.
    void frame(std::uint64_t size)
    {
        m_size = size;
        m_framed = true;
    }

private:
    std::uint64_t m_size = 0;
    std::uint64_t m_delivered = 0;
    bool m_framed = false;
};

// The output stream of the stored format: once its header is written it
// takes no more content than the header announces, so a stored file never
// claims a length other than the one it holds.
class SizedFilteredOutputStream : public qx::dao::FilteredOutputStream {
public:
    using FilteredOutputStream::FilteredOutputStream;

    int write(const char* data, int count) override
    {
        if (!m_framed || count <= 0)
            return FilteredOutputStream::write(data, count);
        if (static_cast<std::uint64_t>(count) > m_remaining)
            throw std::length_error("CypheredStreamFactory: more content than the announced size");
        const int n = FilteredOutputStream::write(data, count);
        m_remaining -= static_cast<std::uint64_t>(count);
        // Its writers never close it: the last content byte stores
        // everything, and an error of the sink reaches that last write.
        if (m_remaining == 0)
            close();
        return n;
    }
    void frame(std::uint64_t size)
    {
        m_remaining = size;
        m_framed = true;
        if (m_remaining == 0)
            close();
    }

private:
    std::uint64_t m_remaining = 0;
    bool m_framed = false;
};

// The digits of "(\d+) .*" when the whole header has that form, else the whole header.
std::string sizeText(const std::string& header)
{
    std::size_t digits = 0;
    while (digits < header.size() && header[digits] >= '0' && header[digits] <= '9')
        ++digits;
    if (digits > 0 && digits < header.size() && header[digits] == ' ')
        return header.substr(0, digits);
    return header;
}

// Reads exactly `count` bytes unless the stream ends first; answers how many.
std::size_t readFully(qx::dao::IInputStream& in, char* buffer, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const int n = in.read(buffer + done, static_cast<int>(count - done));
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

} // namespace

namespace qx {
namespace dao {

std::shared_ptr<IOutputStream> CypheredStreamFactory::newCypheredOutputStream(std::shared_ptr<ICypher> cypher,
                                                                             std::shared_ptr<IOutputStream> sink,
                                                                             unsigned long size,
                                                                             std::shared_ptr<FilteredOutputStream::Scratch> scratch)
{
    const unsigned long chunk = cypher->getChunkSize();
    const std::string frame = storedFrame(chunk, size);
    qx::dao::FilteredOutputStream::Options options;
    // Sink writes of whole pages, although the content starts 17 to 32
    // bytes into the stored file.
    options.blockSize = kSinkBlock / chunk * chunk;
    // Enciphered from the writer's bytes into the stream's buffer in one pass.
    options.copying = cypher->getCopyingEncrypter();
    // A large content is written on the stream's thread while the writer
    // enciphers the next block.
    if (pipelined(size)) {
        options.buffers = kPipelineBuffers;
        options.blockSize = kPipelineBlock / chunk * chunk;
    } else {
        options.scratch = std::move(scratch);
    }
    auto stream = std::make_shared<SizedFilteredOutputStream>(std::move(sink), chunk, cypher->getEncrypter(),
                                                              cypher->getWholeEncrypter(), options);
    stream->write(frame.data(), static_cast<int>(frame.size()));
    stream->frame(size);
    return stream;
}

std::string CypheredStreamFactory::encipheredText(const ICypher& cypher, const std::string& text)
{
    const unsigned long chunk = cypher.getChunkSize();
    std::string stored = storedFrame(chunk, text.size());
    stored += text;
    auto* bytes = reinterpret_cast<unsigned char*>(&stored[0]);
    // Each chunk on its own, as the stream enciphers it.
    if (const ICypher::ChunkFunction whole = cypher.getWholeEncrypter()) {
        whole(bytes, stored.size());
    } else {
        const ICypher::ChunkFunction one = cypher.getEncrypter();
        for (std::size_t at = 0; at < stored.size(); at += chunk)
            one(bytes + at, chunk);
    }
    return stored;
}

void CypheredStreamFactory::setPipelining(Pipelining pipelining)
{
    g_pipelining.store(static_cast<int>(pipelining));
}

bool CypheredStreamFactory::pipelines(std::uint64_t size, std::uint64_t from)
{
    return pipelined(size, from);
}

std::shared_ptr<IInputStream> CypheredStreamFactory::newCypheredInputStream(std::shared_ptr<ICypher> cypher,
                                                                           std::shared_ptr<IInputStream> source)
{
    const unsigned long chunk = cypher->getChunkSize();
    auto stream = std::make_shared<SizedFilteredInputStream>(std::move(source), chunk, cypher->getDecrypter(),
                                                             cypher->getWholeDecrypter());
    std::string header(chunk, '\0');
    header.resize(readFully(*stream, &header[0], chunk));
    const std::uint64_t size = boost::lexical_cast<std::uint64_t>(sizeText(header));
    const std::size_t paddingSize = chunk - size % chunk;
    std::string padding(paddingSize, '\0');
    if (readFully(*stream, &padding[0], paddingSize) != paddingSize)
        throw std::runtime_error("CypheredStreamFactory: stored stream ends inside its padding");
    stream->frame(size);
    return stream;
}

std::string CypheredStreamFactory::decipherStored(const ICypher& cypher, const std::string& stored)
{
    const unsigned long chunk = cypher.getChunkSize();
    if (chunk == 0)
        throw std::invalid_argument("CypheredStreamFactory: a cipher without a chunk size");
    // Deciphered as the input stream deciphers it: whole chunks, then what
    // is left of a last one.
    std::string plain(stored);
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&plain[0]);
    const std::size_t whole = plain.size() / chunk * chunk;
    const ICypher::ChunkFunction wholeDecrypter = cypher.getWholeDecrypter();
    const ICypher::ChunkFunction decrypter = cypher.getDecrypter();
    if (wholeDecrypter && whole > 0)
        wholeDecrypter(bytes, whole);
    else
        for (std::size_t at = 0; at < whole; at += chunk)
            decrypter(bytes + at, chunk);
    if (whole < plain.size())
        decrypter(bytes + whole, plain.size() - whole);
    // The deciphered text is wiped on every way out, as a stream wipes its buffer.
    struct Wipe {
        std::string& text;
        ~Wipe() { std::fill(text.begin(), text.end(), '\0'); }
    } wipe{plain};
    // A header of up to 19 digits and a space is read here; any other is
    // read as a stream reads it (and mostly refused).
    const std::size_t headerSize = std::min<std::size_t>(chunk, plain.size());
    std::size_t digits = 0;
    std::uint64_t size = 0;
    while (digits < headerSize && digits < 20 && plain[digits] >= '0' && plain[digits] <= '9')
        size = size * 10 + static_cast<std::uint64_t>(plain[digits++] - '0');
    if (digits == 0 || digits > 19 || digits >= headerSize || plain[digits] != ' ')
        size = boost::lexical_cast<std::uint64_t>(sizeText(plain.substr(0, headerSize)));
    const std::size_t paddingSize = chunk - size % chunk;
    if (plain.size() < chunk || plain.size() - chunk < paddingSize)
        throw std::runtime_error("CypheredStreamFactory: stored stream ends inside its padding");
    const std::size_t from = chunk + paddingSize;
    // Bytes past the announced size are never read, as a reader that stops
    // at getSize() never reads them.
    if (plain.size() - from < size)
        throw std::runtime_error("CypheredStreamFactory: stored content is shorter than its header says");
    return plain.substr(from, static_cast<std::size_t>(size));
}

} // namespace dao
} // namespace qx
