// Backup runs of the engine (a composite over a transacted engine, the
// backup action factory, a real worker, as the application builds it)
// against the strongest peer doing the same work with the same guarantee,
// in the same run, interleaved, clean-up outside the timed part:
// - first backup with verification of /usr/share/doc into a tmpfs, against
//   `cp -a` then `sha256sum` of every file of both sides;
// - a second run with nothing to do over many small files, against
//   `rsync -a` with nothing to do;
// - the merge of 2M against 1M items, as a ratio of the two (linear: about 2).
//
// QX_BENCH_BACKUP_SOURCE: the folder of the first backup (/usr/share/doc);
// QX_BENCH_BACKUP_DIR: the tmpfs (/dev/shm); QX_BENCH_BACKUP_FILES: the
// small files (100000); QX_BENCH_MERGE_ITEMS: the merge's smaller side
// (1000000).
#include "BenchPeer.h"
#include "actions/ActionQueue.h"
#include "actions/ActionThread.h"
#include "backup/BackupActionFactory.h"
#include "dao/IDaoIterator.h"
#include "diskfiledao/HostFileDao.h"
#include "diskfiledao/NullFileDao.h"
#include "diskfiledao/VersionnedDeviceFileDao.h"
#include "engine/BasicMergeAlgorithm.h"
#include "engine/CompositeSyncEngine.h"
#include "engine/SyncEndEvent.h"
#include "engine/TransactedSyncEngine.h"
#include "events/EventQueue.h"
#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/SyncRule.h"
#include "options/TargetCollection.h"
#include "support/StubFileDao.h"
#include "sync/SyncEventFactory.h"
#include "tools/Strings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

typedef boost::filesystem::path P;

