// unity-build: off
// The account web service client against the loopback fake: the requests
// as they reach the service (order, escaping, signature), the answers, and
// every way a request fails.
// ctest-label: integration

#include "orbeli/OrbeliAccount.h"

#include "coreres/CoreRes.h"
#include "online/OnlineBackupException.h"
#include "orbeli/OrbeliUtils.h"
#include "support/AccountServiceFake.h"
#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"
#include "support/Sandbox.h"
#include "support/ScopedMetaTag.h"
#include "support/TraceCapture.h"
#include "tools/SerializableException.h"
#include "tools/Strings.h"
#include "OnlineTestSupport.h"

#include <gtest/gtest.h>
#include <openssl/hmac.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

using qx::online::OnlineBackupException;
using qx::orbeli::OrbeliAccount;
using qx::orbeli::OrbeliUtils;
using qx::test::AccountServiceFake;
using qx::test::HttpRequest;
using qx::test::HttpResponse;
using qx::test::HttpsTestService;
using qx::test::OnlineTestInstallation;
using qx::test::outcomeOf;

namespace {

// Joins with commas. The separator hangs on whether text is still empty, so {"method",
// "partnerId"} gives "method,partnerId", and an empty first element would leave no trace.
std::string join(const std::vector<std::string>& list)
{
    std::string text;
    for (const std::string& s : list)
        text += (text.empty() ? "" : ",") + s;
    return text;
}

// Recomputes a signature independently of the client: HMAC-SHA1 over text, then Base64. The 20
// digest bytes make seven groups of four characters, 28 in all, the last one a "=".
std::string base64Hmac(const std::string& key, const std::string& text)
{
    // SHA-1 yields 20 bytes, so HMAC fills this buffer exactly.
    unsigned char digest[20];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), digest, &length);
    // EVP_EncodeBlock writes 28 characters and a closing NUL, 29 bytes, and returns the count
    // without the NUL. The string is therefore built from n and not from the buffer's size.
    unsigned char out[64];
    const int n = EVP_EncodeBlock(out, digest, static_cast<int>(length));
    return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
}

// The raw (still escaped) value of a parameter in the request's query.
std::string rawValue(const HttpRequest& request, const std::string& name)
{
    // With a "&" in front, the first parameter is found like the others, and a name matches only
    // as a whole: "Id" does not hit the end of "partnerId".
    const std::string query = "&" + request.query;
    const std::size_t at = query.find("&" + name + "=");
    if (at == std::string::npos)
        return std::string();
    // The 2 stands for the "&" and the "=" around the name. For "b" in "&a=1&b=2" the match is at
    // 4 and the value starts at 4 + 1 + 2 = 7.
    const std::size_t start = at + name.size() + 2;
    // For the last parameter find returns npos. npos - start is still longer than the rest, and
    // substr cuts it at the end of the text.
    return query.substr(start, query.find('&', start) - start);
}

// Gives each test a new installation, an HTTPS service on loopback and a fake of the account
// service behind it, with one known account. A test makes its client with client(), plans special
// answers with fake.answerNext(), and then compares the text from outcomeOf or the logged request.
class AccountTest : public ::testing::Test {
  protected:
    // The address must be set before client() is called, because client() reads it from the
    // configuration at that moment. The account's last three values are the customer id, the
    // storage id and the uat that a login hands out.
    void SetUp() override
    {
        installation.pointAt(service.baseUrl());
        fake.addAccount("alice@example.com", "s3cret", "C1", "S1", "uat-1");
    }

    // Builds a client for the address configured right now. A test that calls pointAt again has to
    // make a new client to reach the new address.
    std::unique_ptr<OrbeliAccount> client()
    {
        return std::unique_ptr<OrbeliAccount>(new OrbeliAccount(
            OnlineTestInstallation::kPartnerId, OrbeliUtils::getAccountServiceURL(), OrbeliUtils::getUserAgent()));
    }

    // Copies the newest logged request. With an empty log it returns a default-made one, so that a
    // test compares against blanks instead of reading past the log.
    HttpRequest lastRequest()
    {
        const std::vector<HttpRequest> log = service.requests();
        return log.empty() ? HttpRequest() : log.back();
    }

    // The order of these three members matters: the service is built from the installation's
    // certificate and the fake from the service. They are destroyed in reverse, so each outlives
    // what was built on it.
    OnlineTestInstallation installation;
    HttpsTestService service{installation.serverCertificate()};
    AccountServiceFake fake{service, OnlineTestInstallation::kWebKey, OnlineTestInstallation::kPartnerId};
};

