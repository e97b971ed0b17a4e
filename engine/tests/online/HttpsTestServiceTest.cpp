// The loopback HTTPS service itself, through plain libcurl: the behaviour
// later clients rely on (connection reuse, request bodies announced with
// "Expect: 100-continue" or sent chunked, paths without handler).
// ctest-label: integration

#include "support/HttpsTestService.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using qx::test::HttpRequest;
using qx::test::HttpResponse;
using qx::test::HttpsTestService;
using qx::test::TestCertificateAuthority;

namespace {

// libcurl may hand over one response in several pieces, so the callback appends; the test has to
// clear the string between requests. A return value other than size * count makes libcurl abort
// the transfer.
size_t collect(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The offset lives across callback calls and ends at data.size(), so sending the same data again
// needs it set back to 0.
struct Upload {
    std::string data;
    size_t offset = 0;
};

// Copies the next piece, at most what libcurl's buffer holds. Once the data is used up it returns
// 0, which libcurl takes as the end of the body; a chunked upload has no other end mark.
size_t supply(char* buffer, size_t size, size_t count, void* in)
{
    Upload* upload = static_cast<Upload*>(in);
    const size_t n = std::min(size * count, upload->data.size() - upload->offset);
    std::memcpy(buffer, upload->data.data() + upload->offset, n);
    upload->offset += n;
    return n;
}

TEST(HttpsTestService, ServesRequestsOverOneConnection)
{
    TestCertificateAuthority ca;
    HttpsTestService service(ca.issue({"127.0.0.1"}));
    service.handle("/echo", [](const HttpRequest& r) {
        return HttpResponse::ok(r.method + " " + r.parameter("a") + " " + std::to_string(r.body.size()) + " " +
                                r.header("expect"));
    });
    const std::string bundle = ::testing::TempDir() + "/qx-test-ca.pem";
    ca.writeBundle(bundle);

    CURL* curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    std::string body;
    curl_easy_setopt(curl, CURLOPT_CAINFO, bundle.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const std::string base = service.baseUrl();

    // A plain GET, decoded parameters.
    curl_easy_setopt(curl, CURLOPT_URL, (base + "echo?a=x%26y%2B+z").c_str());
    // The query shows the decoding: %26 becomes "&" and %2B becomes "+", while a bare "+" stays
    // "+" instead of turning into a space. The answer ends in a space because a GET carries no
    // Expect value.
    ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
    EXPECT_EQ(body, "GET x&y++z 0 ");

    // A PUT of a known size large enough for libcurl to ask first.
    Upload upload;
    upload.data.assign(2 * 1024 * 1024, 'u');
    body.clear();
    curl_easy_setopt(curl, CURLOPT_URL, (base + "echo?a=put").c_str());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, supply);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.data.size()));
    ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
    EXPECT_EQ(body, "PUT put 2097152 100-continue");

    // The same without a size: chunked.
    upload.offset = 0;
    body.clear();
    // A size of -1 means unknown. URL, callbacks and upload mode are still set on the handle from
    // the request before.
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
    ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
    // The 16 characters end just after the body size, so whether libcurl sent an Expect header
    // here is left open.
    EXPECT_EQ(body.substr(0, 16), "PUT put 2097152 ");

    // No handler for the path.
    body.clear();
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_URL, (base + "nothing").c_str());
    // A 404 still counts as a completed transfer, as CURLOPT_FAILONERROR is not set; the status
    // has to be asked for separately.
    ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    EXPECT_EQ(status, 404);
    curl_easy_cleanup(curl);

    // Four requests share one handshake because the same easy handle keeps its connection open
    // between transfers.
    EXPECT_EQ(service.handshakes(), 1);
    const std::vector<HttpRequest> log = service.requests();
    ASSERT_EQ(log.size(), 4u);
    // The log is in request order: GET, sized PUT, chunked PUT, unknown path.
    EXPECT_EQ(log[2].header("transfer-encoding"), "chunked");
    EXPECT_EQ(log[3].path, "/nothing");
    for (const HttpRequest& r : log)
        EXPECT_EQ(r.connection, 1);
    std::remove(bundle.c_str());
}

} // namespace
