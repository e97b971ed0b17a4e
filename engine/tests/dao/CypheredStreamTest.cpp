// unity-build: off
#include "dao/Cypher.h"
#include "dao/CypheredStreamFactory.h"
#include "dao/FilteredInputStream.h"
#include "dao/FilteredOutputStream.h"
#include "dao/MemoryOutputStream.h"
#include "encrypt/AES128CryptoAlgorithm.h"
#include "support/Sandbox.h"
#include "support/TestDrivers.h"
#include "tools/FileException.h"

#include <boost/filesystem.hpp>
#include <boost/lexical_cast.hpp>

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace qx::dao;
using qxtest::aesCypher;

namespace {

std::shared_ptr<ICypher> identityCypher()
{
    auto nothing = [](unsigned char*, unsigned long) {};
    return std::make_shared<Cypher>(nothing, nothing, 16);
}


// A source over a text that records what it was asked for; it hands out at
// most `piece` bytes per read (0: all that was asked).
class RecordingSource : public IInputStream {
public:
    explicit RecordingSource(std::string text, int piece = 0)
        : m_text(std::move(text))
        , m_piece(piece)
    {
    }
    int read(char* buffer, int count) override
    {
        requests.push_back(count);
        if (m_at >= m_text.size())
            return -1;
        size_t n = std::min<size_t>(static_cast<size_t>(count), m_text.size() - m_at);
        if (m_piece > 0)
            n = std::min<size_t>(n, static_cast<size_t>(m_piece));
        m_text.copy(buffer, n, m_at);
        m_at += n;
        return static_cast<int>(n);
    }
    unsigned long getSize() const override { return m_text.size(); }
    std::vector<int> requests;

private:
    std::string m_text;
    int m_piece;
    size_t m_at = 0;
};

std::string store(const std::shared_ptr<ICypher>& cypher, const std::string& content)
{
    std::string stored;
    auto out = CypheredStreamFactory::newCypheredOutputStream(cypher, std::make_shared<MemoryOutputStream>(stored),
                                                              content.size());
    // Odd pieces, so chunks are completed across writes.
    for (size_t at = 0; at < content.size(); at += 7)
        out->write(content.data() + at, static_cast<int>(std::min<size_t>(7, content.size() - at)));
    return stored;
}

std::string readAll(IInputStream& in, int block = 4096)
{
    std::string all;
    std::vector<char> buf(block);
    for (int n; (n = in.read(buf.data(), block)) > 0;)
        all.append(buf.data(), n);
    return all;
}

std::string content(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + 7) % 251);
    return s;
}

} // namespace

