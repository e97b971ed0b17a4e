// The online functions against the loopback account and storage services:
// the provider and the not-ready answers, the account's space (also when
// the service fails), account creation, the login with given and stored
// credentials, the page links, the countries of the service's terms, files
// dropped onto an online folder, the program's HTTP requests (http and
// https only, redirects too, peers checked), the refusals while an error is
// pending, and what stays out of the trace.
// ctest-label: integration

#include "api/ApiFixture.h"

#include "api/Export.h"
#include "app/Application.h"
#include "coreres/CoreRes.h"
#include "support/AccountServiceFake.h"
#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"
#include "support/StorageServiceFake.h"
#include "support/TestCertificateAuthority.h"
#include "support/TraceCapture.h"
#include "tools/Strings.h"

#include <qxBackup.h>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace qxtest;
using qx::test::AccountServiceFake;
using qx::test::HttpRequest;
using qx::test::HttpResponse;
using qx::test::HttpsTestService;
using qx::test::OnlineTestInstallation;
using qx::test::StorageServiceFake;

namespace {

// "code criticity message|context|..." of an error document; any other
// answer as it is.
std::string error(const wchar_t* answer)
{
    TiXmlDocument document;
    document.Parse(qx::tools::narrow(str(answer)).c_str());
    const TiXmlElement* root = document.RootElement();
    // An empty text or one that is no XML has no root and comes back unchanged, so a check against
    // an error text then fails with the real answer shown.
    if (root == nullptr || root->ValueStr() != "error")
        return qx::tools::narrow(str(answer));
    // The message and each context are printed on lines of their own
    // (indented by four) once a context was added.
    std::string out = std::string(root->Attribute("code")) + " " + root->Attribute("criticity") + " ";
    const std::string text = root->GetText() ? root->GetText() : "";
    // Without a line break no context was added, and the message is complete as it stands.
    if (text.find('\n') == std::string::npos)
        return out + text;
    std::string parts;
    std::size_t start = 0;
    // A last line without a break ends at the size of the text, which moves start one past it and
    // ends the loop. A line "    earlier failure" followed by "     from OnlineSetInfo" gives
    // "earlier failure| from OnlineSetInfo".
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        // Exactly four blanks are taken off. A context has a fifth one, which is why the expected
        // texts have a blank before "from".
        if (line.compare(0, 4, "    ") == 0)
            line.erase(0, 4);
        // The breaks before the first and after the last line leave empty pieces, which must not
        // become separators.
        if (!line.empty())
            parts += (parts.empty() ? "" : "|") + line;
        start = end + 1;
    }
    return out + parts;
}

std::string joined(const std::vector<std::wstring>& events)
{
    std::string all;
    for (const std::wstring& event : events)
        all += qx::tools::narrow(event) + "\n";
    return all;
}

class Online : public ApiFixture {
  protected:
    Online()
    {
        // The address has to be in place before a test starts the engine, which none of this
        // constructor does.
        installation.pointAt(service.baseUrl());
        // The token "uat-1" has to show up in the page links after this login, and "S1" is the
        // same text the storage service is made with below.
        accounts.addAccount("alice@example.com", "s3cret", "C1", "S1", "uat-1");
        accounts.setPartnerParameter("AUTOLOGIN_URL", "https://web.example/autologin.do?page=/");
        accounts.setPartnerParameter("BACKUP_RESOURCE", "Backup");
        resource = storage.addResource("Backup");
        // These are the used and the total space, in this order, as the account's space is later
        // compared.
        storage.setSpace("1024", "2048");
    }
    // The engine goes before the services it talks to.
    ~Online() override { qxBackup_TearDown(); }

