/*
 * Picks a message by the class of the client's event and pushes it as a check error; an event of
 * another class leaves the message null and pushes nothing.
 */
#include "update/UpdateEventEmitter.h"

#include "update/CheckEvent.h"

namespace qx {
namespace update {

UpdateEventEmitter::UpdateEventEmitter(std::shared_ptr<qx::events::EventQueue> queue)
    : queue_(std::move(queue))
{
}

UpdateEventEmitter::~UpdateEventEmitter() = default;

void UpdateEventEmitter::notify(std::shared_ptr<HttpEvent> event)
{
    const wchar_t* message = nullptr;
    if (std::dynamic_pointer_cast<HttpConnectionErrorEvent>(event))
        message = L"Can't connect to update server";
    else if (std::dynamic_pointer_cast<HttpDownloadErrorEvent>(event))
        message = L"Can't retrieve server data";
    else if (std::dynamic_pointer_cast<HttpDownloadStoppedEvent>(event))
        message = L"Connection aborted";
    // A failed connection passes here twice, since a download error follows it, and so gives two
    // check errors.
    if (message)
        queue_->push(std::make_shared<CheckUpdateErrorEvent>(L"1", message), false);
}

} // namespace update
} // namespace qx
