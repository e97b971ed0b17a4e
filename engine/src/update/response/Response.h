#pragma once
// The update service's answer to a check: the document's element
// "response" read into texts (trimmed, empty when missing).
//
//   error/errorCode, error/errorText   the service's own error
//   update/urlUpdate                   the new version's archive: a newer
//                                      version exists exactly when it is
//                                      not empty
//   welcomePage/urlWelcomePage         kept; nothing acts on it
//   onlineService/provider             the online storage provider to use
//   marketing/campain*                 the campaigns, in document order
//   check                              the request's values repeated
//
// Threads: filled once by load on the check's thread; read afterwards by
// whoever holds it (the update manager reads the update address).

#include "update/response/Campaign.h"
#include "update/response/Check.h"

#include <list>
#include <memory>
#include <string>

class TiXmlElement;

namespace qx {
namespace update {
namespace response {

class Response {
  public:
    typedef std::list<std::shared_ptr<Campaign>> Campaigns;

    Response();
    virtual ~Response();

    // Fills the response from the element "response". The check is made
    // anew (empty texts when the answer has no "check").
    virtual void load(const TiXmlElement* response);

    const std::wstring& getErrorCode() const { return errorCode_; }
    const std::wstring& getErrorText() const { return errorText_; }
    const std::wstring& getUrlUpdate() const { return urlUpdate_; }
    const std::wstring& getUrlWelcomePage() const { return urlWelcomePage_; }
    const Campaigns& getMarketingCampaigns() const { return campaigns_; }
    const std::wstring& getOnlineProvider() const { return onlineProvider_; }
    // Empty until load.
    std::shared_ptr<Check> getCheck() const { return check_; }

  private:
    std::wstring errorCode_;
    std::wstring errorText_;
    std::wstring urlUpdate_;
    std::wstring urlWelcomePage_;
    Campaigns campaigns_;
    std::shared_ptr<Check> check_;
    std::wstring onlineProvider_;
};

} // namespace response
} // namespace update
} // namespace qx