// Sends one request per table row over a single logged-in client, then checks the parameter order,
// recomputes the signature from the expected lines, and checks how the signature is escaped in the
// address.
TEST_F(AccountTest, GoldenRequests)
{
    std::unique_ptr<OrbeliAccount> account = client();
    // The rows that expect customerId=C1 rest on a login, so a failure here ends the test at once.
    ASSERT_TRUE(account->logIn("alice@example.com", "s3cret", ""));
    // The keys carry their own colon. The client sends key and value joined, with ";" between
    // entries and in key order, so productPID comes before productVID although it is listed last
    // here.
    OrbeliAccount::ParameterMap productMap = {
        {"productId:", "3"}, {"productVID:", "0x1234"}, {"productPID:", "0x5678"}};

    // A row holds the parameter names in the order they are sent and the signed lines in sorted
    // order. The two orders differ: login sends method first but signs country or login first.
    struct Case {
        const char* label;
        std::function<void(OrbeliAccount&)> call;
        const char* names;
        const char* signedLines; // without the "data" line; empty: not signed
    };
    // Rows run in this order on one client, so the customer id from a login carries over to later
    // rows. An empty country, language or item code and a false opt-in are left out of the request
    // entirely, and a language such as "en_US" is sent as "en-US".
    const Case cases[] = {
        {"login without country", [](OrbeliAccount& a) { a.logIn("alice@example.com", "s3cret", ""); },
         "method,partnerId,login,password,data,scred",
         "login=alice@example.com\nmethod=login\npartnerId=MORVANE\npassword=s3cret\n"},
        {"login with country", [](OrbeliAccount& a) { a.logIn("alice@example.com", "s3cret", "FR"); },
         "method,partnerId,login,password,country,data,scred",
         "country=FR\nlogin=alice@example.com\nmethod=login\npartnerId=MORVANE\npassword=s3cret\n"},
        {"getSlas", [](OrbeliAccount& a) { a.getCountriesList4SLA(); }, "method,partnerId", ""},
        {"getParameters", [](OrbeliAccount& a) { a.getParameters(L"de_DE"); }, "method,partnerId,language", ""},
        {"getParameters without language", [](OrbeliAccount& a) { a.getParameters(L""); }, "method,partnerId",
         ""},
        {"setUserParameters", [&](OrbeliAccount& a) { a.setUserParameters(productMap, L"en_US"); },
         "method,partnerId,customerId,parameters,language,data,scred",
         "customerId=C1\nlanguage=en-US\nmethod=setUserParameters\n"
         "parameters=productId:3;productPID:0x5678;productVID:0x1234\npartnerId=MORVANE\n"},
        {"getUserParameters", [](OrbeliAccount& a) { a.getUserParameters(); },
         "method,partnerId,customerId,data,scred", "customerId=C1\nmethod=getUserParameters\npartnerId=MORVANE\n"},
        {"logout", [](OrbeliAccount& a) { a.logOut(); }, "method,partnerId,customerId,data,scred",
         "customerId=C1\nmethod=logout\npartnerId=MORVANE\n"},
        {"createAccount with everything",
         [](OrbeliAccount& a) { a.createAccount("bob@example.com", "pw", "3", true, true, L"fr_FR", "IC7", "FR"); },
         "method,partnerId,login,password,productId,optinOrbeli,optinPartner,itemCode,country,language,data,scred",
         "country=FR\nitemCode=IC7\nlanguage=fr-FR\nlogin=bob@example.com\nmethod=createAccount\noptinOrbeli=true\n"
         "optinPartner=true\npartnerId=MORVANE\npassword=pw\nproductId=3\n"},
        {"createAccount with nothing optional",
         [](OrbeliAccount& a) { a.createAccount("carol@example.com", "pw", "3", false, false, L"", "", ""); },
         "method,partnerId,login,password,productId,data,scred",
         "login=carol@example.com\nmethod=createAccount\npartnerId=MORVANE\npassword=pw\nproductId=3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // outcomeOf turns a call into text: "ok" when it returns, otherwise the kind of exception
        // and its details, such as "online 3: logout".
        EXPECT_EQ(outcomeOf([&] { c.call(*account); }), "ok");
        const HttpRequest request = lastRequest();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, "/partners.do");
        EXPECT_EQ(join(request.parameterNames()), c.names);
        const std::string signedLines = c.signedLines;
        // Rows without signed lines are requests that carry neither data nor scred, as their name
        // lists show.
        if (!signedLines.empty()) {
            // The signature is HMAC-SHA1 of exactly these lines and the
            // "data" line, in name order, in Base64, escaped.
            std::vector<std::string> lines;
            // Splits the text into lines and keeps each newline, since it is part of what is
            // signed. "customerId=C1\n" has its newline at 13, so the next line starts at 14.
            // Every non-empty signedLines must end in a newline: without it find returns npos,
            // npos + 1 wraps to 0, and the loop starts over forever.
            for (std::size_t start = 0; start < signedLines.size();) {
                const std::size_t end = signedLines.find('\n', start) + 1;
                lines.push_back(signedLines.substr(start, end - start));
                start = end;
            }
            // The table does not fix the value of data, so it is taken from the request that was
            // just received.
            lines.push_back("data=" + request.parameter("data") + "\n");
            // Sorting puts the added line in its place, for logout between customerId and method.
            // The client has to use the same byte order, or the signatures differ.
            std::sort(lines.begin(), lines.end());
            std::string text;
            for (const std::string& line : lines)
                text += line;
            // parameter() gives the unescaped value, which is compared with a signature computed
            // here with the same key the fake was given.
            EXPECT_EQ(request.parameter("scred"), base64Hmac(OnlineTestInstallation::kWebKey, text));
            EXPECT_EQ(request.parameter("scred").size(), 28u);
            // Encoding the unescaped value again must give exactly the raw text, so everything but
            // letters and digits has to be escaped, the closing "=" included.
            EXPECT_EQ(rawValue(request, "scred"),
                      qx::tools::percentEncode(request.parameter("scred"), qx::tools::PercentKeep::Alphanumeric));
        }
    }
    // Besides the comparison above, the fake checks signatures on its own and counts those it
    // refuses.
    EXPECT_EQ(fake.badSignatures(), 0);
    // Shows that the setUserParameters row was stored by the service under the logged-in customer,
    // not merely sent.
    EXPECT_EQ(fake.userParameters("C1"), "productId:3;productPID:0x5678;productVID:0x1234");
    // One connection for the whole conversation.
    EXPECT_EQ(service.handshakes(), 1);
}

