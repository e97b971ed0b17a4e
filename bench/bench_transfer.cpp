// The storage client's file transfers against `curl` on a loopback HTTPS
// service (the test service with a CA made for the run, the storage fake
// checking length and MD5 of every upload), in the same run, interleaved:
//   - upload of a 1 GiB file: the engine's putFile of the path (it reads
//     the file for its MD5, then sends it) against `md5sum` then `curl -T`
//     with the same signed address and Content-MD5 header;
//   - download of a 1 GiB file: the engine's getFile checking the MD5 of
//     what arrives against `curl | md5sum`;
//   - upload of 1000 files of 4 KiB on one client against `md5sum` of the
//     1000 files then one `curl` run sending them (one connection each
//     side: the TLS handshakes are counted at the service).
// Peak memory: the engine's growth during one transfer (in a child process,
// its peak reset first) and curl's whole peak (the child's maxrss).
// QX_BENCH_TRANSFER_DIR sets the folder of the files (/tmp), and
// QX_BENCH_TRANSFER_ROUNDS the interleaved rounds (3).
#include "BenchPeer.h"
#include "dao/IOutputStream.h"
#include "orbeli/BrivekOat.h"
#include "orbeli/BrivekRawDriver.h"
#include "orbeli/OrbeliUtils.h"
#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"
#include "support/StorageServiceFake.h"
#include "tools/Strings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using qx::orbeli::BrivekOat;
using qx::orbeli::BrivekRawDriver;
using qx::orbeli::OrbeliUtils;
using qx::test::HttpsTestService;
using qx::test::OnlineTestInstallation;
using qx::test::StorageServiceFake;

