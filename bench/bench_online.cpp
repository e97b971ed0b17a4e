// The storage client against `curl` on a loopback HTTPS service (the test
// service with a CA made for the run; both sides verify the peer against
// it), in the same run:
//   - 1000 getFileInfo requests on one client (one connection: the TLS
//     handshakes are counted at the service) against one `curl` run that
//     fetches the same 1000 addresses;
//   - getResource of a 100 000-entry tree (1000 folders of 99 files): the
//     time, the peak memory of the call (measured in a child process) and
//     the memory the tree keeps, and the time against `curl` fetching the
//     same answer (what reading the tree costs above the transfer).
// QX_BENCH_ONLINE_ROUNDS sets the interleaved rounds of the ratios (5).
#include "BenchPeer.h"
#include "orbeli/BrivekOat.h"
#include "orbeli/BrivekRawDriver.h"
#include "orbeli/OrbeliUtils.h"
#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"
#include "support/StorageServiceFake.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using qx::orbeli::BrivekOat;
using qx::orbeli::BrivekRawDriver;
using qx::orbeli::OrbeliUtils;
using qx::test::HttpResponse;
using qx::test::HttpsTestService;
using qx::test::OnlineTestInstallation;
using qx::test::StorageServiceFake;

namespace {

// The client, the fake and the hand-built addresses share this account; it is part of every
// signature, so the three must not differ.
const char* const kAccount = "1234";
// The benchmark names and printed texts spell out 1000, so they have to be changed together with
// this number.
const int kRequests = 1000;

// The service is built from the installation's certificate and the fake is attached to the
// service, so setUp creates them in this order and main resets them in reverse.
std::unique_ptr<OnlineTestInstallation> g_installation;
std::unique_ptr<HttpsTestService> g_service;
std::unique_ptr<StorageServiceFake> g_fake;
std::vector<std::string> g_fileIds;
std::string g_bundle, g_curlConfig, g_treeConfig, g_tree;

// Each call makes a new client, so a timed run that starts here also pays for opening its own
// connection. setUp must have called pointAt first, as the service address is read here.
std::unique_ptr<BrivekRawDriver> client()
{
    return std::unique_ptr<BrivekRawDriver>(new BrivekRawDriver(kAccount, OrbeliUtils::storagePK(),
                                                                OrbeliUtils::getStorageServiceURL(),
                                                                OrbeliUtils::getSoapEndPoint(), "bench"));
}

// The address the client sends for a request (same signer, same key).
std::string address(const std::string& method, const std::string& name, const std::string& id, const char* rec)
{
    // The signature takes the method, the id, the format and, when given, rec. The address below
    // has to carry the same values, so a new parameter must be added in both places.
    BrivekOat oat(OnlineTestInstallation::kStorageKey, kAccount);
    oat.initialize(method) << method << id << std::string("xml");
    if (rec)
        oat << std::string(rec);
    // For getResource with id 100 and rec "true" the query reads
    // method=getResource&accountid=1234&resourceid=100&format=xml&rec=true, followed by the oat.
    // Values are joined without URL escaping, so ids must be plain characters.
    return OrbeliUtils::getStorageServiceURL() + "/storage.do?method=" + method + "&accountid=" + kAccount + "&" +
           name + "=" + id + "&format=xml" + (rec ? std::string("&rec=") + rec : std::string()) +
           "&oat=" + oat.compute();
}

// Writes a curl config file with one entry per address and returns its path; the caller has to
// unlink it.
std::string writeConfig(const std::vector<std::string>& urls)
{
    char name[] = "/tmp/qxbench-online-XXXXXX";
    // mkstemp reserves a unique name by creating the file. The descriptor is closed at once
    // because the stream below reopens the file by name.
    const int fd = ::mkstemp(name);
    ::close(fd);
    std::ofstream out(name);
    // curl pairs outputs with addresses, so each url needs its own output line; without one, that
    // answer would go to stdout among the results.
    for (const std::string& url : urls)
        out << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
    return name;
}

// Runs one curl process over all the addresses of a config file and waits for it, so process start
// is part of the measured time.
void runCurl(const std::string& config)
{
    const pid_t pid = ::fork();
    // No shell is involved, so the * for --noproxy reaches curl as it is. _exit is reached when
    // exec fails, and it skips the parent's exit handlers and buffered output copied by fork.
    if (pid == 0) {
        ::execlp("curl", "curl", "--silent", "--show-error", "--fail", "--http1.1", "--noproxy", "*", "--cacert",
                 g_bundle.c_str(), "--config", config.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    // Without --fail, curl would count an HTTP error answer as a success. A failure here is
    // reported on stderr but does not stop the run.
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
        std::fprintf(stderr, "curl failed\n");
}

void engineFileInfos()
{
    // One client serves the whole loop; a client per id would measure connection setup instead of
    // requests.
    std::unique_ptr<BrivekRawDriver> storage = client();
    for (const std::string& id : g_fileIds)
        benchmark::DoNotOptimize(storage->getFileInfo(id));
}

// Call treeAnswerNext before each run; otherwise the fake has not been told to answer with the
// large tree.
void engineTree()
{
    std::unique_ptr<BrivekRawDriver> storage = client();
    benchmark::DoNotOptimize(storage->getResource("100"));
}

void treeAnswerNext()
{
    g_fake->answerNext(HttpResponse::ok(g_tree));
}

using qx::bench::seconds;

// Reads one number from the process status. In a line such as "VmRSS:", a tab and "5120 kB", the
// offset skips the name and the tab, and atol stops at the unit, giving 5120. Returns -1 when the
// field is not found.
long statusKiB(const char* field)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, std::strlen(field), field) == 0)
            return std::atol(line.c_str() + std::strlen(field) + 1);
    return -1;
}

