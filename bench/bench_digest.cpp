// SHA-256 and MD5 of a large file by the engine against `openssl dgst`
// (the fastest digest code at hand, the one the engine uses too) on the same
// file in the same run. QX_BENCH_DIGEST_MIB sets the size (1024).
#include "BenchPeer.h"
#include "tools/Md5.h"
#include "tools/Sha256.h"
#include "tools/Strings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Set by makeFile and read by the benchmarks and runTool, so makeFile has to run first.
std::string g_file;

void makeFile()
{
    const char* env = std::getenv("QX_BENCH_DIGEST_MIB");
    // A value that is not a number reads as 0, and with 0 or less the loop below writes nothing,
    // leaving an empty file.
    const long mib = env ? std::atol(env) : 1024;
    char tmpl[] = "/tmp/qxbench-digest-XXXXXX";
    const int fd = ::mkstemp(tmpl);
    // Copied only after mkstemp has replaced the X characters in the array with the real name.
    g_file = tmpl;
    std::vector<char> buf(1 << 20);
    // The fixed seed gives the same bytes in every run; the unsigned product wraps modulo 2^32 by
    // definition.
    unsigned x = 12345;
    for (long i = 0; i < mib; ++i) {
        for (char& c : buf)
            c = static_cast<char>(x = x * 1103515245 + 12345);
        if (::write(fd, buf.data(), buf.size()) < 0)
            break;
    }
    ::close(fd);
}

using qx::bench::seconds;

// `openssl dgst -<digest>` of the file.
void runTool(const char* digest)
{
    // The child becomes openssl, its digest line going to /dev/null to keep it out of the report.
    // Code 127 is reached only if exec fails.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execlp("openssl", "openssl", "dgst", digest, g_file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Waiting here makes the measured time cover process start, reading and hashing.
    int st;
    ::waitpid(pid, &st, 0);
}

void BM_EngineSha256(benchmark::State& s)
{
    // DoNotOptimize keeps the otherwise unused digest from being optimized away.
    for (auto _ : s)
        benchmark::DoNotOptimize(qx::tools::Sha256::compute(qx::tools::widen(g_file), false));
}
void BM_OpensslSha256(benchmark::State& s)
{
    for (auto _ : s)
        runTool("-sha256");
}
void BM_EngineMd5(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(qx::tools::Md5::compute(qx::tools::widen(g_file)));
}
void BM_OpensslMd5(benchmark::State& s)
{
    for (auto _ : s)
        runTool("-md5");
}
// A fixed count replaces the library's own search for one, which could repeat these long passes
// more often.
BENCHMARK(BM_EngineSha256)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpensslSha256)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngineMd5)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpensslMd5)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    makeFile();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Warm cache for both sides; best of three each.
    const std::wstring w = qx::tools::widen(g_file);
    // Start values far above a real time in seconds, so the first round always replaces them.
    double e1 = 1e9, p1 = 1e9, e2 = 1e9, p2 = 1e9;
    for (int i = 0; i < 3; ++i) {
        // Engine and tool alternate within each round, so a change in machine load tends to touch
        // both sides, and the minimum drops the disturbed rounds.
        e1 = std::min(e1, seconds([&] { qx::tools::Sha256::compute(w, false); }));
        p1 = std::min(p1, seconds([] { runTool("-sha256"); }));
        e2 = std::min(e2, seconds([&] { qx::tools::Md5::compute(w); }));
        p2 = std::min(p2, seconds([] { runTool("-md5"); }));
    }
    // With best times of 0.6 s and 0.8 s this prints 0.75.
    std::printf("ratio sha256 file: engine / openssl dgst -sha256 = %.2f   (below 1: the engine is faster)\n", e1 / p1);
    std::printf("ratio md5 file: engine / openssl dgst -md5 = %.2f   (below 1: the engine is faster)\n", e2 / p2);
    ::unlink(g_file.c_str());
    return 0;
}
