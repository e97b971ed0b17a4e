// unity-build: off
#include "engine/MergeWalk.h"

#include "filedao/AbstractFileDao.h"
#include "filedao/AbstractFileDaoDecorator.h"
#include "filedao/AbstractFileDaoIterator.h"
#include "filedao/BadFolder.h"
#include "filedao/Folder.h"
#include "filedao/RefusedItem.h"
#include "filedao/SameVersion.h"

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

// Runs one listing at a time on a thread of its own, for the caller that
// waits for it before it goes on.
class MergeWalk::Lister {
  public:
    Lister() : m_thread([this] { serve(); }) {}
    ~Lister()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Lister(const Lister&) = delete;
    Lister& operator=(const Lister&) = delete;

    void start(std::function<bool()> job)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_job = std::move(job);
            m_done = false;
        }
        m_changed.notify_all();
    }

    // The job's answer, or its error.
    bool wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_done; });
        if (m_error) {
            std::exception_ptr error;
            std::swap(error, m_error);
            std::rethrow_exception(error);
        }
        return m_answer;
    }

  private:
    void serve()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_job || m_stopped; });
            if (m_stopped)
                return;
            const std::function<bool()> job = std::move(m_job);
            m_job = nullptr;
            lock.unlock();
            bool answer = false;
            std::exception_ptr error;
            try {
                answer = job();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            m_answer = answer;
            m_error = error;
            m_done = true;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<bool()> m_job;
    bool m_done = true;
    bool m_answer = false;
    std::exception_ptr m_error;
    bool m_stopped = false;
    std::thread m_thread; // last: started once the rest is made
};

MergeWalk::MergeWalk(const DaoTriple& daos, bool readMirrorAhead) : m_readMirrorAhead(readMirrorAhead)
{
    m_snapshot.dao = daos.snapshot;
    m_device.dao = daos.device;
    m_host.dao = daos.host;
}

MergeWalk::~MergeWalk()
{
    // A listing read ahead uses the mirror's DAO, which goes with the members.
    settleAhead();
}

namespace {

// The file DAO that lists a store's folders: the store itself, or the one a
// decorator (the catalogue's, an enciphered mirror's) walks and reads for it.
const qx::filedao::AbstractFileDao* filesOf(const std::shared_ptr<qx::dao::IDao>& dao)
{
    if (const auto* files = dynamic_cast<const qx::filedao::AbstractFileDao*>(dao.get()))
        return files;
    if (const auto* decorator = dynamic_cast<const qx::filedao::AbstractFileDaoDecorator*>(dao.get()))
        return filesOf(decorator->getFileDao());
    return nullptr;
}

} // namespace

void MergeWalk::start()
{
    m_started = true;
    if (m_compareListings && !m_readMirrorAhead) {
        m_hostFiles = filesOf(m_host.dao);
        m_snapshotFiles = filesOf(m_snapshot.dao);
    }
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
    standOnNext(side);
}

void MergeWalk::standOnNext(Side& side)
{
    side.current = *side.it != *side.end ? **side.it : nullptr;
}

namespace {

// A folder whose entries are read from its store (not a refused or
// unreadable one, nor the root or a mount point).
std::shared_ptr<qx::filedao::Folder> plainFolder(const std::shared_ptr<qx::dao::IBusinessObject>& item)
{
    auto folder = std::dynamic_pointer_cast<qx::filedao::Folder>(item);
    if (!folder || dynamic_cast<const qx::filedao::BadFolder*>(folder.get()) ||
        dynamic_cast<const qx::filedao::RefusedItem*>(folder.get()))
        return nullptr;
    return folder;
}

} // namespace

bool MergeWalk::comparable(ListedFolders& folders) const
{
    if (!m_hostFiles || !m_snapshotFiles || m_device.current || !m_host.it || !m_snapshot.it)
        return false;
    folders.hostWalk = std::dynamic_pointer_cast<qx::filedao::AbstractFileDaoIterator>(m_host.it->get());
    folders.snapshotWalk = std::dynamic_pointer_cast<qx::filedao::AbstractFileDaoIterator>(m_snapshot.it->get());
    folders.hostFolder = plainFolder(m_host.current);
    folders.snapshotFolder = plainFolder(m_snapshot.current);
    return folders.hostWalk && folders.snapshotWalk && folders.hostFolder && folders.snapshotFolder;
}

