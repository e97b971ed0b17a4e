// unity-build: off
#include "engine/MergeWalk.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <vector>

namespace qx {
namespace engine {

// The walk of one DAO on a thread of its own, its items kept for next().
class MergeWalk::Reader {
  public:
    explicit Reader(std::shared_ptr<qx::dao::IDao> dao) : m_dao(std::move(dao)), m_thread([this] { walk(); }) {}
    ~Reader()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // The next item, empty at the end; the walk's error once its items are out.
    std::shared_ptr<qx::dao::IBusinessObject> next()
    {
        if (m_taken == m_batch.size()) {
            m_batch.clear();
            m_taken = 0;
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_batches.empty() || m_done; });
            if (m_batches.empty()) {
                if (m_error)
                    std::rethrow_exception(m_error);
                return nullptr;
            }
            m_batch.swap(m_batches.front());
            m_batches.pop_front();
            if (m_batches.size() + 1 == kBatches)
                m_changed.notify_all();
        }
        return std::move(m_batch[m_taken++]);
    }

  private:
    // Items go over in batches: a hand-over per item would cost more than
    // the second thread saves.
    static const std::size_t kBatchItems = 128;
    static const std::size_t kBatches = kAhead / kBatchItems;

    // Hands the batch over; false once stopped.
    bool handOver(std::vector<std::shared_ptr<qx::dao::IBusinessObject>>& batch)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_batches.size() < kBatches || m_stopped; });
        if (m_stopped)
            return false;
        m_batches.push_back(std::move(batch));
        batch.clear();
        if (m_batches.size() == 1)
            m_changed.notify_all();
        return true;
    }

    void walk()
    {
        std::exception_ptr error;
        std::vector<std::shared_ptr<qx::dao::IBusinessObject>> batch;
        bool going = true;
        try {
            qx::dao::DaoIterator it = m_dao->begin();
            const qx::dao::DaoIterator end = m_dao->end();
            while (going && it != end) {
                batch.push_back(*it);
                ++it;
                if (batch.size() == kBatchItems)
                    going = handOver(batch);
            }
        } catch (...) {
            error = std::current_exception();
        }
        // What was read before an error comes out before it.
        if (going && !batch.empty())
            handOver(batch);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_error = error;
            m_done = true;
        }
        m_changed.notify_all();
    }

    const std::shared_ptr<qx::dao::IDao> m_dao;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<std::shared_ptr<qx::dao::IBusinessObject>>> m_batches;
    // The batch next() takes from (the caller's thread only).
    std::vector<std::shared_ptr<qx::dao::IBusinessObject>> m_batch;
    std::size_t m_taken = 0;
    bool m_done = false;
    bool m_stopped = false;
    std::exception_ptr m_error;
    std::thread m_thread; // last: started once the rest is made
};

MergeWalk::MergeWalk(const DaoTriple& daos, bool readMirrorAhead) : m_readMirrorAhead(readMirrorAhead)
{
    m_snapshot.dao = daos.snapshot;
    m_device.dao = daos.device;
    m_host.dao = daos.host;
}

MergeWalk::~MergeWalk() = default;

void MergeWalk::start()
{
    m_started = true;
    for (Side* side : {&m_snapshot, &m_device, &m_host}) {
        if (!side->dao)
            continue;
        if (side == &m_snapshot && m_readMirrorAhead) {
            side->reader.reset(new Reader(side->dao));
            side->current = side->reader->next();
            continue;
        }
        side->it = std::make_shared<qx::dao::DaoIterator>(side->dao->begin());
        side->end = std::make_shared<qx::dao::DaoIterator>(side->dao->end());
        if (*side->it != *side->end)
            side->current = **side->it;
    }
}

void MergeWalk::take(Side& side, const Progress& progress)
{
    ++m_progressCalls;
    progress();
    if (side.reader) {
        side.current = side.reader->next();
        return;
    }
    ++*side.it;
    side.current = *side.it != *side.end ? **side.it : nullptr;
}

bool MergeWalk::next(ItemTriple& triple, const Progress& progress)
{
    if (!m_started)
        start();
    triple = ItemTriple(nullptr);
    // The smallest location the walks stand on, and whose items lie there.
    std::shared_ptr<qx::dao::IBusinessObject> at;
    for (const Side* side : {&m_snapshot, &m_device, &m_host})
        if (side->current && (!at || at->isAfterLocation(side->current)))
            at = side->current;
    if (!at)
        return false;
    const auto lies = [&at](const Side& side) { return side.current && at->isSameLocation(side.current); };
    const bool inSnapshot = lies(m_snapshot), inDevice = lies(m_device), inHost = lies(m_host);
    ++m_position;
    if (inSnapshot) {
        triple.snapshot = m_snapshot.current;
        ++m_snapshotItems;
        take(m_snapshot, progress);
    }
    if (inDevice) {
        triple.device = m_device.current;
        take(m_device, progress);
    }
    if (inHost) {
        triple.host = m_host.current;
        take(m_host, progress);
    }
    m_devicePass.step(inSnapshot, inDevice, m_position);
    m_hostPass.step(inSnapshot || inDevice, inHost, m_position);
    return true;
}

std::uint32_t MergeWalk::threePassCalls() const
{
    return m_snapshotItems + (m_device.dao ? m_devicePass.calls() : 0) + (m_host.dao ? m_hostPass.calls() : 0);
}

void MergeWalk::Pass::step(bool inEntries, bool inItems, std::uint64_t position)
{
    if (inItems) {
        ++items;
        entriesOnlyBeforeLastItem = entriesOnly;
        itemsOnlyBeforeLastItem = itemsOnly;
        lastItem = position;
    }
    if (inEntries) {
        itemsOnlyBeforeLastEntry = itemsOnly;
        lastEntry = position;
    }
    if (inEntries && !inItems)
        ++entriesOnly;
    if (inItems && !inEntries)
        ++itemsOnly;
}

std::uint32_t MergeWalk::Pass::calls() const
{
    if (items == 0)
        return 0;
    const bool remainAfterEntries = lastEntry == 0 || lastItem > lastEntry;
    return items + entriesOnlyBeforeLastItem + std::min(itemsOnlyBeforeLastItem, itemsOnlyBeforeLastEntry) +
           (remainAfterEntries ? 1 : 0);
}

} // namespace engine
} // namespace qx