// A "+" or "/" turns up in a Base64 signature only by chance, so the test keeps making new
// signatures until it has seen both characters and checked their escapes.
TEST_F(AccountTest, SignatureCharactersAreEscapedInTheAddress)
{
    std::unique_ptr<OrbeliAccount> account = client();
    bool plus = false, slash = false;
    // A given signature contains a "+" with a chance of about one in three, and the same holds for
    // "/". Two hundred rounds make missing either of them practically impossible, and the loop
    // normally ends after a few.
    for (int i = 0; i < 200 && !(plus && slash); ++i) {
        account->getUserParameters();
        const HttpRequest request = lastRequest();
        const std::string scred = request.parameter("scred");
        const std::string raw = rawValue(request, "scred");
        // Twenty digest bytes leave two over after six groups of three, so each signature ends in
        // a single "=", which has to arrive as %3D.
        ASSERT_EQ(scred.back(), '=');
        ASSERT_EQ(raw.substr(raw.size() - 3), "%3D");
        if (scred.find('+') != std::string::npos) {
            plus = true;
            EXPECT_NE(raw.find("%2B"), std::string::npos);
        }
        if (scred.find('/') != std::string::npos) {
            slash = true;
            EXPECT_NE(raw.find("%2F"), std::string::npos);
        }
        // Another customer id each time: another signature.
        fake.addAccount("u" + std::to_string(i), "p", "C" + std::to_string(i), "S", "U");
        // Logging in changes the customer id that the next round's getUserParameters signs. The
        // login is signed as well, but lastRequest() is read only after getUserParameters, so its
        // signature is not the one inspected.
        account->logIn("u" + std::to_string(i), "p", "");
    }
    // Without this, a run that met neither character would pass with the two escape checks
    // skipped.
    EXPECT_TRUE(plus && slash);
    EXPECT_EQ(fake.badSignatures(), 0);
}

// Sends values full of characters that mean something in a query, and compares what the service
// decoded with what went in.
TEST_F(AccountTest, AwkwardValuesArriveIntact)
{
    // The two escaped bytes are one accented letter in UTF-8; each byte has to be percent-encoded
    // by itself.
    const std::string login = "a&b=c+d \xC3\xA9@example.com";
    // The "%41" must arrive as these three characters. If the client left the percent sign
    // unescaped, the service would decode it to "A".
    const std::string password = "p&ss=w+rd%41 \xC3\xA9";
    // The customer id holds a "&" too, because the client sends it back as a parameter in later
    // signed requests.
    fake.addAccount(login, password, "C&9", "S9", "u");
    std::unique_ptr<OrbeliAccount> account = client();
    EXPECT_EQ(outcomeOf([&] { account->logIn(login, password, "F&R"); }), "ok");
    HttpRequest request = lastRequest();
    EXPECT_EQ(join(request.parameterNames()), "method,partnerId,login,password,country,data,scred");
    EXPECT_EQ(request.parameter("login"), login);
    EXPECT_EQ(request.parameter("password"), password);
    EXPECT_EQ(request.parameter("country"), "F&R");
    EXPECT_EQ(account->getCustomerId(), "C&9");

    // The "parameters" text keeps its form; its values arrive whole.
    EXPECT_EQ(outcomeOf([&] {
                  account->setUserParameters(
                      {{"productId:", "3&x=1"}, {"productVID:", "+\xC3\xA9"}, {"productPID:", "a b"}}, L"");
              }),
              "ok");
    request = lastRequest();
    EXPECT_EQ(join(request.parameterNames()), "method,partnerId,customerId,parameters,data,scred");
    // Inside the value, the ":" and ";" that give the text its form stay raw, while each entry's
    // own value is escaped: "3&x=1" becomes 3%26x%3D1 and a space becomes %20.
    EXPECT_EQ(rawValue(request, "parameters"), "productId:3%26x%3D1;productPID:a%20b;productVID:%2B%C3%A9");
    // The fake's view after decoding, filed under the customer id with the "&".
    EXPECT_EQ(fake.userParameters("C&9"), "productId:3&x=1;productPID:a b;productVID:+\xC3\xA9");
    EXPECT_EQ(fake.badSignatures(), 0);
}

