// unity-build: off
// The file transfers of the storage client against the loopback fake:
// uploads and downloads as they reach the service (which checks size and
// MD5), their answers and failures, stops from another thread, failing
// streams, the network timing log, and a sparse file above 4 GiB.
// ctest-label: integration

#include "orbeli/BrivekRawDriver.h"

#include "diskfiledao/InputDiskFileStream.h"
#include "orbeli/OrbeliUtils.h"
#include "support/BoundedThread.h"
#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"
#include "support/Sanitizers.h"
#include "support/ScratchFolder.h"
#include "support/StorageServiceFake.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"
#include "tools/Md5.h"
#include "tools/Strings.h"
#include "OnlineStreams.h"
#include "OnlineTestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <regex>
#include <thread>

using qx::orbeli::BrivekRawDriver;
using qx::orbeli::FileInfoPtr;
using qx::orbeli::OrbeliUtils;
using qx::test::BoundedThread;
using qx::test::BytesInput;
using qx::test::HttpRequest;
using qx::test::HttpResponse;
using qx::test::HttpsTestService;
using qx::test::KeepingOutput;
using qx::test::Latch;
using qx::test::OnlineTestInstallation;
using qx::test::StorageServiceFake;
using qx::test::outcomeOf;

namespace fs = boost::filesystem;

namespace {

// The MD5 of the five bytes "hello" in lower case. SetUp stores that text as a.txt and many
// uploads send it, so one constant serves as the digest for both directions.
const char* const kHelloMd5 = "5d41402abc4b2a76b9719d911017c592";

// The fixed seed makes a failing run repeatable, since the standard defines the sequence of
// mt19937. Each byte keeps the low eight bits of one generator output, so zero bytes and line ends
// occur in larger contents too.
std::string randomBytes(std::size_t size, unsigned seed = 7)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// With an empty md5 the attribute is left out altogether, which UploadAnswers uses for its "no
// digest" case. Size stays at 5, so the answer fits uploads of "hello". The values go in
// unescaped: pass no quotes or markup characters.
std::string fileInfo(const std::string& id, const std::string& name, const std::string& md5)
{
    return "<FileInfo Id='" + id + "' Name='" + name + "' Date='2010-05-12T14:30:00+02:00' Size='5'" +
           (md5.empty() ? std::string() : " Md5='" + md5 + "'") + "/>";
}

// The error travels inside an ok answer, so the client can recognise it only from the body and not
// from the HTTP status.
HttpResponse storageError(const std::string& code, const std::string& message)
{
    return HttpResponse::ok("<StorageError><Code>" + code + "</Code><Message>" + message + "</Message></StorageError>");
}

// Cuts the signature off, so the rest of the query can be compared as a fixed string. The last
// "&oat=" counts; when there is none, rfind gives npos and the whole query comes back.
std::string queryWithoutOat(const HttpRequest& request)
{
    return request.query.substr(0, request.query.rfind("&oat="));
}

// The order of the members is their set-up order: the temporary folder, the variable that points
// to it, the installation, the service that needs its certificate, then the fake that answers for
// the service. They are destroyed in reverse, so moving a declaration can break a later
// initializer.
class TransferTest : public ::testing::Test {
  protected:
    // The address must be set before a test calls client(), which reads it when it builds the
    // driver. The ids in the comments hold because the fake starts empty for each test.
    void SetUp() override
    {
        installation.pointAt(service.baseUrl());
        resource = fake.addResource("Backup");       // 100
        docs = fake.addFolder(resource, "Docs");     // 101
        file = fake.addFile(docs, "a.txt", "hello"); // 102
    }

    // Each call reads the service address anew, so a driver made after another pointAt() goes to
    // the new place while older ones keep theirs. The account 1234 has to match the one given to
    // the fake.
    std::unique_ptr<BrivekRawDriver> client()
    {
        return std::unique_ptr<BrivekRawDriver>(new BrivekRawDriver("1234", OrbeliUtils::storagePK(),
                                                                    OrbeliUtils::getStorageServiceURL(),
                                                                    OrbeliUtils::getSoapEndPoint(),
                                                                    OrbeliUtils::getUserAgent()));
    }