std::string env(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

void run(const std::vector<std::string>& argv)
{
    qx::bench::runPeer(argv, true);
}

double seconds(const std::function<void()>& f)
{
    const auto a = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

std::string makeTemp(const std::string& base, const char* name)
{
    std::string tmpl = base + "/qxbench-" + name + "-XXXXXX";
    return ::mkdtemp(&tmpl[0]);
}

std::shared_ptr<qx::options::SyncRule> ruleOver(const std::string& folder)
{
    auto rule = std::make_shared<qx::options::SyncRule>(
        qx::options::SyncRuleType::FILE, std::make_shared<qx::options::EmptyTargetfactory>(),
        std::make_shared<qx::options::FilterFactory>(), qx::options::SyncRuleLocation::LOCAL);
    rule->getTargetCollection()->includeUri(qx::tools::widen(folder));
    return rule;
}

// Waits for the end of a run.
class EndWaiter : public qx::events::IObserver<qx::events::EventQueueMsg> {
  public:
    void notify(std::shared_ptr<qx::events::EventQueueMsg> message) override
    {
        if (message->getEvent()->getType() != "sync_end")
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_ends;
        m_cv.notify_all();
    }
    void wait(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [&] { return m_ends >= count; });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_ends = 0;
};

// One backup run of `source` into the profile folder, on fresh DAOs, as
// the application runs it; answers when "sync_end" has been delivered.
struct Backup {
    Backup() : events(std::make_shared<qx::events::EventQueue>()), queue(std::make_shared<qx::actions::ActionQueue>()),
               waiter(std::make_shared<EndWaiter>()), worker(events, queue)
    {
        events->addObserver(waiter);
        worker.run();
    }
    ~Backup()
    {
        worker.finish();
        worker.join();
    }
    void operator()(const std::string& source, const std::string& profile, bool verify)
    {
        const auto rule = ruleOver(source);
        const auto host = std::make_shared<qx::diskfiledao::HostFileDao>(L"HPFS", rule, false, false);
        const auto device = std::make_shared<qx::diskfiledao::NullFileDao>(P(profile + "/device"), L"DPFS", rule);
        const auto snapshot = std::make_shared<qx::diskfiledao::VersionnedDeviceFileDao>(
            P(profile + "/FILES"), P(profile + "/.FILES"), L"SPFS", rule, false, nullptr, 3);
        const auto factory = std::make_shared<qx::sync::SyncEventFactory>();
        const auto engine = std::make_shared<qx::engine::TransactedSyncEngine>(
            events, queue, qx::engine::DaoTriple(host, snapshot, device),
            std::make_shared<qx::backup::BackupActionFactory>(factory, verify, 3), factory, 1000);
        const auto composite = std::make_shared<qx::engine::CompositeSyncEngine>();
        composite->add(engine);
        queue->push(composite);
        waiter->wait(++runs);
        while (events->pop()) {
        }
    }

    std::shared_ptr<qx::events::EventQueue> events;
    std::shared_ptr<qx::actions::ActionQueue> queue;
    std::shared_ptr<EndWaiter> waiter;
    qx::actions::ActionThread worker;
    int runs = 0;
};

// --- First backup with verification ----------------------------------------

std::string g_source, g_tmpfs;

double firstBackupEngine(Backup& backup)
{
    const std::string profile = makeTemp(g_tmpfs, "engine");
    const double t = seconds([&] { backup(g_source, profile, true); });
    run({"rm", "-rf", profile});
    return t;
}

double firstBackupPeer()
{
    const std::string target = makeTemp(g_tmpfs, "peer");
    const double t = seconds([&] {
        run({"cp", "-a", g_source, target + "/"});
        run({"find", g_source, target, "-type", "f", "-exec", "sha256sum", "{}", "+"});
    });
    run({"rm", "-rf", target});
    return t;
}

// --- Second run with nothing to do ------------------------------------------

std::string g_small, g_smallProfile, g_smallRsync;

void makeSmallFiles(long count)
{
    const std::string base = makeTemp(env("QX_BENCH_BACKUP_SMALL_DIR", "/tmp"), "small");
    g_small = base + "/data";
    ::mkdir(g_small.c_str(), 0755);
    for (long i = 0; i < count; ++i) {
        const std::string folder = g_small + "/d" + std::to_string(i / 1000);
        if (i % 1000 == 0)
            ::mkdir(folder.c_str(), 0755);
        const int fd = ::open((folder + "/f" + std::to_string(i % 1000) + ".txt").c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd >= 0) {
            const std::string bytes = "file " + std::to_string(i) + "\n";
            if (::write(fd, bytes.data(), bytes.size()) < 0)
                std::fprintf(stderr, "write failed\n");
            ::close(fd);
        }
    }
    g_smallProfile = base + "/P";
    g_smallRsync = base + "/rsync";
    ::mkdir(g_smallProfile.c_str(), 0755);
    ::mkdir(g_smallRsync.c_str(), 0755);
}

// --- Merge --------------------------------------------------------------------

class VectorDao : public qx::test::StubFileDao {
  public:
    explicit VectorDao(std::vector<std::shared_ptr<qx::dao::IBusinessObject>> items) : m_items(std::move(items)) {}
    qx::dao::DaoIterator begin() const override { return qx::dao::DaoIterator(std::make_shared<Walk>(this, 0)); }
    qx::dao::DaoIterator end() const override
    {
        return qx::dao::DaoIterator(std::make_shared<Walk>(this, m_items.size()));
    }

  private:
    struct Walk : qx::dao::IDaoIterator {
        Walk(const VectorDao* dao, std::size_t at) : dao(dao), at(at) {}
        std::shared_ptr<qx::dao::IBusinessObject> operator*() const override
        {
            return at < dao->m_items.size() ? dao->m_items[at] : nullptr;
        }
        IDaoIterator& operator++() override
        {
            ++at;
            return *this;
        }
        bool operator==(const IDaoIterator& other) const override { return **this == *other; }
        const VectorDao* dao;
        std::size_t at;
    };
    std::vector<std::shared_ptr<qx::dao::IBusinessObject>> m_items;
};

class Item : public qx::dao::IBusinessObject {
  public:
    explicit Item(std::string id) : m_id(std::move(id)) {}
    bool operator==(const IBusinessObject& other) const override { return m_id == other.getId(); }
    const std::string& getId() const override { return m_id; }
    std::string getUri() const override { return m_id; }
    bool isSameLocation(std::shared_ptr<IBusinessObject> other) const override { return m_id == other->getId(); }
    bool isAfterLocation(std::shared_ptr<IBusinessObject> other) const override { return m_id > other->getId(); }
    bool isSameAge(std::shared_ptr<IBusinessObject>) const override { return true; }
    bool isOlder(std::shared_ptr<IBusinessObject>) const override { return false; }

  private:
    std::string m_id;
};

// A first backup's merge: the mirror holds every other item, the computer
// every item.
double mergeSeconds(long items)
{
    std::vector<std::shared_ptr<qx::dao::IBusinessObject>> all, half;
    for (long i = 0; i < items; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, "/DATA/%09ld/", i);
        all.push_back(std::make_shared<Item>(id));
        if (i % 2 == 0)
            half.push_back(all.back());
    }
    const auto host = std::make_shared<VectorDao>(all), snapshot = std::make_shared<VectorDao>(half),
               device = std::make_shared<VectorDao>(decltype(all)());
    qx::engine::BasicMergeAlgorithm<qx::dao::IBusinessObject, qx::dao::IDao> merge(
        qx::engine::DaoTriple(host, snapshot, device), nullptr);
    long passes = 0;
    const double t = seconds([&] { merge.merge([&] { ++passes; }); });
    benchmark::DoNotOptimize(passes);
    if (merge.entries.size() != static_cast<std::size_t>(items))
        std::fprintf(stderr, "the merge made %zu entries of %ld\n", merge.entries.size(), items);
    return t;
}

void BM_FirstBackupVerified(benchmark::State& s)
{
    Backup backup;
    for (auto _ : s)
        benchmark::DoNotOptimize(firstBackupEngine(backup));
}
void BM_CpThenSha256sum(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(firstBackupPeer());
}
BENCHMARK(BM_FirstBackupVerified)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CpThenSha256sum)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    g_source = env("QX_BENCH_BACKUP_SOURCE", "/usr/share/doc");
    g_tmpfs = env("QX_BENCH_BACKUP_DIR", "/dev/shm");
    const long smallFiles = std::max(1000L, std::atol(env("QX_BENCH_BACKUP_FILES", "100000").c_str()));
    const long mergeItems = std::max(1000L, std::atol(env("QX_BENCH_MERGE_ITEMS", "1000000").c_str()));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    Backup backup;
    // Interleaved, best of three each.
    double engine = 1e9, peer = 1e9;
    firstBackupPeer(); // warms the system's caches for both
    for (int i = 0; i < 3; ++i) {
        engine = std::min(engine, firstBackupEngine(backup));
        peer = std::min(peer, firstBackupPeer());
    }
    std::printf("ratio first backup of %s, verified: engine / (cp -a; sha256sum both) = %.2f   (below 1: the "
                "engine is faster)\n",
                g_source.c_str(), engine / peer);
    std::fflush(stdout);

    makeSmallFiles(smallFiles);
    backup(g_small, g_smallProfile, true);
    run({"rsync", "-a", g_small, g_smallRsync + "/"});
    double second = 1e9, rsync = 1e9;
    for (int i = 0; i < 3; ++i) {
        second = std::min(second, seconds([&] { backup(g_small, g_smallProfile, true); }));
        rsync = std::min(rsync, seconds([] { run({"rsync", "-a", g_small, g_smallRsync + "/"}); }));
    }
    std::printf("ratio second run, nothing to do, %ld files: engine / rsync -a = %.2f   (below 1: the engine is "
                "faster)\n",
                smallFiles, second / rsync);
    std::fflush(stdout);
    run({"rm", "-rf", P(g_small).parent_path().string()});

    double one = 1e9, two = 1e9;
    for (int i = 0; i < 3; ++i) {
        one = std::min(one, mergeSeconds(mergeItems));
        two = std::min(two, mergeSeconds(2 * mergeItems));
    }
    std::printf("ratio merge of %ld against %ld items: 2x / 1x = %.2f   (linear: about 2)\n", 2 * mergeItems,
                mergeItems, two / one);
    return 0;
}