// Runs a login and a logout under a trace capture, then searches the captured text for the
// password, the uat, the key and the signed text.
TEST_F(AccountTest, SecretsStayOutOfTheTrace)
{
    // The capture has to exist before the client's first call, or that call's trace would be
    // missed.
    qx::test::TraceCapture trace;
    std::unique_ptr<OrbeliAccount> account = client();
    // The password contains a "&" and a space, so its escaped and plain forms differ and each can
    // be searched for. The uat is peculiar to this test, so a hit cannot come from elsewhere.
    fake.addAccount("dave", "pa&ss w0rd", "C4", "S4", "uat-secret-4");
    account->logIn("dave", "pa&ss w0rd", "");
    account->logOut();
    std::string all;
    for (const std::string& cell : trace.cells())
        all += cell + "\n";
    // The login request is traced with its password replaced. This and the next check prove that
    // requests were captured at all; otherwise the searches below would pass on an empty trace.
    EXPECT_NE(all.find("&password=<redacted>&data="), std::string::npos) << all;
    EXPECT_NE(all.find("method=logout"), std::string::npos) << all;
    // Both spellings of the password are looked for, since a trace could show the address as sent
    // or the value before escaping.
    for (const std::string& secret : {std::string("pa%26ss"), std::string("pa&ss"), std::string("uat-secret-4"),
                                      OnlineTestInstallation::kWebKey, fake.lastSignedText()})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
}

// Checks what the client makes of well-formed answers: the getters after a login, the country
// list, the parameter maps, and the credentials kept for autoLogin.
TEST_F(AccountTest, Answers)
{
    std::unique_ptr<OrbeliAccount> account = client();
    ASSERT_TRUE(account->logIn("alice@example.com", "s3cret", "FR"));
    EXPECT_EQ(account->getCustomerId(), "C1");
    EXPECT_EQ(account->getStorageId(), "S1");
    EXPECT_EQ(account->getUat(), "uat-1");
    EXPECT_EQ(account->getPartnerId(), "MORVANE");

    fake.setSlaCountries({"FR", "DE"});
    // The country list comes back as the text of the answer's XML, indented by four spaces, and
    // not as a list.
    EXPECT_EQ(account->getCountriesList4SLA(), "<result>\n    <sla country=\"FR\" />\n    <sla country=\"DE\" />\n</result>\n");

    // answerNext replaces the fake's own answer for one request. This one has blanks around key
    // and value, a missing key, a repeated key and a foreign element.
    fake.answerNext(HttpResponse::ok("<result><parameter key=' A '> 1 </parameter><parameter>2</parameter>"
                                     "<parameter key='A'>3</parameter><other key='B'>4</other></result>"));
    const OrbeliAccount::ParameterMap parameters = account->getParameters(L"");
    // Keys are trimmed, so ' A ' and 'A' are the same entry and the later value 3 wins over 1. The
    // parameter without key is stored under the empty key, and the element called other is
    // ignored.
    EXPECT_EQ(parameters, (OrbeliAccount::ParameterMap{{"", "2"}, {"A", "3"}}));

    // The empty productPID has to be in the map but is left out of what is sent, so the service
    // stores two entries.
    account->setUserParameters({{"productId:", "3"}, {"productVID:", "v"}, {"productPID:", ""}}, L"");
    EXPECT_EQ(fake.userParameters("C1"), "productId:3;productVID:v");
    // Read back, the keys have their colon again, so this map has the same form as the one
    // setUserParameters takes.
    EXPECT_EQ(account->getUserParameters(),
              (OrbeliAccount::ParameterMap{{"productId:", "3"}, {"productVID:", "v"}}));

    // A result without uat: logged in, with an empty uat.
    fake.answerNext(HttpResponse::ok("<result><customerId> C2 </customerId><storageId>S2</storageId></result>"));
    // The fake has no such account; the login succeeds because the planned answer holds a result.
    // The blanks around C2 are trimmed.
    ASSERT_TRUE(account->logIn("someone", "pw", ""));
    EXPECT_EQ(account->getUat(), "");
    EXPECT_EQ(account->getCustomerId(), "C2");

    // autoLogin repeats the stored credentials, without country.
    ASSERT_TRUE(account->logIn("alice@example.com", "s3cret", "FR"));
    ASSERT_TRUE(account->autoLogin());
    const HttpRequest request = lastRequest();
    EXPECT_EQ(join(request.parameterNames()), "method,partnerId,login,password,data,scred");
    EXPECT_EQ(request.parameter("login"), "alice@example.com");
    EXPECT_EQ(request.parameter("password"), "s3cret");
}

