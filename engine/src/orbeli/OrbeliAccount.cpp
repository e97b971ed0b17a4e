/*
 * Builds, signs and sends the account requests and turns their XML answers into stored fields or
 * exceptions. A request method collects Parameters, address writes them into the URL and signs the
 * raw values when asked, performRequest fetches the body, and the body is then checked for an
 * error before its result is used. The process-wide lock spans a whole transfer, while
 * fieldsMutex_ covers short reads and writes and is not recursive, so a method holding it must not
 * call one that takes it. A login or creation must come before the requests that send a customer
 * id, because its answer supplies that id.
 */
#include "orbeli/OrbeliAccount.h"

#include "coreres/CoreRes.h"
#include "dbg/Log.h"
#include "online/OnlineBackupException.h"
#include "orbeli/OrbeliUtils.h"
#include "tools/Base64.h"
#include "tools/Hmac.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <openssl/crypto.h>
#include <tinyxml.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace qx {
namespace orbeli {

using online::OnlineBackupException;
using tools::TiXmlTools;

namespace {

// Requests of every client of the process run one at a time.
std::mutex s_requestMutex;

// Zero stands for no override, and performRequest then falls back to the constants below: (2, 0)
// gives 2 s to connect and 30 s in all. They are atomic because one thread may set them while
// another is sending.
std::atomic<long> s_connectTimeout(0);
std::atomic<long> s_totalTimeout(0);
const long kAccountConnectTimeout = 10;
const long kTotalTimeout = 30;

// The request line as it may be traced: the password's value masked.
std::string masked(const std::string& address)
{
    // The leading "&" keeps the marker from matching inside a longer name, and the password always
    // has it because address writes "method=" first.
    static const std::string marker = "&password=";
    const std::size_t start = address.find(marker);
    if (start == std::string::npos)
        return address;
    const std::size_t value = start + marker.size();
    // Values are escaped, so the password cannot hold the "&" that ends it.
    const std::size_t end = address.find('&', value);
    // For "...&login=a&password=b&data=c" this keeps the text up to "password=", puts the mask in
    // place of "b" and goes on with "&data=c"; a password at the very end leaves nothing to
    // append.
    return address.substr(0, value) + dbg::Redacted::text() +
           (end == std::string::npos ? std::string() : address.substr(end));
}

// Wipes a text that held a secret (the password, or an address carrying it)
// when it goes out of scope.
class Scrubbed {
  public:
    // Holds a reference, so the text must be declared before its guard and outlive it. The wipe
    // covers the buffer the text has at the end: a text that grew in between would leave its
    // earlier buffer as it was.
    explicit Scrubbed(std::string& text) : text_(text) {}
    ~Scrubbed()
    {
        if (!text_.empty())
            OPENSSL_cleanse(&text_[0], text_.size());
    }
    Scrubbed(const Scrubbed&) = delete;
    Scrubbed& operator=(const Scrubbed&) = delete;

