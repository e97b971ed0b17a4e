// A walk of the backup's revision-keeping DAO over a mirror of files, loading
// every file's size, modification time and list of revisions (and so each
// revision's own time), against `find FILES .FILES -printf '%s %T@\n'` on
// the same profile folder in the same run. A fresh DAO (empty item cache)
// for every walk, with the product's targetable rule.
//
// QX_BENCH_MIRROR_FILES sets the number of files (100000 by default, in
// folders of 100, 10 such folders per top folder); one file in ten has two
// revisions. QX_BENCH_MIRROR_DIR sets the folder (/tmp by default).
#include "BenchPeer.h"
#include "dao/DaoIterator.h"
#include "diskfiledao/VersionnedDeviceFileDao.h"
#include "filedao/VirtualFile.h"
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
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

typedef boost::filesystem::path P;

std::string g_profile;
long g_files = 0;
long g_revisions = 0;
std::shared_ptr<qx::options::SyncRule> g_rule;

void run(const std::vector<std::string>& argv)
{
    qx::bench::runPeer(argv);
}

void writeFile(const std::string& path, long bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    if (::write(fd, "xyz", bytes % 3) < 0)
        std::fprintf(stderr, "write failed\n");
    ::close(fd);
}

// The mirror of the computer's folder /data: P/FILES/data/topN/subM/fileK.txt,
// and for one file in ten P/.FILES/data/.../fileK.txt.~qxBackupRevisions
// with two revisions.
void makeProfile()
{
    const char* filesEnv = std::getenv("QX_BENCH_MIRROR_FILES");
    const char* dirEnv = std::getenv("QX_BENCH_MIRROR_DIR");
    const long files = std::max(100L, filesEnv ? std::atol(filesEnv) : 100000L);
    std::string tmpl = std::string(dirEnv ? dirEnv : "/tmp") + "/qxbench-mirror-XXXXXX";
    g_profile = ::mkdtemp(&tmpl[0]);
    for (const char* folder : {"/FILES", "/FILES/data", "/.FILES", "/.FILES/data"})
        ::mkdir((g_profile + folder).c_str(), 0755);
    for (long i = 0; i < files; ++i) {
        const std::string relative = "/data/top" + std::to_string(i / 1000) + "/sub" + std::to_string(i / 100 % 10);
        if (i % 1000 == 0) {
            ::mkdir((g_profile + "/FILES/data/top" + std::to_string(i / 1000)).c_str(), 0755);
            ::mkdir((g_profile + "/.FILES/data/top" + std::to_string(i / 1000)).c_str(), 0755);
        }
        if (i % 100 == 0) {
            ::mkdir((g_profile + "/FILES" + relative).c_str(), 0755);
            ::mkdir((g_profile + "/.FILES" + relative).c_str(), 0755);
        }
        const std::string name = "file" + std::to_string(i % 100) + ".txt";
        writeFile(g_profile + "/FILES" + relative + "/" + name, i);
        if (i % 10 == 0) {
            const std::string revisions = g_profile + "/.FILES" + relative + "/" + name + ".~qxBackupRevisions";
            ::mkdir(revisions.c_str(), 0755);
            writeFile(revisions + "/" + name + ".20100304T120509", i + 1);
            writeFile(revisions + "/" + name + ".20100305T080000", i + 2);
            g_revisions += 2;
        }
    }
    g_files = files;
    g_rule = std::make_shared<qx::options::SyncRule>(
        qx::options::SyncRuleType::FILE, std::make_shared<qx::options::EmptyTargetfactory>(),
        std::make_shared<qx::options::FilterFactory>(), qx::options::SyncRuleLocation::LOCAL);
    g_rule->getTargetCollection()->includeUri(L"/data");
}

// Walks a fresh DAO; answers the number of files and revisions seen.
long engineWalk()
{
    qx::diskfiledao::VersionnedDeviceFileDao dao(P(g_profile + "/FILES"), P(g_profile + "/.FILES"), L"SPFS", g_rule,
                                                 false, nullptr, 3);
    long seen = 0;
    unsigned long long bytes = 0;
    std::size_t texts = 0;
    for (qx::dao::DaoIterator it = dao.begin(); it != dao.end(); ++it) {
        texts += (*it)->getId().size();
        if (const auto file = std::dynamic_pointer_cast<qx::filedao::VirtualFile>(*it)) {
            bytes += file->getSize();
            texts += file->getLastModificationTime_UTC().size();
            ++seen;
            for (const auto& revision : file->getRevisions()) {
                bytes += revision->getSize();
                texts += revision->getLastModificationTime_UTC().size();
                ++seen;
            }
        }
    }
    benchmark::DoNotOptimize(bytes);
    benchmark::DoNotOptimize(texts);
    return seen;
}

void peerWalk()
{
    run({"find", g_profile + "/FILES", g_profile + "/.FILES", "-printf", "%s %T@\n"});
}

using qx::bench::seconds;

void BM_MirrorWalk(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(engineWalk());
}
void BM_FindPrintf(benchmark::State& s)
{
    for (auto _ : s)
        peerWalk();
}
BENCHMARK(BM_MirrorWalk)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FindPrintf)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    makeProfile();
    const long seen = engineWalk(); // also warms the system's caches
    if (seen != g_files + g_revisions)
        std::fprintf(stderr, "the walk saw %ld files and revisions of %ld\n", seen, g_files + g_revisions);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // Interleaved, best of three each, so that a busy moment hurts both alike.
    double engine = 1e9, peer = 1e9;
    for (int i = 0; i < 3; ++i) {
        engine = std::min(engine, seconds([] { engineWalk(); }));
        peer = std::min(peer, seconds(peerWalk));
    }
    std::printf("files: %ld, revisions: %ld in %s\n", g_files, g_revisions, g_profile.c_str());
    std::printf("ratio mirror walk: engine / find -printf = %.2f   (below 1: the engine is faster)\n",
                engine / peer);
    run({"rm", "-rf", g_profile});
    return 0;
}
