// The update check against the loopback service playing the update
// service: the request as it arrives, every kind of answer turned into
// check events, and the failures of the transfer.
// ctest-label: integration

#include "update/UpdateAction.h"

#include "UpdateTestSupport.h"
#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"
#include "support/ScopedMetaTag.h"
#include "tools/Strings.h"
#include "update/UpdateService.h"

#include <gtest/gtest.h>

using qx::events::EventQueue;
using qx::test::HttpRequest;
using qx::test::HttpResponse;
using qx::test::HttpsTestService;
using qx::test::OnlineTestInstallation;
using qx::test::ScopedMetaTag;
using qx::test::TestCertificateAuthority;
using qx::update::UpdateAction;
using qx::update::UpdateService;

namespace {

// The path without its query, used both to register the handler and to compare with the logged
// request. It matches requests built while APPALIAS is BACKUP.
const char* const kCheckPath = "/logiciel/update/v18/manager/";

TEST(UpdateService, HostIsAConfigurationValue)
{
    // The default is read before the override exists. The second call sees the new value, so
    // getHost() looks the tag up again and does not keep its first result.
    EXPECT_EQ(UpdateService::getHost(), "updates.morvane.example");
    ScopedMetaTag host(L"UPDATE_SERVICE_HOST", L"127.0.0.1:8443");
    EXPECT_EQ(UpdateService::getHost(), "127.0.0.1:8443");
}

TEST(UpdateService, CheckRequest)
{
    ScopedMetaTag alias(L"APPALIAS", L"BACKUP");
    // The BACKUP alias still gives the manager path, and with false as the last argument there is
    // no launcher parameter.
    EXPECT_EQ(
        UpdateService::checkRequest("MorvaneBackup", "2.4.1", "A1B2-C3", "0x1234", "0x5678", "fr", false),
        "/logiciel/update/v18/manager/?protocol=1.8&product=MorvaneBackup&version=2.4.1&serial=A1B2-C3"
        "&vid=0x1234&pid=0x5678&language=fr")
        << "plain values are sent as they are";
    // A true last argument appends launcher=MANAGER at the end. The underscore of en_US stays
    // unescaped.
    EXPECT_EQ(UpdateService::checkRequest("P", "1", "S", "V", "I", "en_US", true),
              "/logiciel/update/v18/manager/?protocol=1.8&product=P&version=1&serial=S&vid=V&pid=I"
              "&language=en_US&launcher=MANAGER");
    // Values are escaped byte by byte: the two UTF-8 bytes C3 A9 become %C3%A9, a space becomes
    // %20 and not a plus sign, and the tilde stays. The ampersand inside the serial becomes %26,
    // so what follows it remains part of the serial.
    EXPECT_EQ(UpdateService::checkRequest("Backup & Co", "1.0=beta", "x&serial=forged", "a/b", "#1?",
                                          "\xc3\xa9 ~", false),
              "/logiciel/update/v18/manager/?protocol=1.8&product=Backup%20%26%20Co&version=1.0%3Dbeta"
              "&serial=x%26serial%3Dforged&vid=a%2Fb&pid=%231%3F&language=%C3%A9%20~")
        << "no value can add, end or split a parameter";
    // The alias MANAGER and an empty alias lead to the same path as BACKUP. The first 30
    // characters run up to and including the question mark.
    for (const wchar_t* other : {L"MANAGER", L""}) {
        ScopedMetaTag manager(L"APPALIAS", other);
        EXPECT_EQ(UpdateService::checkRequest("P", "1", "S", "V", "I", "en", false).substr(0, 30),
                  "/logiciel/update/v18/manager/?");
    }
    // DESKTOP is the one alias tried here that changes the path; its segment is as long as
    // manager, so the same 30 characters are compared.
    ScopedMetaTag desktop(L"APPALIAS", L"DESKTOP");
    EXPECT_EQ(UpdateService::checkRequest("P", "1", "S", "V", "I", "en", false).substr(0, 30),
              "/logiciel/update/v18/desktop/?");
}

class UpdateCheck : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Answer and status are read when the request arrives, so a test changes them before it
        // calls check().
        service.handle(kCheckPath, [this](const HttpRequest&) {
            HttpResponse r = HttpResponse::ok(answer);
            r.status = status;
            return r;
        });
    }

    // The port comes from the running service, so this host is valid while the fixture's service
    // lives.
    std::string host() const { return "127.0.0.1:" + std::to_string(service.port()); }

    // The events of one check with the current answer.
    std::string check(const std::string& serviceHost)
    {
        // checkRequest() picks the path from this tag. Without BACKUP or another alias that maps
        // to manager, the request could miss the handler at kCheckPath.
        ScopedMetaTag alias(L"APPALIAS", L"BACKUP");
        // A new action for each check, kept in the fixture so that a test can still ask it for the
        // response after the events are drained.
        action = std::make_shared<UpdateAction>(
            queue, serviceHost,
            UpdateService::checkRequest("MorvaneBackup", "2.4.1", "SER", "V", "P", "en", false));
        action->execute();
        return qx::test::drain(*queue);
    }
    std::string check() { return check(host()); }

    // Has to come before service, whose initializer asks it for the server certificate.
    OnlineTestInstallation installation;
    HttpsTestService service{installation.serverCertificate()};
    std::shared_ptr<EventQueue> queue = std::make_shared<EventQueue>();
    std::shared_ptr<UpdateAction> action;
    std::string answer;
    int status = 200;
};

