/*
 * Translates the HTTP client's events into download events on the queue shared with
 * DownloadAction. It covers only the transfer: there is no branch for a completed one, because
 * DownloadAction pushes the end event after unpacking.
 */
#include "update/DownloadEventEmitter.h"

#include "update/DownloadEvents.h"

namespace qx {
namespace update {

DownloadEventEmitter::DownloadEventEmitter(std::shared_ptr<qx::events::EventQueue> queue)
    : queue_(std::move(queue))
{
}

DownloadEventEmitter::~DownloadEventEmitter() = default;

// The first matching cast decides, so a type derived from another must be tested before its base.
// A null pointer or an unlisted event matches nothing and is dropped.
void DownloadEventEmitter::notify(std::shared_ptr<HttpEvent> event)
{
    if (std::dynamic_pointer_cast<HttpConnectionErrorEvent>(event)) {
        queue_->push(std::make_shared<DownloadErrorEvent>(L"1", L"Can't connect to update server"), false);
    } else if (auto begin = std::dynamic_pointer_cast<HttpDownloadBeginEvent>(event)) {
        queue_->push(std::make_shared<DownloadBeginEvent>(begin->getSize()), false);
    } else if (std::dynamic_pointer_cast<HttpDownloadTooLargeEvent>(event)) {
        // Carries code "2", which DownloadAction also uses for rejected archives, whereas transfer
        // failures carry "1".
        queue_->push(std::make_shared<DownloadErrorEvent>(L"2", L"Downloaded zipped file is too large"),
                     false);
    } else if (std::dynamic_pointer_cast<HttpDownloadErrorEvent>(event)) {
        queue_->push(std::make_shared<DownloadErrorEvent>(L"1", L"Can't download file from update server"),
                     false);
    } else if (std::dynamic_pointer_cast<HttpDownloadStoppedEvent>(event)) {
        queue_->push(std::make_shared<DownloadStoppedEvent>(), false);
    } else if (auto info = std::dynamic_pointer_cast<HttpDownloadInfoEvent>(event)) {
        // Progress alone uses pushAndReplaceLast; the other events use push.
        queue_->pushAndReplaceLast(std::make_shared<DownloadInfoEvent>(info->getSize(), info->getDownloaded(),
                                                                       info->getPercent(), info->getRate(),
                                                                       info->getTimeleft()));
    }
}

} // namespace update
} // namespace qx
