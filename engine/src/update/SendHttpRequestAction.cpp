/*
 * Downloads one answer into memory, parses it and pushes either its top-level elements or an error
 * on the event queue. The client reports to the emitter during the transfer, and both the emitter
 * and this class push on the same queue. Once the transfer has succeeded, the outcome is pushed
 * here.
 */
#include "update/SendHttpRequestAction.h"

#include "dbg/Log.h"
#include "tools/TiXmlTools.h"
#include "update/HttpRequestEvents.h"

#include <tinyxml.h>

#include <list>
#include <sstream>

namespace qx {
namespace update {

// 16 shifted left by 20 bits is 16777216 bytes.
const std::uint64_t SendHttpRequestAction::kMaxAnswerSize = 16 << 20;
const long SendHttpRequestAction::kTimeLimit = 120;

SendHttpRequestAction::SendHttpRequestAction(std::shared_ptr<qx::events::EventQueue> queue,
                                             const std::string& url)
    : client_(std::make_shared<HttpClientV2>(url)), queue_(queue),
      emitter_(std::make_shared<HttpRequestEventEmitter>(queue))
{
    client_->addObserver(emitter_);
    client_->setMaxSize(kMaxAnswerSize);
    client_->setTimeLimit(kTimeLimit);
}

SendHttpRequestAction::~SendHttpRequestAction() = default;

void SendHttpRequestAction::stop()
{
    client_->stop();
}

void SendHttpRequestAction::execute()
{
    dbg::Log log("execute");
    try {
        std::ostringstream answer;
        try {
            client_->download(answer);
        } catch (const std::exception& e) {
            log << "e.what() = " << e.what(); // reported by the emitter
            // Pushing an error here as well would report the same failure a second time.
            return;
        }
        // A document that does not parse to its end (or nests too deeply) is
        // no answer, whatever was read before the fault.
        TiXmlDocument document;
        bool parsed = false;
        // When parseText throws, parsed stays false and the request ends in the same error as a
        // document with a parse error.
        try {
            tools::TiXmlTools::parseText(document, answer.str(), TIXML_DEFAULT_ENCODING);
            parsed = !document.Error();
        } catch (const std::exception&) {
        }
        std::list<TiXmlElement> elements;
        // Walking elements only passes over comments, declarations and bare text. Each element is
        // copied because the document dies with this call.
        for (const TiXmlElement* element = parsed ? document.FirstChildElement() : nullptr; element;
             element = element->NextSiblingElement())
            elements.push_back(*element);
        if (elements.empty())
            queue_->push(
                std::make_shared<HttpRequestErrorEvent>(L"1", L"Can't download response from server"), false);
        else
            queue_->push(std::make_shared<HttpRequestEndEvent>(elements), false);
    } catch (const std::exception& e) {
        log << "e.what() = " << e.what();
    }
}

} // namespace update
} // namespace qx