void setUp()
{
    g_installation.reset(new OnlineTestInstallation);
    g_service.reset(new HttpsTestService(g_installation->serverCertificate()));
    // Has to come before the calls of address below, which build on the service URL.
    g_installation->pointAt(g_service->baseUrl());
    g_fake.reset(new StorageServiceFake(*g_service, OnlineTestInstallation::kStorageKey, kAccount));
    // engineTree, main and the address of the tree request use this id as the literal "100", so
    // the resource must keep it.
    const std::string resource = g_fake->addResource("Backup"); // 100
    const std::string folder = g_fake->addFolder(resource, "Docs");
    std::vector<std::string> urls;
    for (int i = 0; i < kRequests; ++i) {
        g_fileIds.push_back(g_fake->addFile(folder, "file " + std::to_string(i) + ".txt", std::to_string(i)));
        urls.push_back(address("getFileInfo", "fileid", g_fileIds.back(), nullptr));
    }
    g_bundle = (g_installation->bundle() / "Contents" / "Resources" / "cacert.pem").string();
    g_curlConfig = writeConfig(urls);
    g_treeConfig = writeConfig({address("getResource", "resourceid", "100", "true")});

    // 1000 folders of 99 files, as the service writes a recursive listing.
    const std::string date = "Date=\"2010-05-12T14:30:00+02:00\"";
    g_tree = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Resource Id=\"100\" Name=\"Backup\">";
    // Each folder takes 100 ids, itself and its 99 files: folder 0 is 1000 with files 1001 to
    // 1099, and folder 1 is 1100. The last id is 100999, which makes 100000 entries, none of them
    // sharing the resource's id.
    int id = 1000;
    for (int f = 0; f < 1000; ++f) {
        g_tree += "<Folders Id=\"" + std::to_string(id++) + "\" Name=\"folder " + std::to_string(f) + "\" " + date +
                  " Size=\"0\">";
        for (int i = 0; i < 99; ++i)
            g_tree += "<Files Id=\"" + std::to_string(id++) + "\" Name=\"photo " + std::to_string(i) + ".jpg\" " +
                      date + " Size=\"1234567\" Md5=\"5d41402abc4b2a76b9719d911017c592\" Shared=\"false\"/>";
        g_tree += "</Folders>";
    }
    g_tree += "</Resource>";
}

} // namespace

