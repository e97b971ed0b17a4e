/*
 * Copies an item that only the computer has into the mirror and reports its stages as events.
 * execute applies the filters, then takes one of two paths: with verification on and verifyBehind
 * set, it makes one copy and leaves the outcome to finishReadBack, called later; otherwise copy
 * makes the item in a loop that repeats after a mismatch. The count of failed attempts is passed
 * from one path to the other, so a mismatch found late uses up the same allowance. Errors that
 * would hit later items too are rethrown by execute, while finishReadBack turns them into an event
 * and cancelRun.
 */
#include "backup/BackupAction10.h"

#include "dao/Conveyor.h"
#include "dao/ConveyorCheckException.h"
#include "dbg/Log.h"
#include "engine/VerifyBehind.h"
#include "options/IFilter.h"
#include "options/SyncRule.h"
#include "platform/ErrorCodes.h"
#include "tools/SerializableException.h"
#include "tools/TiXmlTools.h"
#include "tools/TimeTools.h"

#include <stdexcept>
#include <vector>
#include <tinyxml.h>

namespace qx {
namespace backup {

using qx::engine::AbstractSyncItemEvent;
using qx::platform::ErrorCodes;

BackupAction10::BackupAction10(std::shared_ptr<qx::events::EventQueue> queue,
                               std::shared_ptr<qx::engine::ISyncEventFactory> factory,
                               const qx::engine::ItemTriple& entry, const qx::engine::DaoTriple& triple, bool verify,
                               std::int32_t retries)
    : AbstractSyncAction(std::move(queue), std::move(factory), entry, triple, verify, retries)
{
    // The other methods use items.host without testing it, so an entry that lacks it is refused
    // here, before any of them can run.
    if (!items.host)
        throw std::invalid_argument("SyncItem host must not be null");
    if (items.snapshot)
        throw std::invalid_argument("SyncItem snapshot must be null");
}

BackupAction10::~BackupAction10() = default;

bool BackupAction10::endsTheRun(int code) const
{
    // For any other code the device is still asked about, so an error that would normally cost one
    // item ends the run once the device is gone.
    return code == ErrorCodes::kNoSpace || code == ErrorCodes::kReadOnly || isDeviceGone();
}

void BackupAction10::copy(const std::string& id, const std::string& uri, int failed)
{
    // The first attempt is made even when the retries are 0; a caller that arrives with failures
    // gets only what is left. With 3 retries and failed at 1, up to two more copies are tried;
    // with 1 retry and failed at 1 there is none, and the item goes straight to
    // ERROR_HASH_EXCEEDED.
    if (failed == 0 || failed < fileVerificationRetries) {
        const auto conveyor = std::make_shared<qx::dao::Conveyor>(daos.host->getOperator(),
                                                                  daos.snapshot->getOperator(), fileVerification);
        for (;;) {
            try {
                // Only a digest mismatch is tried again; any other exception leaves the loop and
                // is handled by the caller.
                daos.snapshot->createItem(items.host, conveyor);
                break;
            } catch (const qx::dao::ConveyorCheckException&) {
                pushEvent(id, AbstractSyncItemEvent::ERROR_HASH, uri);
                if (++failed >= fileVerificationRetries)
                    break;
            }
        }
    }
    // The test for failed > 0 matters when the retries are 0: a good first copy leaves 0 >= 0,
    // which alone would report it as exceeded.
    if (fileVerification && failed > 0 && failed >= fileVerificationRetries)
        pushEvent(id, AbstractSyncItemEvent::ERROR_HASH_EXCEEDED, uri);
    else
        fireEvent(id, AbstractSyncItemEvent::BACKEDUP, uri);
}

// Called through the lambda that execute hands to verifyBehind, outside execute's own handlers, so
// standard exceptions from the delete and the new copy are caught here.
void BackupAction10::finishReadBack(const std::shared_ptr<qx::dao::IBusinessObject>& made, const std::string& id,
                                    const std::string& uri, bool verified)
{
    if (verified) {
        fireEvent(id, AbstractSyncItemEvent::BACKEDUP, uri);
        return;
    }
    // A device gone before the copy could be read back: not backed up, and
    // nothing to try again on.
    if (isDeviceGone()) {
        pushEvent(id, AbstractSyncItemEvent::ERROR, uri);
        return;
    }
    pushEvent(id, AbstractSyncItemEvent::ERROR_HASH, uri);
    // What was read back is not what was copied: the copy goes, and is made
    // again, read back at once this time.
    try {
        if (made)
            daos.snapshot->deleteItem(made);
    } catch (const std::exception& e) {
        // A failed delete is only logged; the new copy is attempted all the same.
        qx::dbg::Log log("finishReadBack");
        log << e.what();
    }
    try {
        // The 1 counts the deferred copy that has just failed its check.
        copy(id, uri, 1);
    } catch (const qx::tools::SerializableException& e) {
        qx::dbg::Log log("finishReadBack");
        log << e.what();
        pushEvent(id, e.getErrorCode() == ErrorCodes::kInterrupted ? AbstractSyncItemEvent::INTERRUPTED
                      : e.getErrorCode() == ErrorCodes::kNoSpace   ? AbstractSyncItemEvent::ERROR_DISK_FULL
                                                                   : AbstractSyncItemEvent::ERROR,
                  uri);
        // Nothing is rethrown from this callback, so the run is ended through cancelRun instead.
        if (endsTheRun(e.getErrorCode()))
            cancelRun();
    } catch (const std::exception& e) {
        qx::dbg::Log log("finishReadBack");
        log << e.what();
        pushEvent(id, AbstractSyncItemEvent::ERROR, uri);
    }
}

void BackupAction10::execute()
{
    // Both are read before the try because the handlers below report with them; a failure here
    // goes to the caller without an event.
    const std::string id = daos.host->getFullId(items.host->getId());
    const std::string uri = items.host->getUri();
    try {
        // The file's description is made only for filters to read.
        const std::shared_ptr<const qx::options::SyncRule> rule = daos.host->getSyncRule();
        if (rule && !rule->getFilters().empty()) {
            TiXmlElement description("");
            daos.host->save(items.host->getId(), description);
            const qx::options::FilterProperties properties = qx::tools::TiXmlTools::getStringMapFromXML(&description);
            for (const std::shared_ptr<qx::options::IFilter>& filter : rule->getFilters())
                if (!filter->matches(properties)) {
                    fireEvent(id, AbstractSyncItemEvent::FILTERED, uri);
                    return;
                }
        }
        fireEvent(id, AbstractSyncItemEvent::BACKINGUP, uri);
        int failed = 0;
        if (fileVerification && verifyBehind) {
            // Copied now, read back behind: the outcome comes with the
            // batch's read-back, and the copy is tried again from there.
            const auto conveyor = std::make_shared<qx::dao::Conveyor>(daos.host->getOperator(),
                                                                      daos.snapshot->getOperator(), true);
            std::vector<qx::dao::ReadBack> readBacks;
            // The callback holds a reference to a local vector, so it must not be called once this
            // block has ended.
            conveyor->deferReadBacks([&readBacks](qx::dao::ReadBack check) { readBacks.push_back(std::move(check)); });
            try {
                const auto made = daos.snapshot->createItem(items.host, conveyor);
                if (!readBacks.empty()) {
                    // The lambda uses this after execute has returned, so self keeps the action
                    // alive until then; the action must be owned by a shared_ptr. id and uri are
                    // captured by value for the same reason.
                    const std::shared_ptr<AbstractSyncAction> self = shared_from_this();
                    verifyBehind->defer(std::move(readBacks), [self, this, made, id, uri](bool verified) {
                        finishReadBack(made, id, uri, verified);
                    });
                    return;
                }
                // Nothing left to read back (a folder, or a copy checked as
                // it was made): it is made, and made once. Making it again
                // cost a listing of its parent folder per folder.
                fireEvent(id, AbstractSyncItemEvent::BACKEDUP, uri);
                return;
            } catch (const qx::dao::ConveyorCheckException&) {
                // A check made during the copy itself can still fail; it counts as the first
                // attempt, and copy below continues with failed at 1.
                pushEvent(id, AbstractSyncItemEvent::ERROR_HASH, uri);
                ++failed;
            }
        }
        copy(id, uri, failed);
    } catch (const qx::tools::SerializableException& e) {
        qx::dbg::Log log("execute");
        log << e.what();
        // Tested before endsTheRun, so a requested stop is reported here and not rethrown, even
        // when the device is gone as well.
        if (e.getErrorCode() == ErrorCodes::kInterrupted) {
            pushEvent(id, AbstractSyncItemEvent::INTERRUPTED, uri);
            return;
        }
        // A full, read-only or vanished device fails every item the same
        // way: the run ends here (its wrapper reports the item).
        if (endsTheRun(e.getErrorCode()))
            throw;
        pushEvent(id, e.getErrorCode() == ErrorCodes::kNoSpace ? AbstractSyncItemEvent::ERROR_DISK_FULL
                                                               : AbstractSyncItemEvent::ERROR,
                  uri);
        qx::tools::sleep(100);
    } catch (const std::exception& e) {
        qx::dbg::Log log("execute");
        log << e.what();
        pushEvent(id, AbstractSyncItemEvent::ERROR, uri);
    }
}

} // namespace backup
} // namespace qx