TEST(CypheredStream, StoredFormatVectors)
{
    struct Case {
        size_t size;
        size_t storedSize;
        std::string front; // header and padding, before the content
    };
    const Case cases[] = {
        {0, 32, "0 $$$$$$$$$$$$$$" + std::string(16, '$')},
        {1, 32, "1 $$$$$$$$$$$$$$" + std::string(15, '$')},
        {15, 32, "15 $$$$$$$$$$$$$$"},
        {16, 48, "16 $$$$$$$$$$$$$" + std::string(16, '$')},
        {100, 128, "100 $$$$$$$$$$$$" + std::string(12, '$')},
        {131072, 131104, "131072 $$$$$$$$$" + std::string(16, '$')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string plain = content(c.size);
        const std::string stored = store(identityCypher(), plain);
        ASSERT_EQ(c.storedSize, stored.size());
        EXPECT_EQ(c.front + plain, stored);

        // Under AES every chunk of that same layout is enciphered on its own.
        const std::string key = "0123456789abcdef";
        const std::string enciphered = store(aesCypher(key), plain);
        ASSERT_EQ(c.storedSize, enciphered.size());
        qx::encrypt::AES128CryptoAlgorithm aes(key);
        std::string expected = stored;
        for (size_t at = 0; at < expected.size(); at += 16)
            aes.crypt(reinterpret_cast<unsigned char*>(&expected[at]), 16);
        EXPECT_EQ(expected, enciphered);
        // A text held in memory is stored as the stream stores it.
        EXPECT_EQ(stored, CypheredStreamFactory::encipheredText(*identityCypher(), plain));
        EXPECT_EQ(enciphered, CypheredStreamFactory::encipheredText(*aesCypher(key), plain));

        auto in = CypheredStreamFactory::newCypheredInputStream(aesCypher(key),
                                                                std::make_shared<RecordingSource>(enciphered));
        EXPECT_EQ(c.size, in->getSize());
        EXPECT_EQ(plain, readAll(*in, 1000));
    }
}

// A cipher with whole-buffer forms gets each buffer in one call, and the
// stored bytes are those of the one-chunk form.
TEST(CypheredStream, WholeBuffersGoToTheCipherInOneCall)
{
    const std::string key = "0123456789abcdef";
    auto aes = std::make_shared<qx::encrypt::AES128CryptoAlgorithm>(key);
    int chunkCalls = 0, wholeCalls = 0;
    const auto cypher = std::make_shared<Cypher>(
        [&](unsigned char* p, unsigned long n) { ++chunkCalls, aes->crypt(p, n); },
        [&](unsigned char* p, unsigned long n) { ++chunkCalls, aes->decrypt(p, n); }, 16,
        [&](unsigned char* p, unsigned long n) { ++wholeCalls, aes->cryptChunks(p, n); },
        [&](unsigned char* p, unsigned long n) { ++wholeCalls, aes->decryptChunks(p, n); });
    const auto oneChunk = std::make_shared<Cypher>([&](unsigned char* p, unsigned long n) { aes->crypt(p, n); },
                                                   [&](unsigned char* p, unsigned long n) { aes->decrypt(p, n); }, 16);

    const std::string plain = content(2 * 65536 + 5);
    std::string stored;
    auto out = CypheredStreamFactory::newCypheredOutputStream(cypher, std::make_shared<MemoryOutputStream>(stored),
                                                              plain.size());
    const int headerCalls = wholeCalls;
    for (size_t at = 0; at < plain.size(); at += 65536)
        out->write(plain.data() + at, static_cast<int>(std::min<size_t>(65536, plain.size() - at)));
    EXPECT_EQ(0, chunkCalls);
    EXPECT_EQ(headerCalls + 3, wholeCalls);
    EXPECT_EQ(store(oneChunk, plain), stored);
    EXPECT_EQ(stored, CypheredStreamFactory::encipheredText(*cypher, plain));
    EXPECT_EQ(stored, CypheredStreamFactory::encipheredText(*oneChunk, plain));

    chunkCalls = wholeCalls = 0;
    auto in = CypheredStreamFactory::newCypheredInputStream(cypher, std::make_shared<RecordingSource>(stored));
    EXPECT_EQ(plain, readAll(*in, 65536));
    EXPECT_EQ(0, chunkCalls);
    EXPECT_LE(wholeCalls, 5); // the header, the padding, then one per buffer read

    // The whole forms take only whole chunks.
    unsigned char odd[20] = {};
    EXPECT_THROW(aes->cryptChunks(odd, 20), std::exception);
    EXPECT_THROW(aes->decryptChunks(odd, 20), std::exception);
    unsigned char to[20] = {};
    EXPECT_THROW(aes->cryptChunks(odd, to, 20), std::exception);
}

TEST(CypheredStream, SizesOfFourGibibytesAndMoreReadBack)
{
    // Only the front is needed to read the size.
    const std::string front = "5000000000 $$$$$" + std::string(16, '$') + "tail";
    auto in = CypheredStreamFactory::newCypheredInputStream(identityCypher(), std::make_shared<RecordingSource>(front));
    EXPECT_EQ(5000000000ul, in->getSize());
    char buf[16];
    EXPECT_EQ(4, in->read(buf, 16));
    EXPECT_THROW(in->read(buf, 16), std::runtime_error); // far fewer bytes than the header says

    std::string stored;
    EXPECT_THROW(CypheredStreamFactory::newCypheredOutputStream(
                     identityCypher(), std::make_shared<MemoryOutputStream>(stored), 1000000000000000ul),
                 std::invalid_argument);
    EXPECT_EQ("", stored);
}

TEST(CypheredStream, StreamsNotInTheFormatAreRefused)
{
    const std::string good = store(aesCypher("0123456789abcdef"), "some content");
    struct Case {
        const char* name;
        std::string stored;
        std::shared_ptr<ICypher> cypher;
        bool conversionError;
    };
    const Case cases[] = {
        {"another key", good, aesCypher("fedcba9876543210"), true},
        {"plain text", "just some plain text here", identityCypher(), true},
        {"empty", "", identityCypher(), true},
        {"ends inside its padding", "100 $$$$$$$$$$$$$$$$", identityCypher(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<RecordingSource>(c.stored);
        if (c.conversionError)
            EXPECT_THROW(CypheredStreamFactory::newCypheredInputStream(c.cypher, source), boost::bad_lexical_cast);
        else
            EXPECT_THROW(CypheredStreamFactory::newCypheredInputStream(c.cypher, source), std::runtime_error);
    }
}

TEST(FilteredInputStream, ReadsWholeChunksAheadAndKeepsTheRest)
{
    int calls = 0;
    std::vector<unsigned long> lengths;
    auto upper = [&](unsigned char* p, unsigned long n) {
        ++calls;
        lengths.push_back(n);
        for (unsigned long i = 0; i < n; ++i)
            p[i] = static_cast<unsigned char>(std::toupper(p[i]));
    };
    auto source = std::make_shared<RecordingSource>("abcdefghijklmnopqrstu"); // 21 bytes
    FilteredInputStream in(source, 16, upper);
    char buf[64] = {};
    EXPECT_EQ(-1, in.read(buf, 0));
    EXPECT_EQ(-1, in.read(nullptr, 4));
    EXPECT_TRUE(source->requests.empty());

    ASSERT_EQ(10, in.read(buf, 10));
    EXPECT_EQ("ABCDEFGHIJ", std::string(buf, 10));
    EXPECT_EQ(std::vector<int>({16}), source->requests);
    ASSERT_EQ(6, in.read(buf, 6)); // the rest of the first chunk, without asking
    EXPECT_EQ("KLMNOP", std::string(buf, 6));
    EXPECT_EQ(1u, source->requests.size());
    ASSERT_EQ(5, in.read(buf, 20)); // the last piece, passed with its own length
    EXPECT_EQ("QRSTU", std::string(buf, 5));
    EXPECT_EQ(-1, in.read(buf, 20));
    EXPECT_EQ(std::vector<unsigned long>({16, 5}), lengths);
    EXPECT_EQ(21u, in.getSize());
}

TEST(FilteredInputStream, SourcesThatHandOutPartChunksStillFilterWholeChunks)
{
    std::vector<unsigned long> lengths;
    auto record = [&](unsigned char*, unsigned long n) { lengths.push_back(n); };
    auto source = std::make_shared<RecordingSource>(content(100), 7);
    FilteredInputStream in(source, 16, record);
    EXPECT_EQ(content(100), readAll(in, 33));
    EXPECT_EQ(std::vector<unsigned long>({16, 16, 16, 16, 16, 16, 4}), lengths);
}

TEST(FilteredOutputStream, PassesCompletedChunksAndHoldsTheRest)
{
    std::vector<unsigned long> lengths;
    auto record = [&](unsigned char* p, unsigned long n) {
        lengths.push_back(n);
        for (unsigned long i = 0; i < n; ++i)
            p[i] = static_cast<unsigned char>(p[i] + 1);
    };
    std::string sink;
    FilteredOutputStream out(std::make_shared<MemoryOutputStream>(sink), 16, record);
    EXPECT_EQ(5, out.write("aaaaa", 5));
    EXPECT_EQ("", sink);
    EXPECT_EQ(11, out.write("aaaaaaaaaaa", 11));
    EXPECT_EQ(std::string(16, 'b'), sink);
    EXPECT_EQ(3, out.write("xyz", 3));
    EXPECT_EQ(16u, sink.size());
    out.close();
    EXPECT_EQ(std::string(16, 'b') + "yz{", sink);
    EXPECT_EQ(std::vector<unsigned long>({16, 3}), lengths);
    out.close(); // nothing held any more
    EXPECT_EQ(19u, sink.size());
}

TEST(FilteredOutputStream, ASinkThatTakesNothingIsAnErrorNotALoop)
{
    struct Refusing : IOutputStream {
        int calls = 0;
        int write(const char*, int) override { return ++calls > 1 ? 0 : 3; }
        void stop() override {}
        std::string getLastStreamSHA256() const override { return ""; }
        std::string getLastStreamMD5() const override { return ""; }
    };
    auto sink = std::make_shared<Refusing>();
    FilteredOutputStream out(sink, 16, [](unsigned char*, unsigned long) {});
    EXPECT_THROW(out.write(std::string(16, 'a').data(), 16), std::runtime_error);
    EXPECT_EQ(2, sink->calls);
}

TEST(CypheredStream, DeliversExactlyTheAnnouncedContentOrFails)
{
    const std::string key = "0123456789abcdef";
    const std::string stored = store(aesCypher(key), content(100)); // 128 bytes
    struct Case {
        const char* name;
        std::string bytes;
        const char* error; // nullptr: reads back whole
    };
    const Case cases[] = {
        {"intact", stored, nullptr},
        {"cut at a chunk boundary", stored.substr(0, 112), "shorter"},
        {"only header and padding", stored.substr(0, 32), "shorter"},
        {"a whole chunk appended", stored + stored.substr(48, 16), "longer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto in = CypheredStreamFactory::newCypheredInputStream(aesCypher(key),
                                                                std::make_shared<RecordingSource>(c.bytes));
        EXPECT_EQ(100u, in->getSize());
        if (!c.error) {
            EXPECT_EQ(content(100), readAll(*in, 7));
            continue;
        }
        try {
            readAll(*in, 7);
            ADD_FAILURE() << "read as a whole";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string("CypheredStreamFactory: stored content is ") + c.error +
                          " than its header says",
                      e.what());
        }
    }
    // An empty content: -1 at once, and nothing may follow it.
    const std::string empty = store(aesCypher(key), "");
    auto in = CypheredStreamFactory::newCypheredInputStream(aesCypher(key),
                                                            std::make_shared<RecordingSource>(empty));
    char buf[16];
    EXPECT_EQ(-1, in->read(buf, 16));
    in = CypheredStreamFactory::newCypheredInputStream(
        aesCypher(key), std::make_shared<RecordingSource>(empty + empty.substr(16)));
    EXPECT_THROW(in->read(buf, 16), std::runtime_error);
}

TEST(CypheredStream, TakesNoMoreContentThanItAnnounced)
{
    std::string stored;
    auto out = CypheredStreamFactory::newCypheredOutputStream(
        identityCypher(), std::make_shared<MemoryOutputStream>(stored), 20);
    EXPECT_EQ(16, out->write(std::string(16, 'a').data(), 16));
    EXPECT_THROW(out->write("bcdef", 5), std::length_error); // 21 bytes in all
    EXPECT_EQ(4, out->write("bcde", 4));                     // the refused write took nothing
    EXPECT_EQ("20 $$$$$$$$$$$$$" + std::string(12, '$') + std::string(16, 'a') + "bcde", stored);
    EXPECT_THROW(out->write("f", 1), std::length_error);
}

namespace {

// A sink that keeps what it is given and where each write ended; it may fail
// (throwing, or taking nothing) once `failAt` bytes were stored, and it may
// hold its first write until it is let go, as a slow device does.
class TestSink : public IOutputStream {
public:
    struct Refused : std::runtime_error {
        Refused()
            : std::runtime_error("the device is full")
        {
        }
    };

    // Like a disk stream, a write refuses to start once stopped; one under
    // way ends.
    int write(const char* data, int count) override
    {
        if (stopped.load())
            throw qx::tools::FileException("operation stopped", L"", L"", 4);
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_entered;
        m_changed.notify_all();
        if (holdFirst && m_entered == 1)
            m_changed.wait(lock, [this] { return m_letGo; });
        if (bytes.size() + static_cast<size_t>(count) > failAt) {
            if (failOnce)
                failAt = std::string::npos;
            if (takeNothing)
                return 0;
            throw Refused();
        }
        bytes.append(data, static_cast<size_t>(count));
        ends.push_back(bytes.size());
        return count;
    }
    void stop() override { stopped.store(true); }
    std::string getLastStreamSHA256() const override { return ""; }
    std::string getLastStreamMD5() const override { return ""; }

    // Bounded: false when no write came within ten seconds.
    bool waitForAWrite()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_entered > 0; });
    }
    void letGo()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_letGo = true;
        m_changed.notify_all();
    }
    size_t stored()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return bytes.size();
    }

    std::string bytes;
    std::vector<size_t> ends;
    size_t failAt = std::string::npos;
    bool takeNothing = false;
    bool failOnce = false; // then takes everything again
    bool holdFirst = false;
    std::atomic<bool> stopped{false};

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    bool m_letGo = false;
};

