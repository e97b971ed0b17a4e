// The HTTP client: its address rules, its progress arithmetic driven through
// libcurl's callback with a clock of the test's own, and the events of real
// transfers against the loopback HTTPS service.
// ctest-label: integration

#include "update/HttpClientV2.h"

#include "UpdateTestSupport.h"
#include "support/BoundedThread.h"
#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <thread>

using qx::test::BoundedThread;
using qx::test::HttpEventRecorder;
using qx::test::HttpRequest;
using qx::test::HttpResponse;
using qx::test::HttpsTestService;
using qx::test::OnlineTestInstallation;
using qx::test::TestCertificateAuthority;
using qx::update::HttpClientV2;
using qx::update::HttpDownloadInfoEvent;

namespace {

// Whatever is not HTTPS reads as "http", so a third protocol value would show up here as plain
// HTTP.
std::string protocolText(HttpClientV2::Protocol protocol)
{
    return protocol == HttpClientV2::HTTPS ? "https" : "http";
}

// Puts one URL through the parsing constructor and joins the getters with single spaces, so that a
// table row can hold the whole result as one string. A refused URL gives the exception's text
// instead. Exceptions of another type are not caught and fail the test.
std::string addressOf(const std::string& url)
{
    try {
        HttpClientV2 client(url);
        return protocolText(client.getProtocol()) + " " + client.getHost() + " " + client.getRequest() + " " +
               client.getUrl();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
}

TEST(HttpClientAddress, FromUrl)
{
    const struct {
        const char* url;
        const char* expected; // protocol, host (escaped), request, URL
    } cases[] = {
        {"https://updates.example/a/b.zip", "https updates.example /a/b.zip https://updates.example/a/b.zip"},
        {"HTTPS://Updates.Example/Path/x.zip?v=2&q=a%20b",
         "https Updates.Example /Path/x.zip?v=2&q=a%20b HTTPS://Updates.Example/Path/x.zip?v=2&q=a%20b"},
        {"HtTp://host", "http host / HtTp://host"},
        {"http://host/", "http host / http://host/"},
        {"https://127.0.0.1:8443/x", "https 127.0.0.1%3A8443 /x https://127.0.0.1:8443/x"},
        {"ftp://host/x", "Malformed URL: ftp://host/x"},
        {"httpss://host/x", "Malformed URL: httpss://host/x"},
        {"https:/host/x", "Malformed URL: https:/host/x"},
        {"host/x", "Malformed URL: host/x"},
        {"https://", "Malformed URL: https://"},
        {"https:///x", "Malformed URL: https:///x"},
        {" https://host/", "Malformed URL:  https://host/"},
        {"https://host/a\nb", "Malformed URL: https://host/a\nb"},
        {"", "Malformed URL: "},
    };
    // The URL is streamed as the failure text because the rows have no label of their own.
    for (const auto& c : cases)
        EXPECT_EQ(addressOf(c.url), c.expected) << c.url;
}

TEST(HttpClientAddress, FromProtocolHostAndRequest)
{
    const struct {
        HttpClientV2::Protocol protocol;
        const char* host;
        const char* request;
        const char* url;
        const char* storedRequest;
    } cases[] = {
        {HttpClientV2::HTTPS, "updates.example", "x/y", "https://updates.example/x/y", "/x/y"},
        {HttpClientV2::HTTPS, "updates.example/", "/x", "https://updates.example//x", "/x"},
        {HttpClientV2::HTTPS, "updates.example", "/x?a=1", "https://updates.example/x?a=1", "/x?a=1"},
        {HttpClientV2::HTTP, "updates.example", "", "http://updates.example/", "/"},
        {HttpClientV2::HTTPS, "127.0.0.1:8443", "/v18/", "https://127.0.0.1:8443/v18/", "/v18/"},
    };
    for (const auto& c : cases) {
        HttpClientV2 client(c.protocol, c.host, c.request);
        EXPECT_EQ(client.getUrl(), c.url) << c.host << " + " << c.request;
        EXPECT_EQ(client.getRequest(), c.storedRequest) << c.host << " + " << c.request;
        EXPECT_EQ(client.getHost(), c.host) << "given as it is";
        EXPECT_EQ(client.getProtocol(), c.protocol);
        // The final URL belongs to a finished transfer, so a client that has downloaded nothing
        // has an empty one.
        EXPECT_EQ(client.getFinalUrl(), "");
    }
}

// A client whose progress clock is the test's.
class ClockedClient : public HttpClientV2 {
  public:
    // No transfer is made to this address; the tests call the progress callback directly.
    ClockedClient() : HttpClientV2("https://updates.example/a.zip") {}
    // The clock is set before the reset, so that a start time taken from currentTime() during the
    // reset is already the new one.
    void restart(std::int64_t ms)
    {
        setMs(ms);
        resetProgress();
    }
    // Counts from the clock's epoch, which makes a row's time an absolute value and lets a restart
    // go back to 0.
    void setMs(std::int64_t ms) { now_ = Clock::time_point() + std::chrono::milliseconds(ms); }

  protected:
    Clock::time_point currentTime() const override { return now_; }

  private:
    Clock::time_point now_;
};

// The rows run in order on one client, so the rate sample of one row carries into the next until a
// restart. The rate is in KiB per second over the time since the last sample: 10240 - 3072 bytes
// are 7 KiB, over 1.5 s that is 4.67, reported as 4. The time left follows the average since the
// start: 1024 bytes in 0.2 s leave 9216 bytes, or 1.8 s, reported as 2.
TEST(HttpClientProgress, Arithmetic)
{
    const std::int64_t GiB = 1ll << 30;
    const char* const none = "-";
    const struct {
        const char* step;
        bool restart;
        std::int64_t ms; // since the start
        std::int64_t total, done;
        const char* reported; // size done percent rate timeleft, or "-"
    } rows[] = {
        {"length not known yet", true, 0, 0, 0, none},
        {"length never known", false, 100, 0, 500, none},
        {"negative length", false, 150, -1, 500, none},
        {"first bytes: no sample yet, rate 0", false, 200, 10240, 1024, "10240 1024 10 0 2"},
        {"just under a second: rate kept", false, 999, 10240, 2048, "10240 2048 20 0 4"},
        {"one second: 3 KiB sampled", false, 1000, 10240, 3072, "10240 3072 30 3 3"},
        {"percent rounds down, time left up", false, 1500, 10240, 10239, "10240 10239 99 3 1"},
        {"last 7 KiB over 1.5 s", false, 2500, 10240, 10240, "10240 10240 100 4 0"},
        {"new download: nothing done", true, 0, 100, 0, "100 0 0 0 4294967295"},
        {"29 of 50 is 58 percent, not 57", true, 0, 50, 29, "50 29 58 0 0"},
        {"sizes over 4 GiB saturate", true, 0, 5 * GiB, 0, "4294967295 0 0 0 4294967295"},
        {"rate over 32 bits saturates", false, 1000, 5 * GiB, 1ll << 62,
         "4294967295 4294967295 100 4294967295 0"},
        {"long time left saturates", true, 0, 4000000000ll, 0, "4000000000 0 0 0 4294967295"},
        {"", false, 100000000, 4000000000ll, 1, "4000000000 1 0 0 4294967295"},
    };
    ClockedClient client;
    auto recorder = std::make_shared<HttpEventRecorder>();
    client.addObserver(recorder);
    // Number of events already accounted for; whatever lies beyond it came from the current row's
    // call.
    std::size_t seen = 0;
    for (const auto& row : rows) {
        if (row.restart)
            client.restart(row.ms);
        client.setMs(row.ms);
        // Zero tells libcurl to go on. The two trailing zeros are the upload figures, which play
        // no part in a download.
        EXPECT_EQ(HttpClientV2::progressCallBack(&client, row.total, row.done, 0, 0), 0) << row.step;
        const auto events = recorder->events();
        std::string reported = none;
        if (events.size() > seen) {
            // The assertion has to end the test here, because the lines below use the pointer.
            auto info = std::dynamic_pointer_cast<HttpDownloadInfoEvent>(events.back());
            ASSERT_TRUE(info) << row.step;
            reported = std::to_string(info->getSize()) + " " + std::to_string(info->getDownloaded()) + " " +
                       std::to_string(info->getPercent()) + " " + std::to_string(info->getRate()) + " " +
                       std::to_string(info->getTimeleft());
        }
        // The count is checked apart from the text: a call that sent two events would leave a
        // correct last one and still be wrong.
        EXPECT_EQ(events.size(), seen + (reported == none ? 0 : 1)) << row.step;
        seen = events.size();
        EXPECT_EQ(reported, row.reported) << row.step;
    }

    // A stopped client aborts the transfer from the progress callback, also
    // while nothing arrives, and reports nothing more.
    client.stop();
    // libcurl aborts a transfer when its progress callback returns anything but 0. Total and done
    // of 0 are what it passes while no data has come.
    EXPECT_NE(HttpClientV2::progressCallBack(&client, 0, 0, 0, 0), 0);
    EXPECT_NE(HttpClientV2::progressCallBack(&client, 100, 50, 0, 0), 0);
    EXPECT_EQ(recorder->events().size(), seen);
}

// Converting a double outside the target's range, or a NaN, to an integer is undefined in C++, so
// the value has to be bounded before the cast. Fractions are cut off, not rounded: 12.9 gives 12.
// The largest 32-bit value is exact in a double, so the step from max to max + 1 really tests the
// edge.
TEST(HttpClientProgress, Saturation)
{
    const double max = 4294967295.0;
    EXPECT_EQ(HttpClientV2::saturate(-1), 0u);
    EXPECT_EQ(HttpClientV2::saturate(std::numeric_limits<double>::quiet_NaN()), 0u);
    EXPECT_EQ(HttpClientV2::saturate(12.9), 12u);
    EXPECT_EQ(HttpClientV2::saturate(max), 4294967295u);
    EXPECT_EQ(HttpClientV2::saturate(max + 1), 4294967295u);
    EXPECT_EQ(HttpClientV2::saturate(std::numeric_limits<double>::infinity()), 4294967295u);
}

// An output stream that takes `room` bytes and then fails, as a full disk does.
class FullBuffer : public std::streambuf {
  public:
    // No put area is set up, so the characters reach the two overrides below directly and room_ is
    // an exact count.
    explicit FullBuffer(std::size_t room) : room_(room) {}

  protected:
    // A short count is how a stream buffer reports a failed write; std::ostream::write() then sets
    // badbit. With 100000 bytes of room and blocks of 16384, six blocks fit (98304), and the
    // seventh takes 1696 and returns less than it was given.
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        const std::streamsize taken = std::min<std::streamsize>(n, static_cast<std::streamsize>(room_));
        room_ -= static_cast<std::size_t>(taken);
        return taken;
    }
    // The path for single characters. not_eof() keeps a character whose value equals eof from
    // being read as a failure.
    int_type overflow(int_type c) override
    {
        if (room_ == 0)
            return traits_type::eof();
        --room_;
        return traits_type::not_eof(c);
    }

  private:
    std::size_t room_;
};

class HttpClientTransfer : public ::testing::Test {
  protected:
    // Registers one path for each kind of answer. The handlers run when a request comes in and
    // reach the fixture through `this`.
    void SetUp() override
    {
        service.handle("/data",
                       [this](const HttpRequest&) { return HttpResponse::ok(body, "application/zip"); });
        // A chunked answer carries no Content-Length, so the client learns the size only by
        // counting what arrives.
        service.handle("/unsized", [this](const HttpRequest&) {
            HttpResponse r = HttpResponse::ok(body, "application/zip");
            r.chunked = true;
            return r;
        });
        service.handle("/error-page", [](const HttpRequest&) {
            return HttpResponse::withStatus(404, "<response><error>missing</error></response>", "text/xml");
        });
        service.handle("/moved", [this](const HttpRequest&) { return HttpResponse::redirect(url("data")); });
        // Names the service's own port with the http scheme, so the redirect differs from "/moved"
        // in its protocol and not in its host or port.
        service.handle("/to-plain", [this](const HttpRequest&) {
            return HttpResponse::redirect("http://127.0.0.1:" + std::to_string(service.port()) + "/data");
        });
        service.handle("/loop", [this](const HttpRequest&) { return HttpResponse::redirect(url("loop")); });
        // The 400 bytes are sent with pauses of 50 ms, which leaves time for a stop while part of
        // the body is still to come.
        service.handle("/slow", [this](const HttpRequest&) {
            HttpResponse r = HttpResponse::ok(body.substr(0, 400), "application/zip");
            r.fault = HttpResponse::Fault::Trickle;
            r.trickleMilliseconds = 50;
            return r;
        });
        service.handle(
            "/stall", [](const HttpRequest&) { return HttpResponse::withFault(HttpResponse::Fault::Stall); });
    }