  private:
    std::string& text_;
};

} // namespace

OrbeliAccount::OrbeliAccount(const std::string& partnerId, const std::string& serviceUrl,
                             const std::string& userAgent)
    : partnerId_(partnerId), serviceUrl_(serviceUrl), handle_(userAgent, kMaxAnswerBytes)
{
    dbg::Log log("OrbeliAccount");
    if (curl_easy_setopt(handle_.get(), CURLOPT_SSLENGINE_DEFAULT, 1L) == CURLE_SSL_ENGINE_SETFAILED)
        log << " ssl error \n";
}

OrbeliAccount::~OrbeliAccount()
{
    // std::string frees its buffer without overwriting it, so the bytes are wiped first. No lock
    // is needed, because no other thread may still use an object that is being destroyed.
    if (!password_.empty())
        OPENSSL_cleanse(&password_[0], password_.size());
}

std::string OrbeliAccount::getUat() const
{
    std::lock_guard<std::mutex> lock(fieldsMutex_);
    return uat_;
}

std::string OrbeliAccount::getStorageId() const
{
    std::lock_guard<std::mutex> lock(fieldsMutex_);
    return storageId_;
}

std::string OrbeliAccount::getCustomerId() const
{
    std::lock_guard<std::mutex> lock(fieldsMutex_);
    return customerId_;
}

const std::size_t OrbeliAccount::kMaxAnswerBytes = std::size_t(1) << 20;

void OrbeliAccount::setTimeoutsForTesting(long connectSeconds, long totalSeconds)
{
    s_connectTimeout = connectSeconds;
    s_totalTimeout = totalSeconds;
}

OrbeliAccount::Parameter OrbeliAccount::parameter(const std::string& name, const std::string& value)
{
    return Parameter{name, value, tools::percentEncode(value)};
}

std::string OrbeliAccount::languageParameter(const std::wstring& language)
{
    std::string locale = tools::narrow(coreres::CoreRes::convertLanguageToLocale(language));
    // Only the first underscore changes, so "fr_FR" becomes "fr-FR", and a locale without one
    // passes as it is. An empty result stays empty, which the callers take as the sign to leave
    // "language" out.
    const std::size_t underscore = locale.find('_');
    if (underscore != std::string::npos)
        locale[underscore] = '-';
    return locale;
}

std::string OrbeliAccount::hmacsha1_64(const std::string& text)
{
    // A SHA-1 digest has 20 bytes, which Base64 turns into 28 characters. With the closing NUL
    // that fills 29 of the 64, and the return relies on that NUL to find the end.
    const std::string digest = tools::Hmac::sha1(OrbeliUtils::webPK(), text);
    char base64[64];
    tools::b64_ntop(reinterpret_cast<const unsigned char*>(digest.data()), digest.size(), base64, sizeof base64);
    return base64;
}

std::string OrbeliAccount::calculateScred(const ParameterMap& map)
{
    std::string text;
    for (const auto& pair : map)
        text += pair.first + "=" + pair.second + "\n";
    const std::string signature = hmacsha1_64(text);
    // For a login this text holds the raw password. It has at least the "method" line, since
    // address enters that first, so there is a first byte to point at.
    OPENSSL_cleanse(&text[0], text.size());
    // Base64 can contain "+", "/" and "=", which have meanings of their own in a query, so they
    // are escaped as well: "=" goes out as "%3D".
    return tools::percentEncode(signature, tools::PercentKeep::Alphanumeric);
}

std::string OrbeliAccount::address(const std::string& method, const Parameters& parameters, bool sign)
{
    std::string url = serviceUrl_ + "method=" + tools::percentEncode(method);
    // The map takes one value per name while the URL takes each parameter given, so names must not
    // repeat within a request, nor be "method" or "data"; otherwise the signature would cover
    // something other than what is sent.
    ParameterMap signing;
    signing["method"] = method;
    for (const Parameter& p : parameters) {
        url += "&" + p.name + "=" + p.wire;
        signing[p.name] = p.value;
    }
    if (sign) {
        const std::string data = boost::posix_time::to_iso_string(boost::posix_time::second_clock::local_time());
        signing["data"] = data;
        url += "&data=" + tools::percentEncode(data) + "&scred=" + calculateScred(signing);
    }
    for (auto& pair : signing)
        if (!pair.second.empty())
            OPENSSL_cleanse(&pair.second[0], pair.second.size());
    return url;
}

std::string OrbeliAccount::performRequest(const std::string& address, long& status)
{
    dbg::Log log("performRequest");
    log << "request = " << masked(address);
    // Held until the return, because the status and the error text are read from the handle after
    // the transfer and belong to its latest one.
    std::lock_guard<std::mutex> lock(s_requestMutex);
    CURL* curl = handle_.get();
    const long connect = s_connectTimeout ? s_connectTimeout.load() : kAccountConnectTimeout;
    const long total = s_totalTimeout ? s_totalTimeout.load() : kTotalTimeout;
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connect);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, total);
    std::string answer;
    const CURLcode code = handle_.performGet(address, answer);
    log << "code = " << static_cast<int>(code);
    status = handle_.httpStatus();
    if (code == CURLE_OK)
        return answer;
    const std::string error = handle_.errorText(code);
    // None of the codes listed here stands for the size bound, so the handle itself is asked about
    // it. What matches neither falls through to std::runtime_error, which carries no
    // OnlineBackupException code.
    if (code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_CONNECT ||
        code == CURLE_OPERATION_TIMEDOUT || handle_.answerTooLarge()) {
        log << "CURLE_COULDNT_CONNECT  || CURLE_COULDNT_RESOLVE_HOST erros";
        throw OnlineBackupException(error, OnlineBackupException::kUnreachable);
    }
    const std::string text = "Orbeli createAccount CURL say : " + error;
    log << "error = " << text;
    throw std::runtime_error(text);
}

