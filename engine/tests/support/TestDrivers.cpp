/*
 * Decorators that pass work to a wrapped driver and alter one side of it. CapabilitiesDriver
 * reports chosen flags and carries out whole-stream transfers by pumping blocks through the
 * wrapped driver's streams, counting the calls. HookedDriver wraps the streams it hands out so
 * that a callback runs around each read or write. The callbacks are copied when a stream is made,
 * so a test must set them before the copy opens its streams.
 */
#include "support/TestDrivers.h"

#include "app/ChunkCypher.h"
#include "dao/IInputStream.h"
#include "dao/IOutputStream.h"
#include "encrypt/AES128CryptoAlgorithm.h"

#include <stdexcept>
#include <vector>

namespace qxtest {

CapabilitiesDriver::CapabilitiesDriver(std::shared_ptr<qx::drivers::IFileDriver> wrapped, bool direct,
                                       bool streaming, bool streamUser, bool transaction)
    : FileDriverDecorator(std::move(wrapped))
    , m_direct(direct)
    , m_streaming(streaming)
    , m_streamUser(streamUser)
    , m_transaction(transaction)
{
}

std::shared_ptr<qx::drivers::DriverCapabilities> CapabilitiesDriver::getCapabilities() const
{
    return std::make_shared<qx::drivers::DriverCapabilities>(m_direct, m_streaming, m_streamUser, m_transaction);
}

void CapabilitiesDriver::readFromInputStream(const path& file, std::shared_ptr<qx::dao::IInputStream> stream)
{
    // Counted before the wrapped driver opens the file, so a failed attempt counts too.
    ++readCalls;
    auto out = getWrappedDriver()->newOutputStream(file, stream->getSize(), false);
    std::vector<char> buf(4096);
    // Zero and negative results both end the loop. If reads fill the buffer, 10000 bytes arrive as
    // 4096, 4096 and 1808.
    for (int n; (n = stream->read(buf.data(), 4096)) > 0;)
        out->write(buf.data(), n);
    // A write of zero bytes follows the last block; for an empty source it is the sole write.
    out->write(buf.data(), 0);
}

void CapabilitiesDriver::writeToOutputStream(const path& file, std::shared_ptr<qx::dao::IOutputStream> stream)
{
    ++writeCalls;
    auto in = getWrappedDriver()->newInputStream(file);
    std::vector<char> buf(4096);
    // Unlike readFromInputStream, this sends no closing write of zero bytes to the caller's
    // stream.
    for (int n; (n = in->read(buf.data(), 4096)) > 0;)
        stream->write(buf.data(), n);
}

namespace {
// Counts writes per stream, starting at 1, while stop and the digests come straight from the
// wrapped stream.
class HookedStream : public qx::dao::IOutputStream {
public:
    HookedStream(std::shared_ptr<qx::dao::IOutputStream> next, std::function<void(int)> hook)
        : m_next(std::move(next))
        , m_hook(std::move(hook))
    {
    }
    int write(const char* data, int count) override
    {
        // The data has passed through before the hook runs, so a hook that throws stops the copy
        // with this block already handed on. If the wrapped write throws, the hook is not called.
        // Writes of zero bytes count as well.
        const int n = m_next->write(data, count);
        if (m_hook)
            m_hook(++m_writes);
        return n;
    }
    void stop() override { m_next->stop(); }
    std::string getLastStreamSHA256() const override { return m_next->getLastStreamSHA256(); }
    std::string getLastStreamMD5() const override { return m_next->getLastStreamMD5(); }

private:
    std::shared_ptr<qx::dao::IOutputStream> m_next;
    std::function<void(int)> m_hook;
    int m_writes = 0;
};
class HookedInput : public qx::dao::IInputStream {
public:
    HookedInput(std::shared_ptr<qx::dao::IInputStream> next, std::function<void(int)> hook)
        : m_next(std::move(next))
        , m_hook(std::move(hook))
    {
    }
    int read(char* buffer, int count) override
    {
        // Running the hook first lets a change to the source take effect before this read. The
        // last read, which finds the end, is counted too.
        if (m_hook)
            m_hook(++m_reads);
        return m_next->read(buffer, count);
    }
    unsigned long getSize() const override { return m_next->getSize(); }

private:
    std::shared_ptr<qx::dao::IInputStream> m_next;
    std::function<void(int)> m_hook;
    int m_reads = 0;
};
} // namespace

HookedDriver::HookedDriver(std::shared_ptr<qx::drivers::IFileDriver> wrapped)
    : FileDriverDecorator(std::move(wrapped))
{
}

std::shared_ptr<qx::dao::IInputStream> HookedDriver::newInputStream(const path& file)
{
    // Each stream gets its own copy of the hook and its own counter, so numbering restarts for
    // every file opened.
    return std::make_shared<HookedInput>(getWrappedDriver()->newInputStream(file), beforeRead);
}

std::shared_ptr<qx::dao::IOutputStream> HookedDriver::newOutputStream(const path& file, unsigned long size,
                                                                        bool verify)
{
    return std::make_shared<HookedStream>(getWrappedDriver()->newOutputStream(file, size, verify), afterWrite);
}

std::string HookedDriver::getSHA256(const path& file, bool uncached) const
{
    // Tested before the wrapped driver is asked, so the failure does not depend on the file. The
    // flag is read at each call and can be switched during a test.
    if (failDigest)
        throw std::runtime_error("no digest");
    return getWrappedDriver()->getSHA256(file, uncached);
}

std::shared_ptr<qx::dao::ICypher> aesCypher(const std::string& key)
{
    // The algorithm takes the key, and chunkCypher adapts it to the ICypher interface.
    return qx::app::chunkCypher(std::make_shared<qx::encrypt::AES128CryptoAlgorithm>(key));
}

} // namespace qxtest