    // Started, with the profile "Plain" open (which makes the online client).
    void openProfile()
    {
        // An ASSERT that fails here leaves only this helper; the test that called it goes on and
        // fails at its next step.
        startEngine();
        ASSERT_EQ(str(qxBackup_CreateProfile(L"Plain", L"", nullptr)), L"SUCCESS");
        ASSERT_EQ(str(qxBackup_SetCurrentProfile(L"Plain", L"")), L"");
        // The profile is usable only after this event, as the call before it merely begins the
        // loading.
        ASSERT_FALSE(waitForEvent(L"profile_loaded").empty()) << "not loaded";
        // Forgets what the loading itself sent, so a test sees only the requests it causes.
        service.clearLog();
    }
    void logIn()
    {
        // Needs openProfile first, because the online client is made there. The empty answer means
        // only that the login was begun.
        ASSERT_EQ(str(qxBackup_OnlineSetCredential(L"alice@example.com", L"s3cret", nullptr)), L"");
        // The events collected up to the end event are searched together, since the begin event
        // and the status come in different places.
        const std::string seen = joined(waitForEvent(L"online_set_credential_end_event"));
        ASSERT_NE(seen.find("online_set_credential_begin_event"), std::string::npos) << seen;
        ASSERT_NE(seen.find("<status>SUCCESS</status>"), std::string::npos) << seen;
        service.clearLog();
    }
    // The account service's methods received since the last call, in order.
    std::string methods()
    {
        std::string out;
        // The storage service shares the same server, so its requests are left out by their path.
        for (const HttpRequest& r : service.requests())
            if (r.path == AccountServiceFake::kPath)
                out += std::string(out.empty() ? "" : ",") + r.parameter("method");
        return out;
    }
    const HttpRequest* lastOf(const std::string& method, std::vector<HttpRequest>& kept)
    {
        // The pointer returned leads into kept, which the caller must keep alive. A second call
        // with the same vector replaces its contents, and pointers from the first call are no
        // longer valid.
        kept = service.requests();
        // Searched from the end, so of several requests with the same method the latest is found.
        // Without one the answer is null, which callers must check.
        for (auto it = kept.rbegin(); it != kept.rend(); ++it)
            if (it->parameter("method") == method)
                return &*it;
        return nullptr;
    }

    // The order of these members matters: the server takes its certificate from the installation,
    // and both fakes take the server. They are destroyed in reverse, after the tear-down in the
    // destructor.
    OnlineTestInstallation installation;
    HttpsTestService service{installation.serverCertificate()};
    AccountServiceFake accounts{service, OnlineTestInstallation::kWebKey, OnlineTestInstallation::kPartnerId};
    StorageServiceFake storage{service, OnlineTestInstallation::kStorageKey, "S1"};
    std::string resource;
};

} // namespace

TEST_F(Online, NotReadyAnswersAndTheProviderChoice)
{
    struct Case {
        std::function<const wchar_t*()> call;
        std::string answer;
    };
    // The calls are wrapped so that each one runs inside the loop, after the error of the one
    // before was cleared. Two of the functions add a context to the message and two do not.
    const Case early[] = {
        {[] { return qxBackup_OnlineSetProvider(L"1"); },
         "1 FATAL [qxBackup_OnlineSetProvider] application is not ready"},
        {[] { return qxBackup_OnlineCreateAccount(L"a@example.com", L"pw", L"0", L"EN", L"FR", true, true); },
         "1 FATAL [qxBackup_OnlineCreateAccount] application is not ready| from OnlineCreateAccount"},
        {[] { return qxBackup_OnlineSetCredential(L"a@example.com", L"pw", L""); },
         "1 FATAL [qxBackup_OnlineSetCredential] application is not ready| from OnlineSetCredential"},
        {[] { return qxBackup_OnlineSetInfo(L"", L"", L""); },
         "1 FATAL [qxBackup_OnlineSetInfo] application is not ready"},
    };
    for (const Case& c : early) {
        EXPECT_EQ(error(c.call()), c.answer);
        // The same error must be both the answer and the pending one.
        EXPECT_EQ(error(qxBackup_GetLastError(nullptr)), c.answer);
        qxBackup_ClearLastError();
    }
    // Nothing may have reached the account service before the engine was started.
    EXPECT_EQ(methods(), "");

    startEngine();
    // "12" begins with a good provider and is still refused, so the whole text has to match.
    for (const wchar_t* bad : {L"3", L"0", L"", L"12", static_cast<const wchar_t*>(nullptr)}) {
        EXPECT_EQ(error(qxBackup_OnlineSetProvider(bad)),
                  "1 FATAL [qxBackup_OnlineSetProvider] Provider Error")
            << str(bad);
        EXPECT_EQ(error(qxBackup_GetLastError(nullptr)),
                  "1 FATAL [qxBackup_OnlineSetProvider] Provider Error");
        qxBackup_ClearLastError();
    }
    // Choosing 2 and then 1 again shows that the provider can be changed in a running engine, and
    // it leaves the first one in place.
    EXPECT_EQ(str(qxBackup_OnlineSetProvider(L"2")), L"");
    EXPECT_EQ(qx::app::Application::getInstance().getCapabilities().provider, qx::app::ONLINE_PROVIDER_2);
    EXPECT_EQ(str(qxBackup_OnlineSetProvider(L"1")), L"");
    EXPECT_EQ(qx::app::Application::getInstance().getCapabilities().provider, qx::app::ONLINE_PROVIDER_1);
    EXPECT_EQ(str(qxBackup_GetLastError(nullptr)), L"");
}

