// A walk of a file DAO over a tree of files, reading each item's id and each
// file's size and modification time, against `find -printf '%s %T@\n'` on
// the same tree in the same run. The DAO is the computer's kind (the rule's
// target is the tree, the target flag set) over the local disk driver, with
// a fresh item cache for every walk.
//
// Two engine walks: with the targetable rule of the product (what a backup
// uses) and with a rule that takes everything, which shows what the rule
// itself costs.
// QX_BENCH_WALK_FILES sets the number of files (100000 by default, in
// folders of 100 files, 10 such folders per top folder); QX_BENCH_WALK_DIR
// the folder (/tmp by default).
#include "BenchPeer.h"
#include "dao/DaoIterator.h"
#include "diskfiledao/DiskFileDriver.h"
#include "filedao/AbstractFileDao.h"
#include "filedao/AbstractFileDaoIterator.h"
#include "filedao/File.h"
#include "filedao/FileOperator.h"
#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/SyncRule.h"
#include "tools/Strings.h"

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

typedef boost::filesystem::path P;

class WalkDao : public qx::filedao::AbstractFileDao {
  public:
    WalkDao(std::shared_ptr<const qx::options::SyncRule> rule, std::shared_ptr<qx::filedao::IFileOperator> op)
        : AbstractFileDao(P(), qx::dao::DaoId(L"HPFS"), std::move(rule), true, std::move(op))
    {
        getBORepository().addNode("", std::make_shared<RootItem>(L"HPFS", *this, ""), kNoParent);
    }
    bool isPathTargetable(const path& p) const override { return getFileOperator()->isPathTargetable(p); }
    qx::dao::DaoIterator newIterator(std::list<lazy_item> roots) const override
    {
        return qx::dao::DaoIterator(
            std::make_shared<qx::filedao::AbstractFileDaoIterator>(*this, roots, true));
    }
    path makeDaoPath(const path& p) const override { return p; }
    path unMakeDaoPath(const path& p) const override { return p; }
};

std::string g_root;
long g_files = 0;
std::shared_ptr<qx::options::SyncRule> g_rule;

void run(const std::vector<std::string>& argv)
{
    qx::bench::runPeer(argv);
}

void makeTree()
{
    const char* filesEnv = std::getenv("QX_BENCH_WALK_FILES");
    const char* dirEnv = std::getenv("QX_BENCH_WALK_DIR");
    const long files = std::max(100L, filesEnv ? std::atol(filesEnv) : 100000L);
    std::string tmpl = std::string(dirEnv ? dirEnv : "/tmp") + "/qxbench-walk-XXXXXX";
    g_root = ::mkdtemp(&tmpl[0]);
    for (long i = 0; i < files; ++i) {
        const std::string top = g_root + "/top" + std::to_string(i / 1000);
        const std::string folder = top + "/sub" + std::to_string(i / 100 % 10);
        if (i % 1000 == 0)
            ::mkdir(top.c_str(), 0755);
        if (i % 100 == 0)
            ::mkdir(folder.c_str(), 0755);
        const int fd = ::open((folder + "/file" + std::to_string(i % 100) + ".txt").c_str(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            if (::write(fd, "x", i % 3) < 0)
                std::fprintf(stderr, "write failed\n");
            ::close(fd);
        }
    }
    g_files = files;
    g_rule = std::make_shared<qx::options::SyncRule>(
        qx::options::SyncRuleType::FILE, std::make_shared<qx::options::EmptyTargetfactory>(),
        std::make_shared<qx::options::FilterFactory>(), qx::options::SyncRuleLocation::LOCAL);
    g_rule->getTargetCollection()->includeUri(qx::tools::widen(g_root));
}

// Walks a fresh DAO; answers the number of files seen.
long engineWalk(qx::diskfiledao::DiskFileDriver::TargetableRule rule)
{
    WalkDao dao(g_rule, std::make_shared<qx::filedao::FileOperator>(
                            std::make_shared<qx::diskfiledao::DiskFileDriver>(false, std::move(rule))));
    long seen = 0;
    unsigned long long bytes = 0;
    std::size_t idBytes = 0;
    for (qx::dao::DaoIterator it = dao.begin(); it != dao.end(); ++it) {
        idBytes += (*it)->getId().size();
        if (const auto file = std::dynamic_pointer_cast<qx::filedao::File>(*it)) {
            bytes += file->getSize();
            idBytes += file->getLastModificationTime_UTC().size();
            ++seen;
        }
    }
    benchmark::DoNotOptimize(bytes);
    benchmark::DoNotOptimize(idBytes);
    return seen;
}

long productWalk()
{
    return engineWalk(qx::diskfiledao::DiskFileDriver::defaultTargetableRule());
}

long plainWalk()
{
    return engineWalk([](const P&) { return true; });
}

void peerWalk()
{
    run({"find", g_root, "-printf", "%s %T@\n"});
}

using qx::bench::seconds;

void BM_DaoWalk(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(productWalk());
}
void BM_DaoWalkTakingEverything(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(plainWalk());
}
void BM_FindPrintf(benchmark::State& s)
{
    for (auto _ : s)
        peerWalk();
}
BENCHMARK(BM_DaoWalk)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DaoWalkTakingEverything)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FindPrintf)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    makeTree();
    const long seen = productWalk(); // also warms the system's caches
    if (seen != g_files)
        std::fprintf(stderr, "the walk saw %ld files of %ld\n", seen, g_files);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // Interleaved, best of three each, so that a busy moment hurts all alike.
    double product = 1e9, plain = 1e9, peer = 1e9;
    for (int i = 0; i < 3; ++i) {
        product = std::min(product, seconds([] { productWalk(); }));
        peer = std::min(peer, seconds(peerWalk));
        plain = std::min(plain, seconds([] { plainWalk(); }));
    }
    std::printf("files: %ld in %s\n", g_files, g_root.c_str());
    std::printf("ratio walk: engine / find -printf = %.2f   (below 1: the engine is faster)\n",
                product / peer);
    std::printf("ratio walk, rule taking everything: engine / find -printf = %.2f\n", plain / peer);
    run({"rm", "-rf", g_root});
    return 0;
}