// Feeds the same answer to a login, a logout and a country query. A login needs a result element
// and fails with 7 without one, while the other two accept a 200 answer that has no error element.
TEST_F(AccountTest, ServiceErrors)
{
    // Expected outcomes read "online <code>: <label>". The label is the text the client puts into
    // the exception, not the method's name: login and the country query both report createAccount.
    // Blanks around a code word are trimmed, and an unknown or missing word gives 7.
    const struct {
        const char* answer;
        const char* login;
        const char* logout;
        const char* slas;
    } cases[] = {
        {"<error><code>MISSING_PARAMETER</code></error>", "online 1: createAccount", "online 1: logout", "online 1: createAccount"},
        {"<error><code> INVALID_PARAMETER </code></error>", "online 2: createAccount", "online 2: logout", "online 2: createAccount"},
        {"<error><code>INTERNAL_ERROR</code></error>", "online 3: createAccount", "online 3: logout", "online 3: createAccount"},
        {"<error><code>ACCOUNT_ALREADY_EXISTS</code></error>", "online 4: createAccount", "online 4: logout", "online 4: createAccount"},
        {"<error><code>ACCOUNT_DOES_NOT_EXIST</code></error>", "online 5: createAccount", "online 5: logout", "online 5: createAccount"},
        {"<error><code>ACCOUNT_EXPIRED</code></error>", "online 6: createAccount", "online 6: logout", "online 6: createAccount"},
        {"<error><code>WAITING_FOR_SLA</code></error>", "online 9: createAccount", "online 9: logout", "online 9: createAccount"},
        {"<error><code>SOMETHING_NEW</code></error>", "online 7: createAccount", "online 7: logout", "online 7: createAccount"},
        {"<error/>", "online 7: createAccount", "online 7: logout", "online 7: createAccount"},
        {"<other/>", "online 7: createAccount", "ok", "ok"},
        {"not XML at all", "online 7: createAccount", "ok", "ok"},
        {"", "online 7: createAccount", "ok", "ok"},
    };
    std::unique_ptr<OrbeliAccount> account = client();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // A planned answer serves one request only, so it is set again before each of the three
        // calls.
        fake.answerNext(HttpResponse::ok(c.answer));
        EXPECT_EQ(outcomeOf([&] { account->logIn("alice@example.com", "s3cret", ""); }), c.login);
        fake.answerNext(HttpResponse::ok(c.answer));
        EXPECT_EQ(outcomeOf([&] { account->logOut(); }), c.logout);
        fake.answerNext(HttpResponse::ok(c.answer));
        EXPECT_EQ(outcomeOf([&] { account->getCountriesList4SLA(); }), c.slas);
    }
    // Each request's label.
    for (const auto& call : std::vector<std::pair<std::function<void()>, std::string>>{
             {[&] { account->createAccount("x", "y", "3", false, false, L"", "", ""); }, "createAccount"},
             {[&] { account->getParameters(L""); }, "getParameters"},
             {[&] { account->getUserParameters(); }, "getUserParameters"},
             {[&] { account->setUserParameters({{"productId:", "1"}, {"productVID:", "2"}, {"productPID:", "3"}}, L""); },
              "logout"}}) {
        fake.answerNext(HttpResponse::ok("<error><code>ACCOUNT_EXPIRED</code></error>"));
        EXPECT_EQ(outcomeOf(call.first), "online 6: " + call.second);
    }

    // Caught as std::exception to check what(): the label, a newline and the code. outcomeOf words
    // the same facts differently.
    try {
        throw OnlineBackupException("logout", 6);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "logout\ncode: 6");
    }
}

