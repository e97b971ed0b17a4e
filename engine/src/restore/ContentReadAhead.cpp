// unity-build: off
#include "restore/ContentReadAhead.h"

#include "dao/IInputStream.h"
#include "drivers/IDriver.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace qx {
namespace restore {

namespace {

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
    : ReadAheadQueue(kMostFiles, kMostBytes, kMostBytes - kLargestHeld), m_driver(std::move(driver)),
      m_blocks(std::make_shared<qx::dao::HeldBytes::Store>())
{
}

ContentReadAhead::~ContentReadAhead()
{
    stop();
}

void ContentReadAhead::setContentHook(std::function<void(const std::string& target)> hook)
{
    std::lock_guard<std::mutex> lock(contentHookMutex());
    contentHook() = std::move(hook);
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
    return ReadAheadQueue::add(stored);
}

ContentReadAhead::Taken ContentReadAhead::take(std::size_t ticket)
{
    // What was noted before it is never taken (its action went, or ended
    // before its content): the queue lets it go.
    ReadAheadQueue::Taken taken = ReadAheadQueue::take(ticket);
    Taken answer;
    answer.stored = std::move(taken.note);
    if (!taken.result)
        return answer; // the action's to open; no thread will now
    ContentRead& read = *taken.result;
    answer.ready = true;
    answer.failure = read.failure;
    if (read.stream)
        answer.stream = read.stream;
    else if (!read.failure)
        answer.stream = std::make_shared<HeldContent>(std::move(read.bytes), read.hasStatus ? &read.status : nullptr);
    return answer;
}

std::unique_ptr<ContentRead> ContentReadAhead::prepare(const boost::filesystem::path& stored, std::size_t ticket)
{
    std::unique_ptr<ContentRead> read(new ContentRead);
    try {
        read->stream = m_driver->newInputStream(stored);
    } catch (...) {
        read->failure = std::current_exception();
    }
    const std::uint64_t size = read->stream ? read->stream->getSize() : 0;
    // A content too large to hold is opened only; the content the restore
    // writes next may take the whole budget, the others leave room for the
    // largest content it may meet. After a stop it is handed over opened.
    if (read->failure || size > kLargestHeld || !reserve(ticket, size))
        return read;
    const std::shared_ptr<qx::dao::IInputStream> stream = std::move(read->stream);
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
    if (told) {
        read->status = *told;
        read->hasStatus = true;
    }
    if (failure) {
        // What was read of it is no content: only the error is handed over.
        bytes.clear();
        release(ticket);
    }
    read->bytes = std::move(bytes);
    read->failure = failure;
    return read;
}

} // namespace restore
} // namespace qx
