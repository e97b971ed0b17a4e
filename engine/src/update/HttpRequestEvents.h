#pragma once
// The events of an HTTP request of the GUI (SendHttpRequestAction), pushed
// on the engine application's event queue. Saved as XML: the "type"
// attribute, then these children (numbers in decimal, texts in UTF-8):
//
//   "http_request_download_begin"    size
//   "http_request_download_info"     size, downloaded, percent, rate (KiB/s),
//                                    timeleft (s)
//   "http_request_response"          httpResponse, holding a copy of each
//                                    top-level element of the answer
//   "http_request_download_error"    error, attribute code, the message as text
//   "http_request_download_stopped"  nothing
//
// Every event is immutable once made: any thread may read or save it.

#include "events/BasicEvent.h"

#include <tinyxml.h>

#include <cstdint>
#include <list>
#include <string>

namespace qx {
namespace update {

class HttpRequestBeginEvent : public qx::events::BasicEvent {
  public:
    static const char* const TYPE;
    explicit HttpRequestBeginEvent(std::uint32_t size);
    void save(TiXmlElement& element) const override;

  private:
    const std::uint32_t size_;
};

class HttpRequestInfoEvent : public qx::events::BasicEvent {
  public:
    static const char* const TYPE;
    HttpRequestInfoEvent(std::uint32_t size, std::uint32_t downloaded, std::uint32_t percent,
                         std::uint32_t rate, std::uint32_t timeleft);
    void save(TiXmlElement& element) const override;

  private:
    const std::uint32_t size_;
    const std::uint32_t downloaded_;
    const std::uint32_t percent_;
    const std::uint32_t rate_;
    const std::uint32_t timeleft_;
};

class HttpRequestEndEvent : public qx::events::BasicEvent {
  public:
    static const char* const TYPE;
    explicit HttpRequestEndEvent(const std::list<TiXmlElement>& elements);
    void save(TiXmlElement& element) const override;
    // The elements printed one after the other (indented XML).
    std::string getResponse() const;

  private:
    const std::list<TiXmlElement> elements_;
};

class HttpRequestErrorEvent : public qx::events::BasicEvent {
  public:
    static const char* const TYPE;
    HttpRequestErrorEvent(const std::wstring& code, const std::wstring& message);
    void save(TiXmlElement& element) const override;

  private:
    const std::wstring code_;
    const std::wstring message_;
};

class HttpRequestStoppedEvent : public qx::events::BasicEvent {
  public:
    static const char* const TYPE;
    HttpRequestStoppedEvent();
};

} // namespace update
} // namespace qx
