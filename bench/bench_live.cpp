// Setting up the watch of a large folder tree for live backup, against
// `inotifywait -r` (inotify-tools) on the same tree in the same run: from
// the start until every folder is watched. The engine's folder watcher also
// asks the targetable-path rule about every folder, as it does in the
// product; a second line shows the walk without that rule.
// QX_BENCH_LIVE_DIRS sets the number of folders (about 100000 by default),
// QX_BENCH_LIVE_DIR where the tree goes (/tmp by default).
#include "BenchPeer.h"
#include "live/FolderDiskWatcher.h"
#include "platform/Env.h"
#include "platform/FileSystemEvents.h"
#include "tools/BrandingSource.h"
#include "tools/TargetablePathManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string g_root;
long g_dirs = 0;

void run(const std::vector<std::string>& argv)
{
    qx::bench::runPeer(argv);
}

void makeTree(long wanted)
{
    const char* dirEnv = std::getenv("QX_BENCH_LIVE_DIR");
    std::string tmpl = std::string(dirEnv ? dirEnv : "/tmp") + "/qxbench-live-XXXXXX";
    g_root = ::mkdtemp(&tmpl[0]);
    // Three levels: n1 x n2 x n3 leaves, about `wanted` folders in all.
    const long n = std::max(1L, static_cast<long>(std::cbrt(static_cast<double>(wanted))));
    const long n3 = std::max(1L, wanted / (n * n));
    g_dirs = 1;
    for (long a = 0; a < n; ++a) {
        const std::string pa = g_root + "/d" + std::to_string(a);
        ::mkdir(pa.c_str(), 0755);
        ++g_dirs;
        for (long b = 0; b < n; ++b) {
            const std::string pb = pa + "/e" + std::to_string(b);
            ::mkdir(pb.c_str(), 0755);
            ++g_dirs;
            for (long c = 0; c < n3; ++c) {
                ::mkdir((pb + "/f" + std::to_string(c)).c_str(), 0755);
                ++g_dirs;
            }
        }
        // A file per second-level folder, as trees have.
        std::ofstream(pa + "/file.txt") << "x";
    }
}

// The engine: from run() until the watcher's first walk is done.
double engineSeconds(bool judged)
{
    if (judged)
        qx::tools::BrandingSource::set([] { return std::wstring(L"MORVANE"); });
    else
        qx::tools::BrandingSource::set([] { return std::wstring(); }); // no rule: every folder
    qx::tools::TargetablePathManager::dispose();

    std::mutex mutex;
    std::condition_variable done;
    bool watching = false;
    qx::live::FolderDiskWatcher::Tuning tuning;
    tuning.watching = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        watching = true;
        done.notify_all();
    };
    qx::live::FolderDiskWatcher watcher(std::list<boost::filesystem::path>(1, g_root), tuning);
    const auto start = std::chrono::steady_clock::now();
    watcher.run();
    {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [&] { return watching; });
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    watcher.join(); // closing the instance drops the watches: not timed
    return seconds;
}

// inotifywait -r: from the start of the program until it says
// "Watches established."
double peerSeconds()
{
    int err[2];
    if (::pipe(err) != 0)
        return 0;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(err[1], 2);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(err[0]);
        ::execlp("inotifywait", "inotifywait", "-r", "-m", g_root.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(err[1]);
    std::string text;
    char buf[512];
    while (text.find("Watches established.") == std::string::npos) {
        const ssize_t n = ::read(err[0], buf, sizeof(buf));
        if (n <= 0)
            break;
        text.append(buf, static_cast<size_t>(n));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (text.find("Watches established.") == std::string::npos)
        std::fprintf(stderr, "inotifywait did not establish its watches: %s\n", text.c_str());
    ::kill(pid, SIGTERM);
    int st = 0;
    ::waitpid(pid, &st, 0);
    ::close(err[0]);
    return seconds;
}

void BM_EngineWatchSetUp(benchmark::State& s)
{
    for (auto _ : s)
        s.SetIterationTime(engineSeconds(true));
}
void BM_InotifywaitWatchSetUp(benchmark::State& s)
{
    for (auto _ : s)
        s.SetIterationTime(peerSeconds());
}
BENCHMARK(BM_EngineWatchSetUp)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_InotifywaitWatchSetUp)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

long readLong(const char* path)
{
    long v = -1;
    std::ifstream(path) >> v;
    return v;
}

} // namespace

int main(int argc, char** argv)
{
    const char* dirsEnv = std::getenv("QX_BENCH_LIVE_DIRS");
    makeTree(std::max(10L, dirsEnv ? std::atol(dirsEnv) : 100000L));
    const long limit = readLong("/proc/sys/fs/inotify/max_user_watches");
    if (limit >= 0 && limit < g_dirs + 1000)
        std::fprintf(stderr, "warning: max_user_watches is %ld for %ld folders: the ratio means little\n", limit,
                     g_dirs);

    // Both read the tree once before the measures, so neither pays for a cold cache.
    peerSeconds();
    engineSeconds(false);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // Alternating, best of three each, so that a busy moment hurts both sides alike.
    double engine = 1e9, bare = 1e9, peer = 1e9;
    for (int i = 0; i < 3; ++i) {
        engine = std::min(engine, engineSeconds(true));
        peer = std::min(peer, peerSeconds());
        bare = std::min(bare, engineSeconds(false));
    }
    std::printf("folders: %ld in %s\n", g_dirs, g_root.c_str());
    std::printf("ratio watch set-up: engine / inotifywait -r = %.2f   (below 1: the engine is faster)\n",
                engine / peer);
    std::printf("ratio watch set-up without the targetable-path rule: engine / inotifywait -r = %.2f\n",
                bare / peer);
    qx::tools::BrandingSource::set(nullptr);
    run({"rm", "-rf", g_root});
    return 0;
}
