// unity-build: off
// The online login, the service's page links, the account's space and the
// account creation, against the loopback account and storage services: what
// each sends, the events it pushes and how each failure is reported.
// ctest-label: integration

#include "coreres/CoreRes.h"
#include "events/EventQueue.h"
#include "orbeli/CreateOrbeliAccountAction.h"
#include "orbeli/GetOrbeliOnlineAccountSpaceAction.h"
#include "orbeli/OrbeliAccount.h"
#include "orbeli/OrbeliLoginAction.h"
#include "orbeli/OrbeliUrlsAction.h"
#include "orbeli/OrbeliUtils.h"
#include "support/AccountServiceFake.h"
#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"
#include "support/StorageServiceFake.h"
#include "tools/Strings.h"
#include "OnlineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using qx::events::EventQueue;
using qx::orbeli::CreateOrbeliAccountAction;
using qx::orbeli::GetOrbeliOnlineAccountSpaceAction;
using qx::orbeli::OrbeliAccount;
using qx::orbeli::OrbeliLoginAction;
using qx::orbeli::OrbeliUrlsAction;
using qx::orbeli::OrbeliUtils;
using qx::test::AccountServiceFake;
using qx::test::HttpRequest;
using qx::test::HttpResponse;
using qx::test::HttpsTestService;
using qx::test::OnlineTestInstallation;
using qx::test::StorageServiceFake;
using qx::test::addressValue;
using qx::test::drained;
using qx::test::outcomeOf;

namespace {

// "secret" as the account record stores it (see OnlineAccountTest).
const std::string kSecretStored = "115ba451497344f0eead38dd85d0bc1b8e5b061a74f2ef47d446aa317931f304";

// The comma goes in only once text holds something, so {"a", "b"} gives "a,b", an empty list gives
// "", and an empty first item leaves no trace.
std::string join(const std::vector<std::string>& list)
{
    std::string text;
    for (const std::string& s : list)
        text += (text.empty() ? "" : ",") + s;
    return text;
}

// The failure is carried in the body of an ok response, so the client has to find it while reading
// the answer; the HTTP status does not show it.
HttpResponse serviceError(const std::string& code)
{
    return HttpResponse::ok("<error><code>" + code + "</code></error>");
}

// Puts the engine's current language back when the test ends.
class LanguageScope {
  public:
    // The language is read here, so the scope has to be declared before the test's first
    // setLanguage. Being a destructor's work, the restore also happens when an ASSERT leaves the
    // test early.
    LanguageScope() : saved_(qx::coreres::CoreRes::getLanguage()) {}
    ~LanguageScope() { qx::coreres::CoreRes::setLanguage(saved_); }

  private:
    std::wstring saved_;
};

class OnlineActionsTest : public ::testing::Test {
  protected:
    // pointAt has to come before newClient, which reads the service's address while it builds the
    // client. The uat holds "/", "+" and "=" on purpose: the link tests need characters that must
    // be escaped in an address.
    void SetUp() override
    {
        installation.pointAt(service.baseUrl());
        accounts.addAccount("alice@example.com", "s3cret", "C1", "S1", "u/a+t=");
        storage.setSpace("1024", "2048");
        client = newClient();
    }

    // The address is fixed when the client is made. A test that points the installation elsewhere
    // must call this again, or its old client goes on using the former address.
    std::shared_ptr<OrbeliAccount> newClient() const
    {
        return std::make_shared<OrbeliAccount>(OnlineTestInstallation::kPartnerId,
                                               OrbeliUtils::getAccountServiceURL(), OrbeliUtils::getUserAgent());
    }

    // The methods of the requests received since the last call, in order:
    // the account service's word, or "storage:" and the storage's word.
    std::vector<std::string> requests()
    {
        std::vector<std::string> methods;
        for (const HttpRequest& r : service.requests())
            methods.push_back((r.path == AccountServiceFake::kPath ? "" : "storage:") + r.parameter("method"));
        // Clearing the log makes each call return just the traffic since the one before. Tests
        // also call this and drop the result, to forget what their preparation sent.
        service.clearLog();
        return methods;
    }

