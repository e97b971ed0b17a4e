#pragma once
// A new item of the computer, copied into the mirror:
// - the host DAO describes the item and each filter of its sync rule judges
//   the description; the first that rejects it gives "FILTERED" and the end;
// - "BACKINGUP", then the copy (snapshot DAO createItem through a verified
//   copy), repeated after a digest mismatch ("ERROR_HASH" each) while fewer
//   than fileVerificationRetries attempts failed (one attempt at least);
// - "BACKEDUP", or "ERROR_HASH_EXCEEDED" when every attempt failed.
// Failures: a copy stopped on request (code 4) gives "INTERRUPTED"; a full
// (28) or read-only (30) disk, or a mirror whose device has vanished, fails
// every item the same way: the error goes on, so that SafeSyncAction reports
// the item ("ERROR_DISK_FULL", "ERROR") and ends the run at once; another
// SerializableException gives "ERROR" and a pause of 100 ms, and the run
// goes on; any other standard exception (a filter whose value cannot be
// read) gives "ERROR". A thread interruption goes on untouched.
// Within a run that reads copies back behind them (a VerifyBehind set) and
// with verification on, the first attempt hands its read-back to the run and
// the action ends after "BACKINGUP"; the item's outcome comes when its batch
// is read back: "BACKEDUP"; "ERROR" when the mirror's device has vanished
// meanwhile; else "ERROR_HASH", the copy deleted and copied again as above
// (read back at once) for the attempts left. A failure of that
// later copy is the item's event ("INTERRUPTED", "ERROR_DISK_FULL", "ERROR");
// a full, read-only or vanished device also ends the run (cancelRun).
// Requires a host item and an empty snapshot slot.
// Runs on the run's worker.

#include "engine/AbstractSyncAction.h"

namespace qx {
namespace backup {

class BackupAction10 : public qx::engine::AbstractSyncAction {
  public:
    // Throws std::invalid_argument when the entry does not fit.
    BackupAction10(std::shared_ptr<qx::events::EventQueue> eventQueue,
                   std::shared_ptr<qx::engine::ISyncEventFactory> eventFactory, const qx::engine::ItemTriple& items,
                   const qx::engine::DaoTriple& daos, bool fileVerification, std::int32_t fileVerificationRetries);
    ~BackupAction10() override;

    void execute() override;

  private:
    // Copies (read back at once) while fewer than the retries failed, given
    // the attempts that failed already, and gives the outcome.
    void copy(const std::string& id, const std::string& uri, int failed);
    void finishReadBack(const std::shared_ptr<qx::dao::IBusinessObject>& made, const std::string& id,
                        const std::string& uri, bool verified);
    // Whether a failure with this code fails every later item too.
    bool endsTheRun(int code) const;
};

} // namespace backup
} // namespace qx
