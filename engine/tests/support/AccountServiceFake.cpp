/*
 * Plays an online account service for client tests, answering from tables held in memory. The
 * constructor registers a handler with the test service, and each request to that path goes
 * through answer(), which hands out a queued response if there is one, otherwise checks the
 * partner id and signature and builds the XML for the named method. Tests fill the tables
 * beforehand and afterwards read back stored parameters, the signed text and the count of
 * refusals. One mutex guards this state, because the test and the service's connection threads
 * reach it at the same time.
 */
#include "support/AccountServiceFake.h"

#include "tools/Base64.h"
#include "tools/Hmac.h"

#include <tinyxml.h>

#include <algorithm>

namespace qx {
namespace test {

const char* const AccountServiceFake::kPath = "/partners.do";

namespace {

// Checks the shape alone: 15 characters, a 'T' at index 8 and digits elsewhere. "99999999T999999"
// therefore passes too.
bool isTimeStamp(const std::string& text)
{
    if (text.size() != 15 || text[8] != 'T')
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != 8 && (text[i] < '0' || text[i] > '9'))
            return false;
    return true;
}

std::string xml(const TiXmlElement& element)
{
    std::string text;
    text << element;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + text;
}

TiXmlElement* child(TiXmlElement& parent, const std::string& name, const std::string& text)
{
    // InsertEndChild stores a copy of the node it is given and returns that copy, so the pointer
    // handed back is owned by the parent and must not be deleted or used after the parent is gone.
    TiXmlElement* element = parent.InsertEndChild(TiXmlElement(name))->ToElement();
    element->InsertEndChild(TiXmlText(text));
    return element;
}

} // namespace

AccountServiceFake::AccountServiceFake(HttpsTestService& service, const std::string& partnerKey,
                                       const std::string& partnerId)
    : partnerKey_(partnerKey), partnerId_(partnerId)
{
    // The handler captures this, so the fake must stay alive for as long as the service can still
    // pass it requests.
    service.handle(kPath, [this](const HttpRequest& request) { return answer(request); });
}

void AccountServiceFake::addAccount(const std::string& login, const std::string& password,
                                    const std::string& customerId, const std::string& storageId,
                                    const std::string& uat)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Adding a login that is already there replaces its whole record.
    accounts_[login] = Account{password, customerId, storageId, uat};
}

void AccountServiceFake::setPartnerParameter(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    partnerParameters_[key] = value;
}

void AccountServiceFake::setSlaCountries(const std::vector<std::string>& countries)
{
    std::lock_guard<std::mutex> lock(mutex_);
    slaCountries_ = countries;
}

void AccountServiceFake::answerNext(const HttpResponse& response)
{
    std::lock_guard<std::mutex> lock(mutex_);
    next_.push_back(response);
}

std::string AccountServiceFake::userParameters(const std::string& customerId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Looked up with find() because operator[] would add an entry, which a const method cannot do.
    // An unknown customer and an empty stored text both give an empty string.
    const auto found = userParameters_.find(customerId);
    return found == userParameters_.end() ? std::string() : found->second;
}

bool AccountServiceFake::hasAccount(const std::string& login) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return accounts_.count(login) != 0;
}

int AccountServiceFake::badSignatures() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return badSignatures_;
}

std::string AccountServiceFake::lastSignedText() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lastSignedText_;
}

std::string AccountServiceFake::signedText(const HttpRequest& request)
{
    // The map puts the names in order and keeps the last value of a repeated name. The parameters
    // b=2, scred=x, a=1 give "a=1\nb=2\n".
    std::map<std::string, std::string> pairs;
    for (const auto& p : request.parameters)
        if (p.first != "scred")
            pairs[p.first] = p.second;
    std::string text;
    for (const auto& p : pairs)
        text += p.first + "=" + p.second + "\n";
    return text;
}

HttpResponse AccountServiceFake::error(const std::string& code, int status)
{
    TiXmlElement root("error");
    child(root, "code", code);
    return HttpResponse::withStatus(status, xml(root), "text/xml");
}