namespace {

const char* const kAccount = "1234";
const std::uint64_t kBig = std::uint64_t(1) << 30;
const int kSmallFiles = 1000;
const std::size_t kSmallSize = 4096;

// Declared in the order they are built. The service uses the installation's certificate and the
// fake is attached to the service, so they are taken down in reverse.
std::unique_ptr<OnlineTestInstallation> g_installation;
std::unique_ptr<HttpsTestService> g_service;
std::unique_ptr<StorageServiceFake> g_fake;
std::string g_dir, g_bundle, g_folder, g_bigFile, g_downloadId, g_downloadMd5;
std::vector<std::string> g_smallFiles;

class NullOutput : public qx::dao::IOutputStream {
  public:
    // Answers the full size, so the caller sees every byte as taken. Nothing is stored or hashed,
    // which keeps disk writes out of the download's time.
    int write(const char*, int size) override { return size; }
    void stop() override {}
    std::string getLastStreamSHA256() const override { return std::string(); }
    std::string getLastStreamMD5() const override { return std::string(); }
};

// Builds a new client on each call. Callers that want to share one across transfers, as
// engineUploadSmall does, must hold on to the result.
std::unique_ptr<BrivekRawDriver> client()
{
    return std::unique_ptr<BrivekRawDriver>(new BrivekRawDriver(kAccount, OrbeliUtils::storagePK(),
                                                                OrbeliUtils::getStorageServiceURL(),
                                                                OrbeliUtils::getSoapEndPoint(), "bench"));
}

std::string leaf(const std::string& path)
{
    // Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole path comes back.
    // "/tmp/x/file7.bin" gives "file7.bin".
    return path.substr(path.rfind('/') + 1);
}

// The signed upload address the client sends for a file (the file name is
// escaped as the client escapes it).
std::string uploadAddress(const std::string& name, std::uint64_t size, const std::string& md5)
{
    BrivekOat oat(OnlineTestInstallation::kStorageKey, kAccount);
    const std::string sizeText = std::to_string(size);
    // The name is signed in its raw form, while the address below carries it escaped. The size,
    // digest and folder must be the same text in both places, or the signature would cover another
    // request.
    oat.initialize("putFile") << std::string("putFile") << name << g_folder << std::string("true")
                              << std::string("xml") << sizeText << md5;
    return OrbeliUtils::getStorageServiceURL() + "/storageServlet?method=putFile&accountid=" + kAccount +
           "&filename=" + qx::tools::percentEncode(name, qx::tools::PercentKeep::Alphanumeric) +
           "&folderid=" + g_folder + "&force=true&format=xml&filesize=" + sizeText + "&filemd5=" + md5 +
           "&oat=" + oat.compute();
}

std::string downloadAddress(const std::string& id)
{
    BrivekOat oat(OnlineTestInstallation::kStorageKey, kAccount);
    // Only the method and the file id go into this signature, in this order.
    oat.initialize("getFile") << std::string("getFile") << id;
    return OrbeliUtils::getStorageServiceURL() + "/storage.do?method=getFile&accountid=" + kAccount + "&fileid=" + id +
           "&oat=" + oat.compute();
}

struct Run {
    std::string output; // stdout of the last process
    // Linux reports ru_maxrss in KiB, so it is stored as it comes.
    long maxRssKiB = 0; // of the process named in `measured`
    // Starts true and is cleared by any process of the pipeline that fails, not just the last.
    bool ok = true;
};

// Runs the argument vectors as a pipeline (stdout of one into the next),
// collecting the last one's stdout; the peak memory of process `measured`.
Run pipeline(const std::vector<std::vector<std::string>>& commands, std::size_t measured = 0)
{
    Run run;
    std::vector<pid_t> pids;
    // The read end that the next process gets as its stdin. It is -1 for the first one, which
    // keeps the stdin of this process.
    int input = -1;
    int result[2];
    if (::pipe(result) != 0)
        std::abort();
    for (std::size_t i = 0; i < commands.size(); ++i) {
        int link[2] = {-1, -1};
        const bool last = i + 1 == commands.size();
        if (!last && ::pipe(link) != 0)
            std::abort();
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (input >= 0)
                ::dup2(input, 0);
            ::dup2(last ? result[1] : link[1], 1);
            // Closes the pipe ends and other descriptors inherited from this process. A write end
            // left open in some child would keep the reader of that pipe from ever seeing its end.
            for (int fd = 3; fd < 1024; ++fd)
                ::close(fd);
            std::vector<char*> argv;
            for (const std::string& a : commands[i])
                argv.push_back(const_cast<char*>(a.c_str()));
            // execvp needs the closing null pointer and returns only on failure. The exit code 127
            // then shows up as a failed process in the wait loop below.
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        pids.push_back(pid);
        // The child has its own copy by now. Keeping this one would leak a descriptor and leave a
        // reader open after the real one has gone.
        if (input >= 0)
            ::close(input);
        // The write end has to be closed here too, or the next process would wait for more input
        // after the previous one exits. The read end is kept for the next turn.
        if (!last) {
            ::close(link[1]);
            input = link[0];
        }
    }
    ::close(result[1]);
    char buffer[4096];
    ssize_t n;
    // Reads to the end before waiting for anyone: a process with more output than the pipe holds
    // would block on its write and never exit.
    while ((n = ::read(result[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<std::size_t>(n));
    ::close(result[0]);
    // wait4 gives the usage of each child separately, so the peak of one process can be picked out
    // of the pipeline.
    for (std::size_t i = 0; i < pids.size(); ++i) {
        int status = 0;
        rusage usage = {};
        ::wait4(pids[i], &status, 0, &usage);
        // A process killed by a signal counts as failed as well as one with a nonzero exit code.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            run.ok = false;
        if (i == measured)
            run.maxRssKiB = usage.ru_maxrss;
    }
    if (!run.ok)
        std::fprintf(stderr, "peer failed: %s\n", commands.back().front().c_str());
    return run;
}

std::vector<std::string> curl(std::vector<std::string> arguments)
{
    // --fail turns HTTP errors into a nonzero exit, which pipeline notices. No shell is involved,
    // so the "*" reaches curl literally and switches off proxies for all hosts.
    std::vector<std::string> command = {"curl", "--silent", "--show-error", "--fail", "--http1.1", "--noproxy", "*",
                                        "--cacert", g_bundle};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// md5sum's digests, in the order of the files.
std::vector<std::string> md5sums(const std::vector<std::string>& files)
{
    std::vector<std::string> command = {"md5sum"};
    command.insert(command.end(), files.begin(), files.end());
    const Run run = pipeline({command});
    std::vector<std::string> digests;
    // Each line starts with the 32 hex digits of the digest, followed by the file name. This holds
    // for names without backslash or newline; GNU md5sum puts a backslash before the digest for
    // those.
    for (std::size_t at = 0; at < run.output.size();) {
        const std::size_t end = run.output.find('\n', at);
        digests.push_back(run.output.substr(at, 32));
        at = end == std::string::npos ? run.output.size() : end + 1;
    }
    return digests;
}

void engineUploadBig()
{
    // The client is made inside the call, so its construction and its connection are part of the
    // measured time, as curl's start is on the other side.
    client()->putFile(qx::tools::widen(g_bigFile), L"big.bin", g_folder, false);
}

long peerUploadBig()
{
    // The digest has to exist before the address can be signed, so the file is read twice on this
    // side: once here, once by curl.
    const std::string md5 = md5sums({g_bigFile}).front();
    // Returns the peak of curl alone; md5sum ran in a pipeline of its own, whose figure is not
    // used.
    return pipeline({curl({"-o", "/dev/null", "-T", g_bigFile, "-H", "Content-MD5: " + md5,
                           uploadAddress("big.bin", kBig, md5)})})
        .maxRssKiB;
}

void engineDownloadBig()
{
    client()->getFile(g_downloadId, std::make_shared<NullOutput>(), g_downloadMd5);
}

long peerDownloadBig()
{
    // Process 0 of the pipeline is curl, so the default for `measured` picks its memory and not
    // md5sum's.
    const Run run = pipeline({curl({downloadAddress(g_downloadId)}), {"md5sum"}});
    // A mismatch is only reported; the round's time still counts.
    if (run.output.substr(0, 32) != g_downloadMd5)
        std::fprintf(stderr, "curl's download has another MD5\n");
    return run.maxRssKiB;
}

void engineUploadSmall()
{
    std::unique_ptr<BrivekRawDriver> storage = client();
    for (const std::string& file : g_smallFiles)
        storage->putFile(qx::tools::widen(file), qx::tools::widen(leaf(file)), g_folder, false);
}

long peerUploadSmall()
{
    // digests[i] belongs to g_smallFiles[i]. The config below relies on md5sum keeping the order
    // of its arguments.
    const std::vector<std::string> digests = md5sums(g_smallFiles);
    char name[] = "/tmp/qxbench-transfer-XXXXXX";
    // mkstemp creates the file under a unique name; the descriptor is not needed, because the
    // stream below opens it again by name.
    const int fd = ::mkstemp(name);
    ::close(fd);
    {
        // The inner block ends the stream's life, so the whole config is flushed and closed before
        // curl reads it.
        std::ofstream config(name);
        for (std::size_t i = 0; i < g_smallFiles.size(); ++i) {
            // "next" starts a new transfer with its own options, which is why the CA file and the
            // output are written again for every file. It stands between entries, so the first has
            // none before it.
            if (i)
                config << "next\n";
            config << "cacert = \"" << g_bundle << "\"\noutput = \"/dev/null\"\nupload-file = \"" << g_smallFiles[i]
                   << "\"\nheader = \"Content-MD5: " << digests[i] << "\"\nurl = \""
                   << uploadAddress(leaf(g_smallFiles[i]), kSmallSize, digests[i]) << "\"\n";
        }
    }
    // One curl process gets all the transfers, which lets it reuse its connection between them.
    const long rss = pipeline({curl({"--config", name})}).maxRssKiB;
    ::unlink(name);
    return rss;
}

using qx::bench::seconds;

long statusKiB(const char* field)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, std::strlen(field), field) == 0)
            return std::atol(line.c_str() + std::strlen(field) + 1);
    // A missing field gives -1.
    return -1;
}

// The engine's peak memory growth during one transfer, in a child whose
// peak was reset first (the service keeps running in this process).
long enginePeakKiB(void (*transfer)())
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Writing 5 resets VmHWM to the current resident size. The temporary stream is closed at
        // the end of this statement, so the reset is done before anything is measured.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKiB("VmRSS:");
        transfer();
        // VmHWM includes what was resident before the transfer, so that is taken off: a peak of
        // 52000 KiB over 40000 at the start gives 12000.
        const long growth = statusKiB("VmHWM:") - before;
        (void)!::write(fds[1], &growth, sizeof growth);
        ::_exit(0);
    }
    ::close(fds[1]);
    // If the child ends before writing, the read meets the end of the pipe and returns 0, and the
    // answer stays -1. This works because the parent has closed its own write end first.
    long growth = -1;
    if (::read(fds[0], &growth, sizeof growth) != sizeof growth)
        growth = -1;
    ::close(fds[0]);
    // Only collects the child so that no zombie stays behind; its exit status is not looked at.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return growth;
}

