// What the events of the update check, the update download and the HTTP
// request write for the GUI, and how the emitters translate the client's
// events.

#include "UpdateTestSupport.h"
#include "update/CheckEvent.h"
#include "update/DownloadEventEmitter.h"
#include "update/DownloadEvents.h"
#include "update/HttpRequestEventEmitter.h"
#include "update/HttpRequestEvents.h"
#include "update/UpdateEventEmitter.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <functional>

using namespace qx::update;
using qx::events::EventQueue;

namespace {

// Renders an event the way the expected strings below are written. The event fills an element
// named "event" through save(), and stream printing leaves out line breaks and indentation, so one
// exact string comparison covers names, order, attributes and escaping at once.
std::string xml(const qx::events::IEvent& event)
{
    TiXmlElement element("event");
    event.save(element);
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    element.Accept(&printer);
    return printer.Str();
}

TEST(UpdateEvents, SavedForTheGui)
{
    // Payload for HttpRequestEndEvent in the table. One element carries an attribute and the other
    // is bare, and the expected text shows both placed inside httpResponse in list order.
    std::list<TiXmlElement> elements;
    elements.emplace_back("offers");
    elements.back().SetAttribute("n", "2");
    elements.emplace_back("note");
    // Each row pairs an event with its exact XML. Some values are there for the edge they touch:
    // apostrophes must come out as &apos;, the ampersand in the campaign address as &amp;, and the
    // accented title as UTF-8, where U+00C9 becomes the bytes C3 89. The size 4294967295 is the
    // largest 32-bit unsigned value, so a signed conversion on the way would show up as -1. Events
    // without content are written as a single closed element.
    const struct {
        std::shared_ptr<qx::events::IEvent> event;
        const char* xml;
    } cases[] = {
        {std::make_shared<CheckUpdateEvent>(true, L"Morvane", L"2.5", L"1"),
         "<event type=\"update_check\" newVersion=\"true\"><product>Morvane</product><version>2.5</version>"
         "<onlineProvider>1</onlineProvider></event>"},
        {std::make_shared<CheckUpdateErrorEvent>(L"1", L"Can't connect to update server"),
         "<event type=\"update_check_error\"><error code=\"1\">Can&apos;t connect to update "
         "server</error></event>"},
        {std::make_shared<MarketingCampaignCheckEvent>(L"c1", L"\u00c9t\u00e9", "fr",
                                                       L"https://m.example/?a=1&b=2"),
         "<event type=\"marketing_campaign_check\"><id>c1</id><title>\xc3\x89t\xc3\xa9</title><language>fr"
         "</language><url>https://m.example/?a=1&amp;b=2</url></event>"},
        {std::make_shared<UpdateOnlineProviderEvent>(L"2"),
         "<event type=\"online_provider\"><onlineProvider>2</onlineProvider></event>"},
        {std::make_shared<DownloadBeginEvent>(0),
         "<event type=\"update_download_begin\"><size>0</size></event>"},
        {std::make_shared<DownloadInfoEvent>(4294967295u, 10, 0, 3, 4294967295u),
         "<event type=\"update_download_info\"><size>4294967295</size><downloaded>10</downloaded><percent>0"
         "</percent><rate>3</rate><timeleft>4294967295</timeleft></event>"},
        {std::make_shared<DownloadEndEvent>(L"/tmp/d/App.app/"),
         "<event type=\"update_download_end\"><filepath>/tmp/d/App.app/</filepath></event>"},
        {std::make_shared<DownloadErrorEvent>(L"2", L"Can't unzip downloaded file"),
         "<event type=\"update_download_error\"><error code=\"2\">Can&apos;t unzip downloaded file</error>"
         "</event>"},
        {std::make_shared<DownloadStoppedEvent>(), "<event type=\"update_download_stopped\" />"},
        {std::make_shared<NoNeededDownloadEvent>(L"/tmp/d/App.app/"),
         "<event type=\"update_proposeinstall\"><filepath>/tmp/d/App.app/</filepath></event>"},
        {std::make_shared<HttpRequestBeginEvent>(7),
         "<event type=\"http_request_download_begin\"><size>7</size>"
         "</event>"},
        {std::make_shared<HttpRequestInfoEvent>(100, 50, 50, 1, 2),
         "<event type=\"http_request_download_info\"><size>100</size><downloaded>50</downloaded><percent>50"
         "</percent><rate>1</rate><timeleft>2</timeleft></event>"},
        {std::make_shared<HttpRequestEndEvent>(elements),
         "<event type=\"http_request_response\"><httpResponse><offers n=\"2\" /><note "
         "/></httpResponse></event>"},
        {std::make_shared<HttpRequestErrorEvent>(L"1", L"Can't connect to server"),
         "<event type=\"http_request_download_error\"><error code=\"1\">Can&apos;t connect to server</error>"
         "</event>"},
        {std::make_shared<HttpRequestStoppedEvent>(), "<event type=\"http_request_download_stopped\" />"},
    };
    // The event type is added to the failure message because the rows have no label of their own.
    for (const auto& c : cases)
        EXPECT_EQ(xml(*c.event), c.xml) << c.event->getType();
}

// Sends one fixed list of client events through the three emitters and compares all that each
// leaves on its queue. An event missing from an expected string is therefore checked to produce
// nothing: the check emitter is silent on begin, progress and end, and none of the three writes
// anything for HttpDownloadEndEvent.
TEST(UpdateEvents, EmittersTranslateTheClientsEvents)
{
    // The two progress events follow each other directly, and only the second, with 20 downloaded,
    // is expected on the queue. The error texts given here, such as CURLE_COULDNT_CONNECT, must
    // not reach the GUI: each emitter puts its own wording in their place. A download that is too
    // large gets code 2 from the download emitter, while the other two report it just like an
    // ordinary download error.
    const std::vector<std::shared_ptr<HttpEvent>> client = {
        std::make_shared<HttpDownloadBeginEvent>(0),
        std::make_shared<HttpDownloadInfoEvent>(100, 10, 10, 0, 9),
        std::make_shared<HttpDownloadInfoEvent>(100, 20, 20, 0, 8),
        std::make_shared<HttpDownloadEndEvent>(),
        std::make_shared<HttpConnectionErrorEvent>(L"1", L"CURLE_COULDNT_CONNECT"),
        std::make_shared<HttpDownloadErrorEvent>(L"1", L"HttpClient download..."),
        std::make_shared<HttpDownloadTooLargeEvent>(L"1", L"HttpClient download..."),
        std::make_shared<HttpDownloadStoppedEvent>(),
    };
    const struct {
        const char* emitter;
        // The emitters are unrelated classes to this test, so each row builds its own from a queue
        // and hands it back through the observer interface they share.
        std::function<std::shared_ptr<qx::events::IObserver<HttpEvent>>(std::shared_ptr<EventQueue>)> make;
        const char* events;
    } cases[] = {
        {"check", [](std::shared_ptr<EventQueue> q) { return std::make_shared<UpdateEventEmitter>(q); },
         "update_check_error(error[code=1]=Can't connect to update server)"
         " | update_check_error(error[code=1]=Can't retrieve server data)"
         " | update_check_error(error[code=1]=Can't retrieve server data)"
         " | update_check_error(error[code=1]=Connection aborted)"},
        {"download", [](std::shared_ptr<EventQueue> q) { return std::make_shared<DownloadEventEmitter>(q); },
         "update_download_begin(size=0)"
         " | update_download_info(size=100; downloaded=20; percent=20; rate=0; timeleft=8)"
         " | update_download_error(error[code=1]=Can't connect to update server)"
         " | update_download_error(error[code=1]=Can't download file from update server)"
         " | update_download_error(error[code=2]=Downloaded zipped file is too large)"
         " | update_download_stopped"},
        {"request",
         [](std::shared_ptr<EventQueue> q) { return std::make_shared<HttpRequestEventEmitter>(q); },
         "http_request_download_begin(size=0)"
         " | http_request_download_info(size=100; downloaded=20; percent=20; rate=0; timeleft=8)"
         " | http_request_download_error(error[code=1]=Can't connect to server)"
         " | http_request_download_error(error[code=1]=Can't download response from server)"
         " | http_request_download_error(error[code=1]=Can't download response from server)"
         " | http_request_download_stopped"},
    };
    // Every emitter gets a fresh queue, so nothing left by one row can appear in the text of the
    // next.
    for (const auto& c : cases) {
        auto queue = std::make_shared<EventQueue>();
        auto emitter = c.make(queue);
        for (const auto& event : client)
            emitter->notify(event);
        // Passing false makes drain print progress events in full. The single progress entry is
        // thus not drain's doing, and its values prove that the later event is the one kept.
        EXPECT_EQ(qx::test::drain(*queue, false), c.events) << c.emitter;
    }
}

} // namespace
