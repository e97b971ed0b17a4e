/*
 * Levels an item present on all three sides by comparing the ages of the computer's and the
 * device's copies. The newer one is the source, and its id and uri go into the events. The
 * mirror's age is not consulted, so equal ages end in NOP whatever the mirror holds.
 */
#include "sync/SyncAction111.h"

#include "dao/Conveyor.h"

#include <stdexcept>

namespace qx {
namespace sync {

using qx::engine::AbstractSyncItemEvent;

SyncAction111::SyncAction111(std::shared_ptr<qx::events::EventQueue> queue, std::shared_ptr<qx::engine::ISyncEventFactory> factory,
                             const qx::engine::ItemTriple& entry, const qx::engine::DaoTriple& triple, bool verify,
                             std::int32_t retries)
    : AbstractSyncAction(std::move(queue), std::move(factory), entry, triple, verify, retries)
{
    if (!items.host)
        throw std::invalid_argument("SyncItem host must not be null");
    if (!items.snapshot)
        throw std::invalid_argument("SyncItem snapshot must not be null");
    if (!items.device)
        throw std::invalid_argument("SyncItem device must not be null");
}

SyncAction111::~SyncAction111() = default;

void SyncAction111::execute()
{
    // Makes a new Conveyor for each copy, since source and target change from one update to the
    // next.
    const auto conveyor = [](const std::shared_ptr<qx::dao::IDao>& from, const std::shared_ptr<qx::dao::IDao>& to) {
        return std::make_shared<qx::dao::Conveyor>(from->getOperator(), to->getOperator(), false);
    };
    const std::string deviceId = daos.device->getFullId(items.device->getId());
    const std::string deviceUri = items.device->getUri();
    if (items.host->isSameAge(items.device)) {
        fireEvent(deviceId, AbstractSyncItemEvent::NOP, deviceUri);
    } else if (items.host->isOlder(items.device)) {
        fireEvent(deviceId, AbstractSyncItemEvent::UPDATING, deviceUri);
        daos.host->updateItem(items.device, items.host, conveyor(daos.device, daos.host));
        // The mirror is filled from the computer, not from the device, so the computer must be
        // updated first; in the other order the mirror would receive the computer's old content.
        daos.snapshot->updateItem(items.host, items.snapshot, conveyor(daos.host, daos.snapshot));
        fireEvent(deviceId, AbstractSyncItemEvent::UPDATED, deviceUri);
    } else {
        const std::string hostId = daos.host->getFullId(items.host->getId());
        const std::string hostUri = items.host->getUri();
        fireEvent(hostId, AbstractSyncItemEvent::UPDATING, hostUri);
        daos.snapshot->updateItem(items.host, items.snapshot, conveyor(daos.host, daos.snapshot));
        daos.device->updateItem(items.host, items.device, conveyor(daos.host, daos.device));
        fireEvent(hostId, AbstractSyncItemEvent::UPDATED, hostUri);
    }
}

} // namespace sync
} // namespace qx