void OrbeliAccount::parseError(const std::string& answer, const std::string& label)
{
    TiXmlDocument document;
    TiXmlTools::parseText(document, answer);
    // Returns quietly when the root is not "error", so a normal return does not prove that a
    // "result" is there; the callers that read one look for it themselves.
    if (const TiXmlElement* error = OrbeliUtils::answerRoot(document, "error")) {
        const std::string code = TiXmlTools::GetElementSimpleElementValue(error, "code", std::string(), true);
        throw OnlineBackupException(label, OnlineBackupException::codeOf(code));
    }
}

void OrbeliAccount::failOnHttpStatus(long status, const std::string& label)
{
    // An error page (a proxy's 502, a redirect) is not a confirmation.
    if (status < 200 || status > 299)
        throw OnlineBackupException(label, OnlineBackupException::kOther);
}

void OrbeliAccount::forgetCredentials()
{
    std::lock_guard<std::mutex> lock(fieldsMutex_);
    storageId_.clear();
    customerId_.clear();
    login_.clear();
    if (!password_.empty())
        OPENSSL_cleanse(&password_[0], password_.size());
    password_.clear();
    country_.clear();
}

void OrbeliAccount::storeCredentials(const std::string& login, const std::string& password,
                                     const std::string& country)
{
    std::lock_guard<std::mutex> lock(fieldsMutex_);
    login_ = login;
    // clear() alone would leave the old bytes in the buffer, and reserve() may give that buffer
    // back to the heap, so it is wiped first.
    if (!password_.empty())
        OPENSSL_cleanse(&password_[0], password_.size());
    // Assigned into a cleared buffer with room enough, so no reallocation
    // leaves a copy behind.
    password_.clear();
    password_.reserve(password.size());
    password_.assign(password);
    country_ = country;
}

void OrbeliAccount::parseLoginResponse(const std::string& answer, const std::string& label)
{
    takeAccountIds(answer, label, true);
}

void OrbeliAccount::parseCreateAccountResponse(const std::string& answer, const std::string& label)
{
    // A creation answers no uat: the one held stays.
    takeAccountIds(answer, label, false);
}

void OrbeliAccount::takeAccountIds(const std::string& answer, const std::string& label, bool withUat)
{
    // An "error" answer leaves by exception here, with the stored credentials untouched; only an
    // answer with neither an "error" nor a "result" root goes on to forget them.
    parseError(answer, label);
    TiXmlDocument document;
    TiXmlTools::parseText(document, answer);
    const TiXmlElement* result = OrbeliUtils::answerRoot(document, "result");
    if (!result) {
        forgetCredentials();
        throw OnlineBackupException(label, OnlineBackupException::kOther);
    }
    const std::string customerId = TiXmlTools::GetElementSimpleElementValue(result, "customerId", std::string(), true);
    const std::string storageId = TiXmlTools::GetElementSimpleElementValue(result, "storageId", std::string(), true);
    const std::string uat =
        withUat ? TiXmlTools::GetElementSimpleElementValue(result, "uat", std::string(), true) : std::string();
    std::lock_guard<std::mutex> lock(fieldsMutex_);
    customerId_ = customerId;
    storageId_ = storageId;
    if (withUat)
        uat_ = uat;
}