    // The outcome of a login, then every event it pushed.
    std::string login(const std::string& name, const std::string& password)
    {
        // The action lives for one login, but the client is the fixture's own. The ids and the uat
        // it obtains are therefore still there for the links and space actions built afterwards.
        OrbeliLoginAction action(name, password, "", queue, client);
        // outcomeOf turns an exception into text and gives "ok" when there is none. The events are
        // appended after it, so comparing with a bare "ok" also proves that a successful login
        // pushes no event.
        std::string text = outcomeOf([&] { action.execute(); });
        for (const std::string& event : drained(*queue))
            text += " | " + event;
        return text;
    }

    OnlineTestInstallation installation;
    // Members are built in the order they are declared: the service needs the installation's
    // certificate, and both fakes need the service. Keep this order when adding a member.
    HttpsTestService service{installation.serverCertificate()};
    AccountServiceFake accounts{service, OnlineTestInstallation::kWebKey, OnlineTestInstallation::kPartnerId};
    StorageServiceFake storage{service, OnlineTestInstallation::kStorageKey, "S1"};
    std::shared_ptr<EventQueue> queue = std::make_shared<EventQueue>();
    std::shared_ptr<OrbeliAccount> client; // made once the addresses point at the service
};

std::string credentialEnd(const std::string& word)
{
    return "<event type=\"online_set_credential_end_event\"><status>" + word + "</status></event>";
}

// All rows log in through the same client, and the first one succeeds. The refusals that follow
// therefore also show that an earlier success does not hide a later failure.
TEST_F(OnlineActionsTest, LoginStatusTable)
{
    // The text ends with the separator login() writes before an event, so refused +
    // credentialEnd(...) is the complete expected result: the exception, then exactly one event.
    const std::string refused = "engine 0: Online login failed | ";
    const struct {
        const char* label;
        // Run just before the row's login, which has to use up any answer queued here; one left
        // over would disturb a later row.
        std::function<void()> arrange;
        const char* login;
        const char* password;
        std::string expected;
    } cases[] = {
        {"accepted", [] {}, "alice@example.com", "s3cret", "ok"},
        {"wrong password", [] {}, "alice@example.com", "nope", refused + credentialEnd("INVALID_PWD")},
        {"unknown login", [] {}, "bob@example.com", "s3cret", refused + credentialEnd("NO_EXIST")},
        {"expired", [&] { accounts.answerNext(serviceError("ACCOUNT_EXPIRED")); }, "alice@example.com", "s3cret",
         refused + credentialEnd("ACCOUNT_EXPIRED")},
        {"terms not accepted", [&] { accounts.answerNext(serviceError("WAITING_FOR_SLA")); }, "alice@example.com",
         "s3cret", refused + credentialEnd("WAITING_FOR_SLA")},
        {"missing parameter", [&] { accounts.answerNext(serviceError("MISSING_PARAMETER")); },
         "alice@example.com", "s3cret", refused + credentialEnd("FAILED")},
        {"already exists", [&] { accounts.answerNext(serviceError("ACCOUNT_ALREADY_EXISTS")); },
         "alice@example.com", "s3cret", refused + credentialEnd("FAILED")},
        {"answer without result", [&] { accounts.answerNext(HttpResponse::ok("<nothing/>")); },
         "alice@example.com", "s3cret", refused + credentialEnd("FAILED")},
        // A transport failure keeps its own exception.
        {"broken answer",
         [&] {
             HttpResponse r = HttpResponse::ok("<result/>");
             // The body is cut short, so the transfer itself fails before there is an answer to
             // interpret. That is what separates this row from "answer without result", which
             // arrives whole.
             r.fault = HttpResponse::Fault::TruncatedBody;
             accounts.answerNext(r);
         },
         "alice@example.com", "s3cret", "runtime: Orbeli createAccount CURL say : "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.arrange();
        const std::string outcome = login(c.login, c.password);
        // 8 is the length of "runtime:". The wording after "CURL say : " comes from the transport,
        // so only the start of the exception's text is compared, and the event is checked
        // separately from the first " | " on. Without any event, find gives npos and substr
        // throws, which fails the test too.
        if (c.expected.compare(0, 8, "runtime:") == 0) {
            EXPECT_EQ(outcome.substr(0, c.expected.size()), c.expected);
            EXPECT_EQ(outcome.substr(outcome.find(" | ")), " | " + credentialEnd("FAILED"));
        } else {
            EXPECT_EQ(outcome, c.expected);
        }
    }
    EXPECT_EQ(accounts.badSignatures(), 0);

    // Nobody listening at the service's address.
    HttpsTestService::RefusedPort nobody;
    installation.pointAt("https://127.0.0.1:" + std::to_string(nobody.port()) + "/");
    // A new client is needed to pick up the address just set. Unlike the broken answer above, a
    // refused connection is reported as a failed login with its own status word.
    client = newClient();
    EXPECT_EQ(login("alice@example.com", "s3cret"), refused + credentialEnd("SERVER_UNREACHEABLE"));
}

TEST_F(OnlineActionsTest, AutoLoggedLinksCarryTheLanguageAndTheIdentity)
{
    LanguageScope language;
    accounts.setPartnerParameter("AUTOLOGIN_URL", "https://web.example/autologin.do?page=/");
    ASSERT_EQ(login("alice@example.com", "s3cret"), "ok");
    OrbeliUrlsAction urls(queue, client);
    // The uat "u/a+t=" in its escaped form: "/" becomes %2F, "+" becomes %2B and "=" becomes %3D.
    // Left bare, a "+" could be read back as a space.
    const std::string identity = "&partnerId=MORVANE&customerId=C1&uat=u%2Fa%2Bt%3D";
    const struct {
        const wchar_t* language;
        // What the link has in place of the address's final "/": "page=/" becomes "page=/fr/" for
        // fr_FR, while it_IT leaves it as the service gave it.
        const char* path;
    } languages[] = {{L"fr_FR", "/fr/"}, {L"de_DE", "/de/"}, {L"it_IT", "/"}};
    for (const auto& l : languages) {
        SCOPED_TRACE(qx::tools::narrow(l.language));
        qx::coreres::CoreRes::setLanguage(l.language);
        // Stops here if the language was not taken over, since the three link comparisons below
        // would then fail for a misleading reason.
        ASSERT_EQ(qx::coreres::CoreRes::getLanguage(), l.language);
        const std::string base = std::string("https://web.example/autologin.do?page=") + l.path + identity;
        EXPECT_EQ(qx::tools::narrow(urls.getMyAccountLink(false)), base + "&location=MYACCOUNT_URL");
        EXPECT_EQ(qx::tools::narrow(urls.getSearchLink(false)), base + "&location=MYFILES_URL");
        EXPECT_EQ(qx::tools::narrow(urls.getPurchaseLink(false)), base + "&location=MYSHOP_URL");
    }
    // The uat arrives as the service gave it, "/" and "+" included.
    const std::string link = qx::tools::narrow(urls.getMyAccountLink(false));
    EXPECT_EQ(addressValue(link, "uat"), "u/a+t=");
    EXPECT_EQ(addressValue(link, "location"), "MYACCOUNT_URL");
    // Without login, the parameters are read once each, without language.
    for (const HttpRequest& r : service.requests()) {
        // The log has not been cleared in this test, so the loop covers the login and every link
        // asked for above.
        if (r.parameter("method") == "getParameters") {
            EXPECT_FALSE(r.hasParameter("language"));
        }
    }
    // Building links without a login pushes no event.
    EXPECT_TRUE(drained(*queue).empty());
}

TEST_F(OnlineActionsTest, WhichLinksLogInFirst)
{
    LanguageScope language;
    qx::coreres::CoreRes::setLanguage(L"en_US");
    accounts.setPartnerParameter("AUTOLOGIN_URL", "https://web.example/autologin.do?page=/");
    ASSERT_EQ(login("alice@example.com", "s3cret"), "ok");
    OrbeliUrlsAction urls(queue, client);
    // The service has renewed the session meanwhile: the stored uat is stale.
    accounts.addAccount("alice@example.com", "s3cret", "C1", "S1", "fresh-uat");
    // The result is dropped: this only empties the log, so that the next call shows the login
    // link's traffic alone.
    requests();

    // The login link names the partner but no customer, uat or location, and building it does not
    // log in.
    EXPECT_EQ(qx::tools::narrow(urls.getLoginLink()), "https://web.example/autologin.do?page=/&partnerId=MORVANE");
    EXPECT_EQ(join(requests()), "getParameters");

    // With false the link is built from the uat the client kept from its last login, even though
    // the service has since changed it.
    const std::string stale = qx::tools::narrow(urls.getSearchLink(false));
    EXPECT_EQ(join(requests()), "getParameters");
    EXPECT_EQ(addressValue(stale, "uat"), "u/a+t=");

    // With true the login comes first, and the link then carries the uat it brought. No
    // credentials are passed here, so they come from the client's earlier login.
    const std::string fresh = qx::tools::narrow(urls.getSearchLink(true));
    EXPECT_EQ(join(requests()), "login,getParameters");
    EXPECT_EQ(addressValue(fresh, "uat"), "fresh-uat");
    EXPECT_EQ(addressValue(fresh, "location"), "MYFILES_URL");
}

TEST_F(OnlineActionsTest, LinksWithoutTheAutoLoginAddress)
{
    ASSERT_EQ(login("alice@example.com", "s3cret"), "ok");
    OrbeliUrlsAction urls(queue, client);
    EXPECT_EQ(outcomeOf([&] { urls.getMyAccountLink(false); }), "range: AUTOLOGIN_URL not available");
    EXPECT_EQ(outcomeOf([&] { urls.getPurchaseLink(true); }), "range: AUTOLOGIN_URL not available");
    // Here a missing address gives an empty link, where the account and purchase links above
    // throw.
    EXPECT_TRUE(urls.getLoginLink().empty());
    // A failed parameter request leaves the link operation.
    accounts.answerNext(serviceError("INTERNAL_ERROR"));
    EXPECT_EQ(outcomeOf([&] { urls.getLoginLink(); }), "online 3: getParameters");
}

TEST_F(OnlineActionsTest, AccountSpace)
{
    ASSERT_EQ(login("alice@example.com", "s3cret"), "ok");
    GetOrbeliOnlineAccountSpaceAction space(client, queue);
    space.execute();
    EXPECT_EQ(join(drained(*queue)), "<event type=\"online_space\"><usedonlinespace>1024</usedonlinespace>"
                                     "<totalonlinespace>2048</totalonlinespace></event>");
    // Each call asks the service again and gives (used, total). That is why the same object sees
    // the new figures set below.
    EXPECT_EQ(space.getOnlineAccountSpace(), std::make_pair(std::uint64_t(1024), std::uint64_t(2048)));

    // Beyond 32 bits.
    storage.setSpace("5000000000", "8000000000");
    // Both numbers exceed 4294967295. Cut to 32 bits, 5000000000 would come out as 705032704.
    EXPECT_EQ(space.getOnlineAccountSpace(), std::make_pair(std::uint64_t(5000000000), std::uint64_t(8000000000)));

    // A storage error: no event, (0, 0).
    storage.answerNextOf("getContainerInfo", HttpResponse::ok("<StorageError><Code>StorageException</Code>"
                                                              "<Message>down</Message></StorageError>"));
    // execute() must neither throw nor push an event here: an event with zeros would look like a
    // real, empty account.
    space.execute();
    EXPECT_TRUE(drained(*queue).empty());
    // The same (0, 0) is expected when the failure is in the HTTP status and not in a storage
    // error document.
    storage.answerNextOf("getContainerInfo", HttpResponse::withStatus(502, "bad gateway"));
    EXPECT_EQ(space.getOnlineAccountSpace(), std::make_pair(std::uint64_t(0), std::uint64_t(0)));

    // Made before any login: no storage id, so nothing is reported.
    GetOrbeliOnlineAccountSpaceAction early(newClient(), queue);
    early.execute();
    EXPECT_TRUE(drained(*queue).empty());
    EXPECT_EQ(early.getOnlineAccountSpace(), std::make_pair(std::uint64_t(0), std::uint64_t(0)));
}

class AccountCreationTest : public OnlineActionsTest {
  protected:
    // The request's parameter names, then the events.
    std::string create(const std::string& login, const std::string& vendorId, const std::string& devicePid,
                       bool optins = false, const std::string& itemCode = "", const std::string& country = "")
    {
        // The password is fixed because kSecretStored is the stored form of exactly this word. The
        // one optins flag fills both opt-in arguments, so a request names both of them or neither.
        CreateOrbeliAccountAction action(login, "secret", "fr_FR", itemCode, vendorId, devicePid, "3", optins,
                                         optins, queue, client, country);
        // Cleared just before the action runs, so that the first entry of the log is this
        // creation's own first request.
        service.clearLog();
        action.execute();
        const std::vector<HttpRequest> log = service.requests();
        // Only the first request is described; a creation that sends more does not show them here.
        // The test for an empty log is needed because front() on an empty vector is undefined.
        std::string text = log.empty() ? "(nothing sent)" : join(log.front().parameterNames());
        for (const std::string& event : drained(*queue))
            text += "\n" + event;
        return text;
    }
};

// Expected in every case, even when no request reaches the service: the begin event does not
// depend on a connection.
const char* const kCreationBegin = "<event type=\"create_online_account_begin_event\" />";

TEST_F(AccountCreationTest, Success)
{
    EXPECT_EQ(create("dave@example.com", "0x1234", "0x5678"),
              std::string("method,partnerId,login,password,productId,language,data,scred\n") + kCreationBegin +
                  "\n<event type=\"create_online_account_end_event\"><status>SUCCESS</status>"
                  "<online login=\"dave@example.com\" password=\"" +
                  kSecretStored +
                  "\" onlineBackupAuto=\"true\" providerID=\"2\" usedOnlineSpace=\"0\" totalOnlineSpace=\"0\" "
                  "vault=\"false\" dropFolder=\"\" /></event>");
    EXPECT_TRUE(accounts.hasAccount("dave@example.com"));
    // The customer id is the one the fake gave the first account it created; the next creation
    // below gets C1002.
    EXPECT_EQ(accounts.userParameters("C1001"), "productId:3;productPID:0x5678;productVID:0x1234");

    // Every option sent; a device without vendor id leaves that pair out.
    const std::string everything = "method,partnerId,login,password,productId,optinOrbeli,optinPartner,itemCode,"
                                   "country,language,data,scred\n" +
                                   std::string(kCreationBegin) +
                                   "\n<event type=\"create_online_account_end_event\"><status>SUCCESS</status>";
    // Only the beginning is compared, up to the status. The account record that follows has been
    // checked in full above. The opt-ins, itemCode and country appear among the names now because
    // this call gives them; the first creation left them out altogether.
    EXPECT_EQ(create("erin@example.com", "", "0x5678", true, "IC7", "FR").substr(0, everything.size()), everything);
    EXPECT_EQ(accounts.userParameters("C1002"), "productId:3;productPID:0x5678");
    EXPECT_EQ(accounts.badSignatures(), 0);
}

TEST_F(AccountCreationTest, Failures)
{
    // Left open after the status, so that each case can add its own error code and message.
    const std::string end = "<event type=\"create_online_account_end_event\"><status>FAILED</status>";
    // The account exists already: the service's code and label (the line
    // feed written as XML writes it).
    EXPECT_EQ(create("alice@example.com", "0x1234", "0x5678"),
              std::string("method,partnerId,login,password,productId,language,data,scred\n") + kCreationBegin +
                  "\n" + end + "<errorCode>4</errorCode><errorMessage>createAccount&#x0A;code: 4</errorMessage></event>");

    // Created, but the user parameters are refused: FAILED, and no account.
    accounts.answerNext(HttpResponse::ok("<result><customerId>C9</customerId><storageId>S9</storageId></result>"));
    // The two answers are used in order: the first lets the creation succeed, the second refuses
    // the request that follows it.
    accounts.answerNext(serviceError("INTERNAL_ERROR"));
    EXPECT_EQ(create("frank@example.com", "0x1", "0x2"),
              std::string("method,partnerId,login,password,productId,language,data,scred\n") + kCreationBegin +
                  "\n" + end + "<errorCode>3</errorCode><errorMessage>logout&#x0A;code: 3</errorMessage></event>");

    // A broken answer: -1 and the transport's text.
    HttpResponse broken = HttpResponse::ok("<result/>");
    broken.fault = HttpResponse::Fault::TruncatedBody;
    accounts.answerNext(broken);
    const std::string transport = create("gina@example.com", "0x1", "0x2");
    // The rest of the message is the transport's own wording, so only its fixed start is searched
    // for.
    EXPECT_NE(transport.find(end + "<errorCode>-1</errorCode><errorMessage>Orbeli createAccount "),
              std::string::npos)
        << transport;

    // Nobody listening: code 8.
    HttpsTestService::RefusedPort nobody;
    installation.pointAt("https://127.0.0.1:" + std::to_string(nobody.port()) + "/");
    client = newClient();
    const std::string unreachable = create("hugo@example.com", "0x1", "0x2");
    // The request never arrived, hence "(nothing sent)", yet both events are still pushed. The
    // message after code 8 is left out of the comparison.
    EXPECT_NE(unreachable.find(std::string("(nothing sent)\n") + kCreationBegin + "\n" + end +
                               "<errorCode>8</errorCode><errorMessage>"),
              std::string::npos)
        << unreachable;
}

// The client's stored ids and uat are read while another thread logs in
// (the factory shares one client among its actions); clean under the
// thread sanitizer.
TEST_F(OnlineActionsTest, ClientFieldsReadWhileLoggingIn)
{
    std::atomic<bool> done(false);
    std::thread reader([&] {
        while (!done) {
            const std::string uat = client->getUat();
            const std::string customer = client->getCustomerId();
            const std::string storage = client->getStorageId();
            // Each field is either still empty or complete, never a mixture. The three reads are
            // separate calls, so nothing is claimed about the fields agreeing with each other.
            EXPECT_TRUE(uat.empty() || uat == "u/a+t=");
            EXPECT_TRUE(customer.empty() || customer == "C1");
            EXPECT_TRUE(storage.empty() || storage == "S1");
        }
    });
    // Every login brings the same values, so the reader can accept one fixed text per field.
    // outcomeOf also keeps an exception from leaving the test before join(), since destroying a
    // thread that is still joinable ends the process.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(outcomeOf([&] { client->logIn("alice@example.com", "s3cret", ""); }), "ok");
    // Has to be set before join(): the reader's loop ends only on this flag, and join() would
    // otherwise wait for ever.
    done = true;
    reader.join();
    EXPECT_EQ(client->getUat(), "u/a+t=");
}

} // namespace