HttpResponse AccountServiceFake::answer(const HttpRequest& request)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A queued answer goes out before any check, so the request that receives it changes neither
    // the tables nor badSignatures_ nor lastSignedText_. Answers leave in the order they were
    // queued, one per request.
    if (!next_.empty()) {
        HttpResponse response = next_.front();
        next_.erase(next_.begin());
        return response;
    }
    const std::string method = request.parameter("method");
    const bool signedMethod = method == "login" || method == "createAccount" || method == "setUserParameters" ||
                              method == "getUserParameters" || method == "logout";
    // The partner id is required for the unsigned methods as well, and a mismatch raises the same
    // counter as a wrong signature.
    if (request.parameter("partnerId") != partnerId_) {
        ++badSignatures_;
        return error("INVALID_SIGNATURE", 403);
    }
    if (signedMethod) {
        // Stored before the comparison, so a test can compare its own text with this one even when
        // the signature is refused.
        lastSignedText_ = signedText(request);
        const std::string digest = tools::Hmac::sha1(partnerKey_, lastSignedText_);
        // The 20 bytes of a SHA-1 digest become 28 Base64 characters plus a terminator, which
        // fits. The terminator matters, as the comparison below reads a C string.
        char expected[64];
        tools::b64_ntop(reinterpret_cast<const unsigned char*>(digest.data()), digest.size(), expected,
                        sizeof expected);
        if (!isTimeStamp(request.parameter("data")) || request.parameter("scred") != expected) {
            ++badSignatures_;
            return error("INVALID_SIGNATURE", 403);
        }
    }

    TiXmlElement result("result");
    if (method == "login") {
        const auto found = accounts_.find(request.parameter("login"));
        if (found == accounts_.end())
            return error("ACCOUNT_DOES_NOT_EXIST");
        if (found->second.password != request.parameter("password"))
            return error("INVALID_PARAMETER");
        child(result, "customerId", found->second.customerId);
        child(result, "storageId", found->second.storageId);
        child(result, "uat", found->second.uat);
    } else if (method == "createAccount") {
        const std::string login = request.parameter("login");
        if (login.empty() || request.parameter("password").empty() || request.parameter("productId").empty())
            return error("MISSING_PARAMETER");
        if (accounts_.count(login))
            return error("ACCOUNT_ALREADY_EXISTS");
        // The counter makes the ids distinct among created accounts: the first gets C1001, S2001
        // and uat-1. The uat is left out of this answer and reaches the client through a later
        // login.
        ++created_;
        Account& account = accounts_[login];
        account.password = request.parameter("password");
        account.customerId = "C" + std::to_string(1000 + created_);
        account.storageId = "S" + std::to_string(2000 + created_);
        account.uat = "uat-" + std::to_string(created_);
        child(result, "customerId", account.customerId);
        child(result, "storageId", account.storageId);
    } else if (method == "getSlas") {
        for (const std::string& country : slaCountries_) {
            TiXmlElement* sla = result.InsertEndChild(TiXmlElement("sla"))->ToElement();
            sla->SetAttribute("country", country);
        }
    } else if (method == "getParameters") {
        for (const auto& p : partnerParameters_)
            child(result, "parameter", p.second)->SetAttribute("key", p.first);
    } else if (method == "setUserParameters") {
        userParameters_[request.parameter("customerId")] = request.parameter("parameters");
    } else if (method == "getUserParameters") {
        const std::string text = userParameters_[request.parameter("customerId")];
        std::size_t start = 0;
        // Cuts the text at each ';', and a last pair without one runs to the end. After a trailing
        // ';' start equals the size, so no empty pair is added.
        while (start < text.size()) {
            std::size_t end = text.find(';', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string pair = text.substr(start, end - start);
            const std::size_t colon = pair.find(':');
            child(result, "parameter", pair.substr(colon + 1))->SetAttribute("key", pair.substr(0, colon + 1));
            start = end + 1;
        }
    } else if (method == "logout") {
    } else {
        return error("MISSING_PARAMETER");
    }
    return HttpResponse::ok(xml(result));
}

} // namespace test
} // namespace qx
