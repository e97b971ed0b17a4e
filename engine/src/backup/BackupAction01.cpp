#include "backup/BackupAction01.h"

#include "dao/AbstractLazyBusinessObject.h"
#include "filedao/IFileDao.h"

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
    std::string id;
    try {
        id = daos.snapshot->getFullId(items.snapshot->getId());
    } catch (const std::invalid_argument&) {
        // Gone from the mirror's cache since the walk (below a folder kept
        // aside for a file of its name): the item still names itself.
        const auto lazy = std::dynamic_pointer_cast<qx::dao::AbstractLazyBusinessObject<qx::filedao::IFileDao>>(
            items.snapshot);
        if (!lazy)
            throw;
        id = lazy->getFullId();
    }
    fireEvent(id, qx::engine::AbstractSyncItemEvent::NOP, items.snapshot->getUri());
}

} // namespace backup
} // namespace qx
