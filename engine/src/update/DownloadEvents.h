#pragma once
// The events of an update download, for the GUI's download window (pushed
// on the framework application's event queue). Saved as XML: the "type"
// attribute, then these children (numbers in decimal, texts in UTF-8):
//
//   "update_download_begin"    size
//   "update_download_info"     size, downloaded, percent, rate (KiB/s),
//                              timeleft (s)
//   "update_download_end"      filepath (the unpacked bundle)
//   "update_download_error"    error, attribute code ("1" transfer, "2" the
//                              archive), the message as text
//   "update_download_stopped"  nothing
//   "update_proposeinstall"    filepath (a version already downloaded; the
//                              GUI accepts it, the engine does not send it)
//
// Every event is immutable once made: any thread may read or save it.

#include "events/BasicEvent.h"

#include <cstdint>
#include <string>

namespace qx {
namespace update {

class DownloadBeginEvent : public qx::events::BasicEvent {
  public:
    static const char* const TYPE;
    explicit DownloadBeginEvent(std::uint32_t size);
    void save(TiXmlElement& element) const override;

  private:
    const std::uint32_t size_;
};

class DownloadInfoEvent : public qx::events::BasicEvent {
  public:
    static const char* const TYPE;
    DownloadInfoEvent(std::uint32_t size, std::uint32_t downloaded, std::uint32_t percent, std::uint32_t rate,
                      std::uint32_t timeleft);
    void save(TiXmlElement& element) const override;

  private:
    const std::uint32_t size_;
    const std::uint32_t downloaded_;
    const std::uint32_t percent_;
    const std::uint32_t rate_;
    const std::uint32_t timeleft_;
};

class DownloadEndEvent : public qx::events::BasicEvent {
  public:
    static const char* const TYPE;
    explicit DownloadEndEvent(const std::wstring& file);
    void save(TiXmlElement& element) const override;

  private:
    const std::wstring file_;
};

class DownloadErrorEvent : public qx::events::BasicEvent {
  public:
    static const char* const TYPE;
    DownloadErrorEvent(const std::wstring& code, const std::wstring& message);
    void save(TiXmlElement& element) const override;

  private:
    const std::wstring code_;
    const std::wstring message_;
};

class DownloadStoppedEvent : public qx::events::BasicEvent {
  public:
    static const char* const TYPE;
    DownloadStoppedEvent();
};

class NoNeededDownloadEvent : public qx::events::BasicEvent {
  public:
    static const char* const TYPE;
    explicit NoNeededDownloadEvent(const std::wstring& file);
    void save(TiXmlElement& element) const override;

  private:
    const std::wstring file_;
};

// The children of a progress event (update download and HTTP request alike).
void saveProgress(TiXmlElement& element, std::uint32_t size, std::uint32_t downloaded, std::uint32_t percent,
                  std::uint32_t rate, std::uint32_t timeleft);
// The child "error" with its attribute "code" and the message as text.
void saveError(TiXmlElement& element, const std::wstring& code, const std::wstring& message);

} // namespace update
} // namespace qx
