// The count of a backup's mirror after each backup (BackupSizingThread: the
// files and bytes below a folder, links not followed, on a thread of its
// own) against `du -s --apparent-size` of the same tree in the same run,
// interleaved, best of five; the tree is made and removed outside the
// timed part.
// QX_BENCH_SIZING_FILES sets the number of files (200000 by default, 100 per
// folder, 100 folders per top folder; each file sparse, of 0 to 999 bytes);
// QX_BENCH_SIZING_DIR the folder (/tmp by default).
#include "BenchPeer.h"
#include "app/BackupSizingThread.h"
#include "tools/Strings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string g_root;
long g_files = 0;
std::uint64_t g_bytes = 0;

void makeTree()
{
    g_files = std::max(100L, std::atol(qx::bench::env("QX_BENCH_SIZING_FILES", "200000").c_str()));
    g_root = qx::bench::makeTemp(qx::bench::env("QX_BENCH_SIZING_DIR", "/tmp"), "sizing");
    for (long i = 0; i < g_files; ++i) {
        const std::string top = g_root + "/top" + std::to_string(i / 10000);
        const std::string folder = top + "/sub" + std::to_string(i / 100 % 100);
        if (i % 10000 == 0)
            ::mkdir(top.c_str(), 0755);
        if (i % 100 == 0)
            ::mkdir(folder.c_str(), 0755);
        const int fd = ::open((folder + "/file" + std::to_string(i % 100)).c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd >= 0) {
            if (::ftruncate(fd, i % 1000) == 0)
                g_bytes += i % 1000;
            ::close(fd);
        }
    }
}

// One count on its own thread, waited for; answers the file count.
std::uint64_t engineCount()
{
    std::promise<std::pair<std::uint64_t, std::uint64_t>> result;
    qx::app::BackupSizingThread thread({qx::tools::widenPath(g_root)},
                                       [&result](std::uint64_t files, std::uint64_t bytes) {
                                           result.set_value({files, bytes});
                                       });
    thread.run();
    const auto counted = result.get_future().get();
    thread.stop();
    if (counted.second != g_bytes)
        std::fprintf(stderr, "the count saw %llu bytes of %llu\n", static_cast<unsigned long long>(counted.second),
                     static_cast<unsigned long long>(g_bytes));
    return counted.first;
}

void peerCount()
{
    qx::bench::runPeer({"du", "-s", "--apparent-size", g_root});
}

void BM_SizingThread(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(engineCount());
}
void BM_DuApparentSize(benchmark::State& s)
{
    for (auto _ : s)
        peerCount();
}
BENCHMARK(BM_SizingThread)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DuApparentSize)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    makeTree();
    struct Cleanup {
        ~Cleanup() { qx::bench::runPeer({"rm", "-rf", g_root}); }
    } cleanup;
    const std::uint64_t seen = engineCount(); // also warms the system's caches
    if (seen != static_cast<std::uint64_t>(g_files))
        std::fprintf(stderr, "the count saw %llu files of %ld\n", static_cast<unsigned long long>(seen), g_files);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    double engine = 1e9, peer = 1e9;
    for (int i = 0; i < 5; ++i) {
        engine = std::min(engine, qx::bench::seconds([] { engineCount(); }));
        peer = std::min(peer, qx::bench::seconds(peerCount));
    }
    std::printf("files: %ld in %s\n", g_files, g_root.c_str());
    std::printf("ratio sizing: engine / du -s --apparent-size = %.2f   (below 1: the engine is faster)\n",
                engine / peer);
    return 0;
}
