// The upload of dropped items (UploadDropItemManager: a fresh driver per
// drop, a folder made on the service, each file looked up, read for its MD5
// and sent) against `md5sum` then `curl` uploading the same files to the
// same loopback storage service (the test service with a CA made for the
// run; the fake checks length and MD5 of every upload), interleaved:
//   - a folder of 1000 files of 4 KiB dropped onto a new online folder,
//     against `md5sum` of the files then one `curl` run sending them;
//   - one file of 1 GiB, against `md5sum` then `curl -T`.
// Each round drops into a folder of its own, so every file is sent.
// QX_BENCH_DROP_DIR sets the folder of the files (/tmp), QX_BENCH_DROP_ROUNDS
// the interleaved rounds (3).
#include "BenchPeer.h"
#include "actions/ActionQueue.h"
#include "events/EventQueue.h"
#include "events/IEvent.h"
#include "orbeli/BrivekOat.h"
#include "orbeli/OrbeliActionFactory.h"
#include "orbeli/OrbeliUtils.h"
#include "orbeli/UploadDropItemManager.h"
#include "support/AccountServiceFake.h"
#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"
#include "support/StorageServiceFake.h"
#include "tools/Strings.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>
#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using qx::orbeli::BrivekOat;
using qx::orbeli::OrbeliUtils;
using qx::test::AccountServiceFake;
using qx::test::HttpsTestService;
using qx::test::OnlineTestInstallation;
using qx::test::StorageServiceFake;
namespace fs = boost::filesystem;

namespace {

const char* const kStorageId = "S1";
const std::uint64_t kBig = std::uint64_t(1) << 30;
const int kSmallFiles = 1000;
const std::size_t kSmallSize = 4096;

struct World {
    std::unique_ptr<OnlineTestInstallation> installation;
    std::unique_ptr<HttpsTestService> service;
    std::unique_ptr<AccountServiceFake> accounts;
    std::unique_ptr<StorageServiceFake> storage;
    std::shared_ptr<qx::events::EventQueue> queue = std::make_shared<qx::events::EventQueue>();
    std::shared_ptr<qx::actions::ActionQueue> onlineQueue = std::make_shared<qx::actions::ActionQueue>();
    std::shared_ptr<qx::orbeli::OrbeliActionFactory> factory;
    std::string resource, bundle, root, smallFolder, bigFile;
    std::vector<std::string> smallFiles;
    int drops = 0;
};

World* g;

// Drops the item onto a new online folder; false when the run did not end
// with status 0 or a file was not sent.
void engineDrop(const std::string& item)
{
    const std::wstring destination = L"/Drop " + std::to_wstring(++g->drops);
    qx::orbeli::UploadDropItemManager manager(g->factory, {qx::tools::widenPath(item)}, destination, g->queue);
    manager.uploadItems();
}

// The events of the drops, popped outside the timed part; says when a drop
// did not run to its end or a file was not sent.
void checkDrops()
{
    while (const auto event = g->queue->pop()) {
        TiXmlElement element("event");
        event->save(element);
        TiXmlPrinter printer;
        element.Accept(&printer);
        const std::string xml = printer.Str();
        if ((event->getType() == "online_drop_end" && xml.find("<status>0</status>") == std::string::npos) ||
            xml.find("ERROR") != std::string::npos || xml.find("INTERRUPTED") != std::string::npos)
            std::fprintf(stderr, "a drop failed: %s\n", xml.c_str());
    }
}

std::string uploadAddress(const std::string& folder, const std::string& name, std::uint64_t size,
                          const std::string& md5)
{
    BrivekOat oat(OnlineTestInstallation::kStorageKey, kStorageId);
    const std::string sizeText = std::to_string(size);
    oat.initialize("putFile") << std::string("putFile") << name << folder << std::string("true")
                              << std::string("xml") << sizeText << md5;
    return OrbeliUtils::getStorageServiceURL() + "/storageServlet?method=putFile&accountid=" + kStorageId +
           "&filename=" + qx::tools::percentEncode(name, qx::tools::PercentKeep::Alphanumeric) + "&folderid=" +
           folder + "&force=true&format=xml&filesize=" + sizeText + "&filemd5=" + md5 + "&oat=" + oat.compute();
}

// Runs the command, answering its standard output ("" when it failed).
std::string output(const std::vector<std::string>& command)
{
    int fds[2];
    if (::pipe(fds) != 0)
        std::abort();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> argv;
        for (const std::string& a : command)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "peer failed: %s\n", command.front().c_str());
        return std::string();
    }
    return out;
}

std::vector<std::string> md5sums(const std::vector<std::string>& files)
{
    std::vector<std::string> command = {"md5sum"};
    command.insert(command.end(), files.begin(), files.end());
    const std::string out = output(command);
    std::vector<std::string> digests;
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find('\n', at);
        digests.push_back(out.substr(at, 32));
        at = end == std::string::npos ? out.size() : end + 1;
    }
    return digests;
}