// Lets a held sink go however the test ends, so that no thread waits forever.
struct LetGo {
    TestSink& sink;
    ~LetGo() { sink.letGo(); }
};

// Pipelines every large content for one test, whatever the machine's load.
struct AlwaysPipelined {
    AlwaysPipelined() { CypheredStreamFactory::setPipelining(CypheredStreamFactory::Pipelining::kAlways); }
    ~AlwaysPipelined()
    {
        CypheredStreamFactory::setPipelining(CypheredStreamFactory::Pipelining::kWhenAProcessorIsFree);
    }
};

size_t threadsOfThisProcess()
{
    size_t n = 0;
    for (boost::filesystem::directory_iterator it("/proc/self/task"), end; it != end; ++it)
        ++n;
    return n;
}

// The number of threads once it is `expected`, else the count after 10 s: a
// thread just joined may still be listed while the system releases it, the
// longer the busier the machine (or the sanitizer that runs the test).
size_t threadsSettledAt(size_t expected)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    size_t n = threadsOfThisProcess();
    while (n != expected && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        n = threadsOfThisProcess();
    }
    return n;
}

// The threads of the process once a thread of its own has ended and left
// the list: the baseline for counting a stream's threads. A runtime may start
// a helper thread with the process's first thread (the thread sanitizer
// does), and that one stays for the process.
size_t threadsOnceOneHasComeAndGone()
{
    pid_t tid = 0;
    std::thread([&tid] { tid = static_cast<pid_t>(::syscall(SYS_gettid)); }).join();
    const std::string entry = "/proc/self/task/" + std::to_string(tid);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::access(entry.c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return threadsOfThisProcess();
}

// Each byte of a chunk xor (0x5a + the chunk's length): a last short piece
// shows its own length, and a whole buffer must be treated chunk by chunk.
void mark(unsigned char* p, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i)
        p[i] = static_cast<unsigned char>(p[i] ^ (0x5a + n));
}

