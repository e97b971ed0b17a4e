// The update download against the loopback service: a bundle archive made
// here is fetched and unpacked; hostile, oversized and malformed archives,
// plain http, failed and stopped transfers and a full disk leave nothing
// behind but their error.
// ctest-label: integration

#include "update/DownloadAction.h"

#include "UpdateTestSupport.h"
#include "support/BoundedThread.h"
#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"
#include "support/Sandbox.h"
#include "support/ScratchFolder.h"
#include "tools/Strings.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;
using qx::events::EventQueue;
using qx::test::bundleEntries;
using qx::test::drain;
using qx::test::HttpRequest;
using qx::test::HttpResponse;
using qx::test::HttpsTestService;
using qx::test::makeZip;
using qx::test::OnlineTestInstallation;
using qx::test::ScratchFolder;
using qx::test::ZipEntry;
using qx::update::DownloadAction;

namespace {

const std::string kBegin = "update_download_begin(size=0)";
// The star is part of the text that drain returns, not a pattern: the expected strings are
// compared character by character.
const std::string kProgress = "update_download_info*";
// Code 1 marks a failure to fetch the archive; code 2, built below, marks one that arrived but was
// refused.
const std::string kTransferFailed =
    "update_download_error(error[code=1]=Can't download file from update server)";

std::string archiveError(const std::string& message)
{
    return "update_download_error(error[code=2]=" + message + ")";
}

// Every path below the folder, relative to it, joined by ", ".
std::string contents(const fs::path& folder)
{
    std::vector<std::string> names;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it)
        names.push_back(it->path().lexically_relative(folder).string());
    // Directory iteration has no defined order, so the names are sorted to make the text
    // comparable. Folders are listed as well, and an empty folder gives an empty string.
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The events without progress: small archives may arrive in one block.
std::string withoutProgress(const std::string& events)
{
    std::string text = events;
    const std::string progress = " | " + kProgress;
    // Each pass removes one progress entry with the separator before it, so begin, progress, end
    // becomes begin, end. The text shrinks every time, which ends the loop.
    for (std::size_t at; (at = text.find(progress)) != std::string::npos;)
        text.erase(at, progress.size());
    return text;
}

// Members are initialised in the order they are declared, and that order counts: the service needs
// the certificate of the installation, and folder is a path inside scratch.
class UpdateDownload : public ::testing::Test {
  protected:
    void SetUp() override
    {
        fs::create_directories(folder);
        // The handler reads archive and fault when a request comes in, so a test can set them
        // after SetUp and change them between runs.
        service.handle("/files/App.zip", [this](const HttpRequest&) {
            HttpResponse r = HttpResponse::ok(archive, "application/zip");
            r.fault = fault;
            return r;
        });
    }

    // The base address already ends in a slash, so paths are given without a leading one although
    // the handler is registered with it.
    std::string url(const std::string& path) const { return service.baseUrl() + path; }

    // Runs one download to its end on the calling thread and returns the events it pushed. Each
    // call makes a new action, so one test can run several on the same queue, and keeps it in the
    // fixture so that its result can be asked for afterwards. The limits must be set before
    // execute.
    std::string run(const std::string& address,
                    const DownloadAction::Limits& limits = DownloadAction::Limits())
    {
        action = std::make_shared<DownloadAction>(queue, folder.wstring(), address);
        action->setLimits(limits);
        action->execute();
        return drain(*queue);
    }