TEST_F(Online, SpaceLoginLinksAndCountries)
{
    // Has to exist before the logins, otherwise the calls that carry the passwords would not be in
    // the trace searched at the end.
    qx::test::TraceCapture trace;
    accounts.setSlaCountries({"FR", "DE"});
    openProfile();
    logIn();

    EXPECT_EQ(str(qxBackup_OnlineGetAccountSpace()),
              L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
              L"<event type=\"online_space\">\n"
              L"    <usedonlinespace>1024</usedonlinespace>\n"
              L"    <totalonlinespace>2048</totalonlinespace>\n"
              L"</event>\n");

    // The stored account logs in again when login or password is empty;
    // the country comes first.
    service.clearLog();
    // The log was emptied just before, so the login request found below is this one and not that
    // of logIn. It must carry alice's address although no login was passed.
    EXPECT_EQ(str(qxBackup_OnlineSetInfo(nullptr, nullptr, nullptr)), L"");
    EXPECT_NE(joined(waitForEvent(L"online_set_credential_end_event")).find("SUCCESS"), std::string::npos);
    std::vector<HttpRequest> kept;
    const HttpRequest* login = lastOf("login", kept);
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->parameter("login"), "alice@example.com");
    accounts.addAccount("bob@example.com", "other", "C2", "S2", "uat-2");
    EXPECT_EQ(str(qxBackup_OnlineSetInfo(L"DE", L"bob@example.com", L"other")), L"");
    EXPECT_NE(joined(waitForEvent(L"online_set_credential_end_event")).find("SUCCESS"), std::string::npos);
    // The vector is filled again here, so login has to be set anew as well.
    login = lastOf("login", kept);
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->parameter("login"), "bob@example.com");
    // The password given in the call is sent, not the one stored with the account before.
    EXPECT_EQ(login->parameter("password"), "other");

    const std::string base = "https://web.example/autologin.do?page=/";
    // The login page is open to anyone, so its address carries the partner but no token of the
    // logged-in account.
    EXPECT_EQ(qx::tools::narrow(str(qxBackup_OnlineGetLoginLink())), base + "&partnerId=MORVANE");
    // The logins above end with bob, so every one of these must carry "uat-2". The search link
    // keeps its location and token whether or not a new login is asked for.
    const struct {
        const char* name;
        std::function<const wchar_t*()> call;
        const char* location;
    } links[] = {
        {"account", [] { return qxBackup_OnlineGetMyAccountLink(); }, "location=MYACCOUNT_URL"},
        {"search", [] { return qxBackup_OnlineGetSearchLink(true); }, "location=MYFILES_URL"},
        {"search, no relogin", [] { return qxBackup_OnlineGetSearchLink(false); }, "location=MYFILES_URL"},
        {"purchase", [] { return qxBackup_OnlineGetPurchaseLink(true); }, "location=MYSHOP_URL"},
    };
    for (const auto& link : links) {
        const std::string address = qx::tools::narrow(str(link.call()));
        // Searching backwards from position 0 can only match at the start, so this tests the
        // beginning of the address.
        EXPECT_EQ(address.rfind(base, 0), 0u) << link.name << ": " << address;
        EXPECT_NE(address.find(link.location), std::string::npos) << link.name << ": " << address;
        EXPECT_NE(address.find("uat-2"), std::string::npos) << link.name << ": " << address;
    }
    EXPECT_EQ(str(qxBackup_GetLastError(nullptr)), L"");

    const std::string countries = qx::tools::narrow(str(qxBackup_OnlineGetSLACountryList()));
    EXPECT_NE(countries.find("country=\"FR\""), std::string::npos) << countries;
    EXPECT_NE(countries.find("country=\"DE\""), std::string::npos) << countries;
    // Replaces the next answer only. A refusal by the service becomes an empty list and leaves no
    // error pending.
    accounts.answerNext(HttpResponse::ok("<error><code>INVALID_PARAMETER</code></error>"));
    EXPECT_EQ(str(qxBackup_OnlineGetSLACountryList()), L"<result/>");
    EXPECT_EQ(str(qxBackup_GetLastError(nullptr)), L"");

    // The service gone: no space, no page address, and no error either.
    service.stop();
    // Both figures are searched as one piece, so they must be zero together and stand in this
    // order. The 1024 and 2048 answered earlier must not be repeated.
    EXPECT_NE(str(qxBackup_OnlineGetAccountSpace())
                  .find(L"<usedonlinespace>0</usedonlinespace>\n"
                        L"    <totalonlinespace>0</totalonlinespace>"),
              std::wstring::npos);
    EXPECT_EQ(str(qxBackup_OnlineGetMyAccountLink()), L"");
    EXPECT_EQ(str(qxBackup_OnlineGetPurchaseLink(false)), L"");
    EXPECT_EQ(str(qxBackup_GetLastError(nullptr)), L"");

    // Logins, passwords and the links' tokens stay out of the trace.
    std::string all;
    for (std::size_t slot = 0; slot < 8; ++slot)
        for (const std::string& cell : trace.cells(slot))
            all += cell + "\n";
    // Proves that the trace holds the calls at all; on an empty trace the searches below would
    // find nothing and still pass.
    EXPECT_NE(all.find("qxBackup_OnlineSetCredential"), std::string::npos);
    // "other" is bob's password and also a common word, so a trace text that happens to use the
    // word makes this check fail too.
    for (const char* secret : {"alice@example.com", "bob@example.com", "s3cret", "other", "uat-1", "uat-2"})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
}

