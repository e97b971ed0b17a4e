// Restores and the size estimate of the engine, each against a peer doing
// the same work, in the same run, interleaved, best of three, clean-up
// outside the timed part:
// - the restore of a backed-up tree (the restore engine, the copy action
//   factory, a real worker, fresh DAOs as a new session) against `cp -a` of
//   the same tree of the backup's mirror, the backup's pages dropped before
//   each timed run of either side (written out, then posix_fadvise), so both
//   read it from the device; for a tree of many small files and for the
//   source tree, with each side's best CPU seconds;
// - the same restore from an enciphered backup (catalogue and AES-128
//   contents) against the plain one;
// - the size estimate of the tree (a computer DAO over a rule, every file
//   described and counted) against `du -sb` followed by
//   `find -type f | wc -l`.
//
// QX_BENCH_RESTORE_SOURCE: the tree (/usr/share/doc), backed up once per
// kind before the measures; QX_BENCH_RESTORE_DIR: where the backups and the
// restored trees go (/dev/shm, a tmpfs; /tmp for ext4 here);
// QX_BENCH_RESTORE_SMALL: the small files (20000, 1 to 16 KiB, 100 to a
// folder, made in QX_BENCH_RESTORE_DIR; 0: none); QX_BENCH_RESTORE_ONLY:
// "small" for the small files' ratio alone, "once" for one restore of the
// small files alone after their backup (for strace -c, perf), its time
// printed; "enciphered" for one plain and one enciphered restore of the
// source alone (for callgrind), both times printed, each with the CPU
// seconds spent outside the kernel. QX_BENCH_RESTORE_PIPELINING (always,
// never; unset: the engine's own choice, a second thread only while a
// processor is free) whether a large enciphered content is digested on a
// second thread (and the backups' large contents written on one).
#include "BenchPeer.h"
#include "actions/ActionQueue.h"
#include "actions/ActionThread.h"
#include "app/BackupDaoFactory.h"
#include "app/ChunkCypher.h"
#include "backup/BackupActionFactory.h"
#include "dao/Cypher.h"
#include "dao/CypheredStreamFactory.h"
#include "dao/DaoIterator.h"
#include "diskfiledao/HostFileDao.h"
#include "diskfiledao/NullFileDao.h"
#include "diskfiledao/VersionnedDeviceFileDao.h"
#include "encrypt/AES128CryptoAlgorithm.h"
#include "engine/CompositeSyncEngine.h"
#include "engine/SizeEstimatorAction.h"
#include "engine/TransactedSyncEngine.h"
#include "events/EventQueue.h"
#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/SyncRule.h"
#include "options/TargetCollection.h"
#include "restore/basicfs/BasicFsCopyEngine.h"
#include "restore/basicfs/FileSystemCopyActionFactory.h"
#include "support/RuleOver.h"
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
#include <tinyxml.h>
#include <unistd.h>
#include <vector>

namespace {

typedef boost::filesystem::path P;

using qx::bench::cpuSecondsSoFar;
using qx::bench::dropPagesBelow;
using qx::bench::env;
using qx::bench::loadAverage;
using qx::bench::makeTemp;
using qx::bench::writeSmallFiles;
using qx::bench::seconds;

void run(const std::vector<std::string>& argv)
{
    qx::bench::runPeer(argv, true);
}

using qx::test::ruleOver;

// The process's CPU seconds outside the kernel so far, all threads.
double userSecondsSoFar()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
}

// The cypher as the application builds it (whole runs of chunks at once).
std::shared_ptr<qx::dao::ICypher> benchCypher()
{
    return qx::app::chunkCypher(std::make_shared<qx::encrypt::AES128CryptoAlgorithm>("0123456789abcdef"));
}