void OrbeliAccount::parseParameterList(const std::string& answer, const std::string& label, ParameterMap& into)
{
    into.clear();
    TiXmlDocument document;
    TiXmlTools::parseText(document, answer);
    const TiXmlElement* result = OrbeliUtils::answerRoot(document, "result");
    if (!result)
        throw OnlineBackupException(label, OnlineBackupException::kOther);
    // A key that repeats overwrites the earlier entry, so the last one counts. A "result" without
    // parameters gives an empty map and no exception.
    for (const TiXmlElement* p = result->FirstChildElement("parameter"); p; p = p->NextSiblingElement("parameter"))
        into[TiXmlTools::GetElementAttribute(p, "key", std::string(), true)] =
            TiXmlTools::GetElementSimpleValue(p, std::string(), true);
}

OrbeliAccount::ParameterMap OrbeliAccount::parsegetParametersResponse(const std::string& answer,
                                                                      const std::string& label)
{
    parseError(answer, label);
    ParameterMap parameters;
    // The list goes into a local map first: if this throws, parameters_ still holds the previous
    // list.
    parseParameterList(answer, label, parameters);
    std::lock_guard<std::mutex> lock(fieldsMutex_);
    parameters_ = parameters;
    return parameters;
}

OrbeliAccount::ParameterMap OrbeliAccount::parseGetUserParametersResponse(const std::string& answer,
                                                                          const std::string& label)
{
    parseError(answer, label);
    ParameterMap parameters;
    parseParameterList(answer, label, parameters);
    std::lock_guard<std::mutex> lock(fieldsMutex_);
    userParameters_ = parameters;
    return parameters;
}

bool OrbeliAccount::logIn(const std::string& login, const std::string& password, const std::string& country)
{
    storeCredentials(login, password, country);
    Parameters parameters;
    parameters.reserve(4); // no reallocation leaves a copy of the password behind
    parameters.push_back(parameter("partnerId", partnerId_));
    parameters.push_back(parameter("login", login));
    parameters.push_back(parameter("password", password));
    if (!country.empty())
        parameters.push_back(parameter("country", country));
    // Index 2 is the password, after partnerId and login, so those pushes must keep their order.
    // The guards come after the last push, since they refer to strings inside the vector's
    // elements.
    Scrubbed rawPassword(parameters[2].value), wirePassword(parameters[2].wire);
    std::string url = address("login", parameters, true);
    Scrubbed scrubbedUrl(url);
    long status = 0;
    const std::string answer = performRequest(url, status);
    parseLoginResponse(answer, "createAccount");
    return true;
}

bool OrbeliAccount::autoLogin()
{
    std::string login, password;
    Scrubbed scrubbedPassword(password);
    {
        // The copies are taken in a block of their own, because logIn locks fieldsMutex_ again
        // through storeCredentials. That method also wipes password_ before it assigns, so passing
        // the field itself would hand over a wiped password.
        std::lock_guard<std::mutex> lock(fieldsMutex_);
        login = login_;
        password.reserve(password_.size());
        password.assign(password_);
    }
    return logIn(login, password, std::string());
}

bool OrbeliAccount::createAccount(const std::string& login, const std::string& password,
                                  const std::string& productId, bool optinOrbeli, bool optinPartner,
                                  const std::wstring& language, const std::string& itemCode,
                                  const std::string& country)
{
    storeCredentials(login, password, country);
    Parameters parameters;
    // Nine is the most this method can push: four fixed parameters and five that depend on the
    // arguments.
    parameters.reserve(9); // no reallocation leaves a copy of the password behind
    parameters.push_back(parameter("partnerId", partnerId_));
    parameters.push_back(parameter("login", login));
    parameters.push_back(parameter("password", password));
    parameters.push_back(parameter("productId", productId));
    if (optinOrbeli)
        parameters.push_back(parameter("optinOrbeli", "true"));
    if (optinPartner)
        parameters.push_back(parameter("optinPartner", "true"));
    if (!itemCode.empty())
        parameters.push_back(parameter("itemCode", itemCode));
    if (!country.empty())
        parameters.push_back(parameter("country", country));
    const std::string locale = languageParameter(language);
    if (!locale.empty())
        parameters.push_back(parameter("language", locale));
    Scrubbed rawPassword(parameters[2].value), wirePassword(parameters[2].wire);
    std::string url = address("createAccount", parameters, true);
    Scrubbed scrubbedUrl(url);
    long status = 0;
    const std::string answer = performRequest(url, status);
    parseCreateAccountResponse(answer, "createAccount");
    return true;
}

