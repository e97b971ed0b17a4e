// Live backup from a file's close to its verified copy in the mirror, with
// the real watcher, the real DAOs and the main queue's worker, for one file
// and for a burst of 1,000 files. Most of that time is the design's own
// wait: changes are gathered for 3 s, then a folder event counts down 5 s
// (20 ticks of 250 ms), so the first line is the ratio to those 8 s. What
// lies beyond the wait (the folder's small run: the walk, the copies and
// their SHA-256 verification) is compared with `cp` of the same files
// followed by `openssl dgst -sha256` of both sides, measured in the same run,
// alternating. The tree goes below QX_BENCH_LIVE_DIR (/tmp by default) and
// is removed at the end.
#include "BenchPeer.h"

#include "actions/ActionQueue.h"
#include "actions/ActionThread.h"
#include "app/DaoRegistry.h"
#include "diskfiledao/HostFileDao.h"
#include "diskfiledao/NullFileDao.h"
#include "diskfiledao/VersionnedDeviceFileDao.h"
#include "engine/AbstractSyncItemEvent.h"
#include "engine/SyncEndEvent.h"
#include "events/EventQueue.h"
#include "live/LiveSyncStarter.h"
#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/SyncRule.h"
#include "options/TargetCollection.h"
#include "tools/BrandingSource.h"
#include "tools/Strings.h"
#include "tools/TargetablePathManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

typedef std::chrono::steady_clock Clock;
const double kDesignWait = 8.0; // 3 s gathering + 5 s folder countdown
const int kBurst = 1000;
const size_t kFileSize = 16 * 1024;

// Waits for the verified copies ("BACKEDUP") of a set of computer paths and
// for the first run's end.
class Copies : public qx::events::IObserver<qx::events::EventQueueMsg> {
  public:
    void notify(std::shared_ptr<qx::events::EventQueueMsg> message) override
    {
        const auto* item = dynamic_cast<const qx::engine::AbstractSyncItemEvent*>(message->getEvent().get());
        std::lock_guard<std::mutex> lock(m_mutex);
        if (dynamic_cast<const qx::engine::SyncEndEvent*>(message->getEvent().get()))
            ++m_ends;
        else if (item && item->getStatus() == qx::engine::AbstractSyncItemEvent::BACKEDUP)
            m_wanted.erase(item->getUri());
        else if (item && item->getStatus() != qx::engine::AbstractSyncItemEvent::BACKINGUP &&
                 item->getStatus() != qx::engine::AbstractSyncItemEvent::NOP &&
                 item->getStatus() != qx::engine::AbstractSyncItemEvent::UPDATED &&
                 item->getStatus() != qx::engine::AbstractSyncItemEvent::UPDATING)
            std::fprintf(stderr, "unexpected status %d for %s\n", item->getStatus(), item->getUri().c_str());
        m_changed.notify_all();
    }
    void want(const std::vector<std::string>& paths)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wanted.insert(paths.begin(), paths.end());
    }
    // Until every wanted copy is there (bounded: 10 minutes).
    bool waitCopies()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(10), [&] { return m_wanted.empty(); });
    }
    bool waitEnd()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(10), [&] { return m_ends > 0; });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<std::string> m_wanted;
    int m_ends = 0;
};

std::string g_root;
std::string g_home;
std::string g_peer;
int g_round = 0;
std::vector<char> g_bytes(kFileSize);

void writeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, g_bytes.data(), g_bytes.size()) != static_cast<ssize_t>(g_bytes.size()))
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
    if (fd >= 0)
        ::close(fd);
}

// The files of one round, written in a folder of their own.
std::vector<std::string> writeRound(const std::string& base, int count)
{
    const std::string folder = base + "/round" + std::to_string(++g_round);
    ::mkdir(folder.c_str(), 0755);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        g_bytes[i % kFileSize] = static_cast<char>(g_round + i); // every file its own content
        paths.push_back(folder + "/f" + std::to_string(i) + ".bin");
        writeFile(paths.back());
    }
    return paths;
}

struct LiveSetUp {
    LiveSetUp()
    {
        qx::tools::BrandingSource::set([] { return std::wstring(L"MORVANE"); });
        qx::tools::TargetablePathManager::dispose();
        rule = std::make_shared<qx::options::SyncRule>(
            qx::options::SyncRuleType::FILE, std::make_shared<qx::options::EmptyTargetfactory>(),
            std::make_shared<qx::options::FilterFactory>(), qx::options::SyncRuleLocation::LOCAL);
        rule->getTargetCollection()->includeUri(qx::tools::widen(g_home));
        host = std::make_shared<qx::diskfiledao::HostFileDao>(L"HPFS", rule, false, false);
        dev = std::make_shared<qx::diskfiledao::NullFileDao>(boost::filesystem::path(g_root + "/device"), L"DPFS",
                                                             rule);
        snap = std::make_shared<qx::diskfiledao::VersionnedDeviceFileDao>(
            boost::filesystem::path(g_root + "/P/FILES"), boost::filesystem::path(g_root + "/P/.FILES"), L"SPFS",
            rule, false, nullptr, 3);
        auto& registry = qx::app::DaoRegistry::getInstance();
        registry.registerDao(host);
        registry.registerDao(dev);
        registry.registerDao(snap);
        events->addObserver(copies);
        worker.run();
        starter = std::make_shared<qx::live::LiveSyncStarter>(
            rule, qx::engine::FileDaoTriple(host, snap, dev), events, queue, [] {}, true, 3);
        starter->start();
        if (!copies->waitEnd())
            std::fprintf(stderr, "the first run did not end\n");
    }
    ~LiveSetUp()
    {
        starter->stop();
        worker.finish();
        worker.join();
        auto& registry = qx::app::DaoRegistry::getInstance();
        registry.unregisterDao(L"HPFS");
        registry.unregisterDao(L"SPFS");
        registry.unregisterDao(L"DPFS");
        qx::tools::TargetablePathManager::dispose();
        qx::tools::BrandingSource::set(nullptr);
    }

