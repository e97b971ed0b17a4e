#pragma once
// A loopback HTTPS service for tests of the engine's network clients: it
// plays the outside services (account, storage, update) so that no test
// reaches the network.
//
//     TestCertificateAuthority ca;
//     HttpsTestService service(ca.issue({"127.0.0.1"}));
//     service.handle("/partners.do", [](const HttpRequest& r) {
//         return HttpResponse::ok("<result/>");
//     });
//     ... point the client at service.baseUrl() ("https://127.0.0.1:<port>/"),
//     trusting ca.certificatePem() ...
//     EXPECT_EQ(service.requests().size(), 1u);
//
// What it does:
// - listens on 127.0.0.1 at a port the system picks, from construction
//   until stop() or destruction; one thread per connection;
// - TLS with the certificate given (issue one for another name, or from
//   another CA, to see a client refuse it); handshakes() counts the
//   completed ones, so a test can tell that requests shared a connection;
// - HTTP/1.1 with keep-alive, "Expect: 100-continue" (answered before the
//   body is read), request bodies by Content-Length or chunked;
// - handlers registered per path (the target before "?"); a path without a
//   handler is answered 404;
// - request bodies of any length: each is digested (MD5) as it arrives and
//   kept only up to keepBodiesUpTo() bytes, so an upload of many GiB needs
//   no memory; answers may stream a body of any length from a function;
// - a request log: every request whose head was read, in arrival order,
//   logged before its handler runs;
// - faults chosen by the handler's response: a stall (no answer until the
//   service stops), a trickle (the body a byte at a time), a truncated
//   body, a connection closed without answer; HTML error pages and
//   redirects are plain responses; a body without a length (chunked) or
//   generated while it is sent (generatedBytes). refusedPort() gives a port where the
//   connection is refused.
//
// Threads: handlers run on the connection threads, possibly at once; the
// log and the counters may be read from any thread. stop() closes every
// connection, releases stalled ones and joins all threads; every wait of
// the service is bounded.

#include "support/TestCertificateAuthority.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace qx {
namespace test {

struct HttpRequest {
    std::string method;
    std::string target; // as sent: path and query
    std::string path;
    std::string query;  // after "?", still escaped
    // The query's pairs in order, percent-decoded ("+" stays "+").
    std::vector<std::pair<std::string, std::string>> parameters;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;   // empty when longer than the service keeps
    bool bodyKept = true;
    std::uint64_t bodyLength = 0;
    std::string bodyMd5;    // lower-case hexadecimal
    bool bodyZeros = true;  // every byte 0 (so an empty body too)
    int connection = 0; // 1 for the first connection of the service, ...

    // The first value of the name, or "" when absent.
    std::string parameter(const std::string& name) const;
    bool hasParameter(const std::string& name) const;
    std::vector<std::string> parameterNames() const;
    std::string header(const std::string& lowerCaseName) const;
};

struct HttpResponse {
    enum class Fault {
        None,
        Stall,              // read the request, answer nothing until the service stops
        Trickle,            // the head, then the body one byte every trickleMilliseconds
        TruncatedBody,      // the head and half the body, then close
        CloseWithoutAnswer, // close right after reading the request
    };

    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    Fault fault = Fault::None;
    int trickleMilliseconds = 50;
    bool close = false; // "Connection: close" and close after answering
    // With fill set, the body is streamLength bytes that fill writes, piece
    // by piece (offset, buffer, count); body is then not sent.
    std::function<void(std::uint64_t, char*, std::size_t)> fill;
    std::uint64_t streamLength = 0;
    bool chunked = false; // no length: the body in chunked encoding
    // A body of this many bytes (a repeating pattern) made while it is sent,
    // in place of `body`, for answers too large to hold.
    std::uint64_t generatedBytes = 0;

    static HttpResponse ok(const std::string& body, const std::string& contentType = "text/xml");
    static HttpResponse withStatus(int status, const std::string& body, const std::string& contentType = "text/html");
    static HttpResponse redirect(const std::string& location, int status = 302);
    static HttpResponse withFault(Fault fault);
};

typedef std::function<HttpResponse(const HttpRequest&)> HttpHandler;

class HttpsTestService {
  public:
    explicit HttpsTestService(const TestCertificate& certificate);
    ~HttpsTestService();
    HttpsTestService(const HttpsTestService&) = delete;
    HttpsTestService& operator=(const HttpsTestService&) = delete;

    int port() const { return port_; }
    // "https://127.0.0.1:<port>/"
    std::string baseUrl() const;

    // Registers (or replaces) the handler of an exact path.
    void handle(const std::string& path, HttpHandler handler);
    // Request bodies longer than this are digested, not kept (unlimited by
    // default).
    void keepBodiesUpTo(std::size_t bytes) { keepLimit_ = bytes; }

    std::vector<HttpRequest> requests() const;
    void clearLog();
    int handshakes() const { return handshakes_; }
    int failedHandshakes() const { return failedHandshakes_; }
    int connections() const { return connections_; }

    void stop();

    // A loopback port bound by nobody who listens: connecting is refused.
    // The port stays reserved as long as the returned holder lives.
    class RefusedPort {
      public:
        RefusedPort();
        ~RefusedPort();
        int port() const { return port_; }

      private:
        int fd_ = -1;
        int port_ = 0;
    };

  private:
    void acceptLoop();
    void serve(int fd, int number);
    bool waitUnlessStopping(int milliseconds);

    SSL_CTX* context_ = nullptr;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> handshakes_{0};
    std::atomic<int> failedHandshakes_{0};
    std::atomic<int> connections_{0};
    std::atomic<std::size_t> keepLimit_{static_cast<std::size_t>(-1)};

    mutable std::mutex mutex_; // handlers, log, open sockets, threads
    std::condition_variable stopped_;
    std::map<std::string, HttpHandler> handlers_;
    std::vector<HttpRequest> log_;
    std::vector<int> open_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

} // namespace test
} // namespace qx
