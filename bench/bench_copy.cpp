// Copies of large files by the engine against the usual tools, on the same
// files in the same run, interleaved, three rounds or more (min and median),
// the clean-up outside the timed part:
//   - the verified copy (the source digested as it is copied, the
//     destination read back from the device) against `cp` followed by
//     `openssl dgst -sha256` of both files (the engine's SHA-256 code);
//   - the enciphered copy against the plain one, verified and not, as a
//     throughput ratio (plain time / enciphered time: 1 is free).
// Each side's median CPU seconds (user and system, every thread and child
// process) are printed too: a busy machine disturbs them less than the
// wall-clock times.
// QX_BENCH_COPY_MIB sets the total size (1024 MiB in 8 files by default);
// QX_BENCH_COPY_DIR the folder (/tmp by default); QX_BENCH_COPY_PIPELINING
// (always, never; unset: the engine's own choice) whether a large enciphered
// content gets the stream's second thread.
#include "BenchPeer.h"
#include "app/ChunkCypher.h"
#include "dao/Conveyor.h"
#include "dao/CypheredStreamFactory.h"
#include "diskfiledao/DiskFileDriver.h"
#include "encrypt/AES128CryptoAlgorithm.h"
#include "filedao/EncyptionDecorator.h"
#include "filedao/FileOperator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string g_root;
std::vector<std::string> g_files;
std::shared_ptr<qx::filedao::FileOperator> g_host, g_plain, g_enciphered;

void run(const std::vector<std::string>& argv)
{
    qx::bench::runPeer(argv);
}

void makeFiles()
{
    const char* mibEnv = std::getenv("QX_BENCH_COPY_MIB");
    const char* dirEnv = std::getenv("QX_BENCH_COPY_DIR");
    const long mib = std::max(1L, mibEnv ? std::atol(mibEnv) : 1024L);
    std::string tmpl = std::string(dirEnv ? dirEnv : "/tmp") + "/qxbench-copy-XXXXXX";
    g_root = ::mkdtemp(&tmpl[0]);
    const long files = std::min(8L, mib);
    std::vector<char> buf(1 << 20);
    unsigned x = 12345;
    for (long f = 0; f < files; ++f) {
        const std::string name = g_root + "/src" + std::to_string(f);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (long i = f; i < mib; i += files) {
            for (char& c : buf)
                c = static_cast<char>((x = x * 1103515245 + 12345) >> 16);
            if (::write(fd, buf.data(), buf.size()) < 0)
                break;
        }
        ::close(fd);
        g_files.push_back(name);
    }
    ::mkdir((g_root + "/out").c_str(), 0755);
}

void clearOut()
{
    run({"rm", "-rf", g_root + "/out"});
    ::mkdir((g_root + "/out").c_str(), 0755);
}

void engineCopy(const std::shared_ptr<qx::filedao::FileOperator>& destination, bool verify = true)
{
    auto conveyor = std::make_shared<qx::dao::Conveyor>(g_host, destination, verify);
    for (size_t i = 0; i < g_files.size(); ++i)
        destination->createFile(conveyor, g_files[i], g_root + "/out/f" + std::to_string(i));
}

void peerCopy()
{
    for (size_t i = 0; i < g_files.size(); ++i) {
        const std::string to = g_root + "/out/f" + std::to_string(i);
        run({"cp", g_files[i], to});
        run({"openssl", "dgst", "-sha256", g_files[i], to});
    }
}

using qx::bench::seconds;

// User and system seconds of this process (all its threads) and of its
// waited-for children.
double cpuSeconds()
{
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        struct rusage u {};
        ::getrusage(who, &u);
        total += u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
    }
    return total;
}

