/*
 * Recognises each client event by its class, not by its type word, and pushes the matching request
 * event on the shared queue, so a subclass of a handled event is reported like its base.
 */
#include "update/HttpRequestEventEmitter.h"

#include "update/HttpRequestEvents.h"

namespace qx {
namespace update {

HttpRequestEventEmitter::HttpRequestEventEmitter(std::shared_ptr<qx::events::EventQueue> queue)
    : queue_(std::move(queue))
{
}

HttpRequestEventEmitter::~HttpRequestEventEmitter() = default;

void HttpRequestEventEmitter::notify(std::shared_ptr<HttpEvent> event)
{
    // A failed connection puts two errors on the queue: this one, then the one for the
    // http_download_error that follows it.
    if (std::dynamic_pointer_cast<HttpConnectionErrorEvent>(event)) {
        queue_->push(std::make_shared<HttpRequestErrorEvent>(L"1", L"Can't connect to server"), false);
    } else if (auto begin = std::dynamic_pointer_cast<HttpDownloadBeginEvent>(event)) {
        queue_->push(std::make_shared<HttpRequestBeginEvent>(begin->getSize()), false);
    } else if (std::dynamic_pointer_cast<HttpDownloadErrorEvent>(event)) {
        // HttpDownloadTooLargeEvent lands here through its base class. The code and message
        // carried by the client's event are dropped for this fixed pair.
        queue_->push(std::make_shared<HttpRequestErrorEvent>(L"1", L"Can't download response from server"),
                     false);
    } else if (std::dynamic_pointer_cast<HttpDownloadStoppedEvent>(event)) {
        queue_->push(std::make_shared<HttpRequestStoppedEvent>(), false);
    } else if (auto info = std::dynamic_pointer_cast<HttpDownloadInfoEvent>(event)) {
        queue_->pushAndReplaceLast(
            std::make_shared<HttpRequestInfoEvent>(info->getSize(), info->getDownloaded(), info->getPercent(),
                                                   info->getRate(), info->getTimeleft()));
    }
}

} // namespace update
} // namespace qx
