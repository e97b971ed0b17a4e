/*
 * Fetches the update service's answer, parses it and turns it into check events. execute makes a
 * new response, has excuteConnect fetch the document and loads the response from its root element.
 * Each failure is reported in one place: transfer errors by the emitter, an unusable document by
 * excuteConnect, and an error text sent by the service by execute.
 */
#include "update/UpdateAction.h"

#include "dbg/Log.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"
#include "update/CheckEvent.h"

#include <tinyxml.h>

#include <sstream>

namespace qx {
namespace update {

// 1 shifted left by 20 bits is 1048576 bytes.
const std::uint64_t UpdateAction::kMaxAnswerSize = 1 << 20;
const long UpdateAction::kTimeLimit = 60;

UpdateAction::UpdateAction(std::shared_ptr<qx::events::EventQueue> queue, const std::string& host,
                           const std::string& request)
    : client_(std::make_shared<HttpClientV2>(HttpClientV2::HTTPS, host, request)),
      emitter_(std::make_shared<UpdateEventEmitter>(queue)), queue_(queue)
{
    client_->addObserver(emitter_);
    client_->setMaxSize(kMaxAnswerSize);
    client_->setTimeLimit(kTimeLimit);
}

UpdateAction::~UpdateAction() = default;

std::shared_ptr<TiXmlDocument> UpdateAction::excuteConnect()
{
    auto document = std::make_shared<TiXmlDocument>();
    std::ostringstream answer;
    try {
        client_->download(answer);
    } catch (const std::exception&) {
        // The empty document makes execute stop without a further event. Falling through to the
        // test below would add "Invalid data" to the emitter's error.
        return document; // reported by the emitter
    }
    const std::string text = answer.str();
    // A document that does not parse to its end (or nests too deeply) is no
    // answer, whatever was read before the fault.
    try {
        tools::TiXmlTools::parseText(*document, text, TIXML_DEFAULT_ENCODING);
    } catch (const std::exception&) {
        document->Clear();
    }
    // A partly read document may already hold "response", so it is replaced by an empty one; the
    // test below then reports the answer as invalid.
    if (document->Error())
        document = std::make_shared<TiXmlDocument>();
    if (!document->FirstChildElement("response"))
        queue_->push(std::make_shared<CheckUpdateErrorEvent>(L"1", L"Invalid data sent by server: " +
                                                                       tools::widen(text)),
                     false);
    return document;
}

void UpdateAction::execute()
{
    dbg::Log log("execute");
    try {
        // Each run starts with a new response, so nothing from an earlier run survives a failed
        // transfer. From here on getResponse is not null, even when the run fails.
        response_ = std::make_shared<response::Response>();
        std::shared_ptr<TiXmlDocument> document = excuteConnect();
        const TiXmlElement* root = document->FirstChildElement("response");
        if (!root)
            return;
        // The response must be loaded before any event is pushed, since the receiver of a check
        // event may go on to read the update address from getResponse.
        response_->load(root);
        if (!response_->getErrorText().empty()) {
            queue_->push(
                std::make_shared<CheckUpdateErrorEvent>(response_->getErrorCode(), response_->getErrorText()),
                false);
            return;
        }
        const std::shared_ptr<response::Check> check = response_->getCheck();
        // The outcome goes out before the campaigns. An answer with no update address still gives
        // this event, with newVersion false.
        queue_->push(std::make_shared<CheckUpdateEvent>(!response_->getUrlUpdate().empty(),
                                                        check->getProduct(), check->getVersion(),
                                                        response_->getOnlineProvider()),
                     false);
        for (const auto& campaign : response_->getMarketingCampaigns())
            queue_->push(std::make_shared<MarketingCampaignCheckEvent>(
                             campaign->getIdCampaign(), campaign->getTitleCampaign(),
                             campaign->getLangCampaign(), campaign->getUrlCampaign()),
                         false);
    } catch (const std::exception& e) {
        log << "e.what() = " << e.what();
    }
}

} // namespace update
} // namespace qx
