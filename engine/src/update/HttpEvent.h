#pragma once
// What an HttpClientV2 tells its observers about one download. The events
// carry their values for the emitters of the features built on the client
// (update check, update download, HTTP request), which turn them into events
// of their own; saved as XML they hold only their type word, since they are
// not meant for the GUI.
//
// Every event is immutable once made: any thread may read it.

#include "events/BasicEvent.h"

#include <cstdint>
#include <string>

namespace qx {
namespace update {

class HttpEvent : public qx::events::BasicEvent {
  public:
    explicit HttpEvent(const std::string& type);
    ~HttpEvent() override;
};

// "http_download_begin": the transfer starts (size 0: nothing is known yet).
class HttpDownloadBeginEvent : public HttpEvent {
  public:
    static const char* const TYPE;
    explicit HttpDownloadBeginEvent(std::uint32_t size);
    std::uint32_t getSize() const { return size_; }

  private:
    const std::uint32_t size_;
};

// "http_download_info": progress of a download whose length is known.
// Sizes in bytes, rate in KiB per second, time left in seconds; every value
// saturates at 4294967295.
class HttpDownloadInfoEvent : public HttpEvent {
  public:
    static const char* const TYPE;
    HttpDownloadInfoEvent(std::uint32_t size, std::uint32_t downloaded, std::uint32_t percent,
                          std::uint32_t rate, std::uint32_t timeleft);
    std::uint32_t getSize() const { return size_; }
    std::uint32_t getDownloaded() const { return downloaded_; }
    std::uint32_t getPercent() const { return percent_; }
    std::uint32_t getRate() const { return rate_; }
    std::uint32_t getTimeleft() const { return timeleft_; }

  private:
    const std::uint32_t size_;
    const std::uint32_t downloaded_;
    const std::uint32_t percent_;
    const std::uint32_t rate_;
    const std::uint32_t timeleft_;
};

// "http_download_end": the whole answer was received with an accepted status.
class HttpDownloadEndEvent : public HttpEvent {
  public:
    static const char* const TYPE;
    HttpDownloadEndEvent();
};

// "http_download_stopped": the transfer ended because the client was stopped.
class HttpDownloadStoppedEvent : public HttpEvent {
  public:
    static const char* const TYPE;
    HttpDownloadStoppedEvent();
};

// "http_download_error": the transfer failed (after a connection error too).
class HttpDownloadErrorEvent : public HttpEvent {
  public:
    static const char* const TYPE;
    HttpDownloadErrorEvent(const std::wstring& code, const std::wstring& message);
    const std::wstring& getCode() const { return code_; }
    const std::wstring& getMessage() const { return message_; }

  protected:
    HttpDownloadErrorEvent(const std::string& type, const std::wstring& code, const std::wstring& message);

  private:
    const std::wstring code_;
    const std::wstring message_;
};

// "http_download_too_large": the answer was longer than the client's size
// bound. A download error like any other for an observer that does not ask
// for this class, so that a feature may treat an oversized answer apart.
class HttpDownloadTooLargeEvent : public HttpDownloadErrorEvent {
  public:
    static const char* const TYPE;
    HttpDownloadTooLargeEvent(const std::wstring& code, const std::wstring& message);
};

// "http_connection_error": the host was not resolved or refused the
// connection; an "http_download_error" follows.
class HttpConnectionErrorEvent : public HttpEvent {
  public:
    static const char* const TYPE;
    HttpConnectionErrorEvent(const std::wstring& code, const std::wstring& message);
    const std::wstring& getCode() const { return code_; }
    const std::wstring& getMessage() const { return message_; }

  private:
    const std::wstring code_;
    const std::wstring message_;
};

} // namespace update
} // namespace qx