TEST_F(Online, AccountCreationSendsTheDefaultItemCodeForZero)
{
    // No login follows, because an account can be created as soon as the online client exists.
    openProfile();
    EXPECT_EQ(str(qxBackup_OnlineCreateAccount(L"carol@example.com", L"pw", L"0", L"EN", L"FR", true, false)),
              L"");
    EXPECT_FALSE(waitForEvent(L"create_online_account_end_event").empty());
    EXPECT_TRUE(accounts.hasAccount("carol@example.com"));
    std::vector<HttpRequest> kept;
    const HttpRequest* created = lastOf("createAccount", kept);
    ASSERT_NE(created, nullptr);
    // The "0" must not be sent as it is. The expected code is read from the resources, so it
    // follows a change there.
    EXPECT_EQ(created->parameter("itemCode"), qx::coreres::CoreRes::getDefaultItemCode());

    // Null item code, language and country count as empty.
    EXPECT_EQ(str(qxBackup_OnlineCreateAccount(L"dave@example.com", L"pw", nullptr, nullptr, nullptr, false,
                                               false)),
              L"");
    EXPECT_FALSE(waitForEvent(L"create_online_account_end_event").empty());
    EXPECT_TRUE(accounts.hasAccount("dave@example.com"));

    // A null login or password is the export's own failure.
    EXPECT_EQ(error(qxBackup_OnlineCreateAccount(nullptr, L"pw", L"0", L"EN", L"", false, false)),
              "1 FATAL [qxBackup_OnlineCreateAccount] Error");
    // An online function refuses while an error is pending, so without this the next call would
    // answer the old error with a context added.
    qxBackup_ClearLastError();
    EXPECT_EQ(error(qxBackup_OnlineSetCredential(L"alice@example.com", nullptr, L"")),
              "1 FATAL [qxBackup_OnlineSetCredential] Error");
    qxBackup_ClearLastError();
}

