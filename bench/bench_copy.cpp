// Copies of large files by the engine against the usual tools, on the same
// files in the same run, interleaved, three rounds or more (min and median),
// the clean-up outside the timed part:
//   - the verified copy (the source digested as it is copied, the
//     destination read back from the device) against `cp` followed by
//     `openssl dgst -sha256` of both files (the engine's SHA-256 code);
//   - the enciphered copy against the plain one, verified and not, as a
//     throughput ratio (plain time / enciphered time: 1 is free).
// Each side's median CPU seconds (user and system, every thread and child
// process) are printed too, per MiB and with their user part: a busy
// machine disturbs them less than the wall-clock times. The first line
// names the folder's file system.
// QX_BENCH_COPY_MIB sets the total size (1024 MiB in 8 files by default);
// QX_BENCH_COPY_DIR the folder (/tmp by default); QX_BENCH_COPY_PIPELINING
// (always, never; unset: the engine's own choice) whether a large enciphered
// content gets the stream's second thread; QX_BENCH_COPY_ONLY the sides to
// run (comma-separated names, as printed; unset: all).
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
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/statfs.h>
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

long long totalBytes()
{
    long long total = 0;
    for (const std::string& file : g_files) {
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0)
            total += st.st_size;
    }
    return total;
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
struct Cpu {
    double user = 0, system = 0;
    double total() const { return user + system; }
};

Cpu cpuSeconds()
{
    Cpu cpu;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        struct rusage u {};
        ::getrusage(who, &u);
        cpu.user += u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6;
        cpu.system += u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
    }
    return cpu;
}

// Times one run of `f` (its CPU seconds go to `cpu`); the destination
// folder is emptied after, untimed.
double timed(const std::function<void()>& f, std::vector<double>& cpu, std::vector<double>& user)
{
    const Cpu before = cpuSeconds();
    const double t = seconds(f);
    const Cpu after = cpuSeconds();
    cpu.push_back(after.total() - before.total());
    user.push_back(after.user - before.user);
    clearOut();
    return t;
}

// The kind of file system the copies go to (their speeds differ a lot).
const char* fileSystem(const std::string& folder)
{
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0)
        return "unknown file system";
    switch (fs.f_type) {
    case EXT4_SUPER_MAGIC:
        return "ext4";
    case TMPFS_MAGIC:
        return "tmpfs";
    default:
        return "another file system";
    }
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

    if (const char* pipelining = std::getenv("QX_BENCH_COPY_PIPELINING"); pipelining && *pipelining) {
        using Pipelining = qx::dao::CypheredStreamFactory::Pipelining;
        qx::dao::CypheredStreamFactory::setPipelining(std::string(pipelining) == "always" ? Pipelining::kAlways
                                                                                         : Pipelining::kNever);
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // Interleaved, so that a busy moment hurts every side alike.
    const char* roundsEnv = std::getenv("QX_BENCH_COPY_ROUNDS");
    const int rounds = std::max(3, roundsEnv ? std::atoi(roundsEnv) : 3);
    struct Side {
        const char* name;
        std::function<void()> copy;
        std::vector<double> wall, cpu, user;
    };
    Side sides[] = {
        {"plain", [] { engineCopy(g_plain); }, {}, {}, {}},
        {"peer", peerCopy, {}, {}, {}},
        {"enciphered", [] { engineCopy(g_enciphered); }, {}, {}, {}},
        {"plain-unverified", [] { engineCopy(g_plain, false); }, {}, {}, {}},
        {"enciphered-unverified", [] { engineCopy(g_enciphered, false); }, {}, {}, {}},
    };
    // For profiling one kind of copy: QX_BENCH_COPY_ONLY names the sides
    // to run (e.g. "plain-unverified,enciphered-unverified").
    const std::string only = "," + qx::bench::env("QX_BENCH_COPY_ONLY", "") + ",";
    const auto runs = [&only](const Side& side) {
        return only == ",," || only.find("," + std::string(side.name) + ",") != std::string::npos;
    };
    for (int i = 0; i < rounds; ++i)
        for (Side& side : sides)
            if (runs(side))
                side.wall.push_back(timed(side.copy, side.cpu, side.user));
    double avg[3] = {0, 0, 0};
    ::getloadavg(avg, 3);
    std::printf("files: %zu in %s (%s); load %.1f\n", g_files.size(), g_root.c_str(), fileSystem(g_root), avg[0]);
    const Side &plain = sides[0], &peer = sides[1], &enciphered = sides[2], &plainUnverified = sides[3],
               &encipheredUnverified = sides[4];
    if (!plain.wall.empty() && !peer.wall.empty())
        std::printf("ratio verified copy: engine / (cp + openssl dgst -sha256 of both) = %.2f min, %.2f median   "
                    "(below 1: the engine is faster)\n",
                    minimum(plain.wall) / minimum(peer.wall), median(plain.wall) / median(peer.wall));
    if (!plain.wall.empty() && !enciphered.wall.empty())
        std::printf("ratio enciphered throughput, verified: plain time / enciphered time = %.2f min, %.2f median   "
                    "(1: the cipher costs nothing)\n",
                    minimum(plain.wall) / minimum(enciphered.wall), median(plain.wall) / median(enciphered.wall));
    if (!plainUnverified.wall.empty() && !encipheredUnverified.wall.empty())
        std::printf("ratio enciphered throughput, not verified: plain time / enciphered time = %.2f min, %.2f median\n",
                    minimum(plainUnverified.wall) / minimum(encipheredUnverified.wall),
                    median(plainUnverified.wall) / median(encipheredUnverified.wall));
    // CPU per MiB: user and system time, every thread and child process; the
    // user part is the program's own work (the system's copies into and out
    // of its cache are the same on both sides, and vary most with the load).
    const double mib = static_cast<double>(totalBytes()) / (1 << 20);
    for (const Side& side : sides)
        if (!side.wall.empty())
            std::printf("median %s: %.3f s, CPU %.3f s (%.3f ms per MiB, of which user %.3f)\n", side.name,
                        median(side.wall), median(side.cpu), 1000 * median(side.cpu) / mib,
                        1000 * median(side.user) / mib);
    run({"rm", "-rf", g_root});
    return 0;
}
