/*
 * Fetches one address through a libcurl easy handle into the caller's stream and turns the outcome
 * into HttpEvents and exceptions. The constructors settle the address and then make the handle,
 * which download configures and runs. During the transfer libcurl calls back on the same thread:
 * download_callback writes the blocks, and progress computes the statistics. Neither lets an
 * exception pass through libcurl; they leave the reason in the Transfer that download shares with
 * them and end the transfer. Afterwards download reads that reason together with libcurl's code
 * and sends the closing event.
 */
#include "update/HttpClientV2.h"

#include "dbg/Log.h"
#include "tools/InitCurl.h"
#include "tools/Strings.h"

#include <boost/regex.hpp>
#include <curl/curl.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <memory>

namespace qx {
namespace update {

// The header declares errorBuffer_ with a plain 256 because it does not include curl.h, so the
// size can be checked against libcurl's constant only here.
static_assert(CURL_ERROR_SIZE <= 256, "the error buffer holds libcurl's longest text");

namespace {

const long kConnectTimeout = 10; // seconds
const long kLowSpeedLimit = 1;   // bytes per second ...
const long kLowSpeedTime = 60;   // ... over this many seconds
const long kMaxRedirects = 10;

} // namespace

// What one download shares with libcurl's callbacks.
struct HttpClientV2::Transfer {
    // A refused block reaches download as the same CURLE_WRITE_ERROR whatever the cause, and this
    // value tells the causes apart. WriteFailed has no branch of its own there: it ends as the
    // general std::runtime_error.
    enum Refusal { None, Stopped, TooLarge, WriteFailed };

    HttpClientV2* client = nullptr;
    std::ostream* out = nullptr;
    // Counts the bytes already written to the stream; download_callback compares it with the size
    // bound.
    std::uint64_t received = 0;
    Refusal refusal = None;
    std::exception_ptr failure; // thrown by an observer inside a callback
};

HttpClientV2::BadStatusException::BadStatusException(long status)
    : std::system_error(ECONNREFUSED, std::generic_category()), status_(status),
      text_("Server response error (bad status): " + std::to_string(status))
{
}

HttpClientV2::HttpClientV2(const std::string& url)
{
    errorBuffer_[0] = 0;
    // Throws before initClient has run, so there is no handle to free yet.
    if (!setUrl(url))
        throw std::invalid_argument("Malformed URL: " + url);
    // setHost has already assembled a url_ inside setUrl, before the request was stored. The
    // address as given must therefore be put in after that call.
    url_ = url;
    initClient();
}

HttpClientV2::HttpClientV2(Protocol protocol, const std::string& host, const std::string& request)
{
    errorBuffer_[0] = 0;
    protocol_ = protocol;
    host_ = host;
    // Must come before initUrl, which is given the normalized request_: "x" has become "/x" by
    // then. The protocol is set earlier still, because initUrl reads it for the scheme.
    setRequest(request);
    initUrl(host, request_);
    initClient();
}

HttpClientV2::~HttpClientV2()
{
    if (handle_)
        curl_easy_cleanup(handle_);
}

HttpClientV2::Protocol HttpClientV2::getProtocol() const
{
    return protocol_;
}

std::string HttpClientV2::getHost() const
{
    return host_;
}

std::string HttpClientV2::getRequest() const
{
    return request_;
}

std::string HttpClientV2::getFinalUrl() const
{
    return finalUrl_;
}

std::string HttpClientV2::getUrl() const
{
    return url_;
}

bool HttpClientV2::setUrl(const std::string& url)
{
    static const boost::regex pattern("(http[s]?)://([^/]+)/?(.*)", boost::regex::perl | boost::regex::icase);
    boost::smatch match;
    // "." stops at a line break, so an address with one never matches.
    if (!boost::regex_match(url, match, pattern, boost::match_not_dot_newline))
        return false;
    const std::string scheme = match.str(1);
    // The match ignores case, so the length decides: "http" and "HTTP" have 4 characters, "https"
    // has 5. The protocol goes first because setHost builds url_ from it.
    setProtocol(scheme.size() == 4 ? HTTP : HTTPS);
    setHost(match.str(2));
    setRequest(match.str(3));
    return true;
}

void HttpClientV2::setProtocol(Protocol protocol)
{
    protocol_ = protocol;
}

void HttpClientV2::setHost(const std::string& host)
{
    // Only the stored host_ is encoded; url_ is assembled from the text as it was given.
    host_ = tools::percentEncode(host);
    initUrl(host, request_);
}

void HttpClientV2::setRequest(const std::string& request)
{
    // An empty request becomes "/", "a" becomes "/a", and "/a" stays as it is. The empty test has
    // to precede the look at the first character.
    request_ = !request.empty() && request[0] == '/' ? request : "/" + request;
}

void HttpClientV2::initUrl(const std::string& host, const std::string& request)
{
    std::string url = protocol_ == HTTPS ? "https://" : "http://";
    url += host;
    // The scheme is already in the string, so back() is valid even for an empty host.
    if (url.back() != '/' && (request.empty() || request[0] != '/'))
        url += "/";
    url_ = url + request;
}

void HttpClientV2::initClient()
{
    dbg::Log log("initClient");
    // libcurl's global set-up happens in the network set-up, before any handle.
    std::shared_ptr<tools::InitCurl> network = tools::InitCurl::getInstance();
    handle_ = curl_easy_init();
    if (!handle_)
        throw std::runtime_error("libcurl could not make a handle");
    // In the lines below, the call stands to the left of "&& ok", so the remaining options are
    // still set after one has failed, while ok stays false.
    bool ok = network->applyTo(handle_);
    ok = curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK && ok;
    ok = curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK && ok;
    ok = curl_easy_setopt(handle_, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK && ok;
    // Keeps libcurl from using signals for its time-outs, which would affect the whole process
    // when a download runs on a worker thread.
    ok = curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L) == CURLE_OK && ok;
    if (!ok) {
        // A constructor that throws never gets its destructor run, so the handle must be freed
        // here.
        curl_easy_cleanup(handle_);
        handle_ = nullptr;
        throw std::runtime_error("libcurl refused the network set-up");
    }
    // Depends on protocol_ being settled before initClient. A failure is only logged and the
    // client stays usable.
    if (protocol_ == HTTPS && curl_easy_setopt(handle_, CURLOPT_SSLENGINE_DEFAULT, 1L) != CURLE_OK)
        log << " ssl error \n";
}

// Only raises the flag and returns without waiting; the downloading thread notices it at its next
// callback and ends by itself.
void HttpClientV2::stop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
}

bool HttpClientV2::isStopped() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
}

