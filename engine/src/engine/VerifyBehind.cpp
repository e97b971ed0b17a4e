#include "engine/VerifyBehind.h"

#include "dbg/Log.h"
#include "drivers/IDriver.h"
#include "drivers/IFileDriver.h"
#include "events/EventQueue.h"
#include "platform/Env.h"
#include "platform/FileSystem.h"
#include "tools/FileSystemTools.h"

#include <boost/optional.hpp>

#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace qx {
namespace engine {

namespace {

class DrainAction : public qx::actions::IAction {
  public:
    explicit DrainAction(std::shared_ptr<VerifyBehind> verifier) : m_verifier(std::move(verifier)) {}
    void execute() override { m_verifier->drain(); }

  private:
    std::shared_ptr<VerifyBehind> m_verifier;
};

// Writes out every dirty page of the file system that holds the file, with
// one flush of the device, so that the read-backs that follow find clean
// pages to drop; whether that worked. When it did not (a destination that
// is not a local file, an error), each read-back flushes its file itself.
bool flushFileSystemOf(const boost::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool flushed = qx::platform::Env::fileSystem()->flushFileSystem(fd) == 0;
    ::close(fd);
    return flushed;
}

} // namespace

VerifyBehind::VerifyBehind(std::shared_ptr<qx::events::EventQueue> eventQueue) : m_queue(std::move(eventQueue)) {}

VerifyBehind::~VerifyBehind()
{
    if (m_reading.valid())
        m_reading.wait();
    // Copies never told good must not pass for good copies later.
    for (const std::vector<ItemPtr>* items : {&m_inFlight, &m_batch})
        for (const ItemPtr& item : *items)
            for (const qx::dao::ReadBack& check : item->readBacks)
                if (const auto files = std::dynamic_pointer_cast<qx::drivers::IFileDriver>(check.driver)) {
                    try {
                        files->removeFile(check.destination);
                    } catch (...) {
                    }
                }
}

std::shared_ptr<qx::actions::IAction> VerifyBehind::drainAction()
{
    return std::make_shared<DrainAction>(shared_from_this());
}

void VerifyBehind::holdUntilCommit()
{
    m_holdingForCommit = true;
}

void VerifyBehind::settleCommit(bool committed, const std::function<EventPtr(const EventPtr&)>& failed)
{
    m_holdingForCommit = false;
    std::deque<Held> events;
    events.swap(m_uncommitted);
    for (const Held& held : events) {
        try {
            send(committed || !failed ? held.event : failed(held.event), held.replaceLast);
        } catch (...) {
            // An observer of the queue failed: the event is gone as it would
            // have been when pushed at once.
        }
    }
}

void VerifyBehind::send(const EventPtr& event, bool replaceLast)
{
    if (m_holdingForCommit) {
        m_uncommitted.push_back(Held{event, replaceLast, nullptr});
        return;
    }
    if (replaceLast)
        m_queue->pushAndReplaceLast(event);
    else
        m_queue->push(event, false);
}

void VerifyBehind::push(const EventPtr& event, bool replaceLast)
{
    if (!event || m_resolving || m_held.empty()) {
        send(event, replaceLast);
        return;
    }
    m_held.push_back(Held{event, replaceLast, nullptr});
    if (m_held.size() >= kHeldEvents)
        drain();
}

void VerifyBehind::defer(std::vector<qx::dao::ReadBack> readBacks, Resolve resolve)
{
    const auto item = std::make_shared<Item>();
    for (const qx::dao::ReadBack& check : readBacks)
        m_batchBytes += check.bytes;
    item->readBacks = std::move(readBacks);
    item->resolve = std::move(resolve);
    m_held.push_back(Held{nullptr, false, item});
    m_batch.push_back(item);
    if (m_batch.size() >= kBatchItems || m_batchBytes >= kBatchBytes) {
        settle();
        launch();
    }
}

void VerifyBehind::drain()
{
    settle();
    if (!m_batch.empty()) {
        launch();
        settle();
    }
    release();
}

void VerifyBehind::launch()
{
    m_inFlight.swap(m_batch);
    m_batch.clear();
    m_batchBytes = 0;
    const std::vector<ItemPtr> items = m_inFlight;
    try {
        m_reading = std::async(std::launch::async, [items] { readBack(items); });
    } catch (const std::system_error&) {
        // No thread to be had: read back here.
        readBack(items);
    }
}

void VerifyBehind::settle()
{
    if (m_reading.valid()) {
        try {
            m_reading.get();
        } catch (...) {
            // readBack reports through each item's flag; nothing else throws.
        }
    }
    std::vector<ItemPtr> items;
    items.swap(m_inFlight);
    for (const ItemPtr& item : items) {
        release();
        // The items come back in the order they were handed over, and all
        // that was held before this one has just gone out.
        if (!m_held.empty() && m_held.front().item == item)
            m_held.pop_front();
        m_resolving = true;
        try {
            item->resolve(item->verified);
        } catch (...) {
            qx::dbg::Log log("VerifyBehind");
            log << "an outcome failed";
        }
        m_resolving = false;
        item->resolve = nullptr;
    }
    release();
}

void VerifyBehind::release()
{
    while (!m_held.empty() && !m_held.front().item) {
        const Held held = m_held.front();
        m_held.pop_front();
        try {
            send(held.event, held.replaceLast);
        } catch (...) {
            // An observer of the queue failed: the event is gone as it would
            // have been when pushed at once.
        }
    }
}

void VerifyBehind::readBack(const std::vector<ItemPtr>& items)
{
    if (items.empty())
        return;
    try {
        qx::dao::Conveyor::pauseBeforeVerification();
    } catch (...) {
    }
    // One read-back alone flushes its own file as it opens it: the whole
    // file system's flush would also wait for everything else written there
    // meanwhile (another program's files too).
    std::size_t readBacks = 0;
    const qx::dao::ReadBack* first = nullptr;
    for (const ItemPtr& item : items) {
        readBacks += item->readBacks.size();
        if (!first && !item->readBacks.empty())
            first = &item->readBacks.front();
    }
    const bool flushed = readBacks > 1 && flushFileSystemOf(first->destination);
    boost::optional<qx::tools::FileSystemTools::FlushedFileSystem> scope;
    if (flushed)
        scope.emplace();
    for (const ItemPtr& item : items) {
        bool verified = true;
        for (const qx::dao::ReadBack& check : item->readBacks) {
            std::string actual = "-1";
            try {
                actual = check.driver->getSHA256(check.destination, true);
            } catch (...) {
            }
            verified = verified && actual == check.expected;
        }
        item->verified = verified;
    }
}

} // namespace engine
} // namespace qx