    // Paths are given without a leading slash, since the base URL already ends in one.
    std::string url(const std::string& path) const { return service.baseUrl() + path; }

    struct Run {
        std::string sequence; // the client's events
        std::string outcome;  // "ok", "stopped", "too large", "bad status N", "error: <what>"
        std::string written;
        std::string finalUrl;
    };

    // Turns the result of a download into a word that a table can hold. The handler for
    // std::runtime_error comes last, so that it cannot take a stop, a size refusal or a bad status
    // away from the handlers made for them.
    static std::string outcomeOf(HttpClientV2& client, std::ostream& out)
    {
        try {
            client.download(out);
            return "ok";
        } catch (const HttpClientV2::StoppedException&) {
            return "stopped";
        } catch (const HttpClientV2::TooLargeException&) {
            return "too large";
        } catch (const HttpClientV2::BadStatusException& e) {
            // The error code is ECONNREFUSED whatever the HTTP status was; the status itself comes
            // from getStatus().
            EXPECT_EQ(e.code().value(), ECONNREFUSED);
            return "bad status " + std::to_string(e.getStatus());
        } catch (const std::runtime_error& e) {
            return std::string("error: ") + e.what();
        }
    }

    // One download with a client of its own. A maxSize of 0 sets no bound, as the 300000-byte body
    // passes with it. The recorder is attached before the download, or the begin event would be
    // missed.
    Run fetch(const std::string& address, std::uint64_t maxSize = 0)
    {
        HttpClientV2 client(address);
        client.setMaxSize(maxSize);
        auto recorder = std::make_shared<HttpEventRecorder>();
        client.addObserver(recorder);
        std::ostringstream out;
        Run run;
        run.outcome = outcomeOf(client, out);
        run.sequence = recorder->sequence();
        run.written = out.str();
        run.finalUrl = client.getFinalUrl();
        return run;
    }

