// unity-build: off
#include "filedao/AddReadAhead.h"

#include "dao/Conveyor.h"
#include "dao/CypheredStreamFactory.h"
#include "dao/EvpDigest.h"
#include "dao/ICypher.h"
#include "dao/IInputStream.h"
#include "dao/IOutputStream.h"
#include "dao/SourceChangedException.h"
#include "drivers/IFileDriver.h"
#include "filedao/IFileOperator.h"
#include "tools/Strings.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

namespace qx {
namespace filedao {

namespace {

std::atomic<bool>& readAheadOn()
{
    static std::atomic<bool> on{true};
    return on;
}

std::atomic<std::uint64_t>& handedOverCount()
{
    static std::atomic<std::uint64_t> count{0};
    return count;
}

// The stored form's length for a content of `plain` bytes: a header chunk,
// the padding, the content.
std::uint64_t storedSizeOf(std::uint64_t plain, std::uint64_t chunk)
{
    return chunk == 0 ? plain : (plain / chunk + 2) * chunk;
}

// Appends what is written to held bytes.
class HeldOutputStream : public qx::dao::IOutputStream {
  public:
    explicit HeldOutputStream(qx::dao::HeldBytes& into) : m_into(into) {}
    int write(const char* data, int count) override
    {
        if (count > 0)
            m_into.append(data, static_cast<std::size_t>(count));
        return count < 0 ? 0 : count;
    }
    void stop() override {}
    std::string getLastStreamSHA256() const override { return std::string(); }
    std::string getLastStreamMD5() const override { return std::string(); }

  private:
    qx::dao::HeldBytes& m_into;
};

} // namespace

AddReadAhead::AddReadAhead(std::shared_ptr<IFileOperator> source, std::shared_ptr<qx::drivers::IFileDriver> reader,
                           std::shared_ptr<qx::dao::ICypher> cypher)
    : m_source(std::move(source)), m_reader(std::move(reader)), m_cypher(std::move(cypher)),
      m_blocks(std::make_shared<qx::dao::HeldBytes::Store>())
{
}

AddReadAhead::~AddReadAhead()
{
    stop();
}

void AddReadAhead::setEnabled(bool enabled)
{
    readAheadOn().store(enabled);
}

bool AddReadAhead::enabled()
{
    return readAheadOn().load();
}

std::uint64_t AddReadAhead::handedOver()
{
    return handedOverCount().load();
}

std::size_t AddReadAhead::add(const boost::filesystem::path& logical, const boost::filesystem::path& real)
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    Entry entry;
    entry.logical = logical;
    entry.real = real;
    m_entries.push_back(std::move(entry));
    if (!m_started && !m_stopped)
        startThreads();
    m_changed.notify_all();
    return m_first + m_entries.size() - 1;
}

void AddReadAhead::startThreads()
{
    m_started = true;
    // The add's worker writes; the others read and encipher, one file each.
    const unsigned int processors = std::max(2u, boost::thread::hardware_concurrency());
    const unsigned int readers = std::min(3u, processors - 1);
    try {
        for (unsigned int i = 0; i < readers; ++i)
            m_threads.create_thread([this] { work(); });
    } catch (const std::exception&) {
        // Fewer readers, or none: the turns read what is not read ahead.
    }
}

void AddReadAhead::stop()
{
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
    }
    m_threads.join_all();
}

std::unique_ptr<AddReadAhead::Prepared> AddReadAhead::take(std::size_t ticket)
{
    boost::unique_lock<boost::mutex> lock(m_mutex);
    if (ticket < m_first || ticket >= m_first + m_entries.size())
        return nullptr;
    while (m_first < ticket) {
        while (m_entries.front().state == State::kReading)
            m_changed.wait(lock);
        popFront();
    }
    Entry& entry = m_entries.front();
    while (entry.state == State::kReading)
        m_changed.wait(lock);
    std::unique_ptr<Prepared> prepared;
    if (entry.state == State::kRead && entry.prepared) {
        handedOverCount().fetch_add(1);
        prepared = std::move(entry.prepared);
    }
    popFront();
    return prepared;
}

void AddReadAhead::popFront()
{
    Entry& front = m_entries.front();
    m_heldBytes -= front.heldBytes;
    m_entries.pop_front();
    ++m_first;
    m_changed.notify_all();
}

