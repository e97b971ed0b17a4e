// One live folder event's walk: the views of one folder over the computer's
// DAO and the backup's mirror (what the small backup run of the event
// merges), in a backup set of about 100,000 items against the same folder in
// a set of about 10,000, in the same run. The folder holds the same 1,000
// items in both; its cost should not grow with the rest of the set, so the
// ratio should be about 1.
//
// Both DAOs are warm, as in live backup after the first complete run: their
// item caches hold the whole set (a full walk before the timing), and every
// view's walk reads the folder's items again from the disk. A second line
// puts the event's walk beside a full walk of the large set's warm computer
// DAO, for scale (that walk reads nothing from the disk; a view that
// walked the whole set would also read every folder again).
// QX_BENCH_FILTERED_DIR sets where the trees go (/tmp by default).
#include "BenchPeer.h"
#include "dao/DaoIterator.h"
#include "diskfiledao/HostFileDao.h"
#include "diskfiledao/VersionnedDeviceFileDao.h"
#include "live/FilteredDao.h"
#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/SyncRule.h"
#include "options/TargetCollection.h"
#include "tools/Strings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

void run(const std::vector<std::string>& argv)
{
    qx::bench::runPeer(argv);
}

void makeFolder(const std::string& path)
{
    for (std::size_t at = 1; at <= path.size(); ++at)
        if (at == path.size() || path[at] == '/')
            ::mkdir(path.substr(0, at).c_str(), 0755);
}

// <home>/d<i>/e<j>/f<k>: `tops` folders of 10 folders of 99 files, about
// 1,000 items per top folder, laid out twice: on the computer and in the
// mirror (P/FILES/<home>).
struct BackupSet {
    BackupSet(const std::string& base, int tops)
        : home(base + "/home"), files(base + "/P/FILES"), revisions(base + "/P/.FILES")
    {
        for (const std::string& side : {home, files + home})
            for (int i = 0; i < tops; ++i)
                for (int j = 0; j < 10; ++j) {
                    const std::string folder = side + "/d" + std::to_string(i) + "/e" + std::to_string(j);
                    makeFolder(folder);
                    for (int k = 0; k < 99; ++k) {
                        const std::string file = folder + "/f" + std::to_string(k);
                        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                        if (fd >= 0)
                            ::close(fd);
                    }
                }
        makeFolder(revisions);
        auto rule = std::make_shared<qx::options::SyncRule>(
            qx::options::SyncRuleType::FILE, std::make_shared<qx::options::EmptyTargetfactory>(),
            std::make_shared<qx::options::FilterFactory>(), qx::options::SyncRuleLocation::LOCAL);
        rule->getTargetCollection()->includeUri(qx::tools::widen(home));
        host = std::make_shared<qx::diskfiledao::HostFileDao>(L"HPFS", rule, false, false);
        mirror = std::make_shared<qx::diskfiledao::VersionnedDeviceFileDao>(
            boost::filesystem::path(files), boost::filesystem::path(revisions), L"DPFS", rule, false, nullptr, 3);
        items = walk(*host) + walk(*mirror); // fills both caches
    }

    static long walk(const qx::dao::IDao& dao)
    {
        long n = 0;
        for (qx::dao::DaoIterator it = dao.begin(); it != dao.end(); ++it)
            ++n;
        return n;
    }

    // The walks of one folder event on d5, recursive.
    long event() const
    {
        const std::string folder = home + "/d5";
        return walk(qx::live::FilteredDao(host, folder, true)) + walk(qx::live::FilteredDao(mirror, folder, true));
    }

    std::string home, files, revisions;
    std::shared_ptr<qx::diskfiledao::HostFileDao> host;
    std::shared_ptr<qx::diskfiledao::VersionnedDeviceFileDao> mirror;
    long items = 0;
};

std::string g_base;
std::unique_ptr<BackupSet> g_large, g_small;

using qx::bench::seconds;

void BM_FolderEventIn100k(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(g_large->event());
}
void BM_FolderEventIn10k(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(g_small->event());
}
void BM_FullWalkOf100k(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(BackupSet::walk(*g_large->host));
}
BENCHMARK(BM_FolderEventIn100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderEventIn10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullWalkOf100k)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    const char* dirEnv = std::getenv("QX_BENCH_FILTERED_DIR");
    std::string tmpl = std::string(dirEnv ? dirEnv : "/tmp") + "/qxbench-filtered-XXXXXX";
    g_base = ::mkdtemp(&tmpl[0]);
    g_large.reset(new BackupSet(g_base + "/large", 100));
    g_small.reset(new BackupSet(g_base + "/small", 10));
    const long large = g_large->event(), small = g_small->event();
    if (large != small)
        std::fprintf(stderr, "the event's walks differ: %ld items against %ld\n", large, small);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // Interleaved, best of five each, so that a busy moment hurts all alike.
    double inLarge = 1e9, inSmall = 1e9, full = 1e9;
    for (int i = 0; i < 5; ++i) {
        inLarge = std::min(inLarge, seconds([] { g_large->event(); }));
        inSmall = std::min(inSmall, seconds([] { g_small->event(); }));
        if (i < 2)
            full = std::min(full, seconds([] { BackupSet::walk(*g_large->host); }));
    }
    std::printf("items: %ld and %ld (computer and mirror); the event's walks yield %ld\n", g_large->items,
                g_small->items, large);
    std::printf("ratio folder event: in 100k / in 10k = %.2f   (about 1: the set's size does not count)\n",
                inLarge / inSmall);
    std::printf("ratio folder event in 100k / full walk of the computer's 100k = %.3f\n", inLarge / full);
    g_large.reset();
    g_small.reset();
    run({"rm", "-rf", g_base});
    return 0;
}