// Counts the ends of runs, restores and estimates delivered.
class EndWaiter : public qx::events::IObserver<qx::events::EventQueueMsg> {
  public:
    void notify(std::shared_ptr<qx::events::EventQueueMsg> message) override
    {
        const std::string& type = message->getEvent()->getType();
        if (type != "sync_end" && type != "copy_end")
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

// A backup profile of the source tree, plain or enciphered, and the
// restores from it, on one worker as the application runs them.
struct Profile {
    Profile(const std::string& base, const std::string& source, bool enciphered)
        : folder(makeTemp(base, enciphered ? "enciphered" : "plain")), source(source), enciphered(enciphered),
          events(std::make_shared<qx::events::EventQueue>()), queue(std::make_shared<qx::actions::ActionQueue>()),
          waiter(std::make_shared<EndWaiter>()), worker(events, queue)
    {
        events->addObserver(waiter);
        worker.run();
        ::mkdir((folder + "/device").c_str(), 0755);
        const auto rule = ruleOver(source);
        const auto host = std::make_shared<qx::diskfiledao::HostFileDao>(L"HPFS", rule, false, false);
        const auto device = std::make_shared<qx::diskfiledao::NullFileDao>(P(folder + "/device"), L"DPFS", rule);
        const auto snapshot = this->snapshot();
        const auto factory = std::make_shared<qx::sync::SyncEventFactory>();
        const auto engine = std::make_shared<qx::engine::TransactedSyncEngine>(
            events, queue, qx::engine::DaoTriple(host, snapshot, device),
            std::make_shared<qx::backup::BackupActionFactory>(factory, false, 3), factory, 1000);
        const auto composite = std::make_shared<qx::engine::CompositeSyncEngine>();
        composite->add(engine);
        queue->push(composite);
        waiter->wait(++ends);
        drain();
    }
    ~Profile()
    {
        worker.finish();
        worker.join();
        run({"rm", "-rf", folder});
    }

    // Fresh DAOs over the profile, as a new session builds them.
    std::shared_ptr<qx::dao::IDao> snapshot() const
    {
        const auto rule = ruleOver(source);
        const auto cypher = enciphered ? benchCypher() : nullptr;
        const auto mirror = std::make_shared<qx::diskfiledao::VersionnedDeviceFileDao>(
            P(folder + "/FILES"), P(folder + "/.FILES"), L"SPFS", rule, false, cypher, 3);
        if (!enciphered)
            return mirror;
        return qx::app::BackupDaoFactory::catalogueSnapshot(mirror, cypher, P(folder));
    }

    // Restores the source's tree into `target`; answers after "copy_end",
    // the events left in the queue (drain reads them).
    void restore(const std::string& target)
    {
        const auto dao = snapshot();
        const std::string uri = folder + "/FILES" + source;
        std::shared_ptr<qx::dao::IBusinessObject> item;
        for (qx::dao::DaoIterator it = dao->begin(); it != dao->end(); ++it)
            if ((*it)->getUri() == uri) {
                item = *it;
                break;
            }
        if (!item) {
            std::fprintf(stderr, "the backup holds no %s\n", source.c_str());
            return;
        }
        queue->push(std::make_shared<qx::restore::basicfs::BasicFsCopyEngine>(
            std::make_shared<qx::restore::basicfs::FileSystemCopyActionFactory>(), events, queue, item, target, dao));
        waiter->wait(++ends);
    }

    void drain()
    {
        for (auto event = events->pop(); event; event = events->pop())
            if (event->getType() == "exception" || event->getType() == "fs_event") {
                TiXmlElement element("event");
                event->save(element);
                const TiXmlElement* status = element.FirstChildElement("status");
                if (event->getType() == "exception" ||
                    (status && status->GetText() && std::string(status->GetText()).find("NOT") == 0) ||
                    (status && status->GetText() && std::string(status->GetText()) == "FILE_NOT_FOUND"))
                    ++failures;
            }
        if (failures)
            std::fprintf(stderr, "%d failures reported\n", failures);
    }

    std::string folder, source;
    bool enciphered;
    std::shared_ptr<qx::events::EventQueue> events;
    std::shared_ptr<qx::actions::ActionQueue> queue;
    std::shared_ptr<EndWaiter> waiter;
    qx::actions::ActionThread worker;
    int ends = 0;
    int failures = 0;
};

std::string g_source, g_base;

// The best wall-clock and CPU seconds of a side's rounds, every round's
// kept for the medians, with the load when each ended.
struct Best {
    double wall = 1e9, cpu = 1e9;
    double user = 1e9; // the CPU seconds spent outside the kernel, of the best round's CPU

    double events = 1e9; // the restore's events read afterwards (engine only)
    std::vector<double> walls, cpus;
    std::string loads;
    void take(double w, double c, double u = 0)
    {
        if (c < cpu)
            user = u;
        wall = std::min(wall, w);
        cpu = std::min(cpu, c);
        walls.push_back(w);
        cpus.push_back(c);
        const std::string load = loadAverage();
        loads += (loads.empty() ? "" : ", ") + load.substr(0, load.find(' ')); // the last minute's
    }
    double medianWall() const { return walls.empty() ? 0 : qx::bench::quantile(walls, 0.5); }
    double medianCpu() const { return cpus.empty() ? 0 : qx::bench::quantile(cpus, 0.5); }
};

// One timed run of f on a cold backup: the pages of the profile's files
// dropped first, outside the timing.
void timedCold(const Profile& profile, Best& best, const std::function<void()>& f)
{
    dropPagesBelow(profile.folder);
    const double cpu = cpuSecondsSoFar();
    const double user = userSecondsSoFar();
    const double wall = seconds(f);
    best.take(wall, cpuSecondsSoFar() - cpu, userSecondsSoFar() - user);
}

void restoreRound(Profile& profile, Best& best)
{
    const std::string target = makeTemp(g_base, "restored");
    timedCold(profile, best, [&] { profile.restore(target); });
    // The events, written as XML and their failures counted, as the program
    // reads them: timed apart (the restore itself does not wait for them).
    best.events = std::min(best.events, seconds([&] { profile.drain(); }));
    run({"rm", "-rf", target});
}

void copyRound(const Profile& plain, Best& best)
{
    const std::string target = makeTemp(g_base, "cp");
    timedCold(plain, best, [&] { run({"cp", "-a", plain.folder + "/FILES" + plain.source, target + "/"}); });
    run({"rm", "-rf", target});
}

// `count` files of 1 to 16 KiB, 100 to a folder, in a new folder of `base`.
std::string makeSmallTree(const std::string& base, long count)
{
    const std::string tree = makeTemp(base, "small");
    writeSmallFiles(tree, count, 16, 100, "");
    return tree;
}

void printRestore(const std::string& what, const Best& engine, const Best& cp)
{
    std::printf("ratio restore of %s: engine / cp -a of the mirror = %.2f   (below 1: the engine is faster; "
                "%.3f s / %.3f s; CPU %.3f s / %.3f s, ratio %.2f; pages dropped before each; the events read "
                "afterwards as XML %.3f s; load %s)\n",
                what.c_str(), engine.wall / cp.wall, engine.wall, cp.wall, engine.cpu, cp.cpu, engine.cpu / cp.cpu,
                engine.events, loadAverage().c_str());
    std::printf("  median of the rounds: %.2f   (%.3f s / %.3f s; CPU %.3f s / %.3f s; loads after each round: "
                "engine %s; cp %s)\n",
                engine.medianWall() / cp.medianWall(), engine.medianWall(), cp.medianWall(), engine.medianCpu(),
                cp.medianCpu(), engine.loads.c_str(), cp.loads.c_str());
    std::fflush(stdout);
}

double estimateSeconds()
{
    return seconds([] {
        const auto events = std::make_shared<qx::events::EventQueue>();
        const auto dao = std::make_shared<qx::diskfiledao::HostFileDao>(L"SIZE", ruleOver(g_source), false, false);
        qx::engine::SizeEstimatorAction action(events, dao);
        action.execute();
        benchmark::DoNotOptimize(action.getSize());
    });
}

// `find <tree> -type f | wc -l`, the two programs joined by a pipe.
void findCount(const std::string& tree)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return;
    const pid_t find = ::fork();
    if (find == 0) {
        ::dup2(pipeEnds[1], 1);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execlp("find", "find", tree.c_str(), "-type", "f", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const pid_t wc = ::fork();
    if (wc == 0) {
        ::dup2(pipeEnds[0], 0);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execlp("wc", "wc", "-l", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    int status = 0;
    ::waitpid(find, &status, 0);
    ::waitpid(wc, &status, 0);
}

double duFindSeconds()
{
    return seconds([] {
        run({"du", "-sb", g_source});
        findCount(g_source);
    });
}

void BM_EstimateOfTheTree(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(estimateSeconds());
}
void BM_DuThenFindCount(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(duFindSeconds());
}
BENCHMARK(BM_EstimateOfTheTree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DuThenFindCount)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    g_source = env("QX_BENCH_RESTORE_SOURCE", "/usr/share/doc");
    g_base = env("QX_BENCH_RESTORE_DIR", "/dev/shm");
    const long smallCount = std::atol(env("QX_BENCH_RESTORE_SMALL", "20000").c_str());
    const std::string only = env("QX_BENCH_RESTORE_ONLY", "");
    const bool once = only == "once";
    if (const char* pipelining = std::getenv("QX_BENCH_RESTORE_PIPELINING"); pipelining && *pipelining) {
        using Pipelining = qx::dao::CypheredStreamFactory::Pipelining;
        qx::dao::CypheredStreamFactory::setPipelining(std::string(pipelining) == "always" ? Pipelining::kAlways
                                                                                            : Pipelining::kNever);
    }

    benchmark::Initialize(&argc, argv);
    if (only.empty())
        benchmark::RunSpecifiedBenchmarks();

    if (only == "enciphered") {
        // One plain and one enciphered restore of the source, each on a cold
        // backup, for callgrind or perf of the enciphered one's costs.
        Profile plain(g_base, g_source, false);
        Profile enciphered(g_base, g_source, true);
        Best a, b;
        restoreRound(plain, a);
        restoreRound(enciphered, b);
        std::printf("one restore of %s: plain %.3f s (CPU %.3f s, %.3f s of it outside the kernel), enciphered "
                    "%.3f s (CPU %.3f s, %.3f s outside the kernel), ratio %.2f; load %s\n",
                    g_source.c_str(), a.wall, a.cpu, a.user, b.wall, b.cpu, b.user, b.wall / a.wall,
                    loadAverage().c_str());
        return 0;
    }

    if (smallCount > 0) {
        const std::string small = makeSmallTree(g_base, smallCount);
        {
            Profile plain(g_base, small, false);
            Best engine, cp;
            if (once) {
                restoreRound(plain, engine);
                std::printf("one restore of %ld small files: %.2f s, CPU %.2f s\n", smallCount, engine.wall,
                            engine.cpu);
            } else {
                for (int i = 0; i < 3; ++i) {
                    restoreRound(plain, engine);
                    copyRound(plain, cp);
                }
                printRestore(std::to_string(smallCount) + " small files", engine, cp);
            }
        }
        run({"rm", "-rf", small});
        if (!only.empty())
            return 0;
    }

    {
        Profile plain(g_base, g_source, false);
        Profile enciphered(g_base, g_source, true);
        Best engine, cp, cyphered;
        for (int i = 0; i < 3; ++i) {
            restoreRound(plain, engine);
            copyRound(plain, cp);
            restoreRound(enciphered, cyphered);
        }
        printRestore(g_source, engine, cp);
        std::printf("ratio enciphered restore: enciphered / plain = %.2f best, %.2f median   (%.3f s / %.3f s "
                    "median; CPU %.3f s / %.3f s median; loads after each round: enciphered %s; load %s)\n",
                    cyphered.wall / engine.wall, cyphered.medianWall() / engine.medianWall(), cyphered.medianWall(),
                    engine.medianWall(), cyphered.medianCpu(), engine.medianCpu(), cyphered.loads.c_str(),
                    loadAverage().c_str());
        std::fflush(stdout);
    }

    double estimate = 1e9, peer = 1e9;
    duFindSeconds(); // warms the system's caches
    for (int i = 0; i < 3; ++i) {
        estimate = std::min(estimate, estimateSeconds());
        peer = std::min(peer, duFindSeconds());
    }
    std::printf("ratio size estimate of %s: engine / (du -sb; find -type f | wc -l) = %.2f   (below 1: the engine "
                "is faster)\n",
                g_source.c_str(), estimate / peer);
    return 0;
}