std::string marked(std::string s, size_t chunk)
{
    for (size_t at = 0; at < s.size(); at += chunk)
        mark(reinterpret_cast<unsigned char*>(&s[at]), std::min(chunk, s.size() - at));
    return s;
}

// The stored form of `plain` under AES, made chunk by chunk.
std::string expectedStored(const std::string& key, const std::string& plain)
{
    std::string stored = std::to_string(plain.size()) + " ";
    stored.append(16 - stored.size(), '$');
    stored.append(16 - plain.size() % 16, '$');
    stored += plain;
    qx::encrypt::AES128CryptoAlgorithm aes(key);
    for (size_t at = 0; at < stored.size(); at += 16)
        aes.crypt(reinterpret_cast<unsigned char*>(&stored[at]), 16);
    return stored;
}

} // namespace

// Pipelined or not, with every form of the chunk function, the sink
// receives the same bytes, in writes that end on block multiples (the last
// one excepted), and the chunk functions run on the writing thread only.
TEST(FilteredOutputStream, PipelinedOrNotTheSinkGetsTheSameBytesInWholeBlocks)
{
    const size_t block = 64;
    const std::thread::id writer = std::this_thread::get_id();
    bool otherThread = false;
    auto one = [&](unsigned char* p, unsigned long n) {
        otherThread = otherThread || std::this_thread::get_id() != writer;
        mark(p, n);
    };
    auto whole = [&](unsigned char* p, unsigned long n) {
        otherThread = otherThread || std::this_thread::get_id() != writer;
        ASSERT_EQ(0u, n % 16);
        for (unsigned long at = 0; at < n; at += 16)
            mark(p + at, 16);
    };
    auto copying = [&](const unsigned char* from, unsigned char* to, unsigned long n) {
        otherThread = otherThread || std::this_thread::get_id() != writer;
        ASSERT_EQ(0u, n % 16);
        std::memmove(to, from, n);
        for (unsigned long at = 0; at < n; at += 16)
            mark(to + at, 16);
    };
    enum Form { kOneChunk, kWhole, kCopying };
    for (const Form form : {kOneChunk, kWhole, kCopying})
    for (const size_t buffers : {0, 2, 3}) {
        for (const size_t size : {0, 1, 15, 16, 17, 63, 64, 65, 127, 128, 129, 200, 1000}) {
            for (const size_t piece : {1, 7, 16, 64, 100, 1000}) {
                SCOPED_TRACE(std::to_string(buffers) + " buffers, size " + std::to_string(size) + " in pieces of " +
                             std::to_string(piece) + ", form " + std::to_string(form));
                const std::string plain = content(size);
                auto sink = std::make_shared<TestSink>();
                FilteredOutputStream::Options options;
                options.blockSize = block;
                options.buffers = buffers;
                if (form == kCopying)
                    options.copying = copying;
                FilteredOutputStream out(sink, 16, one, form == kWhole ? whole : FilteredOutputStream::ChunkFunction(),
                                         options);
                for (size_t at = 0; at < size; at += piece)
                    ASSERT_EQ(static_cast<int>(std::min(piece, size - at)),
                              out.write(plain.data() + at, static_cast<int>(std::min(piece, size - at))));
                out.close();
                EXPECT_EQ(marked(plain, 16), sink->bytes);
                for (size_t i = 0; i + 1 < sink->ends.size(); ++i)
                    EXPECT_EQ(0u, sink->ends[i] % block) << "write " << i;
            }
        }
    }
    EXPECT_FALSE(otherThread);
    FilteredOutputStream::Options notWholeChunks;
    notWholeChunks.blockSize = 40;
    notWholeChunks.buffers = 2;
    EXPECT_THROW(FilteredOutputStream(std::make_shared<TestSink>(), 16, mark, mark, notWholeChunks),
                 std::invalid_argument);
}

