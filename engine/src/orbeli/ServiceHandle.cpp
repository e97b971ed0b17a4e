#include "orbeli/ServiceHandle.h"

#include "tools/InitCurl.h"

#include <stdexcept>

namespace qx {
namespace orbeli {

ServiceHandle::ServiceHandle(const std::string& userAgent) : handle_(nullptr)
{
    errorBuffer_[0] = 0;
    // libcurl's global set-up happens in the network set-up, before any handle.
    std::shared_ptr<tools::InitCurl> network = tools::InitCurl::getInstance();
    handle_ = curl_easy_init();
    if (!handle_)
        throw std::runtime_error("libcurl could not make a handle");
    bool ok = network->applyTo(handle_);
    ok = curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L) == CURLE_OK && ok;
    ok = curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK && ok;
    ok = curl_easy_setopt(handle_, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK && ok;
    ok = curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK && ok;
    ok = curl_easy_setopt(handle_, CURLOPT_USERAGENT, userAgent.c_str()) == CURLE_OK && ok;
    ok = curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, errorBuffer_) == CURLE_OK && ok;
    ok = curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &ServiceHandle::appendToString) == CURLE_OK && ok;
    if (!ok) {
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
    try {
        static_cast<std::string*>(target)->append(data, size * count);
    } catch (...) {
        return 0; // out of memory: libcurl ends the transfer with a write error
    }
    return size * count;
}

CURLcode ServiceHandle::performGet(const std::string& url, std::string& body)
{
    body.clear();
    errorBuffer_[0] = 0;
    curl_easy_setopt(handle_, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &ServiceHandle::appendToString);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
    return curl_easy_perform(handle_);
}

CURLcode ServiceHandle::perform()
{
    errorBuffer_[0] = 0;
    return curl_easy_perform(handle_);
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