std::string nested(int depth)
{
    // All opening tags come first, then as many closing ones, so the result is balanced for any
    // depth; 0 or less gives an empty string.
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

TEST_F(UpdateCheck, AnswersToEvents)
{
    // With the response element around it the text is 301 levels deep. The root is the right one
    // and the XML is well-formed, so the depth is what fails.
    const std::string deep = "<response>" + nested(300) + "</response>";
    // The spaces and line breaks around the product and the version are deliberate: the expected
    // events show both values trimmed.
    const std::string checkPart = "<check><protocol>1.8</protocol><product>\n  MorvaneBackup \n</product>"
                                  "<version> 2.5.0</version><serial>SER</serial></check>";
    // A new version means an update address that is not empty after trimming; two spaces count as
    // none. A service error needs a text to count: code 42 with text suppresses both the update
    // and the campaign, while code 42 without text is ignored. Campaign events follow the check
    // event, and missing fields come out empty. An unusable answer is quoted in the error, and a
    // truncated one is refused whole although its address is complete.
    const struct {
        const char* label;
        std::string answer;
        std::string events;
    } cases[] = {
        {"new version",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response><update><urlUpdate>\n "
         "https://dl.example/App.zip "
         "</urlUpdate></update><onlineService><provider> 1 </provider></onlineService>" +
             checkPart + "</response>",
         "update_check(newVersion=true; product=MorvaneBackup; version=2.5.0; onlineProvider=1)"},
        {"empty address: no new version",
         "<response><update><urlUpdate>  </urlUpdate></update>" + checkPart + "</response>",
         "update_check(newVersion=false; product=MorvaneBackup; version=2.5.0; onlineProvider=)"},
        {"no update and no check", "<response/>",
         "update_check(newVersion=false; product=; version=; onlineProvider=)"},
        {"the service's error wins over an update",
         "<response><error><errorCode>42</errorCode><errorText> Unknown product </errorText></error>"
         "<update><urlUpdate>https://dl.example/App.zip</urlUpdate></update>"
         "<marketing><campain><idCampain>c1</idCampain></campain></marketing></response>",
         "update_check_error(error[code=42]=Unknown product)"},
        {"an error without text is a normal answer",
         "<response><error><errorCode>42</errorCode><errorText/></error>"
         "<update><urlUpdate>https://dl.example/App.zip</urlUpdate></update></response>",
         "update_check(newVersion=true; product=; version=; onlineProvider=)"},
        {"campaigns in answer order",
         "<response>" + checkPart +
             "<marketing><campain langCampain=\" fr \"><idCampain> c1 "
             "</idCampain><urlCampain>https://m.example/1"
             "</urlCampain><titleCampain>Printemps</titleCampain></campain><campain><idCampain>c2</idCampain>"
             "<titleCampain>\xe6\x98\xa5</titleCampain></campain></marketing></response>",
         "update_check(newVersion=false; product=MorvaneBackup; version=2.5.0; onlineProvider=)"
         " | marketing_campaign_check(id=c1; title=Printemps; language=fr; url=https://m.example/1)"
         " | marketing_campaign_check(id=c2; title=\xe6\x98\xa5; language=; url=)"},
        {"not XML", "Service unavailable",
         "update_check_error(error[code=1]=Invalid data sent by server: "
         "Service unavailable)"},
        {"empty body", "", "update_check_error(error[code=1]=Invalid data sent by server: )"},
        {"another root", "<answer><update/></answer>",
         "update_check_error(error[code=1]=Invalid data sent by server: <answer><update/></answer>)"},
        {"nested too deeply", deep,
         "update_check_error(error[code=1]=Invalid data sent by server: " + deep + ")"},
        {"cut short", "<response><update><urlUpdate>https://dl.example/App.zip</urlUpdate>",
         "update_check_error(error[code=1]=Invalid data sent by server: <response><update><urlUpdate>"
         "https://dl.example/App.zip</urlUpdate>)"},
    };
    // The status stays 200 throughout, so the differences come from the body. check() drains the
    // queue, which keeps the events of one row out of the next.
    for (const auto& c : cases) {
        answer = c.answer;
        EXPECT_EQ(check(), c.events) << c.label;
    }
}

TEST_F(UpdateCheck, ResponseIsKeptForTheDownload)
{
    answer =
        "<response><update><urlUpdate> https://dl.example/App.zip </urlUpdate></update><welcomePage>"
        "<urlWelcomePage>https://w.example/</urlWelcomePage></welcomePage><marketing><campain>"
        "<idCampain>c1</idCampain></campain></marketing><check><pid>P</pid><freeSpace>12</freeSpace></check>"
        "</response>";
    // The events are of no interest here; the call is made for the response that the action keeps.
    check();
    const auto response = action->getResponse();
    // Ends the test before the pointer is used if no response was kept.
    ASSERT_TRUE(response);
    // Trimmed like the values in the events, but held as wide strings.
    EXPECT_EQ(response->getUrlUpdate(), L"https://dl.example/App.zip");
    EXPECT_EQ(response->getUrlWelcomePage(), L"https://w.example/");
    EXPECT_EQ(response->getMarketingCampaigns().size(), 1u);
    EXPECT_EQ(response->getCheck()->getPid(), L"P");
    EXPECT_EQ(response->getCheck()->getFreeSpace(), L"12");

    // A failed run replaces it with an empty one.
    answer = "not xml";
    // check() puts a new action into the fixture, so the next line asks the second run. Its
    // response must exist even though parsing failed, while the pointer taken above still holds
    // the first one.
    check();
    EXPECT_EQ(action->getResponse()->getUrlUpdate(), L"");
}

TEST_F(UpdateCheck, RequestAsTheServiceReadsIt)
{
    // This test builds its action without check(), so it has to set the alias itself to reach
    // kCheckPath.
    ScopedMetaTag alias(L"APPALIAS", L"BACKUP");
    answer = "<response/>";
    // A space, an ampersand and an equals sign, each of which would damage the query if it were
    // sent unescaped.
    const std::string product = "Backup & Co=1";
    UpdateAction(queue, host(),
                 UpdateService::checkRequest(product, "2.4.1", "S/1", "0x1234", "0x5678", "fr", true))
        .execute();
    const auto log = service.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "GET");
    // The logged path excludes the query, whose parameters are compared separately below.
    EXPECT_EQ(log[0].path, kCheckPath);
    // Exactly these eight names in this order: had the ampersand in the product been sent raw, an
    // extra name would show up here.
    EXPECT_EQ(log[0].parameterNames(), (std::vector<std::string>{"protocol", "product", "version", "serial",
                                                                 "vid", "pid", "language", "launcher"}));
    // The service decodes the value back to the original text, which proves the escaping from the
    // receiving side.
    EXPECT_EQ(log[0].parameter("product"), product);
    EXPECT_EQ(log[0].parameter("serial"), "S/1");
    EXPECT_EQ(log[0].parameter("launcher"), "MANAGER");
}

