#pragma once
// One libcurl easy handle of an online-service client, owned for the
// client's life so that libcurl keeps the connection (and its TLS session)
// open from one request to the next.
//
// Set up once, at construction: the process-wide network set-up
// (tools::InitCurl::applyTo: the proxy with its credentials, peer and host
// verification against the configured certificate bundle), no signals (the
// clients run on worker threads), HTTPS only, redirects never followed, the
// user agent, and an error text buffer. A setting libcurl refuses ends the
// construction with std::runtime_error: a client never runs with a weaker
// set-up than this.
//
// Answers read into memory are bounded: an answer announced or grown longer
// than the handle's bound ends its transfer (answerTooLarge() then tells
// why), so a service, or whatever answers in its place, cannot make the
// client hold more than that. File contents, which are streamed, are not
// bound here.
//
// Threads: one request at a time; the owner serialises its use.

#include <curl/curl.h>

#include <cstddef>
#include <string>

namespace qx {
namespace orbeli {

class ServiceHandle {
  public:
    // maxAnswerBytes: the bound of an answer read into memory.
    ServiceHandle(const std::string& userAgent, std::size_t maxAnswerBytes);
    ~ServiceHandle();
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;

    // For the request settings of the owner (time-outs, method).
    CURL* get() const { return handle_; }

    // A GET of the address with the body collected whole into `body`
    // (emptied first); libcurl's result.
    CURLcode performGet(const std::string& url, std::string& body);
    // The answer of the next transfer goes into `body`, within the bound.
    void collectInto(std::string& body);
    // The last transfer ended because its answer passed the bound.
    bool answerTooLarge() const { return sink_.tooLarge; }

    // A transfer set up by the owner (method, callbacks, address), with
    // the error text cleared first; libcurl's result.
    CURLcode perform();

    // The HTTP status of the last transfer (0 when nothing was answered).
    long httpStatus() const;
    // libcurl's description of the last failure: its error buffer, or the
    // text of the code when the buffer stayed empty.
    std::string errorText(CURLcode code) const;

    // Appends size * count bytes to the std::string behind `target`.
    static size_t appendToString(char* data, size_t size, size_t count, void* target);

  private:
    struct Sink {
        std::string* body = nullptr;
        std::size_t limit = 0;
        bool tooLarge = false;
    };
    // Appends to the sink's body while it stays within the bound.
    static size_t appendWithinBound(char* data, size_t size, size_t count, void* sink);

    CURL* handle_;
    char errorBuffer_[CURL_ERROR_SIZE];
    Sink sink_;
};

} // namespace orbeli
} // namespace qx
