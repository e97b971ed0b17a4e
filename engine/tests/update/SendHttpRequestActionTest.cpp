// unity-build: off
// The GUI's HTTP request against the loopback service: XML answers become
// "http_request_response", everything else an error; progress events
// replace each other while nobody polls.
// ctest-label: integration

#include "update/SendHttpRequestAction.h"

#include "UpdateTestSupport.h"
#include "support/BoundedThread.h"
#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"
#include "update/HttpRequestEvents.h"

#include <gtest/gtest.h>

using qx::events::EventQueue;
using qx::test::drain;
using qx::test::HttpRequest;
using qx::test::HttpResponse;
using qx::test::HttpsTestService;
using qx::test::OnlineTestInstallation;
using qx::update::SendHttpRequestAction;

namespace {

// Expected even when the connection is refused, so the begin event is published before anything is
// known of the answer, hence the size of 0.
const std::string kBegin = "http_request_download_begin(size=0)";
// The star is part of the compared text: drain() shows progress without its figures.
// ProgressReplacesItselfForASlowPoller reads those through eventText() instead.
const std::string kProgress = "http_request_download_info*";
// One text covers many causes: plain text, an empty or truncated answer, too deep nesting, a 404,
// an oversized answer and a refused port.
const std::string kNoResponse =
    "http_request_download_error(error[code=1]=Can't download response from server)";

class HttpRequestAction : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The handler reads the fixture's fields when a request arrives, so a test has to set them
        // before it sends.
        service.handle("/answer", [this](const HttpRequest&) {
            HttpResponse r = HttpResponse::withStatus(status, answer, "text/xml");
            r.fault = fault;
            r.trickleMilliseconds = 5;
            return r;
        });
    }

    std::string send(const std::string& address)
    {
        // execute() has queued its final event by the time it returns, so draining right after it
        // yields the whole run.
        SendHttpRequestAction(queue, address).execute();
        return drain(*queue);
    }
    std::string send() { return send(service.baseUrl() + "answer"); }

    // Declared before service, which takes its certificate from it; members are built in this
    // order and destroyed in reverse.
    OnlineTestInstallation installation;
    HttpsTestService service{installation.serverCertificate()};
    std::shared_ptr<EventQueue> queue = std::make_shared<EventQueue>();
    std::string answer;
    int status = 200;
    HttpResponse::Fault fault = HttpResponse::Fault::None;
};

TEST_F(HttpRequestAction, AnswersToEvents)
{
    // Well-formed XML, 300 elements deep, so the depth is what gets it refused and not its syntax.
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep = "<a>" + deep + "</a>";
    // The answer is parsed and written out again, not passed through: the declaration and the XML
    // comment vanish, and an empty element gains a space before its slash. An empty body gives no
    // progress event, while a 404 page is downloaded, reported as progress and then dropped.
    const struct {
        const char* label;
        int status;
        std::string answer;
        std::string events;
    } cases[] = {
        {"one root element", 200,
         "<?xml version=\"1.0\"?>\n<!-- note --><offers><offer id=\"1\">A</offer></offers>",
         kBegin + " | " + kProgress +
             " | http_request_response(httpResponse=<offers><offer id=\"1\">A</offer>"
             "</offers>)"},
        {"several top elements, in order", 200, "<a>1</a><b/>",
         kBegin + " | " + kProgress + " | http_request_response(httpResponse=<a>1</a><b />)"},
        {"plain text", 200, "All is well", kBegin + " | " + kProgress + " | " + kNoResponse},
        {"empty answer", 200, "", kBegin + " | " + kNoResponse},
        {"XML cut short", 200, "<offers><offer>", kBegin + " | " + kProgress + " | " + kNoResponse},
        {"nested too deeply", 200, deep, kBegin + " | " + kProgress + " | " + kNoResponse},
        {"404 with an XML page", 404, "<error>missing</error>",
         kBegin + " | " + kProgress + " | " + kNoResponse},
    };
    for (const auto& c : cases) {
        status = c.status;
        answer = c.answer;
        EXPECT_EQ(send(), c.events) << c.label;
    }
}