TEST_F(UpdateCheck, TransferFailures)
{
    HttpsTestService::RefusedPort refused;
    TestCertificateAuthority stranger("Stranger CA");
    HttpsTestService untrusted(stranger.issue({"127.0.0.1"}));
    const std::string retrieve = "update_check_error(error[code=1]=Can't retrieve server data)";

    // A body that would pass as a normal answer, so the 404 alone makes the check fail.
    answer = "<response/>";
    status = 404;
    EXPECT_EQ(check(), retrieve) << "404";
    // Back to 200, or the later cases against this service would fail because of the 404 and give
    // the same text.
    status = 200;

    // A refused port yields two events, the connection error and then the general one; the other
    // transfer failures here yield a single event.
    EXPECT_EQ(check("127.0.0.1:" + std::to_string(refused.port())),
              "update_check_error(error[code=1]=Can't connect to update server) | " + retrieve)
        << "refused port";

    EXPECT_EQ(check("127.0.0.1:" + std::to_string(untrusted.port())), retrieve) << "untrusted certificate";

    // The tags add 21 bytes to kMaxAnswerSize spaces. The XML is well-formed, so the size is what
    // gets it refused.
    answer = "<response>" + std::string(UpdateAction::kMaxAnswerSize, ' ') + "</response>";
    EXPECT_EQ(check(), retrieve) << "answer over the bound";

    answer = "<response/>";
    // The stopped action is also built without check(), so the alias is set here for its request.
    ScopedMetaTag alias(L"APPALIAS", L"BACKUP");
    UpdateAction stopped(queue, host(), UpdateService::checkRequest("P", "1", "S", "V", "I", "en", false));
    // The client is stopped before execute() and the run must still honour it. The outcome is a
    // single abort error, without the general retrieval error after it.
    stopped.getClient()->stop();
    stopped.execute();
    EXPECT_EQ(qx::test::drain(*queue), "update_check_error(error[code=1]=Connection aborted)") << "stopped";
}

} // namespace