void AddReadAhead::work()
{
    try {
        const auto scratch = std::make_shared<qx::dao::FilteredOutputStream::Scratch>();
        boost::unique_lock<boost::mutex> lock(m_mutex);
        for (;;) {
            while (!m_stopped && (m_next < m_first || m_next >= m_first + std::min(m_entries.size(), kMostFiles))) {
                if (m_next < m_first)
                    m_next = m_first;
                else
                    m_changed.wait(lock);
            }
            if (m_stopped)
                return;
            Entry& entry = m_entries[m_next - m_first];
            const std::size_t ticket = m_next++;
            if (entry.state != State::kNoted)
                continue;
            entry.state = State::kReading;
            prepare(entry, ticket, lock, scratch);
            entry.state = State::kRead;
            m_changed.notify_all();
        }
    } catch (...) {
        // Nothing leaves a thread; what it did not read the turns read.
    }
}

void AddReadAhead::prepare(Entry& entry, std::size_t ticket, boost::unique_lock<boost::mutex>& lock,
                           const std::shared_ptr<qx::dao::FilteredOutputStream::Scratch>& scratch)
{
    const boost::filesystem::path logical = entry.logical;
    const boost::filesystem::path real = entry.real;
    lock.unlock();
    std::unique_ptr<Prepared> prepared(new Prepared);
    prepared->source = real;
    std::shared_ptr<qx::dao::IInputStream> in;
    std::uint64_t announced = 0;
    try {
        // The first look of the source-changed check, then the attributes
        // the row takes, in the one-at-a-time copy's order.
        if (::stat(real.c_str(), &prepared->before) != 0 || !S_ISREG(prepared->before.st_mode)) {
            lock.lock();
            return;
        }
        prepared->attributes = m_source->getFileStatus(logical);
        in = m_reader->newInputStream(real);
        announced = in->getSize();
    } catch (...) {
        lock.lock();
        return; // its turn meets the failure again
    }
    const struct stat* opened = in->openedStatus();
    const std::uint64_t held = storedSizeOf(announced, m_cypher->getChunkSize());
    lock.lock();
    if (!opened || held > kLargestHeld)
        return;
    // The one handed over last is still being written (its bytes no longer
    // counted here); the file stored next may take the rest of the budget,
    // the others leave room for the largest one that may come.
    const auto fits = [&] {
        const std::uint64_t room = ticket == m_first ? kMostBytes - kLargestHeld : kMostBytes - 2 * kLargestHeld;
        return m_heldBytes + held <= room;
    };
    while (!m_stopped && !fits())
        m_changed.wait(lock);
    if (m_stopped)
        return;
    m_heldBytes += held;
    entry.heldBytes = held;
    prepared->opened = *opened;
    lock.unlock();
    prepared->stored = qx::dao::HeldBytes(m_blocks);

    bool kept = false;
    try {
        prepared->stored.reserve(held);
        const std::shared_ptr<qx::dao::IOutputStream> out = qx::dao::CypheredStreamFactory::newCypheredOutputStream(
            m_cypher, std::make_shared<HeldOutputStream>(prepared->stored), static_cast<unsigned long>(announced),
            scratch);
        qx::dao::EvpDigest md5 = qx::dao::EvpDigest::md5();
        // Small blocks: a file in flight holds its stored form, not its plain one.
        static const int kBlock = 64 * 1024;
        static thread_local std::vector<char> buffer(kBlock);
        char* const block = buffer.data();
        std::uint64_t copied = 0;
        std::size_t used = 0;
        const auto changed = [&] {
            return qx::dao::SourceChangedException("The source changed size while it was copied",
                                                   qx::tools::widen(real.string()), std::wstring());
        };
        try {
            for (;;) {
                const int n = in->read(block, kBlock);
                if (n <= 0)
                    break;
                used = std::max(used, static_cast<std::size_t>(n));
                copied += static_cast<std::uint64_t>(n);
                if (copied > announced)
                    throw changed();
                md5.update(block, static_cast<std::size_t>(n));
                out->write(block, n);
            }
            if (copied == 0)
                out->write(block, 0);
            if (copied != announced)
                throw changed();
        } catch (...) {
            OPENSSL_cleanse(block, used);
            throw;
        }
        OPENSSL_cleanse(block, used);
        prepared->md5 = md5.finish();
        prepared->plainSize = copied;
        kept = true;
    } catch (const qx::dao::SourceChangedException&) {
        // Met at its turn as the one-at-a-time copy meets it: never read again.
        prepared->failure = std::current_exception();
        prepared->stored.clear();
        kept = true;
    } catch (...) {
    }
    in.reset();
    lock.lock();
    if (kept) {
        entry.prepared = std::move(prepared);
    } else {
        m_heldBytes -= entry.heldBytes;
        entry.heldBytes = 0;
    }
}

} // namespace filedao
} // namespace qx