    // The order of these members matters: the service takes its certificate from the installation,
    // which therefore has to be constructed first.
    OnlineTestInstallation installation;
    HttpsTestService service{installation.serverCertificate()};
    const std::string body = qx::test::noise(300000);
};

// In a sequence, "http_download_info*" stands for a run of progress events, whose number depends
// on timing. Without a length there is none. A refused connection gives an extra
// http_connection_error before the final error, and a size refusal ends with its own event instead
// of http_download_error.
TEST_F(HttpClientTransfer, EventSequences)
{
    HttpsTestService::RefusedPort refused;
    const std::string refusedUrl = "https://127.0.0.1:" + std::to_string(refused.port()) + "/data";
    const struct {
        const char* label;
        std::string address;
        std::uint64_t maxSize;
        const char* sequence;
        std::string outcome; // the start of it for errors
        std::string finalUrl;
    } cases[] = {
        {"with a length", url("data"), 0, "http_download_begin http_download_info* http_download_end", "ok",
         url("data")},
        {"without a length: no progress", url("unsized"), 0, "http_download_begin http_download_end", "ok",
         url("unsized")},
        {"404 with an XML page", url("error-page"), 0,
         "http_download_begin http_download_info* http_download_error", "bad status 404", ""},
        {"refused port", refusedUrl, 0, "http_download_begin http_connection_error http_download_error",
         "error: HttpClient downloadCURL say : ", ""},
        {"302 to https followed", url("moved"), 0,
         "http_download_begin http_download_info* http_download_end", "ok", url("data")},
        {"302 to http refused", url("to-plain"), 0,
         "http_download_begin http_download_info* http_download_error",
         "error: HttpClient downloadCURL say : ", ""},
        {"more than 10 redirects", url("loop"), 0, "", "error: HttpClient downloadCURL say : ", ""},
        {"announced length over the bound", url("data"), 1000, "http_download_begin http_download_too_large",
         "too large", ""},
        {"received length over the bound", url("unsized"), 1000,
         "http_download_begin http_download_too_large", "too large", ""},
    };
    for (const auto& c : cases) {
        service.clearLog();
        const Run run = fetch(c.address, c.maxSize);
        // An empty expected sequence means that just the last event is compared. If the sequence
        // is a single word, rfind() gives npos, and npos + 1 wraps to 0, so the whole text is
        // taken.
        if (*c.sequence)
            EXPECT_EQ(run.sequence, c.sequence) << c.label;
        else // the redirects' own small bodies may or may not report progress
            EXPECT_EQ(run.sequence.substr(run.sequence.rfind(' ') + 1), "http_download_error") << c.label;
        // Only as much as the table gives is compared, because the rest of an error line is
        // libcurl's wording.
        EXPECT_EQ(run.outcome.substr(0, c.outcome.size()), c.outcome) << c.label << ": " << run.outcome;
        // The final URL is the one after redirects, so "/moved" ends at "data". A failed download
        // leaves it empty.
        EXPECT_EQ(run.finalUrl, c.finalUrl) << c.label;
        if (run.outcome == "ok") {
            // Compared inside EXPECT_TRUE so that a mismatch does not print two bodies of 300000
            // bytes.
            EXPECT_TRUE(run.written == body) << c.label << ": the body arrives whole";
        }
    }
    // The refused redirect never reached the plain address, and the loop
    // ended after ten redirects.
    service.clearLog();
    fetch(url("to-plain"));
    EXPECT_EQ(service.requests().size(), 1u);
    service.clearLog();
    fetch(url("loop"));
    // The first request plus the ten redirects that were followed.
    EXPECT_EQ(service.requests().size(), 11u);
}

// The body of a 404 is written to the caller's stream before the exception is thrown, so a caller
// can still read the server's explanation. It also means that a stream with content is no sign of
// success.
TEST_F(HttpClientTransfer, ErrorPageStaysInTheStream)
{
    const Run run = fetch(url("error-page"));
    EXPECT_EQ(run.outcome, "bad status 404");
    EXPECT_EQ(run.written, "<response><error>missing</error></response>");
}

// The certificate names the right hosts, so the issuer is what makes the client refuse it. The
// handshake fails before a request is sent: the service logs none, and no http_connection_error is
// reported.
TEST_F(HttpClientTransfer, UntrustedCertificateIsRefused)
{
    TestCertificateAuthority stranger("Stranger CA");
    HttpsTestService other(stranger.issue({"127.0.0.1", "localhost"}));
    other.handle("/data", [this](const HttpRequest&) { return HttpResponse::ok(body); });
    const Run run = fetch(other.baseUrl() + "data");
    EXPECT_EQ(run.sequence, "http_download_begin http_download_error");
    EXPECT_EQ(run.outcome.substr(0, 7), "error: ");
    EXPECT_EQ(run.written, "");
    EXPECT_TRUE(other.requests().empty());
}

TEST_F(HttpClientTransfer, FailedWriteIsAnError)
{
    HttpClientV2 client(url("data"));
    auto recorder = std::make_shared<HttpEventRecorder>();
    client.addObserver(recorder);
    // Room for a third of the body, so the write fails after progress has been reported.
    FullBuffer full(100000);
    std::ostream out(&full);
    EXPECT_EQ(outcomeOf(client, out).substr(0, 7), "error: ");
    EXPECT_EQ(recorder->sequence(), "http_download_begin http_download_info* http_download_error");
}

// The stop comes from the test's thread while the worker is inside download(). It has to work both
// while data arrives and while nothing does, when no write could notice it.
TEST_F(HttpClientTransfer, StopFromAnotherThread)
{
    const struct {
        const char* label;
        const char* path;
        const char* waitFor; // what has happened when the stop comes
        const char* sequence;
    } cases[] = {
        {"during the body", "slow", "http_download_info",
         "http_download_begin http_download_info* http_download_stopped"},
        {"during a stall", "stall", "", "http_download_begin http_download_stopped"},
    };
    for (const auto& c : cases) {
        service.clearLog();
        HttpClientV2 client(url(c.path));
        auto recorder = std::make_shared<HttpEventRecorder>();
        client.addObserver(recorder);
        std::ostringstream out;
        std::string outcome;
        // The worker writes `outcome` and `out` by reference, so both are declared before it and
        // are read after join().
        BoundedThread worker([&] { outcome = outcomeOf(client, out); });
        if (*c.waitFor) {
            ASSERT_TRUE(recorder->waitFor(c.waitFor)) << c.label;
        } else {
            // A stalled transfer sends no event to wait for, so the service's log shows when the
            // request has arrived. The wait is bounded at 2000 times 10 ms, or 20 s.
            for (int i = 0; i < 2000 && service.requests().empty(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_EQ(service.requests().size(), 1u) << c.label;
        }
        client.stop();
        // Far within the low-speed limit (60 s): the stop ended it.
        ASSERT_TRUE(worker.join(std::chrono::seconds(20))) << c.label;
        EXPECT_EQ(outcome, "stopped") << c.label;
        EXPECT_EQ(recorder->sequence(), c.sequence) << c.label;
        // Less than the 400 bytes of "/slow" shows that the stop came before the body was
        // complete.
        EXPECT_LT(out.str().size(), 400u) << c.label;
    }
}

// A stop is not cleared by starting a download. Both runs report begin and stopped, and neither
// sends a request.
TEST_F(HttpClientTransfer, StopBeforeTheDownloadHolds)
{
    HttpClientV2 client(url("data"));
    auto recorder = std::make_shared<HttpEventRecorder>();
    client.addObserver(recorder);
    client.stop();
    for (int run = 0; run < 2; ++run) {
        std::ostringstream out;
        EXPECT_EQ(outcomeOf(client, out), "stopped") << "only a new client forgets a stop";
    }
    EXPECT_EQ(recorder->sequence(),
              "http_download_begin http_download_stopped http_download_begin http_download_stopped");
    EXPECT_TRUE(service.requests().empty());
}

} // namespace
