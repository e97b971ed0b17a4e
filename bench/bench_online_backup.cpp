// The online backup run over a tree whose files the storage service already
// holds unchanged (a re-run: every file is read for its MD5 and compared,
// nothing is sent), against `md5sum` of the same files, in the same run,
// interleaved. The service is the loopback storage and account fakes,
// seeded with the same tree and digests. Besides the ratio, the requests
// one re-run sends are printed (a login, the parameters, the resource's id,
// the resource's tree, and the space refresh after the end).
// QX_BENCH_ONLINE_BACKUP_FILES sets the number of files (20000, 100 per
// folder, 1 KiB each), QX_BENCH_ONLINE_BACKUP_DIR the folder (/tmp),
// QX_BENCH_ONLINE_BACKUP_ROUNDS the interleaved rounds (3).
#include "BenchPeer.h"
#include "actions/ActionQueue.h"
#include "actions/ActionThread.h"
#include "events/EventQueue.h"
#include "online/IOnlineBackupAction.h"
#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/SyncRule.h"
#include "options/TargetCollection.h"
#include "orbeli/OrbeliActionFactory.h"
#include "support/AccountServiceFake.h"
#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"
#include "support/StorageServiceFake.h"
#include "tools/Md5.h"
#include "tools/Strings.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using qx::test::AccountServiceFake;
using qx::test::HttpRequest;
using qx::test::HttpsTestService;
using qx::test::OnlineTestInstallation;
using qx::test::StorageServiceFake;
namespace fs = boost::filesystem;

namespace {

// An unset variable gives the fallback; a set one gives at least 1, so "0", "-5" and "abc" all
// become 1.
int envInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v ? std::max(1, std::atoi(v)) : fallback;
}

// Everything the runs share. Members are destroyed in reverse order of declaration, so the fakes
// go before the service they are attached to; keep that order when adding members.
struct World {
    std::unique_ptr<OnlineTestInstallation> installation;
    std::unique_ptr<HttpsTestService> service;
    std::unique_ptr<AccountServiceFake> accounts;
    std::unique_ptr<StorageServiceFake> storage;
    // The worker and the factory are given this queue, and waitFor takes events out of it.
    std::shared_ptr<qx::events::EventQueue> queue = std::make_shared<qx::events::EventQueue>();
    std::shared_ptr<qx::actions::ActionQueue> onlineQueue = std::make_shared<qx::actions::ActionQueue>();
    std::unique_ptr<qx::actions::ActionThread> worker;
    std::shared_ptr<qx::orbeli::OrbeliActionFactory> factory;
    std::shared_ptr<qx::options::SyncRule> rule;
    // The list is a sibling of root, not inside it, so tearDown removes it separately.
    fs::path root, tree, list;
    std::vector<std::string> files;
};

// Created by setUp and deleted by tearDown; the functions between them rely on it being set.
World* g;

// Pops events until one of the type; false after 10 minutes.
bool waitFor(const std::string& type)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    for (;;) {
        // Events of other types are popped and lost, so a caller waiting for two types must ask
        // for them in the order they arrive.
        while (const auto event = g->queue->pop())
            if (event->getType() == type)
                return true;
        // Checked once the queue has been drained, so an event already waiting is found even after
        // the deadline.
        if (std::chrono::steady_clock::now() > end)
            return false;
        // The polling pause can add about a millisecond to a measured run.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Runs one backup from making the action to the space refresh that follows its end, which is the
// span the timings cover.
void engineRerun()
{
    auto action = g->factory->newOnlineBackupAction(L"Work", g->rule, {});
    g->onlineQueue->push(action);
    // The second wait keeps the refresh of this run from overlapping the next one. If the first
    // wait times out, the second is skipped.
    if (!waitFor("online_backup_end") || !waitFor("online_space"))
        std::fprintf(stderr, "the online backup did not end\n");
}

// Digests every listed file in a child process and waits for it. The streams are redirected in the
// child, so the benchmark's own stdout is untouched.
void peerMd5sum()
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // xargs hands md5sum the files in large batches, as a shell would.
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen(g->list.c_str(), "r", stdin))
            ::_exit(126);
        ::execlp("xargs", "xargs", "-0", "md5sum", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    // xargs also exits with a non-zero status when an md5sum it started fails, so an unreadable
    // file is reported here.
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
        std::fprintf(stderr, "md5sum failed\n");
}

using qx::bench::seconds;

