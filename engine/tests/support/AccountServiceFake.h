#pragma once
// The online account service "partners.do" played on a HttpsTestService:
// it checks what a real service would (the partner id, the "data" time
// stamp and the "scred" signature of the signed methods, recomputed from
// the raw values received with the test partner key) and answers from a
// small account table.
//
// Answers: "login" (known login and password: customerId, storageId, uat;
// unknown login: ACCOUNT_DOES_NOT_EXIST; wrong password: INVALID_PARAMETER),
// "createAccount" (ACCOUNT_ALREADY_EXISTS for a known login), "getSlas",
// "getParameters", "setUserParameters" / "getUserParameters" (the
// "parameters" text kept per customer), "logout". A bad signature or
// partner id is answered <error><code>INVALID_SIGNATURE</code></error> with
// status 403 and counted. answerNext() replaces the next answer (a fault,
// an error page, a chosen document).
//
// Threads: the handler runs on the service's threads; every member takes
// the fake's mutex.

#include "support/HttpsTestService.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qx {
namespace test {

class AccountServiceFake {
  public:
    static const char* const kPath; // "/partners.do"

    AccountServiceFake(HttpsTestService& service, const std::string& partnerKey, const std::string& partnerId);

    void addAccount(const std::string& login, const std::string& password, const std::string& customerId,
                    const std::string& storageId, const std::string& uat);
    void setPartnerParameter(const std::string& key, const std::string& value);
    void setSlaCountries(const std::vector<std::string>& countries);
    void answerNext(const HttpResponse& response);

    // The "parameters" text last stored for the customer.
    std::string userParameters(const std::string& customerId) const;
    bool hasAccount(const std::string& login) const;
    int badSignatures() const;
    // The signed text the fake checked last (what the client must have signed).
    std::string lastSignedText() const;

    // The scred text of a request's pairs: "name=value\n" for every pair but
    // "scred", in bytewise name order.
    static std::string signedText(const HttpRequest& request);

  private:
    struct Account {
        std::string password, customerId, storageId, uat;
    };

    HttpResponse answer(const HttpRequest& request);
    static HttpResponse error(const std::string& code, int status = 200);

    mutable std::mutex mutex_;
    std::string partnerKey_;
    std::string partnerId_;
    std::map<std::string, Account> accounts_; // by login
    std::map<std::string, std::string> partnerParameters_;
    std::vector<std::string> slaCountries_;
    std::map<std::string, std::string> userParameters_; // by customer id
    std::vector<HttpResponse> next_;
    int badSignatures_ = 0;
    int created_ = 0;
    std::string lastSignedText_;
};

} // namespace test
} // namespace qx
