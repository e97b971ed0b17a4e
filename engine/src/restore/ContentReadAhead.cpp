// unity-build: off
#include "restore/ContentReadAhead.h"

#include "dao/IInputStream.h"
#include "drivers/IDriver.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

namespace qx {
namespace restore {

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

std::mutex& contentHookMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::string&)>& contentHook()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

// A content read ahead, handed to its action as the stream it reads; the
// status its own stream told when it was read.
class HeldContent : public qx::dao::IInputStream {
  public:
    HeldContent(qx::dao::HeldBytes bytes, const struct stat* status) : m_bytes(std::move(bytes))
    {
        if (status) {
            m_status = *status;
            m_hasStatus = true;
        }
    }
    int read(char* buffer, int count) override
    {
        const std::size_t n = m_bytes.copy(m_at, buffer, static_cast<std::size_t>(std::max(count, 0)));
        m_at += n;
        return static_cast<int>(n);
    }
    unsigned long getSize() const override { return static_cast<unsigned long>(m_bytes.size()); }
    const struct stat* openedStatus() const override { return m_hasStatus ? &m_status : nullptr; }

  private:
    qx::dao::HeldBytes m_bytes;
    std::uint64_t m_at = 0;
    struct stat m_status {};
    bool m_hasStatus = false;
};

} // namespace

ContentReadAhead::ContentReadAhead(std::shared_ptr<qx::drivers::IDriver> driver)
    : m_driver(std::move(driver)), m_blocks(std::make_shared<qx::dao::HeldBytes::Store>())
{
}

ContentReadAhead::~ContentReadAhead()
{
    stop();
    boost::lock_guard<boost::mutex> lock(m_mutex);
    for (Entry& entry : m_entries)
        letGo(entry);
}

void ContentReadAhead::setEnabled(bool enabled)
{
    readAheadOn().store(enabled);
}

bool ContentReadAhead::enabled()
{
    return readAheadOn().load();
}

void ContentReadAhead::setContentHook(std::function<void(const std::string& target)> hook)
{
    std::lock_guard<std::mutex> lock(contentHookMutex());
    contentHook() = std::move(hook);
}

std::uint64_t ContentReadAhead::handedOver()
{
    return handedOverCount().load();
}

void ContentReadAhead::beforeContent(const std::string& target)
{
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(contentHookMutex());
        hook = contentHook();
    }
    if (hook)
        hook(target);
}

std::size_t ContentReadAhead::add(const boost::filesystem::path& stored)
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    Entry entry;
    entry.stored = stored;
    m_entries.push_back(std::move(entry));
    if (!m_started && !m_stopped)
        startThreads();
    m_changed.notify_all();
    return m_first + m_entries.size() - 1;
}

void ContentReadAhead::startThreads()
{
    m_started = true;
    // The restore's worker writes; the others read, one file each.
    const unsigned int processors = std::max(2u, boost::thread::hardware_concurrency());
    const unsigned int readers = std::min(3u, processors - 1);
    try {
        for (unsigned int i = 0; i < readers; ++i)
            m_threads.create_thread([this] { work(); });
    } catch (const std::exception&) {
        // Fewer readers, or none: the actions read what is not read ahead.
    }
}

void ContentReadAhead::stop()
{
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
    }
    m_threads.join_all();
}

ContentReadAhead::Taken ContentReadAhead::take(std::size_t ticket)
{
    Taken taken;
    boost::unique_lock<boost::mutex> lock(m_mutex);
    if (ticket < m_first || ticket >= m_first + m_entries.size())
        return taken;
    // What was noted before it is never taken (its action went, or ended
    // before its content): let go, once no thread reads it any more.
    while (m_first < ticket) {
        while (m_entries.front().state == State::kReading)
            m_changed.wait(lock);
        popFront();
    }
    Entry& entry = m_entries.front();
    taken.stored = entry.stored;
    while (entry.state == State::kReading)
        m_changed.wait(lock);
    // One not opened yet is the action's to open; no thread will now.
    if (entry.state == State::kRead && entry.read) {
        handedOverCount().fetch_add(1);
        Read& read = *entry.read;
        taken.ready = true;
        taken.failure = read.failure;
        if (read.stream)
            taken.stream = read.stream;
        else if (!read.failure)
            taken.stream = std::make_shared<HeldContent>(std::move(read.bytes), read.hasStatus ? &read.status : nullptr);
    }
    popFront();
    return taken;
}

void ContentReadAhead::popFront()
{
    letGo(m_entries.front());
    m_entries.pop_front();
    ++m_first;
    // Room, and a first content that may take all of it.
    m_changed.notify_all();
}

void ContentReadAhead::letGo(Entry& entry)
{
    if (!entry.read)
        return;
    m_heldBytes -= entry.read->heldBytes;
    entry.read->bytes.clear();
    entry.read.reset();
}

void ContentReadAhead::work()
{
    try {
        boost::unique_lock<boost::mutex> lock(m_mutex);
        for (;;) {
            // The next file not opened, among the first kMostFiles not taken.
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
            readInto(entry, ticket, lock);
            entry.state = State::kRead;
            m_changed.notify_all();
        }
    } catch (...) {
        // Nothing leaves a thread; what it did not read its actions read.
    }
}

void ContentReadAhead::readInto(Entry& entry, std::size_t ticket, boost::unique_lock<boost::mutex>& lock)
{
    const boost::filesystem::path stored = entry.stored;
    std::unique_ptr<Read> read(new Read);
    lock.unlock();
    try {
        read->stream = m_driver->newInputStream(stored);
    } catch (...) {
        read->failure = std::current_exception();
    }
    const std::uint64_t size = read->stream ? read->stream->getSize() : 0;
    lock.lock();
    if (read->failure || size > kLargestHeld) {
        entry.read = std::move(read); // a content too large to hold: opened only
        return;
    }
    // The content the restore writes next may take the whole budget; the
    // others leave room for the largest content it may meet.
    const auto fits = [&] {
        const std::uint64_t room = ticket == m_first ? kMostBytes : kMostBytes - kLargestHeld;
        return m_heldBytes + size <= room;
    };
    while (!m_stopped && !fits())
        m_changed.wait(lock);
    if (m_stopped) {
        entry.read = std::move(read);
        return;
    }
    m_heldBytes += size;
    read->heldBytes = size;
    entry.read = std::move(read);
    Read& into = *entry.read;
    const std::shared_ptr<qx::dao::IInputStream> stream = std::move(into.stream);
    lock.unlock();
    qx::dao::HeldBytes bytes(m_blocks);
    std::exception_ptr failure;
    char block[64 * 1024];
    try {
        bytes.reserve(size);
        for (;;) {
            const int n = stream->read(block, sizeof block);
            if (n <= 0)
                break;
            bytes.append(block, static_cast<std::size_t>(n));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    OPENSSL_cleanse(block, sizeof block);
    const struct stat* told = failure ? nullptr : stream->openedStatus();
    lock.lock();
    if (told) {
        into.status = *told;
        into.hasStatus = true;
    }
    if (failure) {
        // What was read of it is no content: only the error is handed over.
        bytes.clear();
        m_heldBytes -= into.heldBytes;
        into.heldBytes = 0;
    }
    into.bytes = std::move(bytes);
    into.failure = failure;
}

} // namespace restore
} // namespace qx
