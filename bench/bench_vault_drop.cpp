// Files dropped into an enciphered vault (the key derived from a password,
// catalogue and AES-128 contents, as the application builds the vault)
// against `cp -a` of the same files, in the same run, interleaved, best of
// three, clean-up and the making of each fresh vault outside the timed part:
// - one folder of many small files (QX_BENCH_VAULT_DROP_FILES, 10000, of 1 KiB,
//   100 per subfolder);
// - one large file (QX_BENCH_VAULT_DROP_BIG_MIB, 1024).
// QX_BENCH_VAULT_DROP_DIR: where the sources, vaults and copies go (/tmp).
#include "BenchPeer.h"
#include "app/LockvaneDaoFactory.h"
#include "app/PasswordManager.h"
#include "app/SecureDroppedItemsAction.h"
#include "coreres/CoreRes.h"
#include "encrypt/AES128CryptoAlgorithm.h"
#include "events/EventQueue.h"
#include "filedao/IFileDao.h"
#include "options/EmptyTargetfactory.h"
#include "options/Options.h"
#include "tools/Strings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

using qx::app::SecureDroppedItemsAction;
using qx::bench::env;
using qx::bench::makeTemp;
using qx::bench::seconds;

std::string g_base;

void run(const std::vector<std::string>& argv)
{
    qx::bench::runPeer(argv, true);
}

void writeBytes(const std::string& path, std::size_t size, char fill)
{
    std::ofstream out(path, std::ios::binary);
    const std::string block(1 << 20, fill);
    for (std::size_t left = size; left > 0;) {
        const std::size_t n = std::min(left, block.size());
        out.write(block.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
}

// A fresh vault profile; the drop of `name` from `folder` into it, timed.
double dropSeconds(const std::string& folder, const std::string& name)
{
    const std::string profile = makeTemp(g_base, "vault");
    double t = 0;
    {
        auto passwords = std::make_shared<qx::app::PasswordManager>(
            L"a password", qx::app::PasswordManager::generateMasterKey(),
            [](const std::string& key) -> qx::app::PasswordManager::CipherPtr {
                return std::make_shared<qx::encrypt::AES128CryptoAlgorithm>(key);
            });
        qx::options::Options options(std::make_shared<qx::options::EmptyTargetfactory>(), nullptr, nullptr, "");
        const boost::filesystem::path p(profile);
        const auto daos = qx::app::LockvaneDaoFactory().createDao(options, p / "FILES", p / "FILES", p / ".FILES", {},
                                                                  p, passwords, false, L"MyVault");
        const auto vault = std::dynamic_pointer_cast<qx::filedao::IFileDao>(daos.back());
        const auto events = std::make_shared<qx::events::EventQueue>();
        SecureDroppedItemsAction::Paths paths{std::make_shared<std::string>(folder + "/" + name)};
        SecureDroppedItemsAction drop("/MYVAULT/", vault, {{qx::tools::widen(folder), paths}}, events, {});
        t = seconds([&] { drop.execute(); });
        int errors = 0;
        for (const auto& event : events->pop(1u << 30))
            if (event->getType() == "exception")
                ++errors;
        if (errors)
            std::fprintf(stderr, "the drop failed\n");
    }
    run({"rm", "-rf", profile});
    return t;
}

double copySeconds(const std::string& folder, const std::string& name)
{
    const std::string target = makeTemp(g_base, "cp");
    const double t = seconds([&] { run({"cp", "-a", folder + "/" + name, target + "/"}); });
    run({"rm", "-rf", target});
    return t;
}

// One drop of a single small file: the fixed cost of a run.
void BM_DropOneSmallFile(benchmark::State& s)
{
    const std::string folder = makeTemp(g_base, "one");
    writeBytes(folder + "/a", 1024, 'a');
    for (auto _ : s)
        benchmark::DoNotOptimize(dropSeconds(folder, "a"));
    run({"rm", "-rf", folder});
}
BENCHMARK(BM_DropOneSmallFile)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    g_base = env("QX_BENCH_VAULT_DROP_DIR", "/tmp");
    const int files = std::stoi(env("QX_BENCH_VAULT_DROP_FILES", "10000"));
    const std::size_t bigMib = std::stoul(env("QX_BENCH_VAULT_DROP_BIG_MIB", "1024"));
    // Fewer rounds of the password's derivation than a product's: the key is
    // made once per vault, outside the timed part anyway.
    qx::coreres::CoreRes::setMetaTag(L"PASSWORD_KEY_ITERATIONS", L"1000");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    const std::string source = makeTemp(g_base, "source");
    ::mkdir((source + "/small").c_str(), 0755);
    for (int i = 0; i < files; ++i) {
        const std::string sub = source + "/small/d" + std::to_string(i / 100);
        if (i % 100 == 0)
            ::mkdir(sub.c_str(), 0755);
        writeBytes(sub + "/f" + std::to_string(i), 1024, char('a' + i % 26));
    }
    writeBytes(source + "/big", bigMib << 20, 'B');

    copySeconds(source, "small"); // warms the system's caches
    double small = 1e9, smallCp = 1e9, big = 1e9, bigCp = 1e9;
    for (int i = 0; i < 3; ++i) {
        small = std::min(small, dropSeconds(source, "small"));
        smallCp = std::min(smallCp, copySeconds(source, "small"));
        big = std::min(big, dropSeconds(source, "big"));
        bigCp = std::min(bigCp, copySeconds(source, "big"));
    }
    run({"rm", "-rf", source});
    std::printf("ratio drop of %d small files: engine / cp -a = %.2f   (below 1: the engine is faster)\n", files,
                small / smallCp);
    std::printf("ratio drop of one %zu MiB file: engine / cp -a = %.2f   (below 1: the engine is faster)\n", bigMib,
                big / bigCp);
    return 0;
}