std::string OrbeliAccount::getCountriesList4SLA()
{
    Parameters parameters;
    if (!partnerId_.empty())
        parameters.push_back(parameter("partnerId", partnerId_));
    long status = 0;
    const std::string answer = performRequest(address("getSlas", parameters, false), status);
    parseError(answer, "createAccount");
    TiXmlDocument document;
    TiXmlTools::parseText(document, answer);
    const TiXmlElement* result = OrbeliUtils::answerRoot(document, "result");
    return result ? TiXmlTools::parse(result) : std::string();
}

OrbeliAccount::ParameterMap OrbeliAccount::getParameters(const std::wstring& language)
{
    Parameters parameters = {parameter("partnerId", partnerId_)};
    const std::string locale = languageParameter(language);
    if (!locale.empty())
        parameters.push_back(parameter("language", locale));
    long status = 0;
    return parsegetParametersResponse(performRequest(address("getParameters", parameters, false), status),
                                      "getParameters");
}

OrbeliAccount::ParameterMap OrbeliAccount::getUserParameters()
{
    const Parameters parameters = {parameter("partnerId", partnerId_), parameter("customerId", getCustomerId())};
    long status = 0;
    return parseGetUserParametersResponse(performRequest(address("getUserParameters", parameters, true), status),
                                          "getUserParameters");
}

bool OrbeliAccount::setUserParameters(const ParameterMap& map, const std::wstring& language)
{
    // The map's keys carry their own colon, as in "productId:", which is why the check appends one
    // and the loop below joins key and value directly. An entry is found by its key alone,
    // whatever its value.
    for (const char* required : {"productId", "productVID", "productPID"})
        if (map.find(std::string(required) + ":") == map.end())
            throw std::invalid_argument(std::string(required) + " not found");
    // Designed form: "name:value;name:value", names as they are, each value
    // escaped keeping letters and digits; the signature covers the raw text.
    Parameter text{"parameters", std::string(), std::string()};
    for (const auto& pair : map) {
        if (pair.second.empty())
            continue;
        // The separator goes before an entry, not after it, so skipped empty values leave no stray
        // ";". With "a:" = "x y" and "b:" = "1" the raw text is "a:x y;b:1" and the wire text
        // "a:x%20y;b:1". A ";" inside a value goes out as "%3B", so it cannot be taken for a
        // separator.
        if (!text.value.empty()) {
            text.value += ";";
            text.wire += ";";
        }
        text.value += pair.first + pair.second;
        text.wire += pair.first + tools::percentEncode(pair.second, tools::PercentKeep::Alphanumeric);
    }
    Parameters parameters = {parameter("partnerId", partnerId_), parameter("customerId", getCustomerId()), text};
    const std::string locale = languageParameter(language);
    if (!locale.empty())
        parameters.push_back(parameter("language", locale));
    long status = 0;
    const std::string answer = performRequest(address("setUserParameters", parameters, true), status);
    // The body is judged before the status, so an "error" answer gives its own code even when it
    // comes with, say, status 500.
    parseError(answer, "logout");
    failOnHttpStatus(status, "logout");
    return true;
}

bool OrbeliAccount::logOut()
{
    // The stored ids and credentials are not cleared by a logout, so autoLogin still has what it
    // sends.
    const Parameters parameters = {parameter("partnerId", partnerId_), parameter("customerId", getCustomerId())};
    long status = 0;
    const std::string answer = performRequest(address("logout", parameters, true), status);
    parseError(answer, "logout");
    failOnHttpStatus(status, "logout");
    return true;
}

} // namespace orbeli
} // namespace qx
