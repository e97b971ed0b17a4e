#pragma once
// The addresses of an online provider's web pages. The auto-logged ones
// (purchase, search, my account) carry the customer's identity and session
// token so that the browser opens the page signed in: they are secrets, and
// are never traced. With the flag set a fresh login comes first. Each
// getter may send requests and throws what they throw. execute does
// nothing.

#include "actions/IAction.h"

#include <string>

namespace qx {
namespace online {

class IGetOnlineUrlsAction : public actions::IAction {
  public:
    ~IGetOnlineUrlsAction() override = default;
    void execute() override = 0;
    virtual std::wstring getPurchaseLink(bool autoLogin) = 0;
    virtual std::wstring getSearchLink(bool autoLogin) = 0;
    virtual std::wstring getMyAccountLink(bool autoLogin) = 0;
    virtual std::wstring getLoginLink() = 0;
};

} // namespace online
} // namespace qx