TEST_F(Online, DroppedFilesAreUploadedIntoTheOnlineFolder)
{
    // Both steps are needed, since the upload uses the online client and the account's storage.
    openProfile();
    logIn();
    const std::string file = dir() / "dropped.txt";
    writeFile(file, "dropped bytes");
    const std::wstring dropped = L"<dropped_uris><uri>" + W(file) + L"</uri></dropped_uris>";
    // An empty answer only means that the upload was taken on; its outcome is in the
    // online_drop_end event, where status 0 is success.
    EXPECT_EQ(str(qxBackup_uploadDroppedItems(L"/Inbox", dropped.c_str())), L"");
    const std::string seen = joined(waitForEvent(L"online_drop_end"));
    EXPECT_NE(seen.find("<status>0</status>"), std::string::npos) << seen;
    // Looks at what the storage service really holds, since the event alone is the engine's own
    // report. The test does not make the Inbox folder itself.
    const std::string tree = storage.describe(resource);
    EXPECT_NE(tree.find("Inbox"), std::string::npos) << tree;
    EXPECT_NE(tree.find("dropped.txt"), std::string::npos) << tree;
}

TEST_F(Online, HttpRequestsTakeOnlyHttpAndHttpsAndCheckThePeer)
{
    // These requests need neither a profile nor a login.
    startEngine();
    service.handle("/answer.xml",
                   [](const HttpRequest&) { return HttpResponse::ok("<answer><a>1</a></answer>"); });
    // Names the port and path of a service that does answer, so only the scheme can be the reason
    // for the refusal.
    const std::string ftp = "ftp://127.0.0.1:" + std::to_string(service.port()) + "/answer.xml";
    service.handle("/to-file",
                   [](const HttpRequest&) { return HttpResponse::redirect("file:///etc/hostname"); });
    service.handle("/to-ftp", [ftp](const HttpRequest&) { return HttpResponse::redirect(ftp); });

    // Kept in a variable because the list below holds bare pointers, and the text must outlive the
    // loop.
    const std::wstring wideFtp = W(ftp);
    // These are refused in the call itself, and the error is pending afterwards. Failures met
    // later come as events.
    for (const wchar_t* refused : {L"file:///etc/hostname", wideFtp.c_str(), L"not an address",
                                   static_cast<const wchar_t*>(nullptr)}) {
        const std::wstring shown = str(refused);
        EXPECT_EQ(error(qxBackup_SendHttpRequest(refused)), "1 FATAL Error in qxBackup_SendHttpRequest")
            << qx::tools::narrow(shown);
        qxBackup_ClearLastError();
    }

    // The base address ends with a slash, so paths are appended without one.
    EXPECT_EQ(str(qxBackup_SendHttpRequest(W(service.baseUrl() + "answer.xml").c_str())), L"");
    std::string seen = joined(waitForEvent(L"http_request_response"));
    EXPECT_NE(seen.find("<answer>"), std::string::npos) << seen;

    // Redirects lead to http or https only.
    for (const char* path : {"to-file", "to-ftp"}) {
        // The first address is a good one, so the call succeeds. The forbidden scheme is met only
        // while the request runs and is reported by an event.
        EXPECT_EQ(str(qxBackup_SendHttpRequest(W(service.baseUrl() + path).c_str())), L"");
        seen = joined(waitForEvent(L"http_request_download_error"));
        EXPECT_NE(seen.find("http_request_download_error"), std::string::npos) << path;
        // A refused redirect must end in the error event alone, without a response beside it.
        EXPECT_EQ(seen.find("http_request_response"), std::string::npos) << path << seen;
    }

    // A service whose certificate nobody trusts is not read.
    qx::test::TestCertificateAuthority stranger("Stranger CA");
    // The certificate is issued for the very host that is asked, so the names match and only the
    // unknown issuer can be the reason.
    HttpsTestService untrusted(stranger.issue({"127.0.0.1", "localhost"}));
    untrusted.handle("/answer.xml",
                     [](const HttpRequest&) { return HttpResponse::ok("<answer><b>2</b></answer>"); });
    EXPECT_EQ(str(qxBackup_SendHttpRequest(W(untrusted.baseUrl() + "answer.xml").c_str())), L"");
    seen = joined(waitForEvent(L"http_request_download_error"));
    EXPECT_NE(seen.find("http_request_download_error"), std::string::npos) << seen;
    // The body differs from the one of the other service, so a match here could only come from the
    // untrusted one.
    EXPECT_EQ(seen.find("<b>2</b>"), std::string::npos) << seen;
}