void writeFiles()
{
    // The fixed seed gives the same file contents in every run.
    std::mt19937_64 random(11);
    std::string block(1 << 20, '\0');
    for (char& c : block)
        c = static_cast<char>(random());
    g_bigFile = g_dir + "/qxbench-transfer-big.bin";
    {
        std::ofstream out(g_bigFile, std::ios::binary);
        // Writes the same random 1 MiB block 1024 times. kBig must stay a multiple of the block
        // size for the file to be exactly that long, as the signed size says.
        for (std::uint64_t done = 0; done < kBig; done += block.size())
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    const std::string folder = g_dir + "/qxbench-transfer-small";
    ::mkdir(folder.c_str(), 0700);
    for (int i = 0; i < kSmallFiles; ++i) {
        g_smallFiles.push_back(folder + "/file" + std::to_string(i) + ".bin");
        std::ofstream out(g_smallFiles.back(), std::ios::binary);
        // Each file starts 512 bytes further into the block, so neighbours overlap but begin at
        // different places. The last one ends at 999 * 512 + 4096 = 515584, well inside the
        // 1048576 bytes; more or larger files must keep within that.
        out.write(block.data() + i * 512, kSmallSize);
    }
}

void removeFiles()
{
    ::unlink(g_bigFile.c_str());
    // The files go first, since rmdir only removes an empty folder.
    for (const std::string& file : g_smallFiles)
        ::unlink(file.c_str());
    ::rmdir((g_dir + "/qxbench-transfer-small").c_str());
}

void setUp()
{
    const char* dir = std::getenv("QX_BENCH_TRANSFER_DIR");
    g_dir = dir ? dir : "/tmp";
    g_installation.reset(new OnlineTestInstallation);
    g_service.reset(new HttpsTestService(g_installation->serverCertificate()));
    // The limit of 1 MiB lies between the two kinds of upload: the 4 KiB files are below it, the 1
    // GiB file above.
    g_service->keepBodiesUpTo(1 << 20);
    // Has to come before any client or address is made, since both take the service's URL from
    // OrbeliUtils at that moment.
    g_installation->pointAt(g_service->baseUrl());
    g_fake.reset(new StorageServiceFake(*g_service, OnlineTestInstallation::kStorageKey, kAccount));
    const std::string resource = g_fake->addResource("Backup");
    g_folder = g_fake->addFolder(resource, "Bench");
    // The download is a file of zeros, unlike the random data uploaded; its digest, taken from the
    // fake below, is what both sides are checked against.
    g_downloadId = g_fake->addZeroFile(g_folder, "zeros.bin", kBig);
    g_downloadMd5 = g_fake->md5Of(g_downloadId);
    g_bundle = (g_installation->bundle() / "Contents" / "Resources" / "cacert.pem").string();
    writeFiles();
}

} // namespace