std::string leaf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// md5sum of the files, then one curl run sending them into a new folder
// (made on the service as the engine's drop makes its own).
void peerUpload(const std::vector<std::string>& files, std::uint64_t size)
{
    const std::string folder = g->storage->addFolder(g->resource, "Peer " + std::to_string(++g->drops));
    const std::vector<std::string> digests = md5sums(files);
    const std::string config = g->root + "/curl.config";
    {
        std::ofstream out(config);
        for (std::size_t i = 0; i < files.size() && i < digests.size(); ++i) {
            if (i)
                out << "next\n";
            out << "cacert = \"" << g->bundle << "\"\noutput = \"/dev/null\"\nupload-file = \"" << files[i]
                << "\"\nheader = \"Content-MD5: " << digests[i] << "\"\nurl = \""
                << uploadAddress(folder, leaf(files[i]), size, digests[i]) << "\"\n";
        }
    }
    output({"curl", "--silent", "--show-error", "--fail", "--http1.1", "--noproxy", "*", "--config", config});
}

void engineSmall() { engineDrop(g->smallFolder); }
void peerSmall() { peerUpload(g->smallFiles, kSmallSize); }
void engineBig() { engineDrop(g->bigFile); }
void peerBig() { peerUpload({g->bigFile}, kBig); }

void setUp()
{
    g = new World;
    g->installation.reset(new OnlineTestInstallation);
    g->service.reset(new HttpsTestService(g->installation->serverCertificate()));
    g->service->keepBodiesUpTo(1 << 20);
    g->installation->pointAt(g->service->baseUrl());
    g->accounts.reset(
        new AccountServiceFake(*g->service, OnlineTestInstallation::kWebKey, OnlineTestInstallation::kPartnerId));
    g->accounts->addAccount("bench@example.com", "pw", "C1", kStorageId, "uat");
    g->accounts->setPartnerParameter("BACKUP_RESOURCE", "Backup");
    g->storage.reset(new StorageServiceFake(*g->service, OnlineTestInstallation::kStorageKey, kStorageId));
    g->resource = g->storage->addResource("Backup");
    g->bundle = (g->installation->bundle() / "Contents" / "Resources" / "cacert.pem").string();
    g->factory = std::make_shared<qx::orbeli::OrbeliActionFactory>(g->queue, g->onlineQueue,
                                                                   OnlineTestInstallation::kPartnerId, "3");
    g->factory->newOnlineLoginAction(L"bench@example.com", L"pw", L"");

    g->root = qx::bench::makeTemp(qx::bench::env("QX_BENCH_DROP_DIR", "/tmp"), "drop");
    std::mt19937_64 random(7);
    std::string block(1 << 20, '\0');
    for (char& c : block)
        c = static_cast<char>(random());
    g->bigFile = g->root + "/big.bin";
    {
        std::ofstream out(g->bigFile, std::ios::binary);
        for (std::uint64_t done = 0; done < kBig; done += block.size())
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    g->smallFolder = g->root + "/small";
    fs::create_directory(g->smallFolder);
    for (int i = 0; i < kSmallFiles; ++i) {
        g->smallFiles.push_back(g->smallFolder + "/file" + std::to_string(i) + ".bin");
        std::ofstream out(g->smallFiles.back(), std::ios::binary);
        out.write(block.data() + i * 512, kSmallSize);
    }
}

void tearDown()
{
    fs::remove_all(g->root);
    g->factory.reset();
    g->storage.reset();
    g->accounts.reset();
    g->service.reset();
    g->installation.reset();
    delete g;
}

} // namespace

int main(int argc, char** argv)
{
    setUp();
    benchmark::RegisterBenchmark("engine/drop 1000 x 4 KiB", [](benchmark::State& s) {
        for (auto _ : s)
            engineSmall();
        checkDrops();
    })->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("md5sum+curl/upload 1000 x 4 KiB", [](benchmark::State& s) {
        for (auto _ : s)
            peerSmall();
    })->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("engine/drop 1 GiB", [](benchmark::State& s) {
        for (auto _ : s)
            engineBig();
        checkDrops();
    })->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("md5sum+curl/upload 1 GiB", [](benchmark::State& s) {
        for (auto _ : s)
            peerBig();
    })->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    const int rounds = std::max(1, std::atoi(qx::bench::env("QX_BENCH_DROP_ROUNDS", "3").c_str()));
    double small = 1e9, smallPeer = 1e9, big = 1e9, bigPeer = 1e9;
    int handshakes = 0, handshakesPeer = 0;
    for (int r = 0; r < rounds; ++r) {
        int before = g->service->handshakes();
        small = std::min(small, qx::bench::seconds(engineSmall));
        handshakes = g->service->handshakes() - before;
        checkDrops();
        before = g->service->handshakes();
        smallPeer = std::min(smallPeer, qx::bench::seconds(peerSmall));
        handshakesPeer = g->service->handshakes() - before;
        big = std::min(big, qx::bench::seconds(engineBig));
        checkDrops();
        bigPeer = std::min(bigPeer, qx::bench::seconds(peerBig));
    }
    std::printf("ratio drop 1000 x 4 KiB: engine / md5sum+curl = %.2f   (below 1: the engine is faster; TLS "
                "handshakes: engine %d, curl %d)\n",
                small / smallPeer, handshakes, handshakesPeer);
    std::printf("ratio drop 1 GiB: engine / md5sum+curl = %.2f\n", big / bigPeer);
    tearDown();
    return 0;
}