int main(int argc, char** argv)
{
    setUp();
    // Peak memory of one getResource, in a child made before anything else
    // ran, so that memory freed by earlier runs does not hide it.
    treeAnswerNext();
    int fds[2];
    // These stay -1 in the printed line when the pipe or the child's measurement fails.
    long peakKiB = -1, keptKiB = -1;
    if (::pipe(fds) == 0) {
        // fork carries over the calling thread alone, so the child measures the client side while
        // the service keeps answering from the parent.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Both starting values are taken before the client exists, so the differences include
            // the client as well as the tree.
            const long rssBefore = statusKiB("VmRSS:");
            const std::size_t heapBefore = mallinfo2().uordblks;
            std::unique_ptr<BrivekRawDriver> storage = client();
            // The named variable keeps the tree alive until the heap is read below; a dropped
            // result would make the kept size meaningless.
            std::shared_ptr<qx::orbeli::RemoteRepository> repository = storage->getResource("100");
            // VmHWM is the high-water mark, so it also covers buffers already freed, while
            // uordblks counts the bytes still allocated.
            const long values[2] = {statusKiB("VmHWM:") - rssBefore,
                                    static_cast<long>((mallinfo2().uordblks - heapBefore) / 1024)};
            (void)!::write(fds[1], values, sizeof values);
            ::_exit(0);
        }
        ::close(fds[1]);
        long values[2] = {-1, -1};
        // The parent has closed its write end, so if the child dies early this read returns 0
        // instead of blocking, and the -1 values remain.
        if (::read(fds[0], values, sizeof values) == sizeof values) {
            peakKiB = values[0];
            keptKiB = values[1];
        }
        ::close(fds[0]);
        int st = 0;
        ::waitpid(pid, &st, 0);
    }

    benchmark::RegisterBenchmark("engine/getFileInfo x1000", [](benchmark::State& s) {
        for (auto _ : s)
            engineFileInfos();
    })->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("curl/same 1000 addresses", [](benchmark::State& s) {
        for (auto _ : s)
            runCurl(g_curlConfig);
    })->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("engine/getResource 100000 entries", [](benchmark::State& s) {
        for (auto _ : s) {
            // Queuing the answer hands over the whole tree text, which is kept out of the engine's
            // time.
            s.PauseTiming();
            treeAnswerNext();
            s.ResumeTiming();
            engineTree();
        }
    })->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    const char* roundsEnv = std::getenv("QX_BENCH_ONLINE_ROUNDS");
    // Zero or text that is not a number gives one round, so the 1e9 starting values never reach
    // the ratios.
    const int rounds = std::max(1, roundsEnv ? std::atoi(roundsEnv) : 5);
    double engine = 1e9, peer = 1e9, tree = 1e9, treePeer = 1e9;
    int engineHandshakes = 0, peerHandshakes = 0;
    for (int r = 0; r < rounds; ++r) {
        // The service's counter runs on, so the handshakes of one run are the difference around
        // it. Each round overwrites the result, and the last round is the one printed.
        int before = g_service->handshakes();
        engine = std::min(engine, seconds(engineFileInfos));
        engineHandshakes = g_service->handshakes() - before;
        before = g_service->handshakes();
        peer = std::min(peer, seconds([] { runCurl(g_curlConfig); }));
        peerHandshakes = g_service->handshakes() - before;
        treeAnswerNext();
        tree = std::min(tree, seconds(engineTree));
        // Each request for the tree needs its own queued answer, so it is queued again for curl,
        // outside the timing.
        treeAnswerNext();
        treePeer = std::min(treePeer, seconds([] { runCurl(g_treeConfig); }));
    }

    std::printf("TLS handshakes for 1000 requests: engine %d, curl %d\n", engineHandshakes, peerHandshakes);
    std::printf("ratio getFileInfo x1000: engine / curl = %.2f   (below 1: the engine is faster)\n", engine / peer);
    std::printf("getResource of 100000 entries (%.1f MiB answer): %.0f ms, peak memory +%ld KiB, tree kept %ld KiB\n",
                g_tree.size() / 1048576.0, tree * 1000, peakKiB, keptKiB);
    std::printf("ratio getResource 100000 entries: engine / curl fetching the answer = %.2f   (reading the tree "
                "on top of the transfer)\n",
                tree / treePeer);
    ::unlink(g_curlConfig.c_str());
    ::unlink(g_treeConfig.c_str());
    // Reverse order of setUp: the fake goes before the service it is attached to.
    g_fake.reset();
    g_service.reset();
    g_installation.reset();
    return 0;
}
