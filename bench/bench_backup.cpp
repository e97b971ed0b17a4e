// Backup runs of the engine (a composite over a transacted engine, the
// backup action factory, a real worker, as the application builds it)
// against the strongest peer doing the same work with the same guarantee,
// in the same run, engine and peer interleaved, at least three times each
// (min and median printed), every clean-up outside the timed part, the
// source read once before each timed run so that both start warm:
// - first backup of a tree of small files (QX_BENCH_BACKUP_SMALL_COUNT,
//   20000, of 1 to 64 KiB) and of a copy of /usr/share/doc:
//   the engine's file system flushed before the run tells its end (as onto
//   a device that may be pulled out), and each peer's too (`sync -f`):
//   - verified, into a tmpfs: against `cp -a` then `openssl dgst -sha256` of
//     every file of both trees (the same SHA-256 code as the engine's);
//   - verified, onto ext4 (QX_BENCH_BACKUP_DISK, /tmp): against the peer
//     with the same guarantee: `cp -a`, one `sync`, the pages of both trees
//     dropped (posix_fadvise), then `openssl dgst -sha256` of both, so the
//     copy is read back from the device as the engine reads it;
//   - not verified, into either: against `cp -a`;
//   before the timed runs, each tree's verified and unverified first backup
//   in a child process, its peak resident size above that of one over an
//   empty folder, per file;
// - a second run with nothing to do over many small files (0 to 4 KiB, 100
//   to a folder), against `rsync -a` with nothing to do; before it, the peak
//   resident size of the first run and of a no-change run, each in a child
//   process, above that of a run over an empty folder, per file;
// - the merge of 2M against 1M items, as a ratio of the two (linear: about 2).
// Times are wall-clock times; the CPU figures printed include the children
// (the peers are child processes).
//
// QX_BENCH_BACKUP_SOURCE: the folder copied besides the small files
// (/usr/share/doc); QX_BENCH_BACKUP_DIR: the tmpfs (/dev/shm);
// QX_BENCH_BACKUP_FILES: the files of the second run (100000);
// QX_BENCH_BACKUP_KEEP: a folder where that tree, its mirror and rsync's
// copy are kept for later runs (made once per count of files);
// QX_BENCH_MERGE_ITEMS: the merge's smaller side (1000000);
// QX_BENCH_BACKUP_THREADS=yes: the CPU each thread took of every timed run;
// QX_BENCH_BACKUP_ROUNDS: rounds of each pair (3); QX_BENCH_BACKUP_ONLY: a
// word among "first", "second", "merge" to run only that part ("memory":
// the second part's memory figures without its timed runs; over a kept
// tree, the first run goes into a new profile, removed after), or "once"
// for one no-change run alone (to be measured from outside; with
// QX_BENCH_BACKUP_VERIFY=no one unverified first backup alone).
// In the first part, QX_BENCH_BACKUP_TREES ("small" or "docs") keeps one
// tree and QX_BENCH_BACKUP_VERIFY ("yes" or "no") one kind of copy.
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
#include "support/RuleOver.h"
#include "support/StubFileDao.h"
#include "sync/SyncEventFactory.h"
#include "tools/Strings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <ftw.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

typedef boost::filesystem::path P;

using qx::bench::env;
using qx::bench::seconds;
using qx::bench::makeTemp;
using qx::bench::writeSmallFiles;

void run(const std::vector<std::string>& argv)
{
    qx::bench::runPeer(argv, true);
}

