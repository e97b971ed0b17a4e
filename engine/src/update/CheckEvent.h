#pragma once
// The events of an update check (UpdateAction), pushed on the update
// manager's private check queue; the manager decides what the GUI is told.
// Saved as XML: the "type" attribute, then the content below (UTF-8).
//
//   "update_check"             attribute newVersion ("true"/"false"),
//                              children product, version, onlineProvider
//   "update_check_error"       child error, attribute code, the message as text
//   "marketing_campaign_check" children id, title, language, url
//   "online_provider"          child onlineProvider
//
// Every event is immutable once made: any thread may read or save it.

#include "events/BasicEvent.h"

#include <string>

namespace qx {
namespace update {

class CheckEvent : public qx::events::BasicEvent {
  public:
    explicit CheckEvent(const std::string& type);
    ~CheckEvent() override;
};

class CheckUpdateEvent : public CheckEvent {
  public:
    static const char* const TYPE; // "update_check"
    CheckUpdateEvent(bool newVersion, const std::wstring& product, const std::wstring& version,
                     const std::wstring& onlineProvider);
    void save(TiXmlElement& element) const override;

    bool isNewVersion() const { return newVersion_; }
    const std::wstring& getProduct() const { return product_; }
    const std::wstring& getVersion() const { return version_; }
    const std::wstring& getOnlineProvider() const { return onlineProvider_; }

  private:
    const bool newVersion_;
    const std::wstring product_;
    const std::wstring version_;
    const std::wstring onlineProvider_;
};

class CheckUpdateErrorEvent : public CheckEvent {
  public:
    static const char* const TYPE; // "update_check_error"
    CheckUpdateErrorEvent(const std::wstring& code, const std::wstring& message);
    void save(TiXmlElement& element) const override;

    const std::wstring& getCode() const { return code_; }
    const std::wstring& getMessage() const { return message_; }

  private:
    const std::wstring code_;
    const std::wstring message_;
};

class MarketingCampaignCheckEvent : public CheckEvent {
  public:
    static const char* const TYPE; // "marketing_campaign_check"
    MarketingCampaignCheckEvent(const std::wstring& id, const std::wstring& title,
                                const std::string& language, const std::wstring& url);
    void save(TiXmlElement& element) const override;

  private:
    const std::wstring id_;
    const std::wstring title_;
    const std::string language_; // UTF-8
    const std::wstring url_;
};

class UpdateOnlineProviderEvent : public CheckEvent {
  public:
    static const char* const TYPE; // "online_provider"
    explicit UpdateOnlineProviderEvent(const std::wstring& onlineProvider);
    void save(TiXmlElement& element) const override;

    const std::wstring& getOnlineProvider() const { return onlineProvider_; }

  private:
    const std::wstring onlineProvider_;
};

} // namespace update
} // namespace qx
