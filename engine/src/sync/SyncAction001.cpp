/*
 * Brings an item that exists only on the device to the mirror and then to the computer. The
 * constructor turns away every other combination, so execute uses items.device without testing it.
 */
#include "sync/SyncAction001.h"

#include "dao/Conveyor.h"

#include <stdexcept>

namespace qx {
namespace sync {

using qx::engine::AbstractSyncItemEvent;

SyncAction001::SyncAction001(std::shared_ptr<qx::events::EventQueue> queue, std::shared_ptr<qx::engine::ISyncEventFactory> factory,
                             const qx::engine::ItemTriple& entry, const qx::engine::DaoTriple& triple, bool verify,
                             std::int32_t retries)
    : AbstractSyncAction(std::move(queue), std::move(factory), entry, triple, verify, retries)
{
    if (items.host)
        throw std::invalid_argument("SyncItem host must be null");
    if (items.snapshot)
        throw std::invalid_argument("SyncItem snapshot must be null");
    if (!items.device)
        throw std::invalid_argument("SyncItem device must not be null");
}

SyncAction001::~SyncAction001() = default;

void SyncAction001::execute()
{
    // Read once, before any copying, so that both events name the item alike.
    const std::string id = daos.device->getFullId(items.device->getId());
    const std::string uri = items.device->getUri();
    fireEvent(id, AbstractSyncItemEvent::UPDATING, uri);
    // Both copies read from the device, the second not from the mirror. If this one throws, the
    // computer is not touched and UPDATING stays without its UPDATED.
    daos.snapshot->createItem(items.device,
                              std::make_shared<qx::dao::Conveyor>(daos.device->getOperator(),
                                                                  daos.snapshot->getOperator(), false));
    daos.host->createItem(items.device, std::make_shared<qx::dao::Conveyor>(daos.device->getOperator(),
                                                                            daos.host->getOperator(), false));
    fireEvent(id, AbstractSyncItemEvent::UPDATED, uri);
}

} // namespace sync
} // namespace qx
