#include "engine/AbstractSyncAction.h"

#include "diskfiledao/DeviceFileDao.h"
#include "engine/VerifyBehind.h"
#include "filedao/AbstractFileDaoDecorator.h"

#include <boost/filesystem/operations.hpp>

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
    send(eventFactory->syncItemEvent(id, status, uri), false);
}

void AbstractSyncAction::waitForVerifiedCopies()
{
    if (verifyBehind)
        verifyBehind->drain();
}

bool AbstractSyncAction::isDeviceGone() const
{
    // Only a mirror on a local device can vanish this way; a decorator (the
    // catalogue of an enciphered backup) is looked through.
    std::shared_ptr<qx::dao::IDao> dao = daos.snapshot;
    while (const auto decorator = std::dynamic_pointer_cast<qx::filedao::AbstractFileDaoDecorator>(dao))
        dao = decorator->getFileDao();
    const auto device = std::dynamic_pointer_cast<qx::diskfiledao::DeviceFileDao>(dao);
    if (!device || device->getRootPath().empty())
        return false;
    boost::system::error_code error;
    if (boost::filesystem::exists(device->getRootPath(), error))
        return false;
    // Not there at all; any other failure (a busy device, no access) is not
    // taken for a vanished device.
    return !error || error == boost::system::errc::no_such_file_or_directory ||
           error == boost::system::errc::not_a_directory;
}

} // namespace engine
} // namespace qx
