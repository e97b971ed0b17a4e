/*
 * Writes the GUI's request events as XML: every save here lets BasicEvent write its part first,
 * then adds the event's own children to the same element. The values are set in the constructors
 * and only read afterwards. The answer event holds whole XML elements, which it can save as a tree
 * or print as text.
 */
#include "update/HttpRequestEvents.h"

#include "tools/TiXmlTools.h"
#include "update/DownloadEvents.h"

namespace qx {
namespace update {

using tools::TiXmlTools;

// Each word is handed to BasicEvent as the event's type, by which a reader of the saved XML tells
// the events apart.
const char* const HttpRequestBeginEvent::TYPE = "http_request_download_begin";
const char* const HttpRequestInfoEvent::TYPE = "http_request_download_info";
const char* const HttpRequestEndEvent::TYPE = "http_request_response";
const char* const HttpRequestErrorEvent::TYPE = "http_request_download_error";
const char* const HttpRequestStoppedEvent::TYPE = "http_request_download_stopped";

HttpRequestBeginEvent::HttpRequestBeginEvent(std::uint32_t size) : BasicEvent(TYPE), size_(size) {}

void HttpRequestBeginEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    TiXmlTools::AddElementSimpleElementValue(&element, "size", size_);
}

HttpRequestInfoEvent::HttpRequestInfoEvent(std::uint32_t size, std::uint32_t downloaded,
                                           std::uint32_t percent, std::uint32_t rate, std::uint32_t timeleft)
    : BasicEvent(TYPE), size_(size), downloaded_(downloaded), percent_(percent), rate_(rate),
      timeleft_(timeleft)
{
}

void HttpRequestInfoEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    saveProgress(element, size_, downloaded_, percent_, rate_, timeleft_);
}

// Copying the list copies each element with its children, so the event does not depend on the
// parsed document they came from.
HttpRequestEndEvent::HttpRequestEndEvent(const std::list<TiXmlElement>& elements)
    : BasicEvent(TYPE), elements_(elements)
{
}

void HttpRequestEndEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    TiXmlElement* response = TiXmlTools::AddChildElement(&element, "httpResponse");
    // InsertEndChild adds a clone, so elements_ stays unchanged and the event can be saved again.
    for (const TiXmlElement& child : elements_)
        response->InsertEndChild(child);
}

std::string HttpRequestEndEvent::getResponse() const
{
    std::string text;
    for (const TiXmlElement& child : elements_) {
        // A TiXmlPrinter accumulates what it visits; a new one for each element keeps the earlier
        // elements from being added to the text twice.
        TiXmlPrinter printer;
        child.Accept(&printer);
        text += printer.Str();
    }
    return text;
}

HttpRequestErrorEvent::HttpRequestErrorEvent(const std::wstring& code, const std::wstring& message)
    : BasicEvent(TYPE), code_(code), message_(message)
{
}

void HttpRequestErrorEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    saveError(element, code_, message_);
}

HttpRequestStoppedEvent::HttpRequestStoppedEvent() : BasicEvent(TYPE) {}

} // namespace update
} // namespace qx
