/*
 * Constructs the events an HTTP transfer sends to its observers. Each concrete class hands its
 * TYPE down through HttpEvent to BasicEvent, which lets a receiver tell the events apart by that
 * text, and stores whatever data it was given. The error event has a second constructor that takes
 * the type, so that its subclass can reuse the code and message under another name.
 */
#include "update/HttpEvent.h"

namespace qx {
namespace update {

const char* const HttpDownloadBeginEvent::TYPE = "http_download_begin";
const char* const HttpDownloadInfoEvent::TYPE = "http_download_info";
const char* const HttpDownloadEndEvent::TYPE = "http_download_end";
const char* const HttpDownloadStoppedEvent::TYPE = "http_download_stopped";
const char* const HttpDownloadErrorEvent::TYPE = "http_download_error";
const char* const HttpDownloadTooLargeEvent::TYPE = "http_download_too_large";
const char* const HttpConnectionErrorEvent::TYPE = "http_connection_error";

HttpEvent::HttpEvent(const std::string& type) : BasicEvent(type) {}

HttpEvent::~HttpEvent() = default;

// HttpClientV2 sends this before its request goes out, when no length is known yet, and so passes
// 0.
HttpDownloadBeginEvent::HttpDownloadBeginEvent(std::uint32_t size) : HttpEvent(TYPE), size_(size) {}

HttpDownloadInfoEvent::HttpDownloadInfoEvent(std::uint32_t size, std::uint32_t downloaded,
                                             std::uint32_t percent, std::uint32_t rate,
                                             std::uint32_t timeleft)
    : HttpEvent(TYPE), size_(size), downloaded_(downloaded), percent_(percent), rate_(rate),
      timeleft_(timeleft)
{
}

HttpDownloadEndEvent::HttpDownloadEndEvent() : HttpEvent(TYPE) {}

HttpDownloadStoppedEvent::HttpDownloadStoppedEvent() : HttpEvent(TYPE) {}

HttpDownloadErrorEvent::HttpDownloadErrorEvent(const std::wstring& code, const std::wstring& message)
    : HttpDownloadErrorEvent(TYPE, code, message)
{
}

// Takes the type from the caller because a base constructor cannot know which subclass is being
// built.
HttpDownloadErrorEvent::HttpDownloadErrorEvent(const std::string& type, const std::wstring& code,
                                               const std::wstring& message)
    : HttpEvent(type), code_(code), message_(message)
{
}

// TYPE here is this class's own constant, which hides the one inherited from
// HttpDownloadErrorEvent.
HttpDownloadTooLargeEvent::HttpDownloadTooLargeEvent(const std::wstring& code, const std::wstring& message)
    : HttpDownloadErrorEvent(TYPE, code, message)
{
}

// Built directly on HttpEvent, so code that looks for HttpDownloadErrorEvent objects does not
// match it.
HttpConnectionErrorEvent::HttpConnectionErrorEvent(const std::wstring& code, const std::wstring& message)
    : HttpEvent(TYPE), code_(code), message_(message)
{
}

} // namespace update
} // namespace qx
