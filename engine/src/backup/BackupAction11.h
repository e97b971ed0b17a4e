#pragma once
// An item on the computer and in the mirror: "NOP" when the computer's file
// is gone or both copies have the same age; otherwise "UPDATING", the
// mirror's update (the mirror keeps the replaced copy as a revision) with
// the attempts of BackupAction10, then "UPDATED" or "ERROR_HASH_EXCEEDED".
// UPDATING and UPDATED carry the mirror's id as device id. Other failures
// go on to SafeSyncAction. Requires a host item and a snapshot item.
// A folder where the mirror holds a file, or a file where it holds a
// folder: the mirror's item is kept aside, renamed in its folder to
// "<name>.~qxReplaced-<UTC time of the run>" (a copy with its revisions, a
// folder with everything below it and their revisions), so it stays in
// the restore views and nothing is deleted; the computer's item is then
// backed up as a new one (BackupAction10's events). A name that cannot be
// kept aside fails the item (FileException code 17).
// Runs on the run's worker.

#include "engine/AbstractSyncAction.h"

namespace qx {
namespace backup {

class BackupAction11 : public qx::engine::AbstractSyncAction {
  public:
    // Throws std::invalid_argument when the entry does not fit.
    BackupAction11(std::shared_ptr<qx::events::EventQueue> eventQueue,
                   std::shared_ptr<qx::engine::ISyncEventFactory> eventFactory, const qx::engine::ItemTriple& items,
                   const qx::engine::DaoTriple& daos, bool fileVerification, std::int32_t fileVerificationRetries);
    ~BackupAction11() override;

    void execute() override;
    // Both copies have the same age.
    bool changesNothing() const override;

    // What the name of a mirror's item kept aside holds, between its old
    // name and the UTC time of the run (YYYYMMDDTHHMMSS).
    static const wchar_t* const kReplacedMark; // ".~qxReplaced-"

  private:
    // A folder where the mirror has a file, or a file where it has a folder.
    void replaceByOtherKind(const std::string& uri);

    enum Answer { Unknown, Yes, No };
    mutable Answer sameAge = Unknown;
};

} // namespace backup
} // namespace qx