    std::shared_ptr<qx::options::SyncRule> rule;
    std::shared_ptr<qx::diskfiledao::HostFileDao> host;
    std::shared_ptr<qx::diskfiledao::NullFileDao> dev;
    std::shared_ptr<qx::diskfiledao::VersionnedDeviceFileDao> snap;
    std::shared_ptr<qx::events::EventQueue> events = std::make_shared<qx::events::EventQueue>();
    std::shared_ptr<qx::actions::ActionQueue> queue = std::make_shared<qx::actions::ActionQueue>();
    std::shared_ptr<Copies> copies = std::make_shared<Copies>();
    qx::actions::ActionThread worker{events, queue};
    std::shared_ptr<qx::live::LiveSyncStarter> starter;
};

LiveSetUp* g_live = nullptr;

// From the last close to the last verified copy.
double engineSeconds(int count)
{
    std::vector<std::string> paths;
    // The copies are awaited by their paths, which are known before writing.
    const std::string folder = g_home + "/round" + std::to_string(g_round + 1);
    for (int i = 0; i < count; ++i)
        paths.push_back(folder + "/f" + std::to_string(i) + ".bin");
    g_live->copies->want(paths);
    writeRound(g_home, count);
    const auto closed = Clock::now();
    if (!g_live->copies->waitCopies())
        std::fprintf(stderr, "the copies did not come\n");
    return std::chrono::duration<double>(Clock::now() - closed).count();
}

// cp of the same number of files, then openssl dgst -sha256 of both sides.
double peerSeconds(int count)
{
    const std::vector<std::string> sources = writeRound(g_peer, count);
    const std::string target = g_peer + "/copy" + std::to_string(g_round);
    ::mkdir(target.c_str(), 0755);
    std::vector<std::string> cp = {"cp", "-p"};
    cp.insert(cp.end(), sources.begin(), sources.end());
    cp.push_back(target);
    std::vector<std::string> sum = {"openssl", "dgst", "-sha256"};
    sum.insert(sum.end(), sources.begin(), sources.end());
    for (const std::string& s : sources)
        sum.push_back(target + s.substr(s.rfind('/')));
    const auto start = Clock::now();
    qx::bench::runPeer(cp);
    qx::bench::runPeer(sum);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_LiveOneFile(benchmark::State& s)
{
    for (auto _ : s)
        s.SetIterationTime(engineSeconds(1));
}
void BM_LiveBurst(benchmark::State& s)
{
    for (auto _ : s)
        s.SetIterationTime(engineSeconds(kBurst));
}
void BM_CpSha256sumOneFile(benchmark::State& s)
{
    for (auto _ : s)
        s.SetIterationTime(peerSeconds(1));
}
void BM_CpSha256sumBurst(benchmark::State& s)
{
    for (auto _ : s)
        s.SetIterationTime(peerSeconds(kBurst));
}
BENCHMARK(BM_LiveOneFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_CpSha256sumOneFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_LiveBurst)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_CpSha256sumBurst)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    const char* dirEnv = std::getenv("QX_BENCH_LIVE_DIR");
    std::string tmpl = std::string(dirEnv ? dirEnv : "/tmp") + "/qxbench-livebackup-XXXXXX";
    if (!::mkdtemp(&tmpl[0]))
        return 1;
    g_root = tmpl;
    g_home = g_root + "/home";
    g_peer = g_root + "/peer";
    for (const std::string& d : {g_home, g_peer, g_root + "/P", g_root + "/device"})
        ::mkdir(d.c_str(), 0755);
    for (size_t i = 0; i < g_bytes.size(); ++i)
        g_bytes[i] = static_cast<char>(i * 131 + 7);
    {
        LiveSetUp live;
        g_live = &live;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();

        // Alternating, best of three each, so that a busy moment hurts both sides alike.
        double one = 1e9, burst = 1e9, peerOne = 1e9, peerBurst = 1e9;
        for (int i = 0; i < 3; ++i) {
            one = std::min(one, engineSeconds(1));
            peerOne = std::min(peerOne, peerSeconds(1));
            burst = std::min(burst, engineSeconds(kBurst));
            peerBurst = std::min(peerBurst, peerSeconds(kBurst));
        }
        std::printf("one file: %.2f s from close to verified copy; ratio to the design's wait (%.0f s) = %.2f\n", one,
                    kDesignWait, one / kDesignWait);
        std::printf("burst of %d files: %.2f s from the last close to the last verified copy; ratio to the "
                    "design's wait = %.2f\n",
                    kBurst, burst, burst / kDesignWait);
        std::printf("ratio beyond the wait, one file: (engine - %.0f s) / (cp + openssl dgst -sha256) = %.2f   "
                    "(%.3f s against %.3f s)\n",
                    kDesignWait, (one - kDesignWait) / peerOne, one - kDesignWait, peerOne);
        std::printf("ratio beyond the wait, burst: (engine - %.0f s) / (cp + openssl dgst -sha256) = %.2f   "
                    "(%.3f s against %.3f s)\n",
                    kDesignWait, (burst - kDesignWait) / peerBurst, burst - kDesignWait, peerBurst);
        g_live = nullptr;
    }
    qx::bench::runPeer({"rm", "-rf", g_root});
    return 0;
}