int main(int argc, char** argv)
{
    setUp();
    // Each transfer runs in its own forked child, so memory kept by one does not count towards the
    // next.
    const long peakUp = enginePeakKiB(engineUploadBig);
    const long peakDown = enginePeakKiB(engineDownloadBig);
    const long peakSmall = enginePeakKiB(engineUploadSmall);

    // One iteration is fixed because each pass moves the full data; otherwise the library would
    // choose the count itself. These runs fill the library's table, while the ratios come from the
    // rounds further down.
    benchmark::RegisterBenchmark("engine/upload 1 GiB", [](benchmark::State& s) {
        for (auto _ : s)
            engineUploadBig();
    })->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("md5sum+curl/upload 1 GiB", [](benchmark::State& s) {
        for (auto _ : s)
            peerUploadBig();
    })->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("engine/download 1 GiB", [](benchmark::State& s) {
        for (auto _ : s)
            engineDownloadBig();
    })->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("curl|md5sum/download 1 GiB", [](benchmark::State& s) {
        for (auto _ : s)
            peerDownloadBig();
    })->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("engine/upload 1000 x 4 KiB", [](benchmark::State& s) {
        for (auto _ : s)
            engineUploadSmall();
    })->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("md5sum+curl/upload 1000 x 4 KiB", [](benchmark::State& s) {
        for (auto _ : s)
            peerUploadSmall();
    })->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    const char* roundsEnv = std::getenv("QX_BENCH_TRANSFER_ROUNDS");
    // Unset means 3. Text that is no number gives 0 from atoi and is raised to 1, so at least one
    // round replaces the starting values below.
    const int rounds = std::max(1, roundsEnv ? std::atoi(roundsEnv) : 3);
    // The start values are far above any real time in seconds, so the first round always wins and
    // later ones only lower the figure.
    double up = 1e9, upPeer = 1e9, down = 1e9, downPeer = 1e9, small = 1e9, smallPeer = 1e9;
    long rssUp = 0, rssDown = 0, rssSmall = 0;
    int handshakes = 0, handshakesPeer = 0;
    for (int r = 0; r < rounds; ++r) {
        up = std::min(up, seconds(engineUploadBig));
        // The times keep the best round, but the memory of the peer is overwritten each time, so
        // the last round's figure is printed.
        upPeer = std::min(upPeer, seconds([&] { rssUp = peerUploadBig(); }));
        down = std::min(down, seconds(engineDownloadBig));
        downPeer = std::min(downPeer, seconds([&] { rssDown = peerDownloadBig(); }));
        // The service's counter runs on across all transfers, so the count for one side is the
        // difference around its upload. It is read again before curl's turn, and the last round is
        // the one shown.
        int before = g_service->handshakes();
        small = std::min(small, seconds(engineUploadSmall));
        handshakes = g_service->handshakes() - before;
        before = g_service->handshakes();
        smallPeer = std::min(smallPeer, seconds([&] { rssSmall = peerUploadSmall(); }));
        handshakesPeer = g_service->handshakes() - before;
    }
    // Divides best time by best time, which may come from different rounds: 1.8 s against 2.0 s
    // prints 0.90.
    std::printf("ratio upload 1 GiB: engine / md5sum+curl = %.2f   (below 1: the engine is faster)\n", up / upPeer);
    std::printf("ratio download 1 GiB: engine / curl|md5sum = %.2f\n", down / downPeer);
    std::printf("ratio upload 1000 x 4 KiB: engine / md5sum+curl = %.2f   (TLS handshakes: engine %d, curl %d)\n",
                small / smallPeer, handshakes, handshakesPeer);
    // The two numbers have different bases: the engine's is growth over what its process already
    // held, curl's is the peak of its whole process.
    std::printf("peak memory, upload 1 GiB: engine +%ld KiB during the transfer, curl %ld KiB in all\n", peakUp,
                rssUp);
    std::printf("peak memory, download 1 GiB: engine +%ld KiB during the transfer, curl %ld KiB in all\n", peakDown,
                rssDown);
    std::printf("peak memory, upload 1000 x 4 KiB: engine +%ld KiB during the transfers, curl %ld KiB in all\n",
                peakSmall, rssSmall);
    removeFiles();
    g_fake.reset();
    g_service.reset();
    g_installation.reset();
    return 0;
}
