/*
 * Runs a small HTTPS server on a loopback port so that client code can be tested against real
 * connections. An acceptor thread gives each connection a thread of its own, which does the TLS
 * handshake and then, request by request, reads the head, streams the body into a BodySink, logs
 * the request, calls the handler for its path and writes the answer or acts out the fault it asks
 * for. Handlers, log, open sockets and the thread list are shared under one mutex. stop() raises a
 * flag, shuts the sockets down to wake blocked threads and joins them, and must finish before the
 * TLS context is freed.
 */
#include "support/HttpsTestService.h"

#include "dao/EvpDigest.h"
#include "tools/Strings.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace qx {
namespace test {

namespace {

std::string lower(std::string text)
{
    // tolower is undefined for negative values, which a plain char above 127 can be, hence the
    // cast to unsigned char first.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trim(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    // For " a b\t" the first kept index is 1 and the last is 3, so 3 characters are taken: "a b".
    // Inner blanks stay.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

const char* reason(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Reads more bytes into the buffer; false when the peer closed or failed.
bool readMore(SSL* ssl, std::string& buffer)
{
    char chunk[16384];
    // A result of zero or less covers an orderly close, an error and the receive timeout that
    // acceptLoop() sets on the socket; callers treat them alike and give up the connection.
    const int n = SSL_read(ssl, chunk, sizeof chunk);
    if (n <= 0)
        return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
}

bool writeAll(SSL* ssl, const char* data, std::size_t size)
{
    std::size_t done = 0;
    // With a size of zero the loop is skipped and the call succeeds, which keeps SSL_write from
    // being called with no bytes, a case OpenSSL leaves undefined.
    while (done < size) {
        const int n = SSL_write(ssl, data + done, static_cast<int>(size - done));
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool writeAll(SSL* ssl, const std::string& data)
{
    return writeAll(ssl, data.data(), data.size());
}

// The exact bytes of `count` from the buffer, reading more as needed.
bool take(SSL* ssl, std::string& buffer, std::size_t count, std::string& out)
{
    while (buffer.size() < count)
        if (!readMore(ssl, buffer))
            return false;
    // Appends to out rather than replacing it. What lies beyond count stays in the buffer for the
    // next read.
    out.append(buffer, 0, count);
    buffer.erase(0, count);
    return true;
}

// Where a request's body goes as it arrives: its length, its digest, and
// the bytes themselves as long as the service keeps them.
class BodySink {
  public:
    BodySink(HttpRequest& request, std::size_t keepLimit)
        : request_(request), keepLimit_(keepLimit), digest_(dao::EvpDigest::md5())
    {
    }
    void add(const char* data, std::size_t size)
    {
        // Length, digest and zero check cover every byte passed in, including those that arrive
        // after the body itself has been dropped.
        request_.bodyLength += size;
        digest_.update(data, size);
        static const char zeros[4096] = {};
        // Compares in blocks of up to 4096 bytes, so 5000 bytes take one of 4096 and one of 904.
        // The first block with a non-zero byte clears the flag, which ends this loop and skips it
        // in later calls.
        for (std::size_t at = 0; request_.bodyZeros && at < size; at += sizeof zeros)
            request_.bodyZeros = std::memcmp(data + at, zeros, std::min(sizeof zeros, size - at)) == 0;
        if (!request_.bodyKept)
            return;
        // A body over the limit is dropped whole, not cut. With a limit of 10 and 6 bytes held, 4
        // more are kept but 5 more empty it. The swap gives the memory back, which clear() need
        // not do.
        if (request_.body.size() + size > keepLimit_) {
            request_.bodyKept = false;
            std::string().swap(request_.body);
            return;
        }
        request_.body.append(data, size);
    }
    void finish() { request_.bodyMd5 = digest_.finish(); }

  private:
    HttpRequest& request_;
    std::size_t keepLimit_;
    dao::EvpDigest digest_;
};

// `count` bytes of body, first from the buffer, then straight from the
// connection.
bool takeBody(SSL* ssl, std::string& buffer, std::uint64_t count, BodySink& sink)
{
    // The minimum is taken in 64 bits before narrowing, so a large count is not cut short. With
    // 100 bytes buffered and a count of 250, 100 come from the buffer and 150 from the connection.
    const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
    sink.add(buffer.data(), first);
    buffer.erase(0, first);
    count -= first;
    std::vector<char> chunk(65536);
    while (count > 0) {
        // Asks for no more than is left of the body, so what follows it, such as a chunk's line
        // end or the next request, stays unread.
        const int wanted = static_cast<int>(std::min<std::uint64_t>(count, chunk.size()));
        const int n = SSL_read(ssl, chunk.data(), wanted);
        if (n <= 0)
            return false;
        sink.add(chunk.data(), static_cast<std::size_t>(n));
        count -= static_cast<std::uint64_t>(n);
    }
    return true;
}

// Hands back the line without its "\r\n", so the empty line that ends the trailers comes out as an
// empty string.
bool takeLine(SSL* ssl, std::string& buffer, std::string& line)
{
    std::size_t end;
    while ((end = buffer.find("\r\n")) == std::string::npos)
        if (!readMore(ssl, buffer))
            return false;
    line = buffer.substr(0, end);
    buffer.erase(0, end + 2);
    return true;
}

bool readChunked(SSL* ssl, std::string& buffer, BodySink& body)
{
    for (;;) {
        std::string line;
        if (!takeLine(ssl, buffer, line))
            return false;
        // The size is hexadecimal, and stoul stops at the first character that is not a digit of
        // it: "1a;x=y" gives 26, with the chunk extension ignored.
        const std::size_t size = std::stoul(line, nullptr, 16);
        if (size == 0) {
            // Trailers, up to the empty line.
            do {
                if (!takeLine(ssl, buffer, line))
                    return false;
            } while (!line.empty());
            return true;
        }
        // Each chunk's data is followed by a line end that is not part of the body; it is read
        // here to bring the buffer to the next size line.
        std::string crlf;
        if (!takeBody(ssl, buffer, size, body) || !take(ssl, buffer, 2, crlf))
            return false;
    }
}

// Sends the whole body as one chunk: "hello" becomes "5\r\nhello\r\n0\r\n\r\n". An empty body gets
// the end mark alone, because a chunk of size zero would already be the end.
std::string chunkedBody(const std::string& body)
{
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", body.size());
    return (body.empty() ? std::string() : size + body + "\r\n") + "0\r\n\r\n";
}

// A generated body: byte i is 'a' + (i % 251) % 26, sent in blocks of whole
// periods (a short write shifts the next block to go on where it stopped).
bool writeGenerated(SSL* ssl, std::uint64_t count)
{
    std::string block(64 * 251, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>('a' + i % 251 % 26);
    while (count > 0) {
        const std::size_t n = count < block.size() ? static_cast<std::size_t>(count) : block.size();
        const int written = SSL_write(ssl, block.data(), static_cast<int>(n));
        if (written <= 0)
            return false;
        count -= static_cast<std::uint64_t>(written);
        // The block is a whole number of periods, so rotating it by the bytes written modulo 251
        // keeps the pattern going. A full block of 16064 shifts by 0; a write of 1000 shifts by
        // 247.
        std::rotate(block.begin(), block.begin() + written % 251, block.end());
    }
    return true;
}

std::string responseHead(const HttpResponse& response)
{
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) + "\r\n";
    for (const auto& h : response.headers)
        head += h.first + ": " + h.second + "\r\n";
    // The length comes from the first source that is set: the fill callback's stream length, then
    // the generated byte count, then the body. serve() picks what to send in the same order, so
    // the two must be changed together.
    if (response.chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Content-Length: " +
                std::to_string(response.fill              ? response.streamLength
                               : response.generatedBytes ? response.generatedBytes
                                                         : response.body.size()) +
                "\r\n";
    if (response.close)
        head += "Connection: close\r\n";
    return head + "\r\n";
}

} // namespace

// The first match wins when a name is repeated. A missing parameter and an empty one both give an
// empty string; hasParameter() tells them apart.
std::string HttpRequest::parameter(const std::string& name) const
{
    for (const auto& p : parameters)
        if (p.first == name)
            return p.second;
    return std::string();
}

bool HttpRequest::hasParameter(const std::string& name) const
{
    for (const auto& p : parameters)
        if (p.first == name)
            return true;
    return false;
}

std::vector<std::string> HttpRequest::parameterNames() const
{
    std::vector<std::string> names;
    for (const auto& p : parameters)
        names.push_back(p.first);
    return names;
}

std::string HttpRequest::header(const std::string& lowerCaseName) const
{
    // serve() stores the names in lower case, so a name with capitals finds nothing.
    const auto found = headers.find(lowerCaseName);
    return found == headers.end() ? std::string() : found->second;
}

HttpResponse HttpResponse::ok(const std::string& body, const std::string& contentType)
{
    return withStatus(200, body, contentType);
}

HttpResponse HttpResponse::withStatus(int status, const std::string& body, const std::string& contentType)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    response.headers.push_back({"Content-Type", contentType});
    return response;
}

HttpResponse HttpResponse::redirect(const std::string& location, int status)
{
    HttpResponse response = withStatus(status, "<html><body>moved</body></html>");
    response.headers.push_back({"Location", location});
    return response;
}

// Starts from a 200 answer with an empty body. Trickle and TruncatedBody work on the body, so a
// caller has to fill it in to see their effect.
HttpResponse HttpResponse::withFault(Fault fault)
{
    HttpResponse response = ok(std::string(), "text/xml");
    response.fault = fault;
    return response;
}

HttpsTestService::HttpsTestService(const TestCertificate& certificate)
{
    // A client that goes away mid-answer must not end the test program.
    ::signal(SIGPIPE, SIG_IGN);
    context_ = SSL_CTX_new(TLS_server_method());
    if (!context_ || SSL_CTX_use_certificate(context_, certificate.certificate.get()) != 1 ||
        SSL_CTX_use_PrivateKey(context_, certificate.key.get()) != 1)
        throw std::runtime_error("test service: TLS set-up");
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the address is still zero, so bind() lets the system pick a free one and
    // getsockname() reads back which. Test programs can thus run side by side without agreeing on
    // ports.
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listen_, 64) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("test service: loopback listener");
    port_ = ntohs(address.sin_port);
    // Started last, since the new thread uses the context and the listening socket at once.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

HttpsTestService::~HttpsTestService()
{
    // The connection threads use the TLS context, so they have to be joined before it is freed.
    stop();
    SSL_CTX_free(context_);
}

std::string HttpsTestService::baseUrl() const
{
    return "https://127.0.0.1:" + std::to_string(port_) + "/";
}

void HttpsTestService::handle(const std::string& path, HttpHandler handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces an earlier handler for the same path. A request already being answered goes on with
    // the copy it took.
    handlers_[path] = std::move(handler);
}

std::vector<HttpRequest> HttpsTestService::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

void HttpsTestService::clearLog()
{
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
}

// Can be called again, as the destructor does after a test's own call: by then the acceptor is no
// longer joinable, the thread list is empty and listen_ is -1.
void HttpsTestService::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so that a thread in waitUnlessStopping() cannot check the flag, miss
        // the notification and then sleep its full time. The sockets are shut down, not closed,
        // because each serve() closes its own.
        stopping_ = true;
        for (int fd : open_)
            ::shutdown(fd, SHUT_RDWR);
    }
    stopped_.notify_all();
    // The acceptor goes first, since it adds to threads_; once it has ended, the list taken below
    // is complete.
    if (acceptor_.joinable())
        acceptor_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The threads are moved out and joined without the lock, because serve() takes the mutex
        // on its way out and joining under it would deadlock.
        threads.swap(threads_);
    }
    for (std::thread& t : threads)
        t.join();
    if (listen_ >= 0) {
        ::close(listen_);
        listen_ = -1;
    }
}

// True when the full time has passed, false as soon as the service is stopping. The predicate also
// covers spurious wake-ups and a stop that came before the call.
bool HttpsTestService::waitUnlessStopping(int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return !stopped_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stopping_.load(); });
}

