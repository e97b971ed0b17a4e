#include "backup/BackupAction01.h"

#include <stdexcept>

namespace qx {
namespace backup {

BackupAction01::BackupAction01(std::shared_ptr<qx::events::EventQueue> queue,
                               std::shared_ptr<qx::engine::ISyncEventFactory> factory,
                               const qx::engine::ItemTriple& entry, const qx::engine::DaoTriple& triple, bool verify,
                               std::int32_t retries)
    : AbstractSyncAction(std::move(queue), std::move(factory), entry, triple, verify, retries)
{
    if (items.host)
        throw std::invalid_argument("SyncItem host must be null");
    if (!items.snapshot)
        throw std::invalid_argument("SyncItem snapshot must not be null");
}

BackupAction01::~BackupAction01() = default;

void BackupAction01::execute()
{
    fireEvent(daos.snapshot->getFullId(items.snapshot->getId()), qx::engine::AbstractSyncItemEvent::NOP,
              items.snapshot->getUri());
}

} // namespace backup
} // namespace qx