TEST_F(Online, EveryOnlineFunctionRefusesWhileAnErrorIsPending)
{
    // With the profile open the application is ready, so a refusal can only come from the pending
    // error.
    openProfile();
    // The contexts are compared as they stand: two of them carry the prefix "qxBackup_" and the
    // others do not.
    const struct {
        std::function<const wchar_t*()> call;
        const char* context;
    } cases[] = {
        {[] { return qxBackup_OnlineSetProvider(L"1"); }, " from OnlineSetProvider"},
        {[] { return qxBackup_OnlineGetAccountSpace(); }, " from OnlineGetAccountSpace"},
        {[] { return qxBackup_OnlineCreateAccount(L"e@example.com", L"pw", L"0", L"EN", L"", false, false); },
         " from OnlineCreateAccount"},
        {[] { return qxBackup_OnlineSetCredential(L"alice@example.com", L"s3cret", L""); },
         " from OnlineSetCredential"},
        {[] { return qxBackup_OnlineSetInfo(L"", L"", L""); }, " from OnlineSetInfo"},
        {[] { return qxBackup_OnlineGetLoginLink(); }, " from qxBackup_OnlineGetLoginLink"},
        {[] { return qxBackup_OnlineGetMyAccountLink(); }, " from OnlineGetMyAccountLink"},
        {[] { return qxBackup_OnlineGetSearchLink(true); }, " from OnlineGetSearchLink"},
        {[] { return qxBackup_OnlineGetPurchaseLink(true); }, " from OnlineGetPurchaseLink"},
        {[] { return qxBackup_OnlineGetSLACountryList(); }, " from qxBackup_OnlineGetSLACountryList"},
        {[this] { return qxBackup_SendHttpRequest(W(service.baseUrl() + "x").c_str()); },
         " from SendHttpRequest"},
    };
    for (const auto& c : cases) {
        // Set again on every pass, as each call adds its context to the pending error; without the
        // clearing the contexts could pile up from case to case.
        qx::api::setLastError(L"0", L"ERROR", L"earlier failure");
        // The earlier error keeps its code, criticity and message, and the refusing function only
        // adds where it was met.
        EXPECT_EQ(error(c.call()), std::string("0 ERROR earlier failure|") + c.context);
        qxBackup_ClearLastError();
    }
    EXPECT_EQ(methods(), "");
    // The check on the methods covers the account service alone; this one also takes in the
    // storage service and the plain HTTP request.
    EXPECT_TRUE(service.requests().empty());
}
