// Reading the children of one large folder for the GUI program's lists: a
// ReadChildrenAction over a file DAO of the computer's kind and the local
// disk driver (a fresh item cache each time, so the folder is listed and
// every child described into "read_item_info" events), against `ls -f` of
// the same folder in the same run. Two engine lines: 500 items per event
// (what the GUI asks) and 0 (all items in one event).
// QX_BENCH_READ_FILES sets the number of files (100000 by default);
// QX_BENCH_READ_DIR the folder (/tmp by default). Both sides run on a warm
// system cache; making the DAO and dropping the events are not timed.
#include "BenchPeer.h"
#include "app/ReadChildrenAction.h"
#include "dao/DaoIterator.h"
#include "diskfiledao/DiskFileDriver.h"
#include "events/EventQueue.h"
#include "filedao/AbstractFileDao.h"
#include "filedao/AbstractFileDaoIterator.h"
#include "filedao/FileOperator.h"
#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/SyncRule.h"
#include "tools/Strings.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

typedef boost::filesystem::path P;

class ComputerDao : public qx::filedao::AbstractFileDao {
  public:
    explicit ComputerDao(std::shared_ptr<const qx::options::SyncRule> rule)
        : AbstractFileDao(
              P(), qx::dao::DaoId(L"HPFS"), std::move(rule), true,
              std::make_shared<qx::filedao::FileOperator>(
                  std::make_shared<qx::diskfiledao::DiskFileDriver>(false, [](const P&) { return true; })))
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

void makeFolder()
{
    const char* filesEnv = std::getenv("QX_BENCH_READ_FILES");
    const char* dirEnv = std::getenv("QX_BENCH_READ_DIR");
    const long files = std::max(10L, filesEnv ? std::atol(filesEnv) : 100000L);
    std::string tmpl = std::string(dirEnv ? dirEnv : "/tmp") + "/qxbench-read-XXXXXX";
    g_root = ::mkdtemp(&tmpl[0]);
    for (long i = 0; i < files; ++i) {
        const int fd = ::open((g_root + "/file" + std::to_string(i) + ".txt").c_str(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    g_files = files;
    g_rule = std::make_shared<qx::options::SyncRule>(
        qx::options::SyncRuleType::FILE, std::make_shared<qx::options::EmptyTargetfactory>(),
        std::make_shared<qx::options::FilterFactory>(), qx::options::SyncRuleLocation::LOCAL);
    g_rule->getTargetCollection()->includeUri(qx::tools::widen(g_root));
}

// One read of the folder by a fresh DAO; answers the seconds it took and
// the number of items sent.
double engineRead(unsigned long perEvent, long* items = nullptr)
{
    auto dao = std::make_shared<ComputerDao>(g_rule);
    dao->getChildren("");
    const std::string id = dao->getIdFromFullPath(P(g_root));
    auto queue = std::make_shared<qx::events::EventQueue>();
    qx::app::ReadChildrenAction action(id, dao, perEvent, queue);
    const auto start = std::chrono::steady_clock::now();
    action.execute();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (items) {
        *items = 0;
        for (const auto& event : queue->pop(1000000)) {
            TiXmlElement element("event");
            event->save(element);
            if (const TiXmlElement* list = element.FirstChildElement("items"))
                for (const TiXmlElement* i = list->FirstChildElement("item"); i;
                     i = i->NextSiblingElement("item"))
                    ++*items;
        }
    }
    return took;
}

double peerRead()
{
    const auto start = std::chrono::steady_clock::now();
    run({"ls", "-f", g_root});
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReadChildren500(benchmark::State& s)
{
    for (auto _ : s)
        s.SetIterationTime(engineRead(500));
}
void BM_ReadChildrenAllInOne(benchmark::State& s)
{
    for (auto _ : s)
        s.SetIterationTime(engineRead(0));
}
void BM_LsF(benchmark::State& s)
{
    for (auto _ : s)
        s.SetIterationTime(peerRead());
}
BENCHMARK(BM_ReadChildren500)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ReadChildrenAllInOne)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_LsF)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    makeFolder();
    long items = 0;
    engineRead(500, &items); // also warms the system's caches
    if (items != g_files)
        std::fprintf(stderr, "the read sent %ld items of %ld\n", items, g_files);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // Interleaved, best of three each, so that a busy moment hurts all alike.
    double batched = 1e9, whole = 1e9, peer = 1e9;
    for (int i = 0; i < 3; ++i) {
        batched = std::min(batched, engineRead(500));
        peer = std::min(peer, peerRead());
        whole = std::min(whole, engineRead(0));
    }
    std::printf("files: %ld in %s\n", g_files, g_root.c_str());
    std::printf(
        "ratio read children, 500 per event: engine / ls -f = %.2f   (below 1: the engine is faster)\n",
        batched / peer);
    std::printf("ratio read children, all in one event: engine / ls -f = %.2f\n", whole / peer);
    run({"rm", "-rf", g_root});
    return 0;
}
