#pragma once
// The addresses of the online service's web pages, taken from the
// partner's parameter "AUTOLOGIN_URL" (OrbeliAccount::getParameters, sent
// without language).
//
// Auto-logged pages (getMyAccountLink "MYACCOUNT_URL", getSearchLink
// "MYFILES_URL", getPurchaseLink "MYSHOP_URL"): with autoLogin set a fresh
// login with the stored credentials comes first, so the uat is current;
// then the parameter's value with its last "/" replaced by the language
// path ("/de/" for the current language de_DE, "/fr/" for fr_FR, "/"
// otherwise), then "&partnerId=", "&customerId=", "&uat=" with the
// client's values, then "&location=" and the page's word. The identity's
// values are %-escaped (RFC 3986 unreserved bytes stay), so a uat holding
// "/" or "+" reaches the service intact. Without "AUTOLOGIN_URL" these
// throw std::out_of_range.
//
// getLoginLink: the value followed by "&partnerId=" and the partner id; no
// login, no language path, no location; the empty text without the
// parameter.
//
// A failed request (the login or the parameters) throws out of the link
// operation as the client throws it. Links carry the uat: they are never
// traced.
//
// Threads: one thread uses an action at a time; the client may be shared.

#include "online/IGetOnlineUrlsAction.h"

#include <memory>
#include <string>

namespace qx {
namespace events {
class EventQueue;
}

namespace orbeli {

class OrbeliAccount;

class OrbeliUrlsAction : public online::IGetOnlineUrlsAction {
  public:
    OrbeliUrlsAction(std::shared_ptr<events::EventQueue> eventQueue, std::shared_ptr<OrbeliAccount> account);
    ~OrbeliUrlsAction() override;

    void execute() override;
    std::wstring getPurchaseLink(bool autoLogin) override;
    std::wstring getSearchLink(bool autoLogin) override;
    std::wstring getMyAccountLink(bool autoLogin) override;
    std::wstring getLoginLink() override;

  private:
    // The parameter's raw value, "" when the partner has none (after the
    // fresh login when asked for).
    std::string getParameterValue(const std::string& name, bool autoLogin);
    // "&partnerId=...&customerId=...&uat=..." with escaped values.
    std::string identity() const;
    std::wstring getAutoLoggedURL(const std::string& location, bool autoLogin);
    static std::string getLocalFromLanguage(const std::wstring& language);

    const std::shared_ptr<events::EventQueue> eventQueue_;
    const std::shared_ptr<OrbeliAccount> account_;
};

} // namespace orbeli
} // namespace qx