// Large contents (1 MiB and more) are pipelined; the stored bytes stay
// those of the format, the file is written in whole blocks (256 KiB when
// pipelined, else 128 KiB), and the last write has stored everything
// without a close.
TEST(CypheredStream, LargeContentsStoreTheSameBytesInWholeBlocksWithoutClosing)
{
    const std::string key = "0123456789abcdef";
    const size_t mib = 1 << 20, block = 256 * 1024;
    AlwaysPipelined pipelined;
    for (const size_t size : {mib - 1, mib, mib + 1, mib + block - 32, mib + block - 31, 3 * mib + 5}) {
        for (const size_t piece : {size_t(131072), size_t(100000)}) {
            SCOPED_TRACE(std::to_string(size) + " in pieces of " + std::to_string(piece));
            const std::string plain = content(size);
            auto sink = std::make_shared<TestSink>();
            auto out = CypheredStreamFactory::newCypheredOutputStream(aesCypher(key), sink, size);
            for (size_t at = 0; at < size; at += piece)
                out->write(plain.data() + at, static_cast<int>(std::min(piece, size - at)));
            EXPECT_EQ(expectedStored(key, plain), sink->bytes);
            const size_t written = size >= mib ? block : block / 2;
            for (size_t i = 0; i + 1 < sink->ends.size(); ++i)
                EXPECT_EQ(0u, sink->ends[i] % written) << "write " << i;
            auto in =
                CypheredStreamFactory::newCypheredInputStream(aesCypher(key), std::make_shared<RecordingSource>(sink->bytes));
            EXPECT_EQ(plain, readAll(*in, 131072));
        }
    }
}

