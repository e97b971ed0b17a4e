/*
 * Chooses the action for one entry of a backup run by testing which of its host and snapshot slots
 * are filled, and passes on the event factory and verification settings given at construction.
 * leavesUnchanged answers beforehand whether an entry needs an action at all.
 */
#include "backup/BackupActionFactory.h"

#include "backup/BackupAction01.h"
#include "backup/BackupAction10.h"
#include "backup/BackupAction11.h"

namespace qx {
namespace backup {

BackupActionFactory::BackupActionFactory(std::shared_ptr<qx::engine::ISyncEventFactory> factory, bool verify,
                                         std::int32_t retries)
    : eventFactory(std::move(factory)), fileVerification(verify), fileVerificationRetries(retries)
{
}

BackupActionFactory::~BackupActionFactory() = default;

std::shared_ptr<qx::actions::IAction>
BackupActionFactory::createAction(const qx::engine::ItemTriple& items, std::shared_ptr<qx::events::EventQueue> queue,
                                  const qx::engine::DaoTriple& daos) const
{
    if (items.host && !items.snapshot)
        return std::make_shared<BackupAction10>(queue, eventFactory, items, daos, fileVerification,
                                                fileVerificationRetries);
    if (items.host && items.snapshot)
        return std::make_shared<BackupAction11>(queue, eventFactory, items, daos, fileVerification,
                                                fileVerificationRetries);
    // The tests above have returned for every entry with a host, so only the mirror has this one.
    // Nothing is copied, hence no verification and 0 retries.
    if (items.snapshot)
        return std::make_shared<BackupAction01>(queue, eventFactory, items, daos, false, 0);
    // With both slots empty the result is a null pointer, which the caller must expect.
    return std::shared_ptr<qx::actions::IAction>();
}

bool BackupActionFactory::leavesUnchanged(const qx::engine::ItemTriple& items) const
{
    // BackupAction11's own first question, asked once.
    return items.host && items.snapshot && items.host->isSameAge(items.snapshot);
}

} // namespace backup
} // namespace qx