TEST_F(HttpRequestAction, ResponseText)
{
    // The response itself is indented by four spaces per level and has line breaks, which the
    // drained text in AnswersToEvents does not show.
    answer = "<offers><offer>A</offer></offers>";
    SendHttpRequestAction(queue, service.baseUrl() + "answer").execute();
    std::shared_ptr<qx::events::IEvent> last;
    while (auto event = queue->pop())
        last = event;
    // The cast gives null for an empty queue or another kind of last event, and the assertion then
    // ends the test before end is used.
    auto end = std::dynamic_pointer_cast<qx::update::HttpRequestEndEvent>(last);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->getResponse(), "<offers>\n    <offer>A</offer>\n</offers>\n");
}

TEST_F(HttpRequestAction, TransferFailures)
{
    HttpsTestService::RefusedPort refused;
    // A refused connection gives two errors: the specific one, then the general one that also ends
    // the other failed runs.
    EXPECT_EQ(send("https://127.0.0.1:" + std::to_string(refused.port()) + "/answer"),
              kBegin + " | http_request_download_error(error[code=1]=Can't connect to server) | " +
                  kNoResponse);
    // The tags add 11 bytes to kMaxAnswerSize spaces, so this well-formed answer fails for its
    // size.
    answer = "<big>" + std::string(SendHttpRequestAction::kMaxAnswerSize, ' ') + "</big>";
    EXPECT_EQ(send(), kBegin + " | " + kNoResponse) << "answer over the bound";
    // The address is checked in the constructor, so execute() is not needed to get the exception.
    EXPECT_THROW(SendHttpRequestAction(queue, "mailto:someone@example.com"), std::invalid_argument);
}

TEST_F(HttpRequestAction, ProgressReplacesItselfForASlowPoller)
{
    // 150 spaces and 17 bytes of tags make 167 bytes, so the surviving progress event must read
    // size=167, downloaded=167 and percent=100.
    answer = "<offers>" + std::string(150, ' ') + "</offers>";
    fault = HttpResponse::Fault::Trickle; // one byte at a time: many progress reports
    SendHttpRequestAction(queue, service.baseUrl() + "answer").execute();
    std::vector<std::string> texts;
    while (auto event = queue->pop())
        texts.push_back(qx::test::eventText(*event));
    // Nothing polls during execute(), so the many reports shrink to one between begin and
    // response. The assertion also guards the indexing below.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], kBegin);
    const std::size_t size = answer.size();
    // The text is cut before the rate, which varies from run to run.
    EXPECT_EQ(texts[1].substr(0, texts[1].find("; rate=")),
              "http_request_download_info(size=" + std::to_string(size) +
                  "; downloaded=" + std::to_string(size) + "; percent=100")
        << "only the latest progress is left";
    EXPECT_EQ(texts[2].substr(0, 21), "http_request_response");
}

TEST_F(HttpRequestAction, StopWhileTheAnswerArrives)
{
    answer = "<offers>" + std::string(2000, ' ') + "</offers>";
    fault = HttpResponse::Fault::Trickle;
    auto action = std::make_shared<SendHttpRequestAction>(queue, service.baseUrl() + "answer");
    auto watcher = std::make_shared<qx::test::QueueWatcher>();
    // The observer is added before the worker starts, so the first progress event cannot slip past
    // it.
    queue->addObserver(watcher);
    qx::test::BoundedThread worker([&] { action->execute(); });
    // Waiting for progress makes sure that stop() hits a transfer already under way, not one yet
    // to begin.
    ASSERT_TRUE(watcher->waitFor("http_request_download_info"));
    action->stop();
    ASSERT_TRUE(worker.join(std::chrono::seconds(20)));
    // The queue is drained after the join, when the worker adds nothing more. A stopped run ends
    // with its own event, without a response or kNoResponse.
    EXPECT_EQ(drain(*queue), kBegin + " | " + kProgress + " | http_request_download_stopped");
}

} // namespace