HttpClientV2::Clock::time_point HttpClientV2::currentTime() const
{
    return Clock::now();
}

// Run at the start of each download, so a reused client does not carry over the times and byte
// counts of the one before.
void HttpClientV2::resetProgress()
{
    startTime_ = sampleTime_ = currentTime();
    totalSize_ = doneSize_ = previousNowDownloaded_ = sampleSize_ = 0;
    rate_ = 0;
}

std::uint32_t HttpClientV2::saturate(double value)
{
    if (!(value > 0)) // negative, zero or not a number
        return 0;
    // Must be tested before the cast, since converting a double outside the target's range is
    // undefined behaviour. Values in range lose their fraction: 29.9 gives 29.
    if (value >= 4294967295.0)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

void HttpClientV2::notifyProgress(double total, double done, std::uint32_t percent, std::uint32_t rate,
                                  std::uint32_t timeleft)
{
    notifyObservers(std::make_shared<HttpDownloadInfoEvent>(
        saturate(std::floor(total)), saturate(std::floor(done)), percent, rate, timeleft));
}

int HttpClientV2::progressCallBack(void* client, std::int64_t dltotal, std::int64_t dlnow, std::int64_t,
                                   std::int64_t)
{
    return static_cast<HttpClientV2*>(client)->progress(dltotal, dlnow);
}

// Stands between libcurl's C code and the observers: whatever they throw is caught and kept in
// transfer_, which is null when no transfer is running. The answer 1 makes libcurl end with
// CURLE_ABORTED_BY_CALLBACK.
int HttpClientV2::progress(std::int64_t dltotal, std::int64_t dlnow)
{
    try {
        return reportProgress(dltotal, dlnow);
    } catch (...) {
        // An observer failed: the transfer ends and download throws it on.
        if (transfer_)
            transfer_->failure = std::current_exception();
        return 1;
    }
}

int HttpClientV2::reportProgress(std::int64_t dltotal, std::int64_t dlnow)
{
    if (isStopped())
        return 1;
    const double total = saturate(static_cast<double>(dltotal));
    const double done = saturate(static_cast<double>(dlnow));
    totalSize_ = total;
    doneSize_ = done;
    if (!(total > 0))
        return 0; // length unknown: no progress to tell

    // Whole-number arithmetic where it can be: floor(0.3 * 100) would be 29.
    const Clock::time_point now = currentTime();
    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    using std::chrono::milliseconds;
    // In milliseconds, so the time left below divides by 1000. With 300 of 1000 bytes done after
    // 4000 ms it is 4000 * 700 / (300 * 1000) = 9.33, rounded up to 10 seconds.
    const double elapsedMs = static_cast<double>(duration_cast<milliseconds>(now - startTime_).count());

    // Rounds down, so 999 of 1000 bytes still give 99, and 100 appears only once done has reached
    // total.
    const std::uint32_t percent = done == 0 ? 0 : saturate(std::floor(done * 100 / total));

    // libcurl's counter is cumulative, so the difference to the last call is added. It uses the
    // raw dlnow and not the capped done, which keeps the rate measurable beyond 4294967295 bytes.
    sampleSize_ += static_cast<double>(dlnow) - previousNowDownloaded_;
    // The integer division gives 0 until a full second has passed, so intervalMs below is at least
    // 1000 and never a zero divisor. Example: 524288 bytes in 2000 ms give 524288 * 1000 / (1024 *
    // 2000) = 256 KiB/s.
    if (duration_cast<microseconds>(now - sampleTime_).count() / 1000000 > 0) {
        const double intervalMs = static_cast<double>(duration_cast<milliseconds>(now - sampleTime_).count());
        rate_ = saturate(std::floor(sampleSize_ * 1000 / (1024 * intervalMs)));
        sampleTime_ = now;
        sampleSize_ = 0;
    }
    previousNowDownloaded_ = static_cast<double>(dlnow);

    // The average speed since the start, applied to what is left.
    const std::uint32_t timeleft = done == 0
                                       ? std::numeric_limits<std::uint32_t>::max()
                                       : saturate(std::ceil(elapsedMs * (total - done) / (done * 1000)));
    notifyProgress(total, done, percent, rate_, timeleft);
    return 0;
}

std::size_t HttpClientV2::download_callback(char* data, std::size_t size, std::size_t count, void* pointer)
{
    // Answering less than the block ends the transfer (CURLE_WRITE_ERROR);
    // the refusal tells download why.
    Transfer& transfer = *static_cast<Transfer*>(pointer);
    const std::size_t bytes = size * count;
    try {
        if (transfer.client->isStopped()) {
            transfer.refusal = Transfer::Stopped;
            return 0;
        }
        const std::uint64_t bound = transfer.client->maxSize_;
        // Comparing with the remaining room avoids an overflow in received + bytes, and the first
        // test keeps that subtraction from wrapping. With a bound of 100 and 90 received, a block
        // of 10 passes and one of 11 is refused whole, with none of it written.
        if (bound != 0 && (transfer.received > bound || bytes > bound - transfer.received)) {
            transfer.refusal = Transfer::TooLarge;
            return 0;
        }
        transfer.out->write(data, static_cast<std::streamsize>(bytes));
        if (!*transfer.out) {
            transfer.refusal = Transfer::WriteFailed;
            return 0;
        }
    } catch (...) {
        // A stream that throws on failure.
        transfer.refusal = Transfer::WriteFailed;
        return 0;
    }
    transfer.received += bytes;
    return bytes;
}

namespace {

// libcurl calls through a pointer whose parameters are curl_off_t, which need not be the same type
// as std::int64_t. This adapter has the exact signature and converts the values.
int xferInfo(void* client, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow)
{
    return HttpClientV2::progressCallBack(client, dltotal, dlnow, ultotal, ulnow);
}

} // namespace

void HttpClientV2::download(std::ostream& out)
{
    dbg::Log log("download");
    resetProgress();
    notifyObservers(std::make_shared<HttpDownloadBeginEvent>(0));
    Transfer transfer;
    transfer.client = this;
    transfer.out = &out;
    try {
        // A stop asked before the download holds: nothing is fetched.
        if (isStopped())
            throw StoppedException();
        // Cleared so that a text left by an earlier download is not taken for this one's; an empty
        // buffer later selects curl_easy_strerror.
        errorBuffer_[0] = 0;
        // An https address may only lead to https.
        if (curl_easy_setopt(handle_, CURLOPT_REDIR_PROTOCOLS_STR,
                             protocol_ == HTTPS ? "https" : "http,https") != CURLE_OK)
            throw std::runtime_error("libcurl refused the redirect protocols");
        // libcurl leaves the progress callback uncalled by default; without this line there would
        // be no progress events and no stop during a stall.
        curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, &xferInfo);
        curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(handle_, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &HttpClientV2::download_callback);
        // Points to a local of this call, so it has to be set anew for every download.
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, errorBuffer_);
        curl_easy_setopt(handle_, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT, kConnectTimeout);
        curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimit);
        curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_TIME, kLowSpeedTime);
        curl_easy_setopt(handle_, CURLOPT_TIMEOUT, timeLimit_);
        // Lets libcurl refuse an announced length over the bound, with 0 meaning none; a length
        // that was not announced is caught by download_callback.
        curl_easy_setopt(handle_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxSize_));

        transfer_ = &transfer;
        const CURLcode code = curl_easy_perform(handle_);
        transfer_ = nullptr;
        log << "code = " << static_cast<int>(code);
        // Looked at before the code, which would show just an aborted transfer. The rethrow
        // happens inside the try, so a std::exception from an observer is also reported as a
        // download error.
        if (transfer.failure)
            std::rethrow_exception(transfer.failure);

        // Does not throw: control goes on to the general failure below, so observers get the
        // connection error first and the download error after it.
        if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST) {
            log << "CURLE_COULDNT_CONNECT  || CURLE_COULDNT_RESOLVE_HOST erros";
            notifyObservers(std::make_shared<HttpConnectionErrorEvent>(L"1", L"CURLE_COULDNT_CONNECT"));
        } else if (code != CURLE_OK && (transfer.refusal == Transfer::Stopped ||
                                        (code == CURLE_ABORTED_BY_CALLBACK && isStopped()))) {
            // A stop shows either as a block refused by download_callback or as an abort by the
            // progress callback. A stop that comes after the transfer has finished with CURLE_OK
            // does not turn it into a stopped one.
            throw StoppedException();
        }
        if (code != CURLE_OK) {
            const std::string text = std::string("HttpClient download") + "CURL say : " +
                                     (errorBuffer_[0] ? std::string(errorBuffer_) : curl_easy_strerror(code));
            log << "error = " << text;
            if (transfer.refusal == Transfer::TooLarge || code == CURLE_FILESIZE_EXCEEDED)
                throw TooLargeException(text);
            throw std::runtime_error(text);
        }
        // Bytes still in the stream's buffer are part of the answer too.
        out.flush();
        if (!out)
            throw std::runtime_error("HttpClient download: the answer could not be written");

        long status = 0;
        if (curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK) {
            // Redirects have been followed by now, so a 3xx status remains only when the answer
            // gave libcurl no address to go to.
            if (status == 200 || status == 300 || status == 301 || status == 302 || status == 303 ||
                status == 307) {
                const char* effective = nullptr;
                // The pointer belongs to the handle, so the text is copied into finalUrl_.
                if (curl_easy_getinfo(handle_, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
                    finalUrl_ = effective;
            } else {
                throw BadStatusException(status);
            }
        }
        notifyObservers(std::make_shared<HttpDownloadEndEvent>());
    } catch (const StoppedException&) {
        // The stopped and too-large handlers must stand before the one for std::exception, their
        // common base, or both would be reported as plain errors.
        notifyObservers(std::make_shared<HttpDownloadStoppedEvent>());
        throw;
    } catch (const TooLargeException& e) {
        notifyObservers(std::make_shared<HttpDownloadTooLargeEvent>(L"1", tools::widen(e.what())));
        throw;
    } catch (const std::exception& e) {
        log << "e.what()"
            << " = " << e.what();
        notifyObservers(std::make_shared<HttpDownloadErrorEvent>(L"1", tools::widen(e.what())));
        throw;
    }
}

} // namespace update
} // namespace qx
