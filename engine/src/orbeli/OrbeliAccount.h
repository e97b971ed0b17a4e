#pragma once
// The client of the online account service "partners.do": logs a user in
// (and again later with the same credentials), creates accounts, lists the
// countries whose service terms can be accepted, reads the partner's
// parameters, stores and reads the user's parameters, and logs out.
//
// Every request is one HTTPS GET of the service address ("...partners.do?")
// with "method=<word>" and the request's parameters; signed requests add
// "data" (local time, 20110315T142501) and "scred": HMAC-SHA1 under the
// account partner key (OrbeliUtils::webPK) of the lines "name=value\n" of
// every pair sent but the signature, in bytewise name order, in Base64.
// Every value is escaped with tools::percentEncode (RFC 3986 unreserved
// bytes stay), so plain values go out as they are and no value can add a
// parameter; the signature covers the raw values. The "parameters" text of
// setUserParameters keeps its designed form (names as they are, each value
// escaped keeping letters and digits only), and so does the signature.
//
// Results and errors:
// - a request either succeeds (a boolean result is then true) or throws;
// - an answer whose root is "error" throws online::OnlineBackupException
//   with the request's label and the code of its "code" word (see there);
// - an answer without the "result" a request reads throws code 7; a login
//   or creation answered so also clears the stored credentials and ids
//   (the uat stays);
// - logout and setUserParameters answered with an HTTP status outside 2xx
//   throw code 7; otherwise the HTTP status is not examined;
// - the service out of reach (name not resolved, no connection, time-out),
//   or an answer longer than kMaxAnswerBytes (the service's answers are a
//   few KiB; the transfer ends at the bound), throws code 8 with libcurl's
//   text; any other transfer failure
//   (certificate refused, broken answer) throws std::runtime_error
//   "Orbeli createAccount CURL say : <libcurl's text>";
// - setUserParameters without "productId:", "productVID:" or "productPID:"
//   throws std::invalid_argument before sending; a product line without
//   partner key throws std::invalid_argument from OrbeliUtils::webPK.
//
// Secrets: the password is masked in the traced request line; keys, signed
// texts and the uat are never traced. The password is kept (for autoLogin)
// until the client goes, and wiped then, as is every copy the client makes
// of it (the request's address included).
//
// Threads: any thread may use a client, also several at once (the online
// factory shares one client among its actions). Requests of all clients of
// the process run one at a time under one process-wide mutex (a request
// waits for the one in progress, at most its 30 s time-out). The stored
// ids, uat, credentials and parameter maps sit under the client's own
// mutex, held only to read or write them, never during a request: the
// getters answer copies, and a request reads what it sends when it starts.

#include "orbeli/ServiceHandle.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qx {
namespace orbeli {

class OrbeliAccount {
  public:
    typedef std::map<std::string, std::string> ParameterMap;

    // partnerId and serviceUrl (ending in "partners.do?") as given; the
    // handle is set up at once (ServiceHandle), nothing is sent.
    OrbeliAccount(const std::string& partnerId, const std::string& serviceUrl, const std::string& userAgent);
    virtual ~OrbeliAccount();
    OrbeliAccount(const OrbeliAccount&) = delete;
    OrbeliAccount& operator=(const OrbeliAccount&) = delete;

    const std::string& getPartnerId() const { return partnerId_; }
    std::string getUat() const;
    std::string getStorageId() const;
    std::string getCustomerId() const;

    // Login, password and country are stored first (also when the request
    // then fails); "country" is sent only when not empty.
    bool logIn(const std::string& login, const std::string& password, const std::string& country);
    // logIn with the stored login and password and no country.
    bool autoLogin();
    bool createAccount(const std::string& login, const std::string& password, const std::string& productId,
                       bool optinOrbeli, bool optinPartner, const std::wstring& language,
                       const std::string& itemCode, const std::string& country);
    // The "result" element as XML text, or "" when the answer has none.
    std::string getCountriesList4SLA();
    ParameterMap getParameters(const std::wstring& language);
    ParameterMap getUserParameters();
    bool setUserParameters(const ParameterMap& parameters, const std::wstring& language);
    bool logOut();

    // Replaces the connect and total time-outs (10 s and 30 s) of the
    // requests sent from then on; 0 restores them. For tests.
    static void setTimeoutsForTesting(long connectSeconds, long totalSeconds);

    static const std::size_t kMaxAnswerBytes; // 1 MiB

  private:
    struct Parameter {
        std::string name;
        std::string value; // raw: what is signed
        std::string wire;  // as written into the address
    };
    typedef std::vector<Parameter> Parameters;

    static Parameter parameter(const std::string& name, const std::string& value);
    std::string address(const std::string& method, const Parameters& parameters, bool sign);
    // The answer's body; `status` receives the HTTP status of this answer.
    std::string performRequest(const std::string& address, long& status);
    std::string calculateScred(const ParameterMap& map);
    std::string hmacsha1_64(const std::string& text);
    void parseError(const std::string& answer, const std::string& label);
    static void failOnHttpStatus(long status, const std::string& label);
    void parseLoginResponse(const std::string& answer, const std::string& label);
    void parseCreateAccountResponse(const std::string& answer, const std::string& label);
    // The ids of a login or creation answer (and its uat when asked), taken
    // under the fields' mutex; no result forgets the credentials.
    void takeAccountIds(const std::string& answer, const std::string& label, bool withUat);
    ParameterMap parsegetParametersResponse(const std::string& answer, const std::string& label);
    ParameterMap parseGetUserParametersResponse(const std::string& answer, const std::string& label);
    static void parseParameterList(const std::string& answer, const std::string& label, ParameterMap& into);
    void forgetCredentials();
    void storeCredentials(const std::string& login, const std::string& password, const std::string& country);
    static std::string languageParameter(const std::wstring& language);

    const std::string partnerId_;
    const std::string serviceUrl_;
    mutable std::mutex fieldsMutex_; // the fields below, up to the handle
    std::string uat_;
    std::string storageId_;
    std::string customerId_;
    std::string login_;
    std::string password_;
    std::string country_;
    ParameterMap parameters_;
    ParameterMap userParameters_;
    ServiceHandle handle_; // used under the process-wide request mutex
};

} // namespace orbeli
} // namespace qx