using qx::test::ruleOver;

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
// the application runs it (with flush, as onto a device that may be pulled
// out: its file system flushed before the end is told); answers when
// "sync_end" has been delivered.
struct Backup {
    Backup() : events(std::make_shared<qx::events::EventQueue>()), queue(std::make_shared<qx::actions::ActionQueue>()),
               waiter(std::make_shared<EndWaiter>()), worker(events, queue)
    {
        events->addObserver(waiter);
        worker.run();
        // The host takes the events as they come, 250 at a time, every
        // millisecond until none is left: a run's events do not pile up, so
        // the memory figures are the run's own. (The program fetches 250
        // every 20 ms, slower than a no-change run makes them: there the
        // run's reports wait for it once a few thousand are held.) Freeing them here
        // meets the worker in the allocator, as the program's fetches do.
        poller = std::thread([this] {
            while (!polling.stopped()) {
                while (!events->pop(250).empty()) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~Backup()
    {
        polling.stop();
        poller.join();
        worker.finish();
        worker.join();
    }
    void operator()(const std::string& source, const std::string& profile, bool verify, bool flush = false)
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
        engine->setCompactRun(true);
        engine->setReadMirrorAhead(env("QX_BENCH_BACKUP_MIRROR_THREAD", "") == "yes");
        if (flush)
            engine->setFlushBeforeEnd(profile);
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
    struct Flag {
        std::atomic<bool> value{false};
        void stop() { value = true; }
        bool stopped() const { return value; }
    } polling;
    std::thread poller;
    int runs = 0;
};

// --- First backup -------------------------------------------------------------

// Wall time, and CPU time of this process and of its finished children.
struct Measure {
    double wall = 0, cpu = 0;
};

double cpuNow()
{
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        struct rusage u;
        ::getrusage(who, &u);
        total += u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

// CPU seconds of each live thread of this process, by thread id.
std::map<int, double> threadCpu()
{
    std::map<int, double> result;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return result;
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    while (const struct dirent* entry = ::readdir(tasks)) {
        const int tid = std::atoi(entry->d_name);
        if (tid <= 0)
            continue;
        std::FILE* f = std::fopen(("/proc/self/task/" + std::to_string(tid) + "/stat").c_str(), "r");
        if (!f)
            continue;
        char line[1024];
        const bool got = std::fgets(line, sizeof line, f) != nullptr;
        std::fclose(f);
        // The fields after the name (which may hold spaces) start at its ")".
        const char* rest = got ? std::strrchr(line, ')') : nullptr;
        unsigned long user = 0, system = 0;
        if (rest && std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) == 2)
            result[tid] = (user + system) / tick;
    }
    ::closedir(tasks);
    return result;
}

// With QX_BENCH_BACKUP_THREADS=yes, what each thread took of a timed run
// (threads gone before its end are in "ended").
void printThreadCpu(const std::map<int, double>& before, double cpu)
{
    if (env("QX_BENCH_BACKUP_THREADS", "") != "yes")
        return;
    double counted = 0;
    std::string text;
    for (const auto& thread : threadCpu()) {
        const auto was = before.find(thread.first);
        const double used = thread.second - (was == before.end() ? 0 : was->second);
        counted += used;
        char part[64];
        std::snprintf(part, sizeof part, " %s%d %.2f s;", thread.first == ::getpid() ? "main " : "", thread.first,
                      used);
        text += part;
    }
    std::printf("  CPU by thread:%s ended or children %.2f s\n", text.c_str(), cpu - counted);
}

Measure measure(const std::function<void()>& f)
{
    const std::map<int, double> threads = threadCpu();
    Measure m;
    const double cpu = cpuNow();
    m.wall = seconds(f);
    m.cpu = cpuNow() - cpu;
    printThreadCpu(threads, m.cpu);
    return m;
}

// Reads every file of the tree (the page cache warm for both sides).
int readOne(const char* file, const struct stat*, int type, struct FTW*)
{
    if (type != FTW_F)
        return 0;
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    static char buffer[1 << 16];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
    ::close(fd);
    return 0;
}

void warm(const std::string& tree)
{
    ::nftw(tree.c_str(), readOne, 64, FTW_PHYS);
}

// Drops the clean pages of every file of the tree (after a sync), so that
// what reads them next reads the device.
int dropOne(const char* file, const struct stat*, int type, struct FTW*)
{
    if (type != FTW_F)
        return 0;
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
    return 0;
}

void dropPages(const std::string& tree)
{
    ::nftw(tree.c_str(), dropOne, 64, FTW_PHYS);
}

// One kind of first backup: where to, verified or not, and the peer's steps.
struct FirstBackup {
    std::string name;
    std::string target; // the folder the copies go to
    bool verify;
    bool sameGuaranteeOnDisk; // the peer syncs and drops the pages before reading back
};

Measure firstBackupEngine(Backup& backup, const std::string& source, const FirstBackup& kind)
{
    const std::string profile = makeTemp(kind.target, "engine");
    warm(source);
    const Measure m = measure([&] { backup(source, profile, kind.verify, true); });
    run({"rm", "-rf", profile});
    return m;
}

Measure firstBackupPeer(const std::string& source, const FirstBackup& kind)
{
    const std::string target = makeTemp(kind.target, "peer");
    warm(source);
    const Measure m = measure([&] {
        run({"cp", "-a", source, target + "/"});
        // As the engine before it tells the end of a run onto a device.
        run({"sync", "-f", target});
        if (!kind.verify)
            return;
        if (kind.sameGuaranteeOnDisk) {
            run({"sync"});
            dropPages(source);
            dropPages(target);
        }
        run({"find", source, target, "-type", "f", "-exec", "openssl", "dgst", "-sha256", "{}", "+"});
    });
    run({"rm", "-rf", target});
    return m;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double minimum(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

std::string load()
{
    double avg[3] = {0, 0, 0};
    if (::getloadavg(avg, 3) < 1)
        return "?";
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", avg[0]);
    return text;
}

// Engine and peer interleaved, `rounds` each; prints min and median.
void comparePair(const std::string& what, const std::string& peerName, int rounds,
                 const std::function<Measure()>& engine, const std::function<Measure()>& peer)
{
    std::vector<double> e, p, ec, pc;
    for (int i = 0; i < rounds; ++i) {
        const Measure a = engine();
        const Measure b = peer();
        e.push_back(a.wall), ec.push_back(a.cpu);
        p.push_back(b.wall), pc.push_back(b.cpu);
    }
    std::printf("ratio %s: engine / (%s) = %.2f min, %.2f median   (engine %.2f s, peer %.2f s min; the peer's "
                "spread %.2f-%.2f s; CPU with children %.2f s / %.2f s median; load %s)\n",
                what.c_str(), peerName.c_str(), minimum(e) / minimum(p), median(e) / median(p), minimum(e),
                minimum(p), minimum(p), *std::max_element(p.begin(), p.end()), median(ec), median(pc),
                load().c_str());
    std::fflush(stdout);
}

// A tree of small files of 1 to 64 KiB, 1000 to a folder, in bytes that do
// not compress.
std::string makeSmallTree(const std::string& base, long count)
{
    const std::string root = makeTemp(base, "tree");
    const std::string tree = root + "/small";
    ::mkdir(tree.c_str(), 0755);
    writeSmallFiles(tree, count, 64, 1000, ".bin");
    return tree;
}

// --- Second run with nothing to do ------------------------------------------

std::string g_small, g_smallProfile, g_smallRsync;

// The files of the no-change run: 100 to a folder, 0 to 4 KiB each (sparse,
// so a million of them cost little to make), under <base>/data; the
// mirror's profile is <base>/P, rsync's copy <base>/rsync. With
// QX_BENCH_BACKUP_KEEP the base is that folder and is kept: a later run
// that finds its "made" mark starts from the tree, mirror and copy already
// there (a million files take long to make and to back up the first time).
// Answers whether the tree was made now.
bool makeSmallFiles(long count)
{
    const std::string keep = env("QX_BENCH_BACKUP_KEEP", "");
    const std::string base = keep.empty() ? makeTemp(env("QX_BENCH_BACKUP_SMALL_DIR", "/tmp"), "small") : keep;
    g_small = base + "/data";
    g_smallProfile = base + "/P";
    g_smallRsync = base + "/rsync";
    const std::string mark = base + "/made-" + std::to_string(count);
    struct stat st;
    if (!keep.empty() && ::stat(mark.c_str(), &st) == 0)
        return false;
    if (!keep.empty()) {
        run({"rm", "-rf", g_small, g_smallProfile, g_smallRsync});
        ::mkdir(base.c_str(), 0755);
    }
    ::mkdir(g_small.c_str(), 0755);
    for (long i = 0; i < count; ++i) {
        const std::string folder = g_small + "/d" + std::to_string(i / 100);
        if (i % 100 == 0)
            ::mkdir(folder.c_str(), 0755);
        const int fd = ::open((folder + "/f" + std::to_string(i % 100) + ".txt").c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd >= 0) {
            const std::string bytes = "file " + std::to_string(i) + "\n";
            if (::write(fd, bytes.data(), bytes.size()) < 0 ||
                ::ftruncate(fd, static_cast<off_t>((static_cast<std::size_t>(i) * 2654435761u) % 4097)) != 0)
                std::fprintf(stderr, "write failed\n");
            ::close(fd);
        }
    }
    ::mkdir(g_smallProfile.c_str(), 0755);
    ::mkdir(g_smallRsync.c_str(), 0755);
    return true;
}

bool writeText(const char* file, const char* text)
{
    std::FILE* f = std::fopen(file, "w");
    if (!f)
        return false;
    const bool written = std::fputs(text, f) >= 0;
    return std::fclose(f) == 0 && written;
}

// The peak resident size since the last reset ("VmHWM").
long residentPeakKiB()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
            break;
    std::fclose(f);
    return kib;
}

// What f answers (a plain value), computed in a child process of its own.
template <class T> T inChild(const std::function<T()>& f, const char* what)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        ::close(fds[0]);
        const T value = f();
        const bool written = ::write(fds[1], &value, sizeof value) == static_cast<ssize_t>(sizeof value);
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    T value{};
    const bool read = ::read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(std::string(what) + " failed");
    return value;
}

// The peak resident size (KiB) of a process that starts as this one is
// now and runs f: f runs in a child of its own, so neither the pages this
// process has touched before nor those it keeps afterwards count.
long childPeakKiB(const std::function<void()>& f)
{
    return inChild<long>(
        [&] {
            f();
            return residentPeakKiB();
        },
        "the measured child");
}

// The regular files below the folder.
long filesBelow(const std::string& folder)
{
    static long count;
    count = 0;
    ::nftw(
        folder.c_str(),
        [](const char*, const struct stat*, int type, struct FTW*) {
            count += type == FTW_F ? 1 : 0;
            return 0;
        },
        64, FTW_PHYS);
    return count;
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

// mergeSeconds in a child process of its own. In one process a merge runs
// on the pages the previous, larger one freed while the larger one must
// fault its pages in, so the ratio measured the heap's history (4 for twice
// the items at every size). Each merge now starts from the same cold heap.
double coldMergeSeconds(long items)
{
    return inChild<double>([items] { return mergeSeconds(items); }, "the merge child");
}

// The figures are printed by main (interleaved pairs); this one only keeps
// the program's benchmark flags working.
void BM_MergeOf100kItems(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(mergeSeconds(100000));
}
BENCHMARK(BM_MergeOf100kItems)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    const std::string source = env("QX_BENCH_BACKUP_SOURCE", "/usr/share/doc");
    const std::string tmpfs = env("QX_BENCH_BACKUP_DIR", "/dev/shm");
    const std::string disk = env("QX_BENCH_BACKUP_DISK", "/tmp");
    const std::string only = env("QX_BENCH_BACKUP_ONLY", "");
    const long smallCount = std::max(100L, std::atol(env("QX_BENCH_BACKUP_SMALL_COUNT", "20000").c_str()));
    const long smallFiles = std::max(1000L, std::atol(env("QX_BENCH_BACKUP_FILES", "100000").c_str()));
    const long mergeItems = std::max(1000L, std::atol(env("QX_BENCH_MERGE_ITEMS", "1000000").c_str()));
    const int rounds = std::max(3, std::atoi(env("QX_BENCH_BACKUP_ROUNDS", "3").c_str()));
    const std::string trees = env("QX_BENCH_BACKUP_TREES", "");
    const std::string verified = env("QX_BENCH_BACKUP_VERIFY", "");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    if (only.empty() || only == "first") {
        // The copy of /usr/share/doc lies on the disk, like the small files.
        const std::string copies = makeTemp(disk, "sources");
        std::vector<std::string> sources;
        const std::string small = trees != "docs" ? makeSmallTree(copies, smallCount) : std::string();
        if (!small.empty())
            sources.push_back(small);
        if (trees != "small") {
            run({"cp", "-a", source, copies + "/"});
            sources.push_back(copies + "/" + P(source).filename().string());
        }
        // Memory first, each run in a child of this process before its own
        // worker starts: a first backup's peak above that of one over an
        // empty folder, per file, onto the disk.
        const std::string empty = makeTemp(copies, "empty");
        for (const std::string& tree : sources)
            for (const bool verify : {true, false}) {
                if ((verified == "yes" && !verify) || (verified == "no" && verify))
                    continue;
                const auto peakOf = [&](const std::string& from) {
                    const std::string profile = makeTemp(disk, "memory");
                    const long kib = childPeakKiB([&] {
                        Backup first;
                        first(from, profile, verify, true);
                    });
                    run({"rm", "-rf", profile});
                    return kib;
                };
                const long fixedKiB = peakOf(empty), peakKiB = peakOf(tree), files = filesBelow(tree);
                std::printf("memory of the %s first backup of %s onto the disk: %.0f bytes per file (peak %ld KiB, "
                            "%ld KiB over an empty folder; %ld files)\n",
                            verify ? "verified" : "unverified", tree == small ? "the small files" : source.c_str(),
                            (peakKiB - fixedKiB) * 1024.0 / std::max(1L, files), peakKiB, fixedKiB, files);
                std::fflush(stdout);
            }
        Backup backup;
        const std::vector<FirstBackup> kinds = {
            {"verified, into a tmpfs", tmpfs, true, false},
            {"verified, onto ext4", disk, true, true},
            {"not verified, into a tmpfs", tmpfs, false, false},
            {"not verified, onto ext4", disk, false, false},
        };
        for (const std::string& tree : sources) {
            const std::string treeName =
                tree == small ? std::to_string(smallCount) + " small files" : "a copy of " + source;
            for (const FirstBackup& kind : kinds) {
                if ((verified == "yes" && !kind.verify) || (verified == "no" && kind.verify))
                    continue;
                const std::string peerName =
                    !kind.verify ? "cp -a; sync -f"
                    : kind.sameGuaranteeOnDisk
                        ? "cp -a; sync -f; sync; pages of both dropped; openssl dgst -sha256 of both"
                        : "cp -a; sync -f; openssl dgst -sha256 of both";
                comparePair("first backup of " + treeName + ", " + kind.name, peerName, rounds,
                            [&] { return firstBackupEngine(backup, tree, kind); },
                            [&] { return firstBackupPeer(tree, kind); });
            }
        }
        run({"rm", "-rf", copies});
    }

    if (only == "once") {
        // One no-change run and nothing else, over the kept tree (made and
        // backed up first when it is not there): for perf, strace and
        // /usr/bin/time, which measure the whole process. With
        // QX_BENCH_BACKUP_VERIFY=no, one unverified first backup of the tree
        // into a new profile instead (removed after). With
        // QX_BENCH_BACKUP_TREES=docs, one first backup of the source itself
        // (no copy made: only the engine's work is in the process) into a new
        // profile under QX_BENCH_BACKUP_DIR, verified unless
        // QX_BENCH_BACKUP_VERIFY=no (removed after).
        if (trees == "docs") {
            const std::string profile = makeTemp(tmpfs, "firstP");
            warm(source);
            Backup backup;
            const Measure m = measure([&] { backup(source, profile, verified != "no", true); });
            std::printf("one %s first backup of %s into %s: %.2f s, CPU %.2f s\n",
                        verified != "no" ? "verified" : "unverified", source.c_str(), tmpfs.c_str(), m.wall, m.cpu);
            run({"rm", "-rf", profile});
            return 0;
        }
        if (verified == "no") {
            makeSmallFiles(smallFiles);
            const std::string profile = makeTemp(P(g_small).parent_path().string(), "firstP");
            warm(g_small);
            Backup backup;
            const Measure m = measure([&] { backup(g_small, profile, false, true); });
            std::printf("one unverified first backup of %ld files: %.2f s, CPU %.2f s\n", smallFiles, m.wall, m.cpu);
            run({"rm", "-rf", profile});
            return 0;
        }
        if (makeSmallFiles(smallFiles)) {
            Backup first;
            first(g_small, g_smallProfile, true);
            run({"rsync", "-a", g_small, g_smallRsync + "/"});
            if (!env("QX_BENCH_BACKUP_KEEP", "").empty())
                writeText((P(g_small).parent_path() / ("made-" + std::to_string(smallFiles))).c_str(), "made\n");
        }
        Backup backup;
        const Measure m = measure([&] { backup(g_small, g_smallProfile, true); });
        std::printf("one no-change run of %ld files: %.2f s, CPU %.2f s\n", smallFiles, m.wall, m.cpu);
        return 0;
    }

    if (only.empty() || only == "second" || only == "memory") {
        // Memory first, each run in a child of this still small process:
        // the peak of a run over an empty folder is the fixed part; what a
        // first run and a no-change run take above it, per file, is the
        // run's cost per file.
        const bool made = makeSmallFiles(smallFiles);
        const std::string empty = makeTemp(P(g_small).parent_path().string(), "empty");
        const std::string emptyProfile = makeTemp(P(g_small).parent_path().string(), "emptyP");
        const long fixedKiB = childPeakKiB([&] {
            Backup backup;
            backup(empty, emptyProfile, true);
        });
        long firstKiB = -1;
        if (made) {
            firstKiB = childPeakKiB([&] {
                Backup backup;
                backup(g_small, g_smallProfile, true);
            });
            if (only != "memory")
                run({"rsync", "-a", g_small, g_smallRsync + "/"});
        } else if (only == "memory") {
            // A kept tree: its first run into a profile of its own, removed after.
            const std::string profile = makeTemp(P(g_small).parent_path().string(), "firstP");
            firstKiB = childPeakKiB([&] {
                Backup backup;
                backup(g_small, profile, true);
            });
            run({"rm", "-rf", profile});
        }
        const long secondKiB = childPeakKiB([&] {
            Backup backup;
            backup(g_small, g_smallProfile, true);
        });
        run({"rm", "-rf", empty, emptyProfile});
        const auto perFile = [&](long kib) { return (kib - fixedKiB) * 1024.0 / smallFiles; };
        if (firstKiB >= 0)
            std::printf("memory of the first run: %.0f bytes per file (peak %ld KiB, %ld KiB over an empty folder; "
                        "%ld files)\n",
                        perFile(firstKiB), firstKiB, fixedKiB, smallFiles);
        std::printf("memory of the no-change run: %.0f bytes per file (peak %ld KiB, %ld KiB over an empty folder; "
                    "%ld files)\n",
                    perFile(secondKiB), secondKiB, fixedKiB, smallFiles);
        std::fflush(stdout);

        Backup backup;
        const auto engineRun = [&] { return measure([&] { backup(g_small, g_smallProfile, true); }); };
        const auto peerRun = [] {
            return measure([] { run({"rsync", "-a", g_small, g_smallRsync + "/"}); });
        };
        if (only != "memory")
            comparePair("second run, nothing to do, " + std::to_string(smallFiles) + " files", "rsync -a",
                        rounds, engineRun, peerRun);
        if (env("QX_BENCH_BACKUP_KEEP", "").empty())
            run({"rm", "-rf", P(g_small).parent_path().string()});
        else if (only != "memory") // rsync's copy was not made
            writeText((P(g_small).parent_path() / ("made-" + std::to_string(smallFiles))).c_str(), "made\n");
    }

    if (only.empty() || only == "merge") {
        double one = 1e9, two = 1e9;
        for (int i = 0; i < rounds; ++i) {
            one = std::min(one, coldMergeSeconds(mergeItems));
            two = std::min(two, coldMergeSeconds(2 * mergeItems));
        }
        std::printf("ratio merge of %ld against %ld items: 2x / 1x = %.2f   (linear: about 2; %.3f s / %.3f s; "
                    "load %s)\n",
                    2 * mergeItems, mergeItems, two / one, two, one, load().c_str());
    }
    return 0;
}
