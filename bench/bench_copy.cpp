// Verified copies by the engine against the usual tools, on the same files in
// the same run:
//   - the verified copy (stream copy, then SHA-256 of the source and of the
//     destination read back from the device) against `cp` followed by
//     `sha256sum` of both files;
//   - the enciphered verified copy against the plain one.
// QX_BENCH_COPY_MIB sets the total size (1024 MiB in 8 files by default);
// QX_BENCH_COPY_DIR the folder (/tmp by default).
#include "BenchPeer.h"
#include "dao/Conveyor.h"
#include "dao/Cypher.h"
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

void engineCopy(const std::shared_ptr<qx::filedao::FileOperator>& destination)
{
    auto conveyor = std::make_shared<qx::dao::Conveyor>(g_host, destination, true);
    for (size_t i = 0; i < g_files.size(); ++i)
        destination->createFile(conveyor, g_files[i], g_root + "/out/f" + std::to_string(i));
    clearOut();
}

void peerCopy()
{
    for (size_t i = 0; i < g_files.size(); ++i) {
        const std::string to = g_root + "/out/f" + std::to_string(i);
        run({"cp", g_files[i], to});
        run({"sha256sum", g_files[i], to});
    }
    clearOut();
}

double seconds(const std::function<void()>& f)
{
    const auto a = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

void BM_VerifiedCopy(benchmark::State& s)
{
    for (auto _ : s)
        engineCopy(g_plain);
}
void BM_CpThenSha256sum(benchmark::State& s)
{
    for (auto _ : s)
        peerCopy();
}
void BM_EncipheredVerifiedCopy(benchmark::State& s)
{
    for (auto _ : s)
        engineCopy(g_enciphered);
}
BENCHMARK(BM_VerifiedCopy)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CpThenSha256sum)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EncipheredVerifiedCopy)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    makeFiles();
    qx::dao::Conveyor::ostrikMSSleep_ = 0;
    auto disk = std::make_shared<qx::diskfiledao::DiskFileDriver>();
    auto aes = std::make_shared<qx::encrypt::AES128CryptoAlgorithm>(std::string("0123456789abcdef"));
    auto cypher = std::make_shared<qx::dao::Cypher>([aes](unsigned char* p, unsigned long n) { aes->crypt(p, n); },
                                                    [aes](unsigned char* p, unsigned long n) { aes->decrypt(p, n); },
                                                    16);
    g_host = std::make_shared<qx::filedao::FileOperator>(disk);
    g_plain = std::make_shared<qx::filedao::FileOperator>(std::make_shared<qx::diskfiledao::DiskFileDriver>());
    g_enciphered = std::make_shared<qx::filedao::FileOperator>(std::make_shared<qx::filedao::EncyptionDecorator>(
        std::make_shared<qx::diskfiledao::DiskFileDriver>(), cypher, true));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // Alternating, best of two each, so that a busy moment hurts both sides alike.
    double engine = 1e9, peer = 1e9, enciphered = 1e9;
    for (int i = 0; i < 2; ++i) {
        engine = std::min(engine, seconds([] { engineCopy(g_plain); }));
        peer = std::min(peer, seconds(peerCopy));
        enciphered = std::min(enciphered, seconds([] { engineCopy(g_enciphered); }));
    }
    std::printf("files: %zu in %s\n", g_files.size(), g_root.c_str());
    std::printf("ratio verified copy: engine / (cp + sha256sum of both) = %.2f   (below 1: the engine is faster)\n",
                engine / peer);
    std::printf("ratio enciphered copy: enciphered / plain verified copy = %.2f   (above 1: the cost of the cipher)\n",
                enciphered / engine);
    run({"rm", "-rf", g_root});
    return 0;
}