    // Returns a copy of the newest entry. With an empty log it gives a default request, so a test
    // fails on its comparison instead of reading past an empty vector.
    HttpRequest lastRequest()
    {
        const std::vector<HttpRequest> log = service.requests();
        return log.empty() ? HttpRequest() : log.back();
    }

    // Waits (bounded) until the service has received `count` requests.
    bool requestsReach(std::size_t count)
    {
        // 400 rounds of 50 ms give about 20 seconds before the wait gives up and returns false.
        for (int i = 0; i < 400; ++i) {
            if (service.requests().size() >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // A private temporary folder of the test's own, made before anything
    // finds one (the network set-up reads its proxy file there at once): the
    // user's is shared with every other process of the user, and the network
    // log grows there.
    qx::test::ScratchFolder temporaryBase;
    qx::test::ScopedEnv runtimeFolder{"XDG_RUNTIME_DIR", nullptr}, tmpFolder{"TMP", nullptr},
        tempFolder{"TEMP", nullptr}, tmpdirFolder{"TMPDIR", temporaryBase.path().c_str()};
    // Has to come after the environment variables above and before the service, whose initializer
    // asks it for the certificate.
    OnlineTestInstallation installation;
    HttpsTestService service{installation.serverCertificate()};
    // Shares the storage key and the account with the driver from client(), so the fake can
    // recompute each signature and count the ones that differ.
    StorageServiceFake fake{service, OnlineTestInstallation::kStorageKey, "1234"};
    std::string resource, docs, file;
};

TEST_F(TransferTest, RoundTripsCheckedByTheService)
{
    std::unique_ptr<BrivekRawDriver> storage = client();
    // Zero bytes covers the upload without a body; 5 << 20 is 5242880 bytes, which is also the
    // number in the file name expected in the listing below.
    for (const std::size_t size : {std::size_t(0), std::size_t(5) << 20}) {
        SCOPED_TRACE(size);
        const std::string content = randomBytes(size);
        const std::string md5 = qx::tools::Md5::compute(content);
        const std::wstring name = L"f" + std::to_wstring(size) + L".bin";
        FileInfoPtr info;
        ASSERT_EQ(outcomeOf([&] {
                      // The last argument tells what the id before it means: false puts the file
                      // into a folder, true at the top of a resource.
                      info = storage->putFile(std::make_shared<BytesInput>(content), name, size, md5, docs, false);
                  }),
                  "ok");
        const HttpRequest upload = lastRequest();
        EXPECT_EQ(upload.method, "PUT");
        EXPECT_EQ(upload.path, "/ws/storageServlet");
        EXPECT_EQ(upload.header("content-md5"), md5);
        EXPECT_EQ(upload.header("content-length"), std::to_string(size));
        EXPECT_EQ(upload.bodyLength, size);
        EXPECT_EQ(info->size, size);
        EXPECT_EQ(info->md5, md5);
        EXPECT_EQ(qx::tools::widen(info->name), name);
        // The contents are compared inside EXPECT_TRUE, so a mismatch does not print megabytes of
        // binary data.
        EXPECT_TRUE(fake.contentOf(info->id) == content);

        auto out = std::make_shared<KeepingOutput>();
        // Given a digest, getFile compares it with that of the bytes received; DownloadFailures
        // shows the error when they differ.
        ASSERT_EQ(outcomeOf([&] { storage->getFile(info->id, out, md5); }), "ok");
        EXPECT_TRUE(out->bytes == content);
        const HttpRequest download = lastRequest();
        EXPECT_EQ(download.method, "GET");
        EXPECT_EQ(download.path, "/ws/storage.do");
        EXPECT_EQ(queryWithoutOat(download), "method=getFile&accountid=1234&fileid=" + info->id);
    }

    // The path form reads size and digest from the file; the empty form
    // sends no byte.
    qx::test::ScratchFolder scratch;
    const std::string content = randomBytes(300000, 3);
    qx::test::writeFile(scratch / "local.bin", content);
    FileInfoPtr fromDisk;
    ASSERT_EQ(outcomeOf([&] {
                  fromDisk = storage->putFile(qx::tools::widen((scratch / "local.bin").string()), L"from disk.bin",
                                              docs, false);
              }),
              "ok");
    EXPECT_EQ(fromDisk->md5, qx::tools::Md5::compute(content));
    EXPECT_TRUE(fake.contentOf(fromDisk->id) == content);
    FileInfoPtr empty;
    ASSERT_EQ(outcomeOf([&] { empty = storage->putEmptyFile(L"empty", resource, true); }), "ok");
    // The well-known MD5 of zero bytes.
    EXPECT_EQ(empty->md5, "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(lastRequest().parameter("method"), "putTopFile");
    EXPECT_EQ(lastRequest().bodyLength, 0u);

    // Folders end in a slash and their entries are indented by two spaces. "empty" stands at the
    // left margin because it was put directly into the resource, the others went into Docs.
    EXPECT_EQ(fake.describe(resource), "Docs/\n  a.txt\n  f0.bin\n  f5242880.bin\n  from disk.bin\nempty\n");
    // Counted over the whole test, so this covers the uploads, the downloads and the empty file
    // together.
    EXPECT_EQ(fake.badSignatures(), 0);
    EXPECT_EQ(service.handshakes(), 1); // transfers and requests share the connection
}

TEST_F(TransferTest, UploadAddressAndSignature)
{
    std::unique_ptr<BrivekRawDriver> storage = client();
    // The two rows differ in the method name and in the parent's parameter, folderid or
    // resourceid. In the file name each UTF-8 byte outside ASCII is escaped (É becomes %C3%89),
    // the space becomes %20 and even the dot becomes %2E.
    const struct {
        bool top;
        const char* query;
    } cases[] = {
        {false, "method=putFile&accountid=1234&filename=%C3%89t%C3%A9%20photo%2Ejpg&folderid=42&force=true"
                "&format=xml&filesize=5&filemd5=5d41402abc4b2a76b9719d911017c592"},
        {true, "method=putTopFile&accountid=1234&filename=%C3%89t%C3%A9%20photo%2Ejpg&resourceid=42&force=true"
               "&format=xml&filesize=5&filemd5=5d41402abc4b2a76b9719d911017c592"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        // The fake has no item 42, so the answer is prepared. It must carry the digest that is
        // sent, or putFile would end with "md5 differs".
        fake.answerNext(HttpResponse::ok(fileInfo("7", "\xC3\x89t\xC3\xA9 photo.jpg", kHelloMd5)));
        ASSERT_EQ(outcomeOf([&] {
                      storage->putFile(std::make_shared<BytesInput>("hello"), L"\u00c9t\u00e9 photo.jpg", 5, kHelloMd5,
                                       "42", c.top);
                  }),
                  "ok");
        const HttpRequest request = lastRequest();
        // The whole string is compared, so the order of the parameters and the upper-case escapes
        // are part of what is checked.
        EXPECT_EQ(queryWithoutOat(request), c.query);
        // Signed with the raw name, as the service recomputes it.
        EXPECT_EQ(request.parameter("filename"), "\xC3\x89t\xC3\xA9 photo.jpg");
        EXPECT_EQ(request.parameter("oat"), StorageServiceFake::oat(request, OnlineTestInstallation::kStorageKey));
        EXPECT_EQ(request.body, "hello");
    }

    // A local file that is not there: nothing is sent.
    service.clearLog();
    // The log was cleared just before, so the check for an empty log at the end covers this call
    // and the next one.
    EXPECT_EQ(outcomeOf([&] { storage->putFile(L"/nowhere/x.bin", L"x.bin", docs, false); }),
              "invalid: BrivekRawDriver::putFile : the file doesn't exist = /nowhere/x.bin");
    // A digest that is not hexadecimal never reaches a header line.
    EXPECT_EQ(outcomeOf([&] {
                  // The digest is sent as the Content-MD5 header, where a line break would begin
                  // another header. Just the kind of error is compared, the nine characters
                  // "invalid: ", not its wording.
                  storage->putFile(std::make_shared<BytesInput>("hello"), L"x", 5, "ab\r\nX-Evil: 1", docs, false);
              }).substr(0, 9),
              "invalid: ");
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(TransferTest, UploadAnswers)
{
    std::unique_ptr<BrivekRawDriver> storage = client();
    const std::string error = "<StorageError><Code>StorageException</Code><Message>quota</Message></StorageError>";
    // A full storage is reported in two ways, by its own code or by a StorageException whose
    // message contains "Not Enough Space"; both become file error 28. The same code with the
    // message "quota" stays a storage error. A returned digest is compared without regard to case,
    // and a missing one is accepted. The row with another digest names the id of a.txt, so that
    // the deletion that follows hits a real entry.
    const struct {
        const char* label;
        HttpResponse answer;
        std::string outcome;
    } cases[] = {
        {"NotEnoughSpace", storageError("NotEnoughSpace", "quota"), "file 28: Failed to move file: disk full"},
        {"StorageException, Not Enough Space", storageError("StorageException", "Sorry: Not Enough Space left"),
         "file 28: Failed to move file: disk full"},
        {"another error", HttpResponse::ok(error), "storage: <putFile> " + error},
        {"empty answer", HttpResponse::ok(""), "runtime: <putFile> expected response : "},
        {"another element", HttpResponse::ok("<Folder/>"), "runtime: <putFile> expected response : <Folder/>"},
        {"error page", HttpResponse::withStatus(502, "<html>Bad Gateway</html>"),
         "runtime: <putFile> expected response : <html>Bad Gateway</html>"},
        {"the digest in upper case", HttpResponse::ok(fileInfo("7", "x", "5D41402ABC4B2A76B9719D911017C592")), "ok"},
        {"no digest", HttpResponse::ok(fileInfo("7", "x", "")), "ok"},
        {"another digest", HttpResponse::ok(fileInfo(file, "x", "00000000000000000000000000000000")),
         std::string("runtime: <putFile> putFile failed: md5 differs (sent ") + kHelloMd5 +
             ", stored 00000000000000000000000000000000)"},
    };
    // One driver serves all rows, so an answer that fails must leave it usable for the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fake.answerNext(c.answer);
        EXPECT_EQ(outcomeOf([&] {
                      storage->putFile(std::make_shared<BytesInput>("hello"), L"x", 5, kHelloMd5, docs, false);
                  }),
                  c.outcome);
        // Nothing of the upload stays on the handle: the next request is a
        // plain GET without the digest header.
        service.clearLog();
        // Exactly one request is expected after the log was cleared, which makes lastRequest()
        // below certain to be this one.
        EXPECT_EQ(outcomeOf([&] { storage->getFolderInfo(docs); }), "ok");
        ASSERT_EQ(service.requests().size(), 1u);
        EXPECT_EQ(lastRequest().method, "GET");
        EXPECT_EQ(lastRequest().header("content-md5"), "");
        EXPECT_EQ(lastRequest().header("content-length"), "");
    }
    // The entry stored with another digest was deleted again.
    EXPECT_EQ(fake.nameOf(file), "");
}

TEST_F(TransferTest, StreamsThatFail)
{
    std::unique_ptr<BrivekRawDriver> storage = client();
    // One MiB is more than the stream hands over in one read or takes in two writes, so the hooks
    // below strike in the middle of a transfer.
    const std::string content = randomBytes(1 << 20);
    const std::string md5 = qx::tools::Md5::compute(content);
    // The inner lambda copies fail, because the hook runs after this function has returned and its
    // parameter is gone.
    auto failingOnSecondRead = [&](std::function<void()> fail) {
        auto input = std::make_shared<BytesInput>(content);
        input->beforeRead = [fail](int read) {
            if (read == 2)
                fail();
        };
        return input;
    };
    // Each row holds a factory instead of a stream, since a stream is used up by one upload. The
    // announced sizes in the last two rows are 1048577 and 1048575 for 1048576 bytes; both are
    // reported as a changed source, although the digest given is that of the full content.
    const struct {
        const char* label;
        std::function<std::shared_ptr<qx::dao::IInputStream>()> input;
        std::uint64_t announced;
        const char* outcome;
    } uploads[] = {
        {"the stream's own error",
         [&] {
             return failingOnSecondRead([] {
                 throw qx::tools::FileException("Failed to read from source", L"/x", std::wstring(), 13);
             });
         },
         content.size(), "file 13: Failed to read from source"},
        {"another exception", [&] { return failingOnSecondRead([] { throw std::runtime_error("disk gone"); }); },
         content.size(), "runtime: disk gone"},
        {"shorter than announced", [&] { return std::make_shared<BytesInput>(content); }, content.size() + 1,
         "file 5: The source changed size while it was copied"},
        {"longer than announced", [&] { return std::make_shared<BytesInput>(content); }, content.size() - 1,
         "file 5: The source changed size while it was copied"},
    };
    for (const auto& c : uploads) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(outcomeOf([&] { storage->putFile(c.input(), L"partial.bin", c.announced, md5, docs, false); }),
                  c.outcome);
    }
    EXPECT_EQ(fake.describe(docs), "a.txt\n"); // nothing half-sent was stored

    const std::string big = fake.addFile(docs, "big.bin", content);
    // Unlike in an upload, the stream's own FileException does not come out with its number: 28
    // becomes file error 35, "stopped operation". Another exception keeps its text.
    const struct {
        const char* label;
        std::function<void()> fail;
        const char* outcome;
    } downloads[] = {
        {"the stream's own error",
         [] { throw qx::tools::FileException("Failed to write", L"/x", std::wstring(), 28); },
         "file 35: stopped operation"},
        {"another exception", [] { throw std::runtime_error("sink broke"); }, "runtime: sink broke"},
    };
    for (const auto& c : downloads) {
        SCOPED_TRACE(c.label);
        auto out = std::make_shared<KeepingOutput>();
        const std::function<void()> fail = c.fail;
        // The third write throws before its bytes are kept, so exactly two writes are recorded and
        // what they hold is the beginning of the content.
        out->beforeWrite = [fail](int write) {
            if (write == 3)
                fail();
        };
        EXPECT_EQ(outcomeOf([&] { storage->getFile(big, out, md5); }), c.outcome);
        // An ASSERT, because the next line reads both elements.
        ASSERT_EQ(out->writes.size(), 2u);
        EXPECT_EQ(out->bytes.size(), out->writes[0] + out->writes[1]);
        EXPECT_TRUE(out->bytes == content.substr(0, out->bytes.size()));
    }
    // The client goes on.
    EXPECT_EQ(outcomeOf([&] { storage->getFileInfo(file); }), "ok");
}

TEST_F(TransferTest, DownloadFailures)
{
    std::unique_ptr<BrivekRawDriver> storage = client();
    // When answer is false the response is ignored and the fake answers by itself. written tells
    // whether the sink ends up with "hello": with another digest it does, since the mismatch is
    // found after the bytes were handed on, so a caller must not use them before getFile has
    // returned. A redirect is reported as status 302 and not followed.
    const struct {
        const char* label;
        bool answer;
        HttpResponse response;
        std::string id;
        std::string md5;
        std::string outcome; // its beginning
        bool written;
    } cases[] = {
        {"error page", true, HttpResponse::withStatus(502, "<html><body>Bad Gateway</body></html>"), file, "",
         "storage: getFile HTTP status 502", false},
        {"redirect", true, HttpResponse::redirect(service.baseUrl() + "elsewhere"), file, "",
         "storage: getFile HTTP status 302", false},
        {"unknown file", false, HttpResponse(), "999", "", "storage: getFile no such item 999", false},
        {"another digest", false, HttpResponse(), file, "00000000000000000000000000000000",
         std::string("runtime: <getFile> getFile failed: md5 differs (expected 00000000000000000000000000000000, "
                     "received ") + kHelloMd5 + ")",
         true},
        {"the digest in upper case", false, HttpResponse(), file, "5D41402ABC4B2A76B9719D911017C592", "ok", true},
        {"truncated body", true,
         [] {
             // The fault breaks off the answer before its body is complete. How much of it reaches
             // the sink is left open, which is why this row is exempt from the check for an empty
             // sink below.
             HttpResponse r = HttpResponse::withFault(HttpResponse::Fault::TruncatedBody);
             r.body = std::string(1000, 'x');
             return r;
         }(),
         file, "", "runtime: <getFile> CURL say : ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.answer)
            fake.answerNext(c.response);
        auto out = std::make_shared<KeepingOutput>();
        const std::string outcome = outcomeOf([&] { storage->getFile(c.id, out, c.md5); });
        // Only the beginning is compared, since the rest can be the network library's own text;
        // the full outcome is printed on failure.
        EXPECT_EQ(outcome.substr(0, c.outcome.size()), c.outcome) << outcome;
        if (c.written) {
            EXPECT_EQ(out->bytes, "hello");
        } else if (c.label != std::string("truncated body")) {
            EXPECT_EQ(out->bytes, ""); // an error page is never content
        }
    }

    HttpsTestService::RefusedPort refused;
    // The driver made next picks up this address. Nothing accepts connections on the port, so both
    // directions must fail while connecting, with the same engine error.
    installation.pointAt("https://127.0.0.1:" + std::to_string(refused.port()) + "/");
    std::unique_ptr<BrivekRawDriver> away = client();
    EXPECT_EQ(outcomeOf([&] { away->getFile(file, std::make_shared<KeepingOutput>()); }).substr(0, 10),
              "engine 65:");
    EXPECT_EQ(outcomeOf([&] {
                  away->putFile(std::make_shared<BytesInput>("hello"), L"x", 5, kHelloMd5, docs, false);
              }).substr(0, 10),
              "engine 65:");
}

TEST_F(TransferTest, StopFromAnotherThread)
{
    const std::string content = randomBytes(2 << 20);
    const std::string md5 = qx::tools::Md5::compute(content);
    const std::string big = fake.addFile(docs, "big.bin", content);
    enum Moment { Body, Stall };
    const struct {
        const char* label;
        bool upload;
        Moment moment;
    } cases[] = {
        {"upload, during the body", true, Body},
        {"upload, while the service is silent", true, Stall},
        {"download, during the body", false, Body},
        {"download, while the service is silent", false, Stall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new driver for each row, because stop() is final for the driver it is called on.
        std::unique_ptr<BrivekRawDriver> storage = client();
        service.clearLog();
        // Two signals in opposite directions: the transfer opens inside once it is within the
        // stream, the test opens stopped once stop() has returned. They are declared before the
        // thread, which uses them by reference.
        Latch inside, stopped;
        auto input = std::make_shared<BytesInput>(content);
        auto out = std::make_shared<KeepingOutput>();
        if (c.moment == Body) {
            // The stream holds the transfer until the stop was asked.
            input->beforeRead = [&](int read) {
                // Holds the first read or write until the stop was asked, so the transfer cannot
                // finish before it. The same hook serves both streams, of which each row uses one.
                if (read == 1) {
                    inside.open();
                    stopped.wait();
                }
            };
            out->beforeWrite = input->beforeRead;
        } else {
            fake.answerNext(HttpResponse::withFault(HttpResponse::Fault::Stall));
        }
        std::string outcome;
        BoundedThread transfer([&] {
            outcome = outcomeOf([&] {
                if (c.upload)
                    storage->putFile(input, L"big.bin", content.size(), md5, docs, false);
                else
                    storage->getFile(big, out, md5);
            });
        });
        // The stop must meet a running transfer. Asked too early, it would have the transfer
        // refused before anything is sent, with the same outcome text, and the row would prove
        // nothing.
        if (c.moment == Body)
            ASSERT_TRUE(inside.wait());
        else
            ASSERT_TRUE(requestsReach(1));
        storage->stop();
        EXPECT_TRUE(storage->isStopped());
        stopped.open();
        // Well before the service would answer or the low-speed limit end it.
        ASSERT_TRUE(transfer.join(std::chrono::seconds(15)));
        // Read after the join, because the other thread writes this string.
        EXPECT_EQ(outcome, "file 4: stopped operation");

        // Stopped for good: later transfers are refused before anything is
        // sent; plain requests still go.
        service.clearLog();
        EXPECT_EQ(outcomeOf([&] { storage->getFile(big, out); }), "file 4: stopped operation");
        EXPECT_EQ(outcomeOf([&] { storage->putEmptyFile(L"e", docs, false); }), "file 4: stopped operation");
        // Checked before createFolder, which does send a request.
        EXPECT_TRUE(service.requests().empty());
        EXPECT_EQ(outcomeOf([&] { storage->createFolder(L"still works", docs); }), "ok");
    }
    // The stopped uploads used the same name in the same folder, so a half-sent body stored over
    // the old file would show here.
    EXPECT_EQ(fake.contentOf(big), content);
}

TEST_F(TransferTest, NetworkLog)
{
    // TMPDIR points to the fixture's own folder, so the log starts out there without entries of
    // other processes.
    const fs::path log = fs::path(qx::tools::narrow(qx::tools::FileSystemTools::getTempPath())) / "orbeliNetworkLog.txt";
    // A log that does not exist yet counts as zero bytes, which lets the checks below compare
    // sizes before the first entry.
    auto logSize = [&] {
        boost::system::error_code ec;
        const auto size = fs::file_size(log, ec);
        return ec ? 0 : size;
    };
    auto upload = [&](BrivekRawDriver& storage) {
        return outcomeOf([&] {
            storage.putFile(std::make_shared<BytesInput>("hello"), L"\u00e9t\u00e9.txt", 5, kHelloMd5, docs, false);
        });
    };
    // The cast gives both elements the type const char*; a bare nullptr would keep the list's type
    // from being deduced. An empty value leaves the log off, just as the null one does.
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        qx::test::ScopedEnv variable("ORBELI_NETWORK_LOG", value);
        const auto before = logSize();
        std::unique_ptr<BrivekRawDriver> storage = client();
        EXPECT_EQ(upload(*storage), "ok");
        EXPECT_EQ(logSize(), before);
    }

    qx::test::ScopedEnv variable("ORBELI_NETWORK_LOG", "1");
    std::unique_ptr<BrivekRawDriver> storage = client();
    const auto before = logSize();
    EXPECT_EQ(upload(*storage), "ok");
    fake.answerNext(HttpResponse::withFault(HttpResponse::Fault::CloseWithoutAnswer));
    EXPECT_NE(upload(*storage), "ok");
    std::ifstream in(log.string());
    // Skips what was in the log before, so the lines counted below belong to the two uploads that
    // follow.
    in.seekg(static_cast<std::streamoff>(before));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const std::string hyphens(113, '-');
    const std::regex date("\\d{4}-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-\\d{2} \\d{2}:\\d{2}:\\d{2}");
    // One letter and 97 more characters make a label column of 98, followed by the number and its
    // unit. The first label below has 90 characters and is filled up with 8 spaces.
    const std::regex timing("[A-Za-z].{97}[0-9.e+-]+ (s|Bytes/s)");
    // A head and a timing block for the upload that was answered, a head
    // block only for the one that was not.
    ASSERT_EQ(lines.size(), 5u + 9u + 5u);
    for (std::size_t head : {std::size_t(0), std::size_t(14)}) {
        EXPECT_EQ(lines[head], hyphens);
        EXPECT_EQ(lines[head + 1], "File name:  \xC3\xA9t\xC3\xA9.txt");
        EXPECT_EQ(lines[head + 2], "File size:  5 Bytes");
        EXPECT_EQ(lines[head + 3].substr(0, 12), "Start date: ");
        EXPECT_TRUE(std::regex_match(lines[head + 3].substr(12), date)) << lines[head + 3];
        EXPECT_EQ(lines[head + 4], "***");
    }
    EXPECT_EQ(lines[5].substr(0, 98),
              "Time it took from the start until the connect to the remote host (or proxy) was completed:" +
                  std::string(8, ' '));
    EXPECT_EQ(lines[9].substr(0, 28), "Total time of the transfert:");
    EXPECT_EQ(lines[10].substr(0, 21), "Average upload speed:");
    for (std::size_t i = 5; i <= 10; ++i)
        EXPECT_TRUE(std::regex_match(lines[i], timing)) << lines[i];
    EXPECT_EQ(lines[11], "***");
    EXPECT_TRUE(std::regex_match(lines[12].substr(13), date)) << lines[12];
    EXPECT_EQ(lines[12].substr(0, 13), "Finish date: ");
    EXPECT_EQ(lines[13], hyphens);

    struct stat status;
    // lstat looks at the entry itself, not at the target of a link. The log holds file names, and
    // mode 0600 lets its owner alone read and write it.
    ASSERT_EQ(::lstat(log.string().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // A link in the log's place is not followed; the upload goes on.
    qx::test::ScratchFolder scratch;
    qx::test::writeFile(scratch / "elsewhere", "");
    const fs::path kept = log.string() + ".kept";
    // The real log is moved aside within its folder to free the name for the link, and is put back
    // at the end. An empty target afterwards shows that nothing was written through the link.
    fs::rename(log, kept);
    fs::create_symlink(scratch / "elsewhere", log);
    EXPECT_EQ(upload(*storage), "ok");
    EXPECT_EQ(qx::test::readFile(scratch / "elsewhere"), "");
    // Removes the link itself, not the file it points to.
    fs::remove(log);
    fs::rename(kept, log);
}

// Read the process's memory figures from the kernel.
long statusKiB(const char* field)
{
    // A line looks like "VmRSS:", a tab, then the padded number and "kB". The field is passed with
    // its colon, the + 1 steps over the tab, and atol skips the padding and stops at the unit.
    // Without such a line the result is -1.
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, std::strlen(field), field) == 0)
            return std::atol(line.c_str() + std::strlen(field) + 1);
    return -1;
}

// A sparse file a little above 4 GiB goes up (its length travels as a
// 64-bit number; the service checks length and MD5) while the memory in
// use stays flat: the client never holds the file. (Downloads stream the
// same way; the benchmark measures their memory on 1 GiB.)
TEST_F(TransferTest, SlowSparseFileAboveFourGiB)
{
    // The service runs in this process, so a body it kept would count in the memory measured
    // below.
    service.keepBodiesUpTo(1 << 20);
    qx::test::ScratchFolder scratch;
    const fs::path sparse = scratch / "sparse.bin";
    // 4294967296 + 1048576 + 7 = 4296015879 bytes. A length cut to 32 bits would come out as
    // 1048583 and fail the checks on the header and the stored size.
    const std::uint64_t size = (std::uint64_t(4) << 30) + (1 << 20) + 7;
    {
        // The file is created empty and then extended by truncate, which leaves a hole that reads
        // as zeros and takes almost no disk space.
        std::ofstream(sparse.string()).close();
        ASSERT_EQ(::truncate(sparse.string().c_str(), static_cast<off_t>(size)), 0);
    }
    std::unique_ptr<BrivekRawDriver> storage = client();
    // On Linux this resets VmHWM to the present resident size. The temporary stream is flushed and
    // closed at the end of the statement, so the reset is done before the next line reads its
    // starting value.
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
    const long rssBefore = statusKiB("VmRSS:");

    // The digest of that many zero bytes, known in advance: the run spends
    // its time on the transfer, the service's check included.
    const std::string md5 = "424170f177fca379df99c7ffb3d24e62";
    FileInfoPtr info;
    ASSERT_EQ(outcomeOf([&] {
                  info = storage->putFile(std::make_shared<qx::diskfiledao::InputDiskFileStream>(sparse),
                                          L"sparse.bin", size, md5, docs, false);
              }),
              "ok");
    EXPECT_EQ(info->size, size);
    EXPECT_EQ(lastRequest().header("content-length"), std::to_string(size));
    EXPECT_EQ(fake.sizeOf(info->id), size);
    EXPECT_EQ(fake.md5Of(info->id), md5);

    // Under the address sanitizer the blocks the transfer freed wait in its
    // quarantine (256 MiB) before their memory is used again: the bound grows
    // by that much, and a client holding the file (4 GiB) still breaks it.
    const long quarantine = qxtest::kAddressSanitizer ? 256 * 1024 + 64 * 1024 : 0;
    // The peak since the reset less the size at the start, in KiB. The bound is 64 MiB, or 384 MiB
    // with the sanitizer (64 + 256 + 64), far below the 4 GiB a held file would add.
    const long growth = statusKiB("VmHWM:") - rssBefore;
    EXPECT_LT(growth, 64 * 1024 + quarantine) << "peak memory grew by " << growth << " KiB";
}

} // namespace
