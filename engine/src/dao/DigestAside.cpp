#include "dao/DigestAside.h"

#include "dao/CypheredStreamFactory.h"
#include "dao/FilteredOutputStream.h"

#include <limits>

namespace qx {
namespace dao {

namespace {

const std::size_t kAsideBuffers = 4;

// What the thread is given: into the digest.
class DigestAsideSink : public IOutputStream {
public:
    explicit DigestAsideSink(const DigestAside::Update& update) : m_update(update) {}
    int write(const char* data, int count) override
    {
        if (count > 0)
            m_update(data, static_cast<std::size_t>(count));
        return count;
    }
    void stop() override {}
    std::string getLastStreamSHA256() const override { return std::string(); }
    std::string getLastStreamMD5() const override { return std::string(); }

private:
    const DigestAside::Update& m_update;
};

} // namespace

bool DigestAside::wouldRunAside(std::uint64_t size, std::uint64_t from)
{
    return CypheredStreamFactory::pipelines(size, from);
}

DigestAside::DigestAside(Update update, std::uint64_t size, std::uint64_t from) : m_update(std::move(update))
{
    if (!wouldRunAside(size, from))
        return;
    FilteredOutputStream::Options options;
    options.blockSize = kBlock;
    options.buffers = kAsideBuffers;
    options.wipe = true;
    // Blocks pass as they are: the chunk function does nothing.
    m_aside = std::make_unique<FilteredOutputStream>(std::make_shared<DigestAsideSink>(m_update), kBlock,
                                                     [](unsigned char*, unsigned long) {},
                                                     FilteredOutputStream::ChunkFunction(), options);
}

DigestAside::~DigestAside() = default;

void DigestAside::add(const char* data, std::size_t size)
{
    if (!m_aside) {
        m_update(data, size);
        return;
    }
    // The stream takes an int's worth at a time.
    const std::size_t most = static_cast<std::size_t>(std::numeric_limits<int>::max()) / kBlock * kBlock;
    while (size > 0) {
        const std::size_t part = size < most ? size : most;
        m_aside->write(data, static_cast<int>(part));
        data += part;
        size -= part;
    }
}

void DigestAside::finish()
{
    if (!m_aside)
        return;
    m_aside->close();
    m_aside.reset();
}

} // namespace dao
} // namespace qx