void setUp()
{
    g = new World;
    g->installation.reset(new OnlineTestInstallation);
    g->service.reset(new HttpsTestService(g->installation->serverCertificate()));
    // The services' address has to be set before the factory below starts the login.
    g->installation->pointAt(g->service->baseUrl());
    g->accounts.reset(
        new AccountServiceFake(*g->service, OnlineTestInstallation::kWebKey, OnlineTestInstallation::kPartnerId));
    g->accounts->addAccount("bench@example.com", "pw", "C1", "S1", "uat");
    // This must be the name of the resource seeded below, under which the run looks for its files.
    g->accounts->setPartnerParameter("BACKUP_RESOURCE", "Backup");
    g->storage.reset(new StorageServiceFake(*g->service, OnlineTestInstallation::kStorageKey, "S1"));

    const char* dir = std::getenv("QX_BENCH_ONLINE_BACKUP_DIR");
    const fs::path base = dir ? dir : "/tmp";
    // The base folder must exist, or canonical throws. It resolves links, so the folders seeded
    // from this path follow the real one.
    g->root = fs::canonical(base) / fs::unique_path("qxbench-online-backup-%%%%%%%%");
    g->tree = g->root / "tree";
    g->list = g->root.string() + ".list";
    const int count = envInt("QX_BENCH_ONLINE_BACKUP_FILES", 20000);

    // The service holds the same tree under "Work" + the computer's path.
    std::string folder = g->storage->addResource("Backup");
    folder = g->storage->addFolder(folder, "Work");
    // relative_path drops the leading slash, and each new folder becomes the parent of the next:
    // /tmp/x/tree is seeded as Work, tmp, x, tree.
    for (const fs::path& part : g->tree.relative_path())
        folder = g->storage->addFolder(folder, part.string());
    std::ofstream list(g->list.string(), std::ios::binary);
    std::string current;
    for (int i = 0; i < count; ++i) {
        const std::string sub = "d" + std::to_string(i / 100);
        // Starts a folder on disk and in the service at every hundredth file: file 200 opens d2,
        // which then takes files 200 to 299. File 0 sets current before its first use.
        if (i % 100 == 0) {
            fs::create_directories(g->tree / sub);
            current = g->storage->addFolder(folder, sub);
        }
        const std::string name = "file " + std::to_string(i) + ".txt";
        // 1016 letters and 8 digits make exactly 1024 bytes. The number differs for each file, so
        // no two files have the same content; it keeps 8 digits for any i below 90000000.
        const std::string content = std::string(1024 - 8, 'a' + i % 26) + std::to_string(10000000 + i);
        const fs::path file = g->tree / sub / name;
        // The temporary stream is closed at the end of this statement, so the file is complete on
        // disk. The service gets the same string, which is what makes the digests match.
        std::ofstream(file.string(), std::ios::binary) << content;
        g->storage->addFile(current, name, content);
        // Names contain spaces, so entries end in a NUL, as xargs -0 expects.
        list << file.string() << '\0';
    }
    // Flushes the list, which peerMd5sum opens by name in another process.
    list.close();

    g->rule = std::make_shared<qx::options::SyncRule>(
        qx::options::SyncRuleType::FILE, std::make_shared<qx::options::EmptyTargetfactory>(),
        std::make_shared<qx::options::FilterFactory>(), qx::options::SyncRuleLocation::ONLINE);
    g->rule->getTargetCollection()->includeUri(qx::tools::widenPath(g->tree.string()));
    g->worker.reset(new qx::actions::ActionThread(g->queue, g->onlineQueue));
    // The worker has to be running before engineRerun pushes actions, or its wait would last until
    // the timeout.
    g->worker->run();
    g->factory = std::make_shared<qx::orbeli::OrbeliActionFactory>(g->queue, g->onlineQueue,
                                                                   OnlineTestInstallation::kPartnerId, "3");
    // Nothing waits for the login here; any events it leaves in the queue are dropped by the first
    // waitFor.
    g->factory->newOnlineLoginAction(L"bench@example.com", L"pw", L"");
}

void tearDown()
{
    // The thread is stopped and joined before g is deleted, because it works on the queues that g
    // holds.
    g->worker->finish();
    g->worker->join();
    fs::remove_all(g->root);
    fs::remove(g->list);
    delete g;
}

} // namespace

int main(int argc, char** argv)
{
    setUp();
    // Read from the same variable with the same default as in setUp, so the printed count is the
    // number of files made.
    const int count = envInt("QX_BENCH_ONLINE_BACKUP_FILES", 20000);
    // Warm the system cache, and count what one re-run sends.
    peerMd5sum();
    // Drops what was logged so far, so that the log covers the run below.
    g->service->clearLog();
    engineRerun();
    std::string sent;
    int uploads = 0;
    // Copied before the benchmarks start, since their runs add requests to the service's log.
    const std::vector<HttpRequest> log = g->service->requests();
    for (const HttpRequest& r : log) {
        sent += (sent.empty() ? "" : ",") + r.parameter("method");
        // The comparison adds 1 for each putFile request and 0 for the others.
        uploads += r.parameter("method") == "putFile";
    }

    benchmark::RegisterBenchmark("engine/online backup re-run, nothing changed", [](benchmark::State& s) {
        for (auto _ : s)
            engineRerun();
    })->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("md5sum/same files", [](benchmark::State& s) {
        for (auto _ : s)
            peerMd5sum();
    })->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // envInt gives at least one round, so both minimums are measured times by the time the ratio
    // is formed.
    const int rounds = envInt("QX_BENCH_ONLINE_BACKUP_ROUNDS", 3);
    double engine = 1e9, peer = 1e9;
    for (int r = 0; r < rounds; ++r) {
        engine = std::min(engine, seconds(engineRerun));
        peer = std::min(peer, seconds(peerMd5sum));
    }
    std::printf("online backup re-run of %d unchanged files: %zu requests (%s), %d uploads\n", count, log.size(),
                sent.c_str(), uploads);
    std::printf("ratio online backup re-run: engine / md5sum of the same files = %.2f   (below 1: the engine is "
                "faster)\n",
                engine / peer);
    tearDown();
    return 0;
}