// Times one run of `f` (its CPU seconds go to `cpu`); the destination
// folder is emptied after, untimed.
double timed(const std::function<void()>& f, std::vector<double>& cpu)
{
    const double before = cpuSeconds();
    const double t = seconds(f);
    cpu.push_back(cpuSeconds() - before);
    clearOut();
    return t;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double minimum(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

// Engine copies only (no child process): the CPU figure is whole.
void BM_VerifiedCopy(benchmark::State& s)
{
    for (auto _ : s) {
        engineCopy(g_plain);
        s.PauseTiming();
        clearOut();
        s.ResumeTiming();
    }
}
BENCHMARK(BM_VerifiedCopy)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    makeFiles();
    qx::dao::Conveyor::ostrikMSSleep_ = 0;
    auto disk = std::make_shared<qx::diskfiledao::DiskFileDriver>();
    // As the application builds it.
    auto cypher = qx::app::chunkCypher(
        std::make_shared<qx::encrypt::AES128CryptoAlgorithm>(std::string("0123456789abcdef")));
    g_host = std::make_shared<qx::filedao::FileOperator>(disk);
    g_plain = std::make_shared<qx::filedao::FileOperator>(std::make_shared<qx::diskfiledao::DiskFileDriver>());
    g_enciphered = std::make_shared<qx::filedao::FileOperator>(std::make_shared<qx::filedao::EncyptionDecorator>(
        std::make_shared<qx::diskfiledao::DiskFileDriver>(), cypher, true));

    if (const char* pipelining = std::getenv("QX_BENCH_COPY_PIPELINING")) {
        using Pipelining = qx::dao::CypheredStreamFactory::Pipelining;
        qx::dao::CypheredStreamFactory::setPipelining(std::string(pipelining) == "always" ? Pipelining::kAlways
                                                                                         : Pipelining::kNever);
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // Interleaved, so that a busy moment hurts every side alike.
    const char* roundsEnv = std::getenv("QX_BENCH_COPY_ROUNDS");
    const int rounds = std::max(3, roundsEnv ? std::atoi(roundsEnv) : 3);
    std::vector<double> engine, peer, enciphered, plainUnverified, encipheredUnverified;
    std::vector<double> cpu[5];
    for (int i = 0; i < rounds; ++i) {
        engine.push_back(timed([] { engineCopy(g_plain); }, cpu[0]));
        peer.push_back(timed(peerCopy, cpu[1]));
        enciphered.push_back(timed([] { engineCopy(g_enciphered); }, cpu[2]));
        plainUnverified.push_back(timed([] { engineCopy(g_plain, false); }, cpu[3]));
        encipheredUnverified.push_back(timed([] { engineCopy(g_enciphered, false); }, cpu[4]));
    }
    double avg[3] = {0, 0, 0};
    ::getloadavg(avg, 3);
    std::printf("files: %zu in %s; load %.1f\n", g_files.size(), g_root.c_str(), avg[0]);
    std::printf("ratio verified copy: engine / (cp + openssl dgst -sha256 of both) = %.2f min, %.2f median   "
                "(below 1: the engine is faster)\n",
                minimum(engine) / minimum(peer), median(engine) / median(peer));
    std::printf("ratio enciphered throughput, verified: plain time / enciphered time = %.2f min, %.2f median   "
                "(1: the cipher costs nothing)\n",
                minimum(engine) / minimum(enciphered), median(engine) / median(enciphered));
    std::printf("ratio enciphered throughput, not verified: plain time / enciphered time = %.2f min, %.2f median\n",
                minimum(plainUnverified) / minimum(encipheredUnverified),
                median(plainUnverified) / median(encipheredUnverified));
    std::printf("median seconds: plain %.3f, enciphered %.3f, plain not verified %.3f, enciphered not verified %.3f\n",
                median(engine), median(enciphered), median(plainUnverified), median(encipheredUnverified));
    std::printf("median CPU seconds (user+sys, threads and children included): plain %.3f, peer %.3f, "
                "enciphered %.3f, plain not verified %.3f, enciphered not verified %.3f\n",
                median(cpu[0]), median(cpu[1]), median(cpu[2]), median(cpu[3]), median(cpu[4]));
    run({"rm", "-rf", g_root});
    return 0;
}