void HttpsTestService::acceptLoop()
{
    while (!stopping_) {
        // Waits at most 100 ms at a time, so the flag is noticed soon even when no client
        // connects.
        pollfd p = {listen_, POLLIN, 0};
        if (::poll(&p, 1, 100) != 1)
            continue;
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // A client that goes silent cannot hold a thread for ever.
        timeval bound = {60, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
        std::lock_guard<std::mutex> lock(mutex_);
        // Checked again under the lock: stop() may have gone through open_ since the loop's own
        // check, and a socket added after that would not be shut down, leaving stop() to wait for
        // its thread.
        if (stopping_) {
            ::close(fd);
            break;
        }
        const int number = ++connections_;
        open_.push_back(fd);
        threads_.emplace_back([this, fd, number] { serve(fd, number); });
    }
}

void HttpsTestService::serve(int fd, int number)
{
    SSL* ssl = SSL_new(context_);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
        ++failedHandshakes_;
    } else {
        ++handshakes_;
        // Lives as long as the connection, because one read can bring the end of one request
        // together with the start of the next.
        std::string buffer;
        bool open = true;
        while (open && !stopping_) {
            // The head.
            std::size_t end;
            while (open && (end = buffer.find("\r\n\r\n")) == std::string::npos)
                open = readMore(ssl, buffer);
            if (!open)
                break;
            HttpRequest request;
            request.connection = number;
            const std::string head = buffer.substr(0, end);
            buffer.erase(0, end + 4);
            std::size_t lineEnd = head.find("\r\n");
            const std::string requestLine = head.substr(0, lineEnd);
            // For "GET /a?b=1 HTTP/1.1" the blanks are at 3 and 10, so the method is "GET" and the
            // target the 6 characters "/a?b=1".
            const std::size_t s1 = requestLine.find(' ');
            const std::size_t s2 = requestLine.find(' ', s1 + 1);
            request.method = requestLine.substr(0, s1);
            request.target = requestLine.substr(s1 + 1, s2 - s1 - 1);
            // Each round goes from one line end to the next, and the last header line has none
            // after it. A line without a colon is skipped, and a repeated header keeps its last
            // value.
            while (lineEnd != std::string::npos) {
                const std::size_t start = lineEnd + 2;
                lineEnd = head.find("\r\n", start);
                const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos
                                                                                          : lineEnd - start);
                const std::size_t colon = line.find(':');
                if (colon != std::string::npos)
                    request.headers[lower(line.substr(0, colon))] = trim(line.substr(colon + 1));
            }
            const std::size_t question = request.target.find('?');
            request.path = request.target.substr(0, question);
            if (question != std::string::npos) {
                request.query = request.target.substr(question + 1);
                std::size_t start = 0;
                while (start <= request.query.size()) {
                    std::size_t amp = request.query.find('&', start);
                    if (amp == std::string::npos)
                        amp = request.query.size();
                    // Pairs are split before decoding, so an encoded separator stays within its
                    // value: "a=x%26y" is one parameter with the value "x&y". "a=1&&b" gives a
                    // with "1" and b with an empty value, the empty pair being skipped.
                    const std::string pair = request.query.substr(start, amp - start);
                    if (!pair.empty()) {
                        const std::size_t eq = pair.find('=');
                        std::string name, value;
                        tools::percentDecode(pair.substr(0, eq), name, true);
                        if (eq != std::string::npos)
                            tools::percentDecode(pair.substr(eq + 1), value, true);
                        request.parameters.push_back({name, value});
                    }
                    start = amp + 1;
                }
            }
            // The body.
            if (lower(request.header("expect")) == "100-continue")
                open = writeAll(ssl, "HTTP/1.1 100 Continue\r\n\r\n");
            // Chunked coding is looked at before the content length. With neither header the body
            // is empty and the digest is that of no bytes.
            BodySink sink(request, keepLimit_);
            if (open && lower(request.header("transfer-encoding")) == "chunked")
                open = readChunked(ssl, buffer, sink);
            else if (open && !request.header("content-length").empty())
                open = takeBody(ssl, buffer, std::stoull(request.header("content-length")), sink);
            if (!open)
                break;
            sink.finish();

            // Copied under the lock but called without it, so a handler may use the service's own
            // locking methods, and a slow one does not hold up other connections. Handlers can
            // therefore run at the same time and must guard what they share.
            HttpHandler handler;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Logged before the handler runs, so a request is on record even when its answer
                // is a fault or an exception.
                log_.push_back(request);
                const auto found = handlers_.find(request.path);
                if (found != handlers_.end())
                    handler = found->second;
            }
            HttpResponse response;
            // An exception that left the thread's function would end the whole test program, so it
            // is turned into a 500 answer that carries its text.
            try {
                response = handler ? handler(request) : HttpResponse::withStatus(404, "<html>not found</html>");
            } catch (const std::exception& e) {
                response = HttpResponse::withStatus(500, std::string("<html>") + e.what() + "</html>");
            }
            if (lower(request.header("connection")) == "close")
                response.close = true;

            switch (response.fault) {
            case HttpResponse::Fault::None:
                if (response.fill) {
                    open = writeAll(ssl, responseHead(response));
                    std::vector<char> piece(65536);
                    // The callback is asked for consecutive pieces by offset: a stream of 100000
                    // bytes takes 65536 at 0, then 34464 at 65536. The flag is checked after each
                    // piece, so a long stream does not delay stop().
                    for (std::uint64_t at = 0; open && at < response.streamLength;) {
                        const std::size_t n =
                            static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), response.streamLength - at));
                        response.fill(at, piece.data(), n);
                        open = writeAll(ssl, piece.data(), n) && !stopping_;
                        at += n;
                    }
                } else if (response.chunked) {
                    open = writeAll(ssl, responseHead(response) + chunkedBody(response.body));
                } else if (response.generatedBytes) {
                    open = writeAll(ssl, responseHead(response)) && writeGenerated(ssl, response.generatedBytes);
                } else {
                    open = writeAll(ssl, responseHead(response) + response.body);
                }
                open = open && !response.close;
                break;
            case HttpResponse::Fault::Stall:
                // Sends nothing, not even the head, and holds the connection until the service
                // stops. The minute is just the interval between checks, as stop() ends the wait
                // early.
                while (waitUnlessStopping(60000)) {
                }
                open = false;
                break;
            case HttpResponse::Fault::Trickle: {
                open = writeAll(ssl, responseHead(response));
                // The head goes out at once, then one body byte after each pause: 5 bytes at 200
                // ms take about a second. stop() cuts a pause short and ends the answer there.
                for (std::size_t i = 0; open && i < response.body.size(); ++i)
                    open = waitUnlessStopping(response.trickleMilliseconds) &&
                           writeAll(ssl, response.body.substr(i, 1));
                open = open && !response.close;
                break;
            }
            case HttpResponse::Fault::TruncatedBody:
                // The head announces the full length but half the body follows, rounded down: of 9
                // bytes, 4 are sent. The connection then has to close, or the client would go on
                // waiting for the rest.
                writeAll(ssl, responseHead(response) + response.body.substr(0, response.body.size() / 2));
                open = false;
                break;
            case HttpResponse::Fault::CloseWithoutAnswer:
                open = false;
                break;
            }
        }
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    std::lock_guard<std::mutex> lock(mutex_);
    // The socket leaves the list and is closed under one lock. Otherwise stop() could shut down a
    // number that the system had already given to another file.
    open_.erase(std::remove(open_.begin(), open_.end(), fd), open_.end());
    ::close(fd);
}

// Keeps the socket open for as long as the object lives, which holds the port; once the destructor
// has closed it, another program may be given the same one.
HttpsTestService::RefusedPort::RefusedPort()
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Bound but never listening: the port is ours, and a connection to it is refused.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("test service: refused port");
    port_ = ntohs(address.sin_port);
}

HttpsTestService::RefusedPort::~RefusedPort()
{
    ::close(fd_);
}

} // namespace test
} // namespace qx