    OnlineTestInstallation installation;
    HttpsTestService service{installation.serverCertificate()};
    ScratchFolder scratch;
    fs::path folder = scratch / "download";
    std::shared_ptr<EventQueue> queue = std::make_shared<EventQueue>();
    std::shared_ptr<DownloadAction> action;
    std::string archive;
    HttpResponse::Fault fault = HttpResponse::Fault::None;
};

TEST_F(UpdateDownload, BundleIsUnpackedAndTheArchiveRemoved)
{
    std::vector<ZipEntry> entries = bundleEntries("App");
    // Noise hardly compresses, so the archive stays near 400000 bytes and arrives in more than one
    // block. That is why a progress entry can be expected here while tests with small archives
    // strip it.
    entries.push_back({"App.app/Contents/Resources/big.bin", qx::test::noise(400000), S_IFREG | 0644});
    archive = makeZip(entries);
    // The reported path ends in a slash, as the bundle is a folder.
    const std::string bundle = (folder / "App.app/").string();
    // The archive's name never comes from the address.
    EXPECT_EQ(run(url("files/App.zip?v=2&name=../../evil")),
              kBegin + " | " + kProgress + " | update_download_end(filepath=" + bundle + ")");
    EXPECT_EQ(action->getDownloadedFile(), qx::tools::widen(bundle));
    // The full listing also proves that the downloaded archive is gone and that nothing was named
    // after the query part of the address.
    EXPECT_EQ(contents(folder),
              "App.app, App.app/Contents, App.app/Contents/MacOS, App.app/Contents/MacOS/App, "
              "App.app/Contents/Resources, App.app/Contents/Resources/big.bin, "
              "App.app/Contents/Resources/notes.txt");
    EXPECT_EQ(qx::test::readFile(folder / "App.app/Contents/MacOS/App"), "#!/bin/sh\necho new version\n");
}

// Each entry keeps the permission bits it was stored with, masked: no set-id
// bit and nothing the group or others may write.
TEST_F(UpdateDownload, EntriesKeepTheirStoredModesMasked)
{
    std::vector<ZipEntry> entries = bundleEntries("App");
    // The mask takes bits away and adds none: 06755 loses both set-id bits, 0666 loses write for
    // group and others and becomes 0644, while 0600 and 0444 pass unchanged, so a read-only file
    // stays read-only even for its owner.
    const struct {
        const char* name;
        unsigned stored;
        int unpacked;
    } cases[] = {
        {"set-id", S_IFREG | 06755, 0755}, {"group-writable", S_IFREG | 0775, 0755},
        {"everybody's", S_IFREG | 0666, 0644}, {"private", S_IFREG | 0600, 0600},
        {"read-only", S_IFREG | 0444, 0444},
    };
    for (const auto& c : cases)
        entries.push_back({std::string("App.app/Contents/Resources/") + c.name, "data", c.stored});
    // Folders go through the same mask, so 0777 becomes 0755.
    entries.push_back({"App.app/Contents/Shared/", "", S_IFDIR | 0777});
    archive = makeZip(entries);
    // The modes below mean nothing unless the unpacking succeeded, hence the assertion that ends
    // the test.
    ASSERT_EQ(withoutProgress(run(url("files/App.zip"))),
              kBegin + " | update_download_end(filepath=" + (folder / "App.app/").string() + ")");
    // Keeps the set-id and sticky bits in the result so that one left behind would show. lstat
    // looks at the entry itself and not at what a link points to, and -1 can't equal any expected
    // mode.
    const auto modeOf = [](const fs::path& path) {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    };
    EXPECT_EQ(modeOf(folder / "App.app/Contents/MacOS/App"), 0755);
    EXPECT_EQ(modeOf(folder / "App.app/Contents/Resources/notes.txt"), 0644);
    for (const auto& c : cases)
        EXPECT_EQ(modeOf(folder / "App.app/Contents/Resources" / c.name), c.unpacked) << c.name;
    EXPECT_EQ(modeOf(folder / "App.app/Contents/Shared"), 0755);
}

// No begin event is expected: the scheme is refused before a transfer starts, with the error of a
// failed transfer. An ftp address, in a later test, is rejected by the constructor instead.
TEST_F(UpdateDownload, PlainHttpFetchesNothing)
{
    archive = makeZip(bundleEntries("App"));
    EXPECT_EQ(run("http://127.0.0.1:" + std::to_string(service.port()) + "/files/App.zip"), kTransferFailed);
    EXPECT_EQ(contents(folder), "");
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(action->getDownloadedFile(), L"");
}

TEST_F(UpdateDownload, ArchiveChecks)
{
    DownloadAction::Limits small;
    // Four thousand bytes of noise can't be squeezed below this bound, so the archive itself is
    // too large.
    small.maxArchiveBytes = 1000;
    DownloadAction::Limits smallUnpacked;
    // Twenty thousand equal letters make a tiny archive, so only the count of unpacked bytes can
    // catch them.
    smallUnpacked.unzip.maxTotalBytes = 10000;
    // The process id keeps test processes running side by side, or a file left by an earlier one,
    // from disturbing the check in /tmp.
    const std::string outside = "qx-update-outside-" + std::to_string(::getpid()) + ".txt";
    // Appends one bad entry to an otherwise good bundle, so that the extra entry alone explains
    // the refusal.
    auto with = [](std::vector<ZipEntry> entries, const ZipEntry& extra) {
        entries.push_back(extra);
        return entries;
    };
    // The last three cases fix what counts as a bundle: the first entry must be its folder, so a
    // leading readme.txt is refused; the folder name must end in .app, so App/ is refused; and the
    // executable must carry the bundle's name, so Other doesn't serve for App.app.
    const struct {
        const char* label;
        std::vector<ZipEntry> entries;
        DownloadAction::Limits limits;
        std::string events;
    } cases[] = {
        {"an entry climbing out",
         with(bundleEntries("App"), {"App.app/../../" + outside, "evil", S_IFREG | 0644}),
         DownloadAction::Limits(), archiveError("Unsafe file name in downloaded zipped file")},
        {"an absolute entry", with(bundleEntries("App"), {"/tmp/" + outside, "evil", S_IFREG | 0644}),
         DownloadAction::Limits(), archiveError("Unsafe file name in downloaded zipped file")},
        {"a link", with(bundleEntries("App"), {"App.app/Contents/passwd", "/etc/passwd", S_IFLNK | 0777}),
         DownloadAction::Limits(), archiveError("Link or special file in downloaded zipped file")},
        {"an archive over its bound", with(bundleEntries("App"), {"App.app/x", qx::test::noise(4000), 0}),
         small, archiveError("Downloaded zipped file is too large")},
        {"contents over their bound", with(bundleEntries("App"), {"App.app/x", std::string(20000, 'z'), 0}),
         smallUnpacked, archiveError("Downloaded zipped file is too large")},
        {"no bundle folder first",
         {{"readme.txt", "hello", 0}, bundleEntries("App")[0]},
         DownloadAction::Limits(),
         archiveError("Downloaded zipped file holds no application bundle")},
        {"a folder that is no bundle",
         {{"App/", "", S_IFDIR | 0755}, {"App/Contents/MacOS/App", "x", 0}},
         DownloadAction::Limits(),
         archiveError("Downloaded zipped file holds no application bundle")},
        {"a bundle without its executable",
         {{"App.app/", "", S_IFDIR | 0755}, {"App.app/Contents/MacOS/Other", "x", S_IFREG | 0755}},
         DownloadAction::Limits(),
         archiveError("Downloaded application bundle has no executable")},
    };
    for (const auto& c : cases) {
        archive = makeZip(c.entries);
        EXPECT_EQ(withoutProgress(run(url("files/App.zip"), c.limits)), kBegin + " | " + c.events) << c.label;
        // The bad entry comes after good ones in several cases, so an empty folder means that
        // nothing unpacked before the refusal stays behind.
        EXPECT_EQ(contents(folder), "") << c.label << ": nothing unpacked, no update.zip";
        // Two steps up from App.app lead to the parent of the download folder, which is where the
        // climbing entry would have landed.
        EXPECT_EQ(contents(scratch.path()), "download") << c.label;
        EXPECT_FALSE(fs::exists(fs::path("/tmp") / outside)) << c.label;
        EXPECT_EQ(action->getDownloadedFile(), L"") << c.label;
    }

    // The text begins with the signature of a zip entry, so looking at the first bytes wouldn't be
    // enough to refuse it.
    archive = "PK\x03\x04 this is no zip archive";
    EXPECT_EQ(withoutProgress(run(url("files/App.zip"))),
              kBegin + " | " + archiveError("Can't open downloaded zipped file"));
    EXPECT_EQ(contents(folder), "");
}

TEST_F(UpdateDownload, TransferFailures)
{
    HttpsTestService::RefusedPort refused;
    archive = makeZip(bundleEntries("App"));
    // The server answers here, so the general transfer error stands alone. With a refused
    // connection, below, an error about connecting comes first and the general one follows.
    EXPECT_EQ(withoutProgress(run(url("files/Missing.zip"))), kBegin + " | " + kTransferFailed) << "404";
    EXPECT_EQ(contents(folder), "");
    EXPECT_EQ(run("https://127.0.0.1:" + std::to_string(refused.port()) + "/files/App.zip"),
              kBegin + " | update_download_error(error[code=1]=Can't connect to update server) | " +
                  kTransferFailed)
        << "refused port";
    EXPECT_EQ(contents(folder), "");
    // An unsupported scheme is a mistake of the caller and throws on construction, before there is
    // an action that could push events.
    EXPECT_THROW(DownloadAction(queue, folder.wstring(), "ftp://127.0.0.1/App.zip"), std::invalid_argument);
}

TEST_F(UpdateDownload, StopWhileTheBodyArrives)
{
    archive = makeZip(bundleEntries("App"));
    // The slow body keeps the transfer running long enough for the stop to fall in the middle of
    // it.
    fault = HttpResponse::Fault::Trickle; // a byte every 50 ms
    action = std::make_shared<DownloadAction>(queue, folder.wstring(), url("files/App.zip"));
    auto watcher = std::make_shared<qx::test::QueueWatcher>();
    // The watcher has to be in place before the worker starts, or it could miss the event it waits
    // for.
    queue->addObserver(watcher);
    // execute blocks until the download ends, so it needs its own thread for this one to call
    // stop.
    qx::test::BoundedThread worker([this] { action->execute(); });
    // Waiting for progress makes sure the body has begun to arrive; an earlier stop would test the
    // case that follows instead.
    ASSERT_TRUE(watcher->waitFor("update_download_info"));
    action->stop();
    // The queue is read only after the worker has ended, so the event list is complete. The bound
    // turns a stop that is ignored into a failure instead of a hang.
    ASSERT_TRUE(worker.join(std::chrono::seconds(20)));
    // A stop is an outcome of its own: stopped is the last event and no error accompanies it.
    EXPECT_EQ(drain(*queue), kBegin + " | " + kProgress + " | update_download_stopped");
    EXPECT_EQ(contents(folder), "");
}

// A download stopped before its run began never begins: nothing is
// fetched, pushed or written, and nobody waits for it.
TEST_F(UpdateDownload, StoppedBeforeItBeganItNeverBegins)
{
    archive = makeZip(bundleEntries("App"));
    action = std::make_shared<DownloadAction>(queue, folder.wstring(), url("files/App.zip"));
    action->stop();
    // With a timeout of zero this can be true only if the action already counts as ended, so
    // whoever stopped it doesn't wait for a run that won't come.
    EXPECT_TRUE(action->waitUntilEnded(std::chrono::milliseconds(0)));
    // The late run must see the earlier stop and return without even a begin event.
    action->execute();
    EXPECT_EQ(drain(*queue), "");
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(contents(folder), "");
}

// The whole scenario in a child with the download folder on a 64 KiB tmpfs,
// the loopback service made there too (no thread crosses the fork).
TEST(UpdateDownloadDisk, FullDiskIsAnError)
{
    OnlineTestInstallation installation;
    ScratchFolder scratch;
    const fs::path folder = scratch / "download";
    fs::create_directories(folder);
    std::vector<ZipEntry> entries = bundleEntries("App");
    // One mebibyte of noise is far more than the 64 KiB the download folder will offer, so writing
    // fails partway through the transfer.
    entries.push_back({"App.app/Contents/Resources/big.bin", qx::test::noise(1 << 20), S_IFREG | 0644});
    const std::string archive = makeZip(entries, false);
    QX_RUN_IN_CHILD(child, qxtest::kPrivateMounts, [&]() -> std::string {
        // The mount must come before the download and exists only in the child, so the folder is
        // listed there as well and handed back as part of the text.
        qxtest::mountTmpfs(folder.string(), "size=64k");
        HttpsTestService service(installation.serverCertificate());
        service.handle("/App.zip",
                       [&](const HttpRequest&) { return HttpResponse::ok(archive, "application/zip"); });
        auto queue = std::make_shared<EventQueue>();
        DownloadAction(queue, folder.wstring(), service.baseUrl() + "App.zip").execute();
        service.stop();
        return drain(*queue) + " / " + contents(folder);
    });
    // A full disk is reported as a failed transfer with code 1, after progress has been seen.
    // Nothing follows the slash, which means the partly written archive was removed.
    EXPECT_EQ(child.text, kBegin + " | " + kProgress + " | " + kTransferFailed + " / ");
}

} // namespace