void MergeWalk::stepPastByListings(ListedFolders& folders)
{
    using qx::filedao::AbstractFileDao;
    const std::vector<AbstractFileDao::ListedChild>& mirror = folders.mirror;
    std::vector<AbstractFileDao::ListedChild>& computer = folders.computer;
    const auto& hostWalk = folders.hostWalk;
    const auto& snapshotWalk = folders.snapshotWalk;
    const auto& hostFolder = folders.hostFolder;
    const auto& snapshotFolder = folders.snapshotFolder;
    // The pairs of one id, both plain files their walks would visit, of the
    // same version by size and time: no item.
    std::vector<bool> mirrorPaired(mirror.size(), false), computerPaired(computer.size(), false);
    std::deque<UnchangedPair> unchanged;
    const std::vector<std::size_t>& mirrorOrder = folders.mirrorOrder;
    const std::vector<std::size_t>& computerOrder = folders.computerOrder;
    for (std::size_t m = 0, c = 0; m < mirrorOrder.size() && c < computerOrder.size();) {
        const AbstractFileDao::ListedChild& copy = mirror[mirrorOrder[m]];
        AbstractFileDao::ListedChild& file = computer[computerOrder[c]];
        const int order = copy.id.compare(file.id);
        if (order < 0) {
            ++m;
            continue;
        }
        if (order > 0) {
            ++c;
            continue;
        }
        const bool fileReady = folders.computerReady.empty()
                                   ? m_hostFiles->isListedPlainFile(file) && hostWalk->wouldVisitFile(file.entry.path)
                                   : folders.computerReady[computerOrder[c]] != 0;
        if (fileReady && m_snapshotFiles->isListedPlainFile(copy) && snapshotWalk->wouldVisitFile(copy.entry.path)) {
            const qx::drivers::FileAttributes& mine = file.entry.attributes;
            const qx::drivers::FileAttributes& theirs = copy.entry.attributes;
            // The digests are left to the items.
            if (qx::filedao::isSameVersion(mine.size, theirs.size,
                                           static_cast<long long>(mine.lastWriteTime) - theirs.lastWriteTime,
                                           [] { return false; })) {
                mirrorPaired[mirrorOrder[m]] = true;
                computerPaired[computerOrder[c]] = true;
                // Nothing else reads a paired entry: its texts move on.
                unchanged.push_back(UnchangedPair{std::move(file.id), file.entry.path.string(), mine.size});
            }
        }
        ++m;
        ++c;
    }

    // The rest as the folders' readings make it.
    std::list<qx::filedao::IFileDao::item> mirrorItems, computerItems;
    for (std::size_t i = 0; i < mirror.size(); ++i)
        if (!mirrorPaired[i])
            if (const auto child = m_snapshotFiles->makeListedChild(snapshotFolder, mirror[i]))
                mirrorItems.push_back(child);
    for (std::size_t i = 0; i < computer.size(); ++i)
        if (!computerPaired[i])
            if (const auto child = m_hostFiles->makeListedChild(hostFolder, computer[i]))
                computerItems.push_back(child);
    m_snapshotFiles->listedChildrenJudged(snapshotFolder);
    m_hostFiles->listedChildrenJudged(hostFolder);
    snapshotWalk->stepPastWith(mirrorItems);
    standOnNext(m_snapshot);
    hostWalk->stepPastWith(computerItems);
    standOnNext(m_host);
    if (!unchanged.empty())
        m_unchanged.push_back(std::move(unchanged));
}

