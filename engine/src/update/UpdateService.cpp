/*
 * Looks up the update host and builds the text of a check request. The two functions share no
 * state, and both read settings through CoreRes at each call.
 */
#include "update/UpdateService.h"

#include "coreres/CoreRes.h"
#include "tools/Strings.h"

namespace qx {
namespace update {

std::string UpdateService::getHost()
{
    const std::wstring host = coreres::CoreRes::translate(L"UPDATE_SERVICE_HOST");
    // Callers test for an empty string, so the marker text for an unknown value must not leave
    // here as a host.
    if (host == coreres::CoreRes::getUnknownValue())
        return std::string();
    return tools::narrow(host);
}

std::string UpdateService::checkRequest(const std::string& product, const std::string& version,
                                        const std::string& serial, const std::string& vendorId,
                                        const std::string& productId, const std::string& language,
                                        bool launcher)
{
    using tools::percentEncode;
    std::string request = "/logiciel/update/v18/";
    // Both endings carry the '?', so the first parameter has no '&' and each later one brings its
    // own.
    request += coreres::CoreRes::getMetaTag(L"APPALIAS") == L"DESKTOP" ? "desktop/?" : "manager/?";
    request += "protocol=1.8";
    request += "&product=" + percentEncode(product);
    request += "&version=" + percentEncode(version);
    request += "&serial=" + percentEncode(serial);
    request += "&vid=" + percentEncode(vendorId);
    request += "&pid=" + percentEncode(productId);
    request += "&language=" + percentEncode(language);
    if (launcher)
        request += "&launcher=MANAGER";
    return request;
}

} // namespace update
} // namespace qx
