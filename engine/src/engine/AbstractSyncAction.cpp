/*
 * Routes an action's item events through the run's VerifyBehind when one is set, otherwise
 * straight to the event queue, and forwards device checks to the DAO found under the snapshot.
 * fireEvent passes through queue, which decides whether the event replaces the last one, and then
 * send, which picks the route; pushEvent calls send directly. Without a verifyBehind, waiting does
 * nothing, and without a runCanceller, neither does cancelling.
 */
#include "engine/AbstractSyncAction.h"

#include "diskfiledao/DeviceFileDao.h"
#include "engine/VerifyBehind.h"

namespace qx {
namespace engine {

AbstractSyncAction::AbstractSyncAction(std::shared_ptr<qx::events::EventQueue> queue,
                                       std::shared_ptr<ISyncEventFactory> factory, const ItemTriple& entry,
                                       const DaoTriple& triple, bool verify, std::int32_t retries)
    : eventQueue(std::move(queue)), eventFactory(std::move(factory)), items(entry), daos(triple),
      fileVerification(verify), fileVerificationRetries(retries)
{
}

AbstractSyncAction::~AbstractSyncAction() = default;

void AbstractSyncAction::fireEvent(const std::string& id, Status status, const std::string& uri)
{
    queue(eventFactory->syncItemEvent(id, status, uri));
}

void AbstractSyncAction::fireEvent(const std::string& id, Status status, const std::string& uri,
                                   const std::string& deviceId)
{
    queue(eventFactory->syncItemEvent(id, status, uri, deviceId));
}

void AbstractSyncAction::queue(const std::shared_ptr<qx::events::IEvent>& event)
{
    // Three fireEvent calls give false, true, true: the flag belongs to the action, not to the id.
    const bool replaceLast = !firstEvent;
    firstEvent = false;
    send(event, replaceLast);
}

void AbstractSyncAction::send(const std::shared_ptr<qx::events::IEvent>& event, bool replaceLast)
{
    if (verifyBehind)
        verifyBehind->push(event, replaceLast);
    else if (replaceLast)
        eventQueue->pushAndReplaceLast(event);
    else
        eventQueue->push(event, false);
}

void AbstractSyncAction::pushEvent(const std::string& id, Status status, const std::string& uri)
{
    // Skipping queue() leaves firstEvent as it is, so a first fireEvent after this one is still
    // appended.
    send(eventFactory->syncItemEvent(id, status, uri), false);
}

void AbstractSyncAction::waitForVerifiedCopies()
{
    if (verifyBehind)
        verifyBehind->drain();
}

void AbstractSyncAction::cancelRun() const
{
    if (runCanceller)
        runCanceller();
}

bool AbstractSyncAction::isDeviceGone() const
{
    // Only a mirror on a local device can vanish this way.
    const auto device = qx::diskfiledao::DeviceFileDao::under(daos.snapshot);
    return device && device->isDeviceGone();
}

bool AbstractSyncAction::isDeviceGoneAtAGlance() const
{
    // Looked up again on each call; a null result counts as not gone.
    const auto device = qx::diskfiledao::DeviceFileDao::under(daos.snapshot);
    return device && device->isDeviceGoneAtAGlance();
}

} // namespace engine
} // namespace qx