bool MergeWalk::next(ItemTriple& triple, const Progress& progress, UnchangedPair* pair)
{
    if (!m_started)
        start();
    triple = ItemTriple(nullptr);
    // The smallest location the walks stand on, and whose items lie there.
    const std::shared_ptr<qx::dao::IBusinessObject> at = smallestStandingOn();
    // A pair found unchanged lies below a folder already handed out, and
    // those of the deepest folder come first.
    while (!m_unchanged.empty() && m_unchanged.back().empty())
        m_unchanged.pop_back();
    if (!m_unchanged.empty() && pair && (!at || m_unchanged.back().front().id.compare(at->getId()) < 0)) {
        // As the two items it stands for: each taken from its walk.
        ++m_position;
        ++m_snapshotItems;
        ++m_progressCalls;
        progress();
        ++m_progressCalls;
        progress();
        m_devicePass.step(true, false, m_position);
        m_hostPass.step(true, true, m_position);
        *pair = std::move(m_unchanged.back().front());
        m_unchanged.back().pop_front();
        return true;
    }
    if (!at)
        return false;
    const auto lies = [&at](const Side& side) { return side.current && at->isSameLocation(side.current); };
    const bool inSnapshot = lies(m_snapshot), inDevice = lies(m_device), inHost = lies(m_host);
    ++m_position;
    ListedFolders folders;
    const bool byListings = inSnapshot && inHost && !inDevice && pair && comparable(folders);
    // A folder listed ahead is this one (see nextByListingsApart), or the
    // listing is over before anything else reads the mirror.
    if (!byListings)
        settleAhead();
    if (byListings) {
        // As take() of each side, the listings read where their steps would
        // read the folders.
        triple.snapshot = m_snapshot.current;
        ++m_snapshotItems;
        ++m_progressCalls;
        progress();
        if (listsApart()) {
            nextByListingsApart(triple, progress, folders);
            return true;
        }
        bool listed = m_snapshotFiles->listChildren(folders.snapshotFolder, folders.mirror, folders.mirrorOrder);
        if (!listed) {
            ++*m_snapshot.it;
            standOnNext(m_snapshot);
        }
        triple.host = m_host.current;
        ++m_progressCalls;
        progress();
        if (listed && !m_hostFiles->listChildren(folders.hostFolder, folders.computer, folders.computerOrder)) {
            listed = false;
            ++*m_snapshot.it;
            standOnNext(m_snapshot);
        }
        if (listed) {
            stepPastByListings(folders);
        } else {
            ++*m_host.it;
            standOnNext(m_host);
        }
        m_devicePass.step(true, false, m_position);
        m_hostPass.step(true, true, m_position);
        return true;
    }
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

bool MergeWalk::listsApart()
{
    if (!m_listsApartKnown) {
        m_listsApartKnown = true;
        m_listsApart = std::thread::hardware_concurrency() > 1;
    }
    if (m_listsApart && !m_lister)
        m_lister.reset(new Lister());
    return m_listsApart;
}

void MergeWalk::nextByListingsApart(ItemTriple& triple, const Progress& progress, ListedFolders& folders)
{
    // The mirror's folder may be in its listing since the walks stepped onto it.
    const bool listedAhead =
        m_ahead && m_ahead->snapshotFolder == folders.snapshotFolder && m_ahead->hostFolder == folders.hostFolder;
    if (!listedAhead) {
        settleAhead();
        m_lister->start([this, &folders] {
            return m_snapshotFiles->listChildren(folders.snapshotFolder, folders.mirror, folders.mirrorOrder);
        });
    }
    // The listing uses the folders: it is over before they go, whatever leaves here.
    struct Waiting {
        MergeWalk& walk;
        bool waited = false;
        ~Waiting()
        {
            if (waited)
                return;
            try {
                walk.m_lister->wait();
            } catch (...) {
            }
            walk.m_ahead.reset();
        }
    } waiting{*this};
    triple.host = m_host.current;
    ++m_progressCalls;
    progress();
    const bool computerListed = m_hostFiles->listChildren(folders.hostFolder, folders.computer, folders.computerOrder);
    // While the mirror's listing goes on: what the pairing asks of the
    // computer's side, asked of each plain entry now.
    // A question that fails is asked again there, where it failed before.
    if (computerListed) {
        try {
            folders.computerReady.assign(folders.computer.size(), 0);
            for (const std::size_t i : folders.computerOrder)
                folders.computerReady[i] = m_hostFiles->isListedPlainFile(folders.computer[i]) &&
                                           folders.hostWalk->wouldVisitFile(folders.computer[i].entry.path);
        } catch (...) {
            folders.computerReady.clear();
        }
    }
    waiting.waited = true;
    bool mirrorListed = false;
    try {
        mirrorListed = m_lister->wait();
    } catch (...) {
        m_ahead.reset();
        throw;
    }
    if (listedAhead) {
        folders.mirror = std::move(m_ahead->mirror);
        folders.mirrorOrder = std::move(m_ahead->mirrorOrder);
        m_ahead.reset();
    }
    if (mirrorListed && computerListed) {
        stepPastByListings(folders);
        listAhead();
    } else {
        ++*m_snapshot.it;
        standOnNext(m_snapshot);
        ++*m_host.it;
        standOnNext(m_host);
    }
    m_devicePass.step(true, false, m_position);
    m_hostPass.step(true, true, m_position);
}

void MergeWalk::listAhead()
{
    // What next() will stand on once the pairs before it are handed out
    // (they read no store): where that is a folder both walks would compare
    // by listings, the mirror's listing starts now.
    const std::shared_ptr<qx::dao::IBusinessObject> at = smallestStandingOn();
    if (!at || !m_snapshot.current || !m_host.current || !at->isSameLocation(m_snapshot.current) ||
        !at->isSameLocation(m_host.current) || (m_device.current && at->isSameLocation(m_device.current)))
        return;
    std::unique_ptr<ListedFolders> ahead(new ListedFolders);
    if (!comparable(*ahead))
        return;
    ListedFolders* const folders = ahead.get();
    m_ahead = std::move(ahead);
    m_lister->start([this, folders] {
        return m_snapshotFiles->listChildren(folders->snapshotFolder, folders->mirror, folders->mirrorOrder);
    });
}

std::shared_ptr<qx::dao::IBusinessObject> MergeWalk::smallestStandingOn() const
{
    std::shared_ptr<qx::dao::IBusinessObject> at;
    for (const Side* side : {&m_snapshot, &m_device, &m_host})
        if (side->current && (!at || at->isAfterLocation(side->current)))
            at = side->current;
    return at;
}

void MergeWalk::settleAhead()
{
    if (!m_ahead)
        return;
    try {
        m_lister->wait();
    } catch (...) {
    }
    m_ahead.reset();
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