// A buffer kept from stream to stream stores every content as a stream of
// its own does, whatever the one before it left in the buffer.
TEST(CypheredStream, AScratchBufferUsedAgainStoresTheSameBytes)
{
    const std::string key = "0123456789abcdef";
    const auto scratch = std::make_shared<FilteredOutputStream::Scratch>();
    for (const size_t size : {size_t(300000), size_t(0), size_t(1), size_t(4097), size_t(65536), size_t(17)}) {
        SCOPED_TRACE(size);
        const std::string plain = content(size);
        auto sink = std::make_shared<TestSink>();
        {
            auto out = CypheredStreamFactory::newCypheredOutputStream(aesCypher(key), sink, size, scratch);
            for (size_t at = 0; at < size; at += 65536)
                out->write(plain.data() + at, static_cast<int>(std::min<size_t>(65536, size - at)));
            if (size == 0)
                out->write(plain.data(), 0);
        }
        EXPECT_EQ(expectedStored(key, plain), sink->bytes);
        EXPECT_GT(scratch->capacity(), 0u) << "the stream left its buffer";
    }
}

// A sink that fails anywhere in a pipelined stream fails a write of it, at
// the latest the last one, with the sink's own error; every later write
// fails too, and nothing more reaches the sink.
TEST(CypheredStream, ASinkErrorInAPipelinedStreamReachesTheWriterAtTheLatestOnTheLastWrite)
{
    const size_t size = 2 << 20, stored = size + 32;
    AlwaysPipelined pipelined;
    struct Case {
        const char* name;
        size_t failAt;
        bool takeNothing;
        bool once;
    };
    const Case cases[] = {
        {"first block", 1000, false, false},
        {"a middle block", 700000, false, false},
        {"the last bytes", stored - 1, false, false},
        {"the last whole block only", stored - 100, false, true},
        {"a middle block only", 700000, false, true},
        {"takes nothing", 700000, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string plain = content(size);
        auto sink = std::make_shared<TestSink>();
        sink->failAt = c.failAt;
        sink->takeNothing = c.takeNothing;
        sink->failOnce = c.once;
        auto out = CypheredStreamFactory::newCypheredOutputStream(aesCypher("0123456789abcdef"), sink, size);
        size_t at = 0;
        std::string error;
        for (; at < size; at += 131072) {
            try {
                out->write(plain.data() + at, 131072);
            } catch (const TestSink::Refused& e) {
                error = e.what();
                break;
            } catch (const std::runtime_error& e) {
                error = e.what();
                break;
            }
        }
        EXPECT_LT(at, size) << "every write returned";
        EXPECT_EQ(c.takeNothing ? "FilteredOutputStream Sink refused the data" : "the device is full", error);
        const size_t kept = sink->stored();
        EXPECT_LT(kept, stored);
        if (at + 131072 < size) {
            EXPECT_ANY_THROW(out->write(plain.data() + at + 131072, 131072));
        }
        out.reset();
        EXPECT_EQ(kept, sink->stored());
    }
}

// A stop that reaches the sink while the stream's thread is writing ends the
// writer's next write with the stop's error; a stream dropped with blocks
// still queued leaves no thread behind.
TEST(CypheredStream, AStopOrAnEarlyEndOfAPipelinedStreamLeavesNoThreadBehind)
{
    const std::string key = "0123456789abcdef";
    const size_t size = 4 << 20;
    const std::string plain = content(size);
    const size_t threads = threadsOnceOneHasComeAndGone();
    AlwaysPipelined pipelined;
    {
        auto sink = std::make_shared<TestSink>();
        sink->holdFirst = true;
        LetGo letGo{*sink};
        auto out = CypheredStreamFactory::newCypheredOutputStream(aesCypher(key), sink, size);
        std::string result;
        std::thread writer([&] {
            result = qxtest::outcome([&] {
                for (size_t at = 0; at < size; at += 131072)
                    out->write(plain.data() + at, 131072);
            });
        });
        const bool entered = sink->waitForAWrite();
        sink->stop();
        sink->letGo();
        writer.join();
        ASSERT_TRUE(entered);
        EXPECT_EQ("4|operation stopped", result);
        EXPECT_EQ(256u * 1024, sink->stored()); // the block under way (pipelined), nothing after it
    }
    {
        auto sink = std::make_shared<TestSink>();
        sink->holdFirst = true;
        LetGo letGo{*sink};
        auto out = CypheredStreamFactory::newCypheredOutputStream(aesCypher(key), sink, size);
        // One block held by the sink, two queued: the writer is not kept waiting.
        for (size_t at = 0; at < 3 * 262144; at += 131072)
            out->write(plain.data() + at, 131072);
        ASSERT_TRUE(sink->waitForAWrite());
        EXPECT_EQ(threads + 1, threadsSettledAt(threads + 1));
        sink->letGo();
        out.reset();
        EXPECT_EQ(threads, threadsSettledAt(threads));
        EXPECT_LE(sink->stored(), 3u * 256 * 1024);
    }
    EXPECT_EQ(threads, threadsSettledAt(threads));
}

namespace {

// What a reader of the input stream that stops at its size gets: the
// content, or the kind and text of the failure.
std::string readToSize(const std::shared_ptr<ICypher>& cypher, const std::string& stored)
{
    try {
        auto in = CypheredStreamFactory::newCypheredInputStream(cypher, std::make_shared<RecordingSource>(stored));
        std::string text(in->getSize(), '\0');
        for (std::size_t at = 0; at < text.size();) {
            const int n = in->read(&text[at], static_cast<int>(text.size() - at));
            if (n <= 0)
                return "cut";
            at += static_cast<std::size_t>(n);
        }
        return "content:" + text;
    } catch (const boost::bad_lexical_cast&) {
        return "not in the format";
    } catch (const std::exception& e) {
        return std::string("error:") + e.what();
    }
}

std::string decipheredWhole(const ICypher& cypher, const std::string& stored)
{
    try {
        return "content:" + CypheredStreamFactory::decipherStored(cypher, stored);
    } catch (const boost::bad_lexical_cast&) {
        return "not in the format";
    } catch (const std::exception& e) {
        return std::string("error:") + e.what();
    }
}

} // namespace

TEST(CypheredStream, AStoredTextDecipheredWholeReadsAsItsStreamReadsToItsSize)
{
    const auto aes = aesCypher("0123456789abcdef");
    const std::string hundred = store(aes, content(100)); // 128 bytes
    struct Case {
        const char* name;
        std::shared_ptr<ICypher> cypher;
        std::string stored;
        const char* expected; // the outcome's start
    };
    const Case cases[] = {
        {"empty content", aes, store(aes, ""), "content:"},
        {"one byte", aes, store(aes, "a"), "content:a"},
        {"a chunk less one", aes, store(aes, content(15)), "content:"},
        {"one chunk", aes, store(aes, content(16)), "content:"},
        {"a chunk and one", aes, store(aes, content(17)), "content:"},
        {"a long name", aes, store(aes, "/some folder/" + std::string(300, 'x') + ".txt"), "content:/some folder/"},
        {"intact", aes, hundred, "content:"},
        {"cut at a chunk boundary", aes, hundred.substr(0, 112), "error:CypheredStreamFactory: stored content is shorter"},
        {"cut inside the last chunk", aes, hundred.substr(0, 123), "error:"},
        {"only header and padding", aes, hundred.substr(0, 32), "error:CypheredStreamFactory: stored content is shorter"},
        {"a whole chunk appended", aes, hundred + hundred.substr(48, 16), "content:"},
        {"another key", aesCypher("fedcba9876543210"), hundred, "not in the format"},
        {"plain text", identityCypher(), "just some plain text here", "not in the format"},
        {"nothing stored", identityCypher(), "", "not in the format"},
        {"a header alone", identityCypher(), "3 $$$$$$$$$$$$$$", "error:CypheredStreamFactory: stored stream ends inside its padding"},
        {"ends inside its padding", identityCypher(), "100 $$$$$$$$$$$$$$$$", "error:CypheredStreamFactory: stored stream ends inside its padding"},
        {"digits and no space", identityCypher(), "1234567890123456" + std::string(8, '$'), "error:CypheredStreamFactory: stored stream ends inside its padding"},
        {"a sign before the digits", identityCypher(), "+3 $$$$$$$$$$$$$" + std::string(16, '$'), "not in the format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = decipheredWhole(*c.cypher, c.stored);
        EXPECT_EQ(readToSize(c.cypher, c.stored), whole);
        EXPECT_EQ(0u, whole.rfind(c.expected, 0)) << whole.substr(0, 80);
    }
}
