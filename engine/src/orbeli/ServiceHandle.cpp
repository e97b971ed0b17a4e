/*
 * Runs one transfer at a time on a kept libcurl handle and gathers the answer in a string of the
 * caller. collectInto points sink_ at that string, perform runs the transfer while the write
 * callback fills it, and perform then lets go of the string, so collectInto is needed again before
 * the next collected answer. The status, the error text and the too-large flag describe the latest
 * transfer until another one starts.
 */
#include "orbeli/ServiceHandle.h"

#include "tools/InitCurl.h"

#include <algorithm>
#include <stdexcept>

namespace qx {
namespace orbeli {

ServiceHandle::ServiceHandle(const std::string& userAgent, std::size_t maxAnswerBytes) : handle_(nullptr)
{
    errorBuffer_[0] = 0;
    sink_.limit = maxAnswerBytes;
    // libcurl's global set-up happens in the network set-up, before any handle.
    std::shared_ptr<tools::InitCurl> network = tools::InitCurl::getInstance();
    handle_ = curl_easy_init();
    if (!handle_)
        throw std::runtime_error("libcurl could not make a handle");
    // Each call stands left of "&& ok", so it runs even after an earlier refusal, and one test at
    // the end covers them all.
    bool ok = network->applyTo(handle_);
    ok = curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L) == CURLE_OK && ok;
    ok = curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK && ok;
    ok = curl_easy_setopt(handle_, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK && ok;
    ok = curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK && ok;
    ok = curl_easy_setopt(handle_, CURLOPT_USERAGENT, userAgent.c_str()) == CURLE_OK && ok;
    // libcurl keeps this address, so the buffer must live as long as the handle; as a member of a
    // class that cannot be copied, it does.
    ok = curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, errorBuffer_) == CURLE_OK && ok;
    ok = curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &ServiceHandle::appendToString) == CURLE_OK && ok;
    if (!ok) {
        // A constructor that throws gets no destructor call, so the handle is released here.
        curl_easy_cleanup(handle_);
        throw std::runtime_error("libcurl refused the network set-up");
    }
}

ServiceHandle::~ServiceHandle()
{
    curl_easy_cleanup(handle_);
}

size_t ServiceHandle::appendToString(char* data, size_t size, size_t count, void* target)
{
    // No exception may pass through libcurl's C code, so it is turned into a short count.
    try {
        static_cast<std::string*>(target)->append(data, size * count);
    } catch (...) {
        return 0; // out of memory: libcurl ends the transfer with a write error
    }
    return size * count;
}

size_t ServiceHandle::appendWithinBound(char* data, size_t size, size_t count, void* target)
{
    Sink& sink = *static_cast<Sink*>(target);
    const size_t bytes = size * count;
    // std::min keeps the unsigned subtraction from wrapping below zero. With a limit of 10 and 8
    // bytes held, 2 more fit exactly and 3 are refused.
    if (sink.body == nullptr || bytes > sink.limit - std::min(sink.limit, sink.body->size())) {
        sink.tooLarge = sink.body != nullptr;
        return 0; // libcurl ends the transfer with a write error
    }
    return appendToString(data, size, count, sink.body);
}

void ServiceHandle::collectInto(std::string& body)
{
    body.clear();
    // Only the address is kept, so the caller's string must outlive the transfer.
    sink_.body = &body;
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &ServiceHandle::appendWithinBound);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, static_cast<void*>(&sink_));
    // An answer announced longer than the bound is refused before its body.
    curl_easy_setopt(handle_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink_.limit));
}

CURLcode ServiceHandle::performGet(const std::string& url, std::string& body)
{
    // The handle keeps its options between requests, so the method is set back to GET each time.
    curl_easy_setopt(handle_, CURLOPT_HTTPGET, 1L);
    collectInto(body);
    curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
    return perform();
}

CURLcode ServiceHandle::perform()
{
    errorBuffer_[0] = 0;
    sink_.tooLarge = false;
    const CURLcode code = curl_easy_perform(handle_);
    // A length announced in advance is refused before the write callback sees any data, so the
    // flag is set here for that case.
    if (code == CURLE_FILESIZE_EXCEEDED)
        sink_.tooLarge = true;
    sink_.body = nullptr;
    return code;
}

long ServiceHandle::httpStatus() const
{
    long status = 0;
    if (curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
        return 0;
    return status;
}

std::string ServiceHandle::errorText(CURLcode code) const
{
    return errorBuffer_[0] ? std::string(errorBuffer_) : std::string(curl_easy_strerror(code));
}

} // namespace orbeli
} // namespace qx
