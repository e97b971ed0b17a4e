#pragma once
// The engine's general HTTP(S) downloader: one client fetches one address
// with GET into an output stream given by the caller, reports what happens
// as HttpEvents to its observers, and can be stopped from another thread.
// The update check, the update download and the HTTP request action each
// make their own client and register one emitter on it; the client never
// touches an event queue itself.
//
// Addresses:
// - From a URL: matched whole, ignoring case, against
//   "(http[s]?)://([^/]+)/?(.*)"; anything else throws std::invalid_argument
//   "Malformed URL: <url>". The scheme gives the protocol, the second group
//   the host, the rest the request ("/" put in front). The URL is kept as
//   given.
// - From protocol, host and request: the URL is "https://" or "http://",
//   the host, a "/" only when neither the host ends with one nor the
//   request starts with one, and the request (which always starts with "/",
//   so "host/" and "/x" give "host//x").
// getHost answers the host percent-encoded (tools::percentEncode) when it
// came through setHost.
//
// Transfers (download):
// - The handle is set up through tools::InitCurl::applyTo: the configured
//   proxy, peer and host verified against the configured certificate
//   bundle. Only http and https are spoken; redirects are followed, at most
//   10, and never from https to http (an https address may only lead to
//   https).
// - A connect time-out of 10 s, and on every transfer a low-speed limit:
//   less than 1 byte per second over 60 s ends it. setTimeLimit adds a
//   bound on the whole transfer, setMaxSize a bound on the answer's length
//   (an announced or received length over it ends the transfer).
// - Events, in order: "http_download_begin" (size 0); "http_download_info"
//   while the body arrives, only when its length is known; then exactly one
//   of "http_download_end" (status 200, 300, 301, 302, 303 or 307: download
//   returns), "http_download_stopped" (StoppedException), or
//   "http_download_error" (code "1" and the failure's text; the exception
//   is thrown on), preceded by "http_connection_error" when the host was not
//   resolved or refused the connection. An answer over the size bound gives
//   "http_download_too_large" (an "http_download_error" subclass) and
//   TooLargeException. A status outside the accepted set throws
//   BadStatusException; the body received so far is in the stream.
// - The stream is checked: a block that cannot be written (disk full) ends
//   the transfer as an error, and the stream is flushed and checked before
//   "http_download_end", so a download that returns has written every byte.
//   Whatever was written stays in the stream whatever the outcome; cleaning
//   it up is the caller's task.
// - An exception thrown by an observer during the transfer ends the
//   transfer and leaves download (it never crosses libcurl).
//
// Stop: stop() sets a flag that only the client's construction clears: a
// download started after it, or running, ends as stopped. The flag is
// tested for every block of the body and by the progress callback, which
// libcurl calls at least about once a second also while connecting or while
// no data comes, so a stop takes effect at once, also during a stall.
//
// Progress (progressCallBack): sizes as unsigned 32-bit numbers, percent
// the whole part of done / total * 100, rate in KiB per second over samples
// of at least one second (it keeps its last value in between), time left in
// seconds from the average speed since the start, rounded up. Every value
// saturates: negative gives 0, above 4294967295 gives 4294967295 (so does
// the time left while nothing is done). Unknown totals report nothing.
//
// Threads: download, the callbacks and every notification run on the
// caller's thread; one download at a time per client. stop and isStopped
// may be called from any thread (the flag is under the client's mutex).
// Observers are added before the first download.

#include "events/Observable.h"
#include "update/HttpEvent.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>

typedef void CURL;

namespace qx {
namespace update {

class HttpClientV2 : public qx::events::Observable<HttpEvent> {
  public:
    enum Protocol { HTTP = 0, HTTPS = 1 };

    class StoppedException : public std::exception {
      public:
        const char* what() const noexcept override { return "Download stopped"; }
    };

    // The answer was longer than the size bound.
    class TooLargeException : public std::runtime_error {
      public:
        explicit TooLargeException(const std::string& text) : std::runtime_error(text) {}
    };

    // A status outside the accepted set; code() is the connection-refused
    // error, what() "Server response error (bad status): <status>".
    class BadStatusException : public std::system_error {
      public:
        explicit BadStatusException(long status);
        const char* what() const noexcept override { return text_.c_str(); }
        long getStatus() const { return status_; }

      private:
        long status_;
        std::string text_;
    };

    // Throws std::invalid_argument "Malformed URL: <url>".
    explicit HttpClientV2(const std::string& url);
    HttpClientV2(Protocol protocol, const std::string& host, const std::string& request);
    ~HttpClientV2() override;
    HttpClientV2(const HttpClientV2&) = delete;
    HttpClientV2& operator=(const HttpClientV2&) = delete;

    virtual Protocol getProtocol() const;
    virtual std::string getHost() const;
    virtual std::string getRequest() const;
    // The address after redirects; empty until a download succeeded.
    virtual std::string getFinalUrl() const;
    virtual std::string getUrl() const;

    // False (nothing changed) when the URL does not match.
    virtual bool setUrl(const std::string& url);
    virtual void setProtocol(Protocol protocol);
    virtual void setHost(const std::string& host);
    virtual void setRequest(const std::string& request);

    // Fetches the URL into the stream; see above. Throws StoppedException,
    // TooLargeException, BadStatusException or std::runtime_error.
    virtual void download(std::ostream& out);
    virtual void stop();
    virtual void notifyProgress(double total, double done, std::uint32_t percent, std::uint32_t rate,
                                std::uint32_t timeleft);
    virtual bool isStopped() const;

    // 0 (the default): no bound. Set before download.
    void setMaxSize(std::uint64_t bytes) { maxSize_ = bytes; }
    void setTimeLimit(long seconds) { timeLimit_ = seconds; }

    // libcurl's progress callback: the arithmetic above, then notifyProgress.
    // Answers non-zero (abort) when the client was stopped.
    static int progressCallBack(void* client, std::int64_t dltotal, std::int64_t dlnow, std::int64_t ultotal,
                                std::int64_t ulnow);

    // The unsigned 32-bit value of a result: 0 below, 4294967295 above.
    static std::uint32_t saturate(double value);

  protected:
    typedef std::chrono::steady_clock Clock;
    // The clock of the progress arithmetic (tests replace it).
    virtual Clock::time_point currentTime() const;
    // Start and sample time now, every other statistic zero.
    void resetProgress();

  private:
    struct Transfer;
    static std::size_t download_callback(char* data, std::size_t size, std::size_t count, void* transfer);
    void initUrl(const std::string& host, const std::string& request);
    void initClient();
    int progress(std::int64_t dltotal, std::int64_t dlnow);
    int reportProgress(std::int64_t dltotal, std::int64_t dlnow);

    Protocol protocol_ = HTTPS;
    std::string host_;
    std::string request_;
    std::string finalUrl_;
    std::string url_;
    mutable std::mutex mutex_; // guards stopped_
    bool stopped_ = false;
    CURL* handle_ = nullptr;
    char errorBuffer_[256];        // CURL_ERROR_SIZE
    Transfer* transfer_ = nullptr; // of the running download
    std::uint64_t maxSize_ = 0;
    long timeLimit_ = 0;

    // Progress statistics of the running download.
    double totalSize_ = 0;
    double doneSize_ = 0;
    double previousNowDownloaded_ = 0;
    double sampleSize_ = 0;
    Clock::time_point sampleTime_;
    Clock::time_point startTime_;
    std::uint32_t rate_ = 0;
};

} // namespace update
} // namespace qx