// Covers login, account creation and logout, so both the calls that need a result and one that
// does not must refuse the depth.
TEST_F(AccountTest, AnAnswerNestedTooDeeplyIsRefusedBeforeItIsParsed)
{
    // A hostile or broken service must not take the engine down by the
    // depth of its answer.
    std::string deep;
    // The text is 800,000 bytes of opening tags and no closing one. It has to stay below the
    // client's limit on answer size, or that limit would refuse it first and the depth check would
    // go untested.
    for (int i = 0; i < 100000; ++i)
        deep += "<result>";
    std::unique_ptr<OrbeliAccount> account = client();
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { account->logIn("alice@example.com", "s3cret", ""); },
             [&] { account->createAccount("x", "y", "3", false, false, L"", "", ""); },
             [&] { account->logOut(); }}) {
        fake.answerNext(HttpResponse::ok(deep));
        try {
            call();
            // Reached only when the call returned normally. An exception of another type is not
            // caught here and fails the test as well.
            ADD_FAILURE() << "a deep answer was taken";
        } catch (const qx::tools::SerializableException& e) {
            // Only this part of the message is compared, so the depth limit itself can change
            // without touching the test.
            EXPECT_NE(std::string(e.what()).find("deeper than"), std::string::npos) << e.what();
        }
    }
}

// Follows the stored credentials through autoLogin: which failures keep them and which clear them.
TEST_F(AccountTest, AnswerWithoutResultForgetsTheCredentials)
{
    std::unique_ptr<OrbeliAccount> account = client();
    ASSERT_TRUE(account->logIn("alice@example.com", "s3cret", ""));
    // A service error keeps them for autoLogin...
    fake.answerNext(HttpResponse::ok("<error><code>INTERNAL_ERROR</code></error>"));
    EXPECT_EQ(outcomeOf([&] { account->autoLogin(); }), "online 3: createAccount");
    // The planned error has been used up, so the fake answers by itself again. Success means that
    // the login and password survived the service error.
    EXPECT_EQ(outcomeOf([&] { account->autoLogin(); }), "ok");
    // ...an answer without result does not (the uat stays).
    fake.answerNext(HttpResponse::withStatus(502, "<html>Bad Gateway</html>"));
    EXPECT_EQ(outcomeOf([&] { account->autoLogin(); }), "online 7: createAccount");
    EXPECT_EQ(account->getCustomerId(), "");
    EXPECT_EQ(account->getStorageId(), "");
    // The customer id and storage id are cleared along with the credentials, but the uat of the
    // first login is still there.
    EXPECT_EQ(account->getUat(), "uat-1");
    // autoLogin does not check for missing credentials beforehand. It sends an empty login, and
    // the service answers that there is no such account, code 5.
    EXPECT_EQ(outcomeOf([&] { account->autoLogin(); }), "online 5: createAccount");
    EXPECT_EQ(lastRequest().parameter("login"), "");
}

