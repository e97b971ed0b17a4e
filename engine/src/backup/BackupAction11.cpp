#include "backup/BackupAction11.h"

#include "backup/BackupAction10.h"
#include "dao/AbstractBusinessObject.h"
#include "dao/Conveyor.h"
#include "dao/ConveyorCheckException.h"
#include "dao/IOperator.h"
#include "drivers/IDriver.h"
#include "filedao/Folder.h"
#include "platform/ErrorCodes.h"
#include "tools/FileException.h"
#include "tools/Strings.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <stdexcept>

namespace qx {
namespace backup {

using qx::engine::AbstractSyncItemEvent;

namespace {

bool isFolder(const std::shared_ptr<qx::dao::IBusinessObject>& item)
{
    return static_cast<bool>(std::dynamic_pointer_cast<qx::filedao::Folder>(item));
}

} // namespace

const wchar_t* const BackupAction11::kReplacedMark = L".~qxReplaced-";

BackupAction11::BackupAction11(std::shared_ptr<qx::events::EventQueue> queue,
                               std::shared_ptr<qx::engine::ISyncEventFactory> factory,
                               const qx::engine::ItemTriple& entry, const qx::engine::DaoTriple& triple, bool verify,
                               std::int32_t retries)
    : AbstractSyncAction(std::move(queue), std::move(factory), entry, triple, verify, retries)
{
    if (!items.host)
        throw std::invalid_argument("SyncItem host must not be null");
    if (!items.snapshot)
        throw std::invalid_argument("SyncItem snapshot must not be null");
}

BackupAction11::~BackupAction11() = default;

bool BackupAction11::changesNothing() const
{
    // Asked by the wrapper just before execute: the answer is kept for it,
    // most items of a run being unchanged.
    if (sameAge == Unknown)
        sameAge = items.host->isSameAge(items.snapshot) ? Yes : No;
    return sameAge == Yes;
}

void BackupAction11::execute()
{
    const std::string id = daos.host->getFullId(items.host->getId());
    const std::string uri = items.host->getUri();
    // Unchanged, or gone since the walk: nothing to do. The age is asked
    // first: a file gone has no age that matches, and most files are unchanged.
    if (changesNothing() || !daos.host->getOperator()->getDriver()->find(qx::tools::widen(uri))) {
        fireEvent(id, AbstractSyncItemEvent::NOP, uri);
        return;
    }
    if (isFolder(items.host) != isFolder(items.snapshot)) {
        replaceByOtherKind(uri);
        return;
    }
    const std::string mirrorId = daos.snapshot->getFullId(items.snapshot->getId());
    // The copy in the mirror is about to change: earlier copies are verified
    // first, so a failure ends nothing unverified.
    waitForVerifiedCopies();
    fireEvent(id, AbstractSyncItemEvent::UPDATING, uri, mirrorId);
    const auto conveyor =
        std::make_shared<qx::dao::Conveyor>(daos.host->getOperator(), daos.snapshot->getOperator(), fileVerification);
    int failed = 0;
    for (;;) {
        try {
            daos.snapshot->updateItem(items.host, items.snapshot, conveyor);
            break;
        } catch (const qx::dao::ConveyorCheckException&) {
            pushEvent(id, AbstractSyncItemEvent::ERROR_HASH, uri);
            if (++failed >= fileVerificationRetries)
                break;
        }
    }
    if (fileVerification && failed > 0 && failed >= fileVerificationRetries)
        pushEvent(id, AbstractSyncItemEvent::ERROR_HASH_EXCEEDED, uri);
    else
        fireEvent(id, AbstractSyncItemEvent::UPDATED, uri, mirrorId);
}

void BackupAction11::replaceByOtherKind(const std::string& uri)
{
    // Nothing unverified may be moved aside with what it stands in.
    waitForVerifiedCopies();
    const auto old = std::dynamic_pointer_cast<qx::dao::AbstractBusinessObject>(items.snapshot);
    if (!old)
        throw std::logic_error("BackupAction11: the mirror's item has no name");
    const std::wstring stamp =
        qx::tools::widen(boost::posix_time::to_iso_string(boost::posix_time::second_clock::universal_time()));
    std::shared_ptr<qx::dao::IBusinessObject> aside;
    for (int attempt = 0; attempt < 8 && !aside; ++attempt)
        aside = daos.snapshot->renameItem(items.snapshot, old->getName() + kReplacedMark + stamp +
                                                              (attempt ? L"-" + std::to_wstring(attempt) : L""));
    if (!aside)
        throw qx::tools::FileException("The backed-up item could not be kept aside for the new one of its name",
                                       qx::tools::widen(uri), std::wstring(), qx::platform::ErrorCodes::kExists);
    // The name is free in the mirror: the new item is backed up as a new one.
    qx::engine::ItemTriple fresh = items;
    fresh.snapshot.reset();
    // Shared: a verified copy hands its outcome to the read-back behind it.
    const auto copy =
        std::make_shared<BackupAction10>(eventQueue, eventFactory, fresh, daos, fileVerification, fileVerificationRetries);
    copy->setVerifyBehind(verifyBehind);
    copy->execute();
}

} // namespace backup
} // namespace qx
