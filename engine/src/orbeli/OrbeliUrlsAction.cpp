/*
 * Builds links to the service's web pages from one parameter of the account client. The
 * auto-logged links differ only in their location word and share getAutoLoggedURL, which reads the
 * parameter, inserts the language path and appends the identity. The client holds the identity, so
 * an optional fresh login must come before it is read.
 */
#include "orbeli/OrbeliUrlsAction.h"

#include "coreres/CoreRes.h"
#include "orbeli/OrbeliAccount.h"
#include "tools/Strings.h"

#include <stdexcept>

namespace qx {
namespace orbeli {

OrbeliUrlsAction::OrbeliUrlsAction(std::shared_ptr<events::EventQueue> eventQueue,
                                   std::shared_ptr<OrbeliAccount> account)
    : eventQueue_(std::move(eventQueue)), account_(std::move(account))
{
    if (!account_)
        throw std::invalid_argument("OrbeliUrlsAction needs an account client");
}

OrbeliUrlsAction::~OrbeliUrlsAction() = default;

void OrbeliUrlsAction::execute() {}

std::string OrbeliUrlsAction::getParameterValue(const std::string& name, bool autoLogin)
{
    if (autoLogin)
        account_->autoLogin();
    const OrbeliAccount::ParameterMap parameters = account_->getParameters(std::wstring());
    // A missing parameter and one with an empty value both come back as empty text, and the
    // callers treat them alike.
    const auto found = parameters.find(name);
    return found == parameters.end() ? std::string() : found->second;
}

std::string OrbeliUrlsAction::identity() const
{
    // Escaping keeps a value from ending its own field: an "&" inside it is sent as "%26".
    return "&partnerId=" + tools::percentEncode(account_->getPartnerId()) +
           "&customerId=" + tools::percentEncode(account_->getCustomerId()) +
           "&uat=" + tools::percentEncode(account_->getUat());
}

std::string OrbeliUrlsAction::getLocalFromLanguage(const std::wstring& language)
{
    if (language == L"de_DE")
        return "/de/";
    if (language == L"fr_FR")
        return "/fr/";
    return "/";
}

std::wstring OrbeliUrlsAction::getAutoLoggedURL(const std::string& location, bool autoLogin)
{
    std::string url = getParameterValue("AUTOLOGIN_URL", autoLogin);
    // The language path goes into the page's own address, before the
    // identity, whose values may hold a "/" of their own.
    const std::size_t slash = url.rfind('/');
    // Empty text has no "/", so a missing parameter is caught here, as is a value without any
    // slash.
    if (slash == std::string::npos)
        throw std::out_of_range("AUTOLOGIN_URL not available");
    // With "a/b/c.do?x=1" and fr_FR, the slash at index 3 is replaced and gives "a/b/fr/c.do?x=1".
    // The fields added next start with "&", so the value must bring its own "?".
    url.replace(slash, 1, getLocalFromLanguage(coreres::CoreRes::getLanguage()));
    return tools::widen(url + identity() + "&location=" + location);
}

std::wstring OrbeliUrlsAction::getPurchaseLink(bool autoLogin)
{
    return getAutoLoggedURL("MYSHOP_URL", autoLogin);
}

std::wstring OrbeliUrlsAction::getSearchLink(bool autoLogin)
{
    return getAutoLoggedURL("MYFILES_URL", autoLogin);
}

std::wstring OrbeliUrlsAction::getMyAccountLink(bool autoLogin)
{
    return getAutoLoggedURL("MYACCOUNT_URL", autoLogin);
}

std::wstring OrbeliUrlsAction::getLoginLink()
{
    const std::string url = getParameterValue("AUTOLOGIN_URL", false);
    // Without this return the caller would get a bare "&partnerId=" field instead of empty text.
    if (url.empty())
        return std::wstring();
    return tools::widen(url + "&partnerId=" + tools::percentEncode(account_->getPartnerId()));
}

} // namespace orbeli
} // namespace qx