// Logout and setUserParameters bring back nothing but success or failure, so the HTTP status
// counts. Both are held to the same outcomes, including the shared label logout.
TEST_F(AccountTest, HttpStatusOfConfirmations)
{
    std::unique_ptr<OrbeliAccount> account = client();
    ASSERT_TRUE(account->logIn("alice@example.com", "s3cret", ""));
    const OrbeliAccount::ParameterMap map = {{"productId:", "1"}, {"productVID:", "2"}, {"productPID:", "3"}};
    // An error element decides even with status 500, giving 6. Without one, a status other than
    // 200 gives 7 whatever the body is, and a 200 passes even when the body is not XML.
    const struct {
        const char* label;
        HttpResponse answer;
        const char* outcome;
    } cases[] = {
        {"HTML 502", HttpResponse::withStatus(502, "<html><body>Bad Gateway</body></html>"), "online 7: logout"},
        {"404 with an XML body", HttpResponse::withStatus(404, "<result/>", "text/xml"), "online 7: logout"},
        {"redirect", HttpResponse::redirect("https://127.0.0.1:1/elsewhere"), "online 7: logout"},
        {"error document with 500", HttpResponse::withStatus(500, "<error><code>ACCOUNT_EXPIRED</code></error>"),
         "online 6: logout"},
        {"200 without XML", HttpResponse::ok("done", "text/plain"), "ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fake.answerNext(c.answer);
        EXPECT_EQ(outcomeOf([&] { account->logOut(); }), c.outcome);
        fake.answerNext(c.answer);
        EXPECT_EQ(outcomeOf([&] { account->setUserParameters(map, L""); }), c.outcome);
    }
    // Redirects are never followed.
    service.clearLog();
    // The target lies on this same service, so a followed redirect would show up as a second
    // request in the log.
    fake.answerNext(HttpResponse::redirect(service.baseUrl() + "partners.do?method=logout"));
    account->getCountriesList4SLA();
    // The log was cleared just before, so the one entry is the country query itself.
    EXPECT_EQ(service.requests().size(), 1u);
}

// setUserParameters wants all three product names in the map and checks this before it sends
// anything, which is why no login is needed here.
TEST_F(AccountTest, UserParametersNeedTheProductNames)
{
    std::unique_ptr<OrbeliAccount> account = client();
    // The names must include the colon, so plain "productId" counts as absent, while the message
    // names them without it. An empty map is reported as lacking productId.
    const struct {
        OrbeliAccount::ParameterMap map;
        const char* outcome;
    } cases[] = {
        {{{"productVID:", "2"}, {"productPID:", "3"}}, "invalid: productId not found"},
        {{{"productId:", "1"}, {"productPID:", "3"}}, "invalid: productVID not found"},
        {{{"productId:", "1"}, {"productVID:", "2"}}, "invalid: productPID not found"},
        {{{"productId", "1"}, {"productVID:", "2"}, {"productPID:", "3"}}, "invalid: productId not found"},
        {{}, "invalid: productId not found"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcomeOf([&] { account->setUserParameters(c.map, L""); }), c.outcome);
    EXPECT_TRUE(service.requests().empty());
}

// The client is made before the tags and the key file are changed, yet each change takes effect.
// The partner key is therefore looked up when a request is signed, not when the client is built.
TEST_F(AccountTest, PartnerKeysComeFromTheInstallation)
{
    std::unique_ptr<OrbeliAccount> account = client();
    {
        // A product line without partner id: nothing is sent.
        qx::test::ScopedMetaTag branding(L"BRANDING", L"QUILLET");
        // Compares the 28 characters of the fixed text only, because the message goes on after
        // them.
        EXPECT_EQ(outcomeOf([&] { account->logOut(); }).substr(0, 28), "invalid: partnerID not found");
    }
    {
        // A partner id without pieces.
        qx::test::ScopedMetaTag partner(L"ORBELI_PARTNER_ID", L"NOBODY");
        // The name in the message comes from the tag, not from the partner id the client was
        // constructed with.
        EXPECT_EQ(outcomeOf([&] { account->logOut(); }), "invalid: key not found : webPKxNOBODY");
    }
    // Both failures happen while the request is being prepared, so the service has seen nothing
    // yet.
    EXPECT_TRUE(service.requests().empty());
    // A key the service does not know: the service refuses the signature.
    installation.writeKeyFile(OnlineTestInstallation::keyFileLines("web", "MORVANE", "another key"));
    EXPECT_EQ(outcomeOf([&] { account->logIn("alice@example.com", "s3cret", ""); }), "online 7: createAccount");
    // Confirms that the 7 above came from a refused signature and not from some other failure.
    EXPECT_EQ(fake.badSignatures(), 1);
    // Unsigned requests need no key.
    EXPECT_EQ(outcomeOf([&] { account->getCountriesList4SLA(); }), "ok");
}

// Sorts failures below the service's answers into two kinds: "online 8" for time-outs, oversized
// answers and refused connections, and a runtime error with libcurl's text for broken transfers
// and plain HTTP.
TEST_F(AccountTest, TransportFailures)
{
    using Fault = HttpResponse::Fault;
    // Puts a fault on an otherwise good login answer, so a failure can only come from the
    // transport.
    auto faulty = [](Fault fault) {
        HttpResponse r = HttpResponse::ok("<result><customerId>C1</customerId></result>");
        r.fault = fault;
        return r;
    };
    const std::string broken = "runtime: Orbeli createAccount CURL say : ";
    const struct {
        const char* label;
        HttpResponse answer;
        std::string outcome; // up to libcurl's own text
    } cases[] = {
        {"stalled", faulty(Fault::Stall), "online 8: "},
        {"truncated body", faulty(Fault::TruncatedBody), broken},
        {"closed without answer", faulty(Fault::CloseWithoutAnswer), broken},
        {"trickled within the time-out", [&] {
             // The answer is 44 bytes long. At 5 ms a byte it takes about 0.2 s and still
             // succeeds, which shows that slowness alone is no error.
             HttpResponse r = faulty(Fault::Trickle);
             r.trickleMilliseconds = 5;
             return r;
         }(), "ok"},
    };
    // Short limits keep the stalled cases brief. They are set on the class and not on one client,
    // so they hold until they are set again.
    OrbeliAccount::setTimeoutsForTesting(5, 3);
    std::unique_ptr<OrbeliAccount> account = client();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fake.answerNext(c.answer);
        // Cuts the outcome to the length of the expected text, because what follows is libcurl's
        // wording and may differ between versions.
        EXPECT_EQ(outcomeOf([&] { account->logIn("alice@example.com", "s3cret", ""); }).substr(0, c.outcome.size()),
                  c.outcome);
    }

    // A byte a second ends at the time-out; an answer far longer than the
    // service ever sends ends at the bound, and is never held whole.
    HttpResponse slow = faulty(Fault::Trickle);
    // At one second a byte, the 44 bytes would take 44 seconds. Data keeps arriving the whole
    // time, so the limit has to cover the transfer as a whole and not just silence.
    slow.trickleMilliseconds = 1000;
    fake.answerNext(slow);
    EXPECT_EQ(outcomeOf([&] { account->logIn("alice@example.com", "s3cret", ""); }).substr(0, 10), "online 8: ");
    // Ends the short limits, which would otherwise apply to the large answers below and to later
    // tests in the same process.
    OrbeliAccount::setTimeoutsForTesting(0, 0);
    HttpResponse huge = HttpResponse::ok("");
    // 100 MiB, far above the 32 MiB of growth allowed below, so a client that collected the whole
    // answer would be noticed.
    huge.generatedBytes = std::uint64_t(100) << 20;
    fake.answerNext(huge);
    std::string outcome;
    // peakMemoryGrowth returns the growth, so the outcome is carried out of the lambda through the
    // captured variable.
    const long long growth = qx::test::peakMemoryGrowth(
        [&] { outcome = outcomeOf([&] { account->logIn("alice@example.com", "s3cret", ""); }); });
    EXPECT_EQ(outcome.substr(0, 10), "online 8: ") << outcome;
    EXPECT_LT(growth, 32ll << 20);
    // One byte over the limit. Sent in chunks, the answer has no length in its header, so the
    // client has to count the bytes as they arrive.
    HttpResponse unannounced = HttpResponse::ok(std::string(OrbeliAccount::kMaxAnswerBytes + 1, ' '));
    unannounced.chunked = true;
    fake.answerNext(unannounced);
    EXPECT_EQ(outcomeOf([&] { account->logIn("alice@example.com", "s3cret", ""); }).substr(0, 10), "online 8: ");
    // The same client works again after all these failures, so none of them leaves it unusable.
    EXPECT_EQ(outcomeOf([&] { account->logIn("alice@example.com", "s3cret", ""); }), "ok");

    // Nobody listening.
    HttpsTestService::RefusedPort refused;
    // The address is read when a client is made, so from here on a new client() is needed for each
    // attempt.
    installation.pointAt("https://127.0.0.1:" + std::to_string(refused.port()) + "/");
    EXPECT_EQ(outcomeOf([&] { client()->logIn("alice@example.com", "s3cret", ""); }).substr(0, 10), "online 8: ");
    // Only HTTPS.
    installation.pointAt("http://127.0.0.1:" + std::to_string(service.port()) + "/");
    // The service does listen on this port; it is the http scheme that fails, and it is reported
    // as a runtime error and not as an unreachable service.
    EXPECT_EQ(outcomeOf([&] { client()->logIn("alice@example.com", "s3cret", ""); }).substr(0, broken.size()),
              broken);
}

// No service here: the child is forked from a process without threads of
// its own, so that libcurl's resolver thread may start in it.
TEST(AccountWithoutNetwork, UnresolvableHost)
{
    // pointAt is not called, so the client uses the product's default address, whose .example host
    // does not resolve.
    OnlineTestInstallation installation;
    // The child returns its outcome as text, and the parent compares it after the child has ended.
    QX_RUN_IN_CHILD(child, qxtest::kPrivateNetwork, [&] {
        return outcomeOf([&] {
            OrbeliAccount(OnlineTestInstallation::kPartnerId, OrbeliUtils::getAccountServiceURL(),
                          OrbeliUtils::getUserAgent())
                .logIn("alice@example.com", "s3cret", "");
        });
    });
    EXPECT_EQ(child.text.substr(0, 10), "online 8: ") << child.text;
}

// Checks that a server certificate is refused during the TLS handshake, both for an unknown issuer
// and for a wrong host name.
TEST(AccountCertificates, RefusedBeforeAnyHandlerRuns)
{
    OnlineTestInstallation installation;
    qx::test::TestCertificateAuthority stranger("Stranger CA");
    // Each row has a single flaw: the first names the right host but comes from an authority the
    // installation does not know, the second has the right authority but names another host.
    const struct {
        const char* label;
        qx::test::TestCertificate certificate;
    } cases[] = {
        {"another CA", stranger.issue({"127.0.0.1", "localhost"})},
        {"another name", installation.ca().issue({"accounts.other.example"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The certificate is fixed when the service is made, so each row needs its own service,
        // and the client is made only after pointAt.
        HttpsTestService service(c.certificate);
        AccountServiceFake fake(service, OnlineTestInstallation::kWebKey, OnlineTestInstallation::kPartnerId);
        installation.pointAt(service.baseUrl());
        OrbeliAccount account(OnlineTestInstallation::kPartnerId, OrbeliUtils::getAccountServiceURL(),
                              OrbeliUtils::getUserAgent());
        const std::string outcome = outcomeOf([&] { account.getCountriesList4SLA(); });
        // The fixed part of the message is 41 characters long; libcurl's explanation follows it.
        EXPECT_EQ(outcome.substr(0, 41), "runtime: Orbeli createAccount CURL say : ") << outcome;
        // The handshake fails before any HTTP is sent, so not even the request line reaches the
        // service.
        EXPECT_TRUE(service.requests().empty());
    }
}

} // namespace
